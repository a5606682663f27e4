#pragma once

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace dorvo {

// The theme for the screens: palette, the text styles `display` and `mono`, the kind helpers.
class QmlTheme : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(QColor background READ background CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor raised READ raised CONSTANT)
    Q_PROPERTY(QColor line READ line CONSTANT)
    Q_PROPERTY(QColor faint READ faint CONSTANT)
    Q_PROPERTY(QColor muted READ muted CONSTANT)
    Q_PROPERTY(QColor text READ text CONSTANT)
    Q_PROPERTY(QColor lime READ lime CONSTANT)
    Q_PROPERTY(QColor flame READ flame CONSTANT)
    Q_PROPERTY(QColor dotGrid READ dotGrid CONSTANT)
    Q_PROPERTY(QColor rim READ rim CONSTANT)
    Q_PROPERTY(QColor error READ error CONSTANT)
    Q_PROPERTY(QColor focusRing READ focusRing CONSTANT)

public:
    using QObject::QObject;

    static QColor background();
    static QColor surface();
    static QColor raised();
    static QColor line();
    static QColor faint();
    static QColor muted();
    static QColor text();
    static QColor lime();
    static QColor flame();
    static QColor dotGrid();
    static QColor rim();
    static QColor error();
    static QColor focusRing();

    // "Bricolage" at `size` and `weight`; `width` is the width axis in percent (100 = normal).
    // The optical size follows the size, as far as the installed faces allow.
    Q_INVOKABLE static QFont display(qreal size, int weight, qreal letterSpacing = 0, int width = 100);
    // "JBMono" at `size`, weight 500 unless given. Its figures are all one width.
    Q_INVOKABLE static QFont mono(qreal size, int weight = 500, qreal letterSpacing = 0);

    Q_INVOKABLE static QColor kindColor(const QString& fileName);
    Q_INVOKABLE static QColor kindColorOf(int kind);
    Q_INVOKABLE static int kindOf(const QString& fileName);
    Q_INVOKABLE static QString extOf(const QString& fileName);

    Q_INVOKABLE static QString formatBytes(double bytes);
    Q_INVOKABLE static QString formatSpeed(double bytesPerSecond);
    Q_INVOKABLE static QString formatAgo(const QDateTime& at);

    // A text as this system says it: the Windows words, or the ones of the words table here.
    Q_INVOKABLE static QString words(const QString& windowsText);
};

} // namespace dorvo
