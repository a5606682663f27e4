#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace dorvo {

// The program's links and version for the screens: the maker's pages, the phone app's store
// page, and opening any of them in the desktop's default handler.
class LinksQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Links)
    QML_SINGLETON
    Q_PROPERTY(QString version READ version CONSTANT)
    Q_PROPERTY(QString appsPage READ appsPage CONSTANT)
    Q_PROPERTY(QString appsPageCaption READ appsPageCaption CONSTANT)
    Q_PROPERTY(QString phoneAppPage READ phoneAppPage CONSTANT)

public:
    using QObject::QObject;

    static QString version();
    static QString appsPage();
    static QString appsPageCaption();
    static QString phoneAppPage();

    // True when the system opened it; a failure is logged.
    Q_INVOKABLE static bool open(const QString& url);
};

} // namespace dorvo
