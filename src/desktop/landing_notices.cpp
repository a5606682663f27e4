/*
 * Turns the controller's events into desktop notices. Each FilesLanded adds to a tally for its
 * transfer, keyed by peer and transfer id. The tally's notice then replaces the earlier one under
 * that key, unless the window is active. DiskFull shows a notice under a separate key whatever the
 * window does. Once the tally map grows past 64 entries, it is pruned to the transfers the
 * controller still lists.
 */
#include "landing_notices.h"

#include "core/controller/dorvo.h"

namespace dorvo {
namespace {
QString keyOf(const Transfer& transfer)
{
    // The peer id is joined to the transfer id, so equal transfer ids from different peers keep
    // separate tallies.
    return transfer.peerId + QLatin1Char('/') + transfer.transferId;
}
} // namespace

LandingNotices::LandingNotices(Dorvo& controller, NoticeSink& sink, std::function<bool()> windowActive,
                               QObject* parent)
    : QObject(parent), _controller(controller), _sink(sink), _windowActive(std::move(windowActive))
{
    connect(&controller, &Dorvo::published, this, [this](const DorvoEventPtr& event) {
        if (const auto landed = std::dynamic_pointer_cast<const FilesLanded>(event))
            _onLanded(*landed);
        else if (const auto full = std::dynamic_pointer_cast<const DiskFull>(event))
            _onDiskFull(*full);
    });
}

Notice LandingNotices::noticeFor(int count, const QString& peerName, const LandedFile& first)
{
    // A count of 1 takes the singular title; any other count takes the plural with the number.
    const QString title = count == 1 ? QStringLiteral("1 file from %1").arg(peerName)
                                     : QStringLiteral("%1 files from %2").arg(count).arg(peerName);
    return {title, first.name, first.path.value_or(QString())};
}

Notice LandingNotices::diskFullNotice(const QString& peerName, const QString& folder)
{
    return {IncomingTransfers::diskFullMessage(),
            QStringLiteral("Files from %1 wait until there is space for them again.").arg(peerName), folder};
}

QString LandingNotices::_peerName(const Transfer& transfer, const QString& otherwise) const
{
    const auto peer = _controller.peers().find(transfer.peerId);
    return peer == _controller.peers().end() ? otherwise : peer->second->name;
}

void LandingNotices::_onDiskFull(const DiskFull& full)
{
    if (!full.transfer)
        return;
    // The transfer's own folder if it has one, else the inbox folder, else empty.
    const auto folder = full.transfer->dir.value_or(_controller.inbox ? _controller.inbox->dir() : QString());
    // The "/disk" suffix keeps this notice apart from the transfer's landing notice instead of
    // replacing it.
    _sink.show(keyOf(*full.transfer) + QStringLiteral("/disk"),
               diskFullNotice(_peerName(*full.transfer, QStringLiteral("the phone")), folder));
}

void LandingNotices::_onLanded(const FilesLanded& landed)
{
    if (landed.files.empty() || !landed.transfer)
        return;
    // Pruning keeps every entry whose transfer the controller still lists, so the map can stay
    // above 64 entries.
    if (_seen.size() > 64)
        _forgetEndedTransfers();
    const QString key = keyOf(*landed.transfer);
    Seen& seen = _seen[key];
    // The first file stays the notice's body and reveal path across all later batches of the
    // transfer.
    if (!seen.first)
        seen.first = landed.files.front();
    seen.count += int(landed.files.size());
    // Files are counted even while the window is active, so a notice shown later covers the files
    // that landed meanwhile.
    if (_windowActive())
        return;
    // When the peer is unknown, the first file's `from` serves as the name.
    _sink.show(key, noticeFor(seen.count, _peerName(*landed.transfer, seen.first->from), *seen.first));
}

void LandingNotices::_forgetEndedTransfers()
{
    QHash<QString, Seen> kept;
    for (const auto& transfer : _controller.transfers()) {
        if (const auto seen = _seen.constFind(keyOf(*transfer)); seen != _seen.cend())
            kept.insert(seen.key(), *seen);
    }
    _seen = std::move(kept);
}

} // namespace dorvo
