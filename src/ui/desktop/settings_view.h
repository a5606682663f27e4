#pragma once

#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace dorvo {

// What the settings dialog shows beside the settings themselves: the inbox folder, this PC's
// name, the shared-folder rows, and the texts that read differently on this system.
class SettingsView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString inboxPath READ inboxPath NOTIFY changed)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY changed)
    // One map a shared folder after the inbox: title, path, missing.
    Q_PROPERTY(QVariantList folderRows READ folderRows NOTIFY changed)
    // The words under "Add a folder" when the folder chosen is shared already.
    Q_PROPERTY(QString sharedAlreadyText READ sharedAlreadyText CONSTANT)

public:
    explicit SettingsView(QObject* parent = nullptr);

    QString inboxPath() const { return _inboxPath; }
    QString deviceName() const { return _deviceName; }
    QVariantList folderRows() const { return _folderRows; }
    static QString sharedAlreadyText();

    // Whether a shared folder is the inbox, which the list leaves out: the same folder as the
    // system compares paths (letter case matters on Linux, not on Windows). Never with no inbox.
    static bool isInbox(const QString& folder, const QString& inbox);

    // The local path of a folder the picker chose.
    Q_INVOKABLE static QString localPath(const QUrl& url);

    // Shows the inbox folder in the file manager; "" when it did, else why it could not.
    Q_INVOKABLE QString openInbox();

Q_SIGNALS:
    void changed();

private:
    void _reread();

    QString _inboxPath;
    QString _deviceName;
    QVariantList _folderRows;
};

} // namespace dorvo
