/*
 * Mirrors the inbox path, this PC's name and the shared-folder rows into QML properties. They are
 * rebuilt whenever the controller or the desktop settings change, and announced only when the
 * result differs. openInbox turns failures into text the dialog can show.
 */
#include "settings_view.h"

#include "core/base/dorvo_exception.h"
#include "core/base/log.h"
#include "core/controller/dorvo.h"
#include "core/files/shared_roots.h"
#include "desktop/desktop_settings.h"

#include <QDir>
#include <QFileInfo>

namespace dorvo {
SettingsView::SettingsView(QObject* parent) : QObject(parent)
{
    _reread();
    connect(&Dorvo::I(), &Dorvo::changed, this, &SettingsView::_reread);
    connect(&DesktopSettings::I(), &DesktopSettings::changed, this, &SettingsView::_reread);
}

QString SettingsView::sharedAlreadyText()
{
    return SharedRoots::sharedAlreadyText();
}

bool SettingsView::isInbox(const QString& folder, const QString& inbox)
{
    return !inbox.isEmpty() && SharedRoots::sameFolder(folder, inbox);
}

void SettingsView::_reread()
{
    auto& controller = Dorvo::I();
    const auto inbox = controller.inbox ? controller.inbox->dir() : QString();
    const auto name = controller.me ? controller.me->name : QString();
    auto& shared = DesktopSettings::I().sharedRoots();
    const auto roots = shared.roots();
    QVariantList rows;
    for (const auto& folder : shared.folders()) {
        if (isInbox(folder, inbox))
            continue;
        const auto root = std::find_if(roots.begin(), roots.end(),
                                       [&folder](const SharedRoot& r) { return SharedRoots::sameFolder(r.path, folder); });
        // A folder with no matching root is still listed, titled by its last path segment and
        // flagged missing.
        const bool missing = root == roots.end();
        rows << QVariantMap{{QStringLiteral("title"), missing ? QFileInfo(folder).fileName() : root->name},
                            {QStringLiteral("path"), folder},
                            {QStringLiteral("missing"), missing}};
    }
    // Rows are rebuilt each time, then compared whole, so unrelated changes emit nothing.
    if (inbox == _inboxPath && name == _deviceName && rows == _folderRows)
        return;
    _inboxPath = inbox;
    _deviceName = name;
    _folderRows = rows;
    Q_EMIT changed();
}

QString SettingsView::localPath(const QUrl& url)
{
    return QDir::toNativeSeparators(url.toLocalFile());
}

QString SettingsView::openInbox()
{
    try {
        Dorvo::I().openInbox();
        return {};
    } catch (const DorvoException& refusal) {
        // The controller's own refusal text reaches the dialog as it is. Any other failure is
        // logged, and the dialog gets a generic line.
        return refusal.message();
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Dorvo: could not open the inbox: ") + QString::fromUtf8(error.what()));
        return QStringLiteral("Could not open the folder");
    }
}

} // namespace dorvo
