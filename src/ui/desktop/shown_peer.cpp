/*
 * Holds the process-wide chosen phone id and hands QML the same instance that C++ reaches through
 * I().
 */
#include "shown_peer.h"

#include "assign_changed.h"

#include <QJSEngine>

namespace dorvo {

ShownPeer& ShownPeer::I()
{
    static ShownPeer instance;
    return instance;
}

ShownPeer* ShownPeer::create(QQmlEngine*, QJSEngine*)
{
    auto* shown = &I();
    // Keeps the QML engine from deleting the static instance.
    QJSEngine::setObjectOwnership(shown, QJSEngine::CppOwnership);
    return shown;
}

void ShownPeer::setPeerId(const QString& value)
{
    if (assign(_peerId, value))
        Q_EMIT peerIdChanged();
}

} // namespace dorvo
