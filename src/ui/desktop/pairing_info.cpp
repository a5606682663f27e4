/*
 * Mirrors the controller's pairing code, addresses, port and device name into one snapshot for
 * QML. The snapshot is read again on every controller change and announced only when it differs.
 */
#include "pairing_info.h"

#include "core/base/detached.h"
#include "core/controller/dorvo.h"

#include <QClipboard>
#include <QGuiApplication>

namespace dorvo {

PairingInfo::PairingInfo(QObject* parent)
    : QObject(parent), _shown(read())
{
    connect(&Dorvo::I(), &Dorvo::changed, this, &PairingInfo::reread);
}

PairingInfo::Shown PairingInfo::read()
{
    const auto& controller = Dorvo::I();
    return {controller.pairingCode(), controller.ips, controller.serverPort(),
            controller.me ? controller.me->name : QString()};
}

void PairingInfo::reread()
{
    auto now = read();
    // The whole snapshot is compared, so controller changes that leave these four values alone
    // emit nothing.
    if (now == _shown)
        return;
    _shown = std::move(now);
    Q_EMIT changed();
}

void PairingInfo::refreshAddresses()
{
    startDetached(Dorvo::I().refreshAddresses());
}

void PairingInfo::copyCode() const
{
    // An empty code leaves the clipboard as it was.
    if (!_shown.code.isEmpty())
        QGuiApplication::clipboard()->setText(_shown.code);
}

void PairingInfo::freshCode()
{
    Dorvo::I().renewPairToken();
    refreshAddresses();
}

} // namespace dorvo
