/*
 * Gives the screens a QML view of the process-wide Updater. Every getter reads the updater afresh,
 * and the updater's changed signal is forwarded as this object's one changed notification, so all
 * properties re-read together. check and install pass the updater's operation to startDetached,
 * and nothing here waits on it; snooze goes straight through.
 */
#include "updater_qml.h"

#include "core/base/detached.h"

namespace dorvo {

UpdaterQml::UpdaterQml(QObject* parent) : QObject(parent), _updater(Updater::I())
{
    connect(&_updater, &Updater::changed, this, &UpdaterQml::changed);
}

QString UpdaterQml::phase() const
{
    // Each phase maps to the name listed on the phase property; a value the switch does not cover
    // falls through to an empty string.
    switch (_updater.phase()) {
    case UpdatePhase::idle:
        return QStringLiteral("idle");
    case UpdatePhase::checking:
        return QStringLiteral("checking");
    case UpdatePhase::upToDate:
        return QStringLiteral("upToDate");
    case UpdatePhase::available:
        return QStringLiteral("available");
    case UpdatePhase::downloading:
        return QStringLiteral("downloading");
    case UpdatePhase::verifying:
        return QStringLiteral("verifying");
    case UpdatePhase::launching:
        return QStringLiteral("launching");
    case UpdatePhase::failed:
        return QStringLiteral("failed");
    }
    return {};
}

QString UpdaterQml::version() const
{
    return _updater.release() ? _updater.release()->version : QString();
}

QString UpdaterQml::firstNote() const
{
    // notes.value(0) yields an empty string when the release has no notes, so no bounds check is
    // needed.
    return _updater.release() ? _updater.release()->notes.value(0) : QString();
}

void UpdaterQml::check()
{
    // The operation from check(true) is handed to startDetached and not awaited, so the slot
    // returns at once.
    startDetached(_updater.check(true));
}

void UpdaterQml::install()
{
    startDetached(_updater.install());
}

} // namespace dorvo
