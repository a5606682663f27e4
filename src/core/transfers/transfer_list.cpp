/*
 * Keeps all transfers in one vector with the newest at index 0, so an index is also a row, and
 * emits each signal only after the vector has changed. add puts a transfer in front and append
 * puts one at the back; trim then drops finished ones, starting from the back. clear also removes
 * from the back, so each removed row is the last row at that moment.
 */
#include "core/transfers/transfer_list.h"

#include <algorithm>

namespace dorvo {
namespace {
// The size trim shrinks the list to; active transfers may keep the list longer than this.
constexpr size_t keptTransfers = 30;
} // namespace

TransferList::TransferList(QObject* parent) : QObject(parent) {}

TransferList::Transfers TransferList::active() const
{
    Transfers active;
    std::copy_if(_transfers.begin(), _transfers.end(), std::back_inserter(active),
                 [](const auto& transfer) { return transfer->active(); });
    return active;
}

std::shared_ptr<IncomingTransfer> TransferList::findIncoming(const QString& peerId, const QString& transferId) const
{
    for (const auto& transfer : _transfers) {
        auto incoming = std::dynamic_pointer_cast<IncomingTransfer>(transfer);
        if (incoming && incoming->transferId == transferId && incoming->peerId == peerId)
            return incoming;
    }
    return nullptr;
}

void TransferList::add(std::shared_ptr<Transfer> transfer)
{
    _transfers.insert(_transfers.begin(), transfer);
    Q_EMIT transferAdded(transfer, 0);
}

void TransferList::append(std::shared_ptr<Transfer> transfer)
{
    _transfers.push_back(transfer);
    Q_EMIT transferAdded(transfer, int(_transfers.size()) - 1);
}

void TransferList::clear()
{
    while (!_transfers.empty()) {
        const auto transfer = _transfers.back();
        _transfers.pop_back();
        Q_EMIT transferRemoved(transfer, int(_transfers.size()));
    }
}

void TransferList::trim()
{
    while (_transfers.size() > keptTransfers) {
        // Searching from the back finds the oldest transfer that is not active; when every
        // transfer is active, trim stops and the list stays over the limit.
        const auto oldestFinished = std::find_if(_transfers.rbegin(), _transfers.rend(),
                                                 [](const auto& transfer) { return !transfer->active(); });
        if (oldestFinished == _transfers.rend())
            return;
        // A reverse iterator's base points one past its element, so next(...).base() is the
        // element itself. Example: with 31 transfers and only the last one finished, removed is
        // begin()+30 and the row is 30.
        const auto removed = std::next(oldestFinished).base();
        const auto transfer = *removed;
        const auto row = int(removed - _transfers.begin());
        _transfers.erase(removed);
        Q_EMIT transferRemoved(transfer, row);
    }
}

void TransferList::noteChanged(const std::shared_ptr<Transfer>& transfer)
{
    Q_EMIT transferChanged(transfer);
}

void TransferList::noteProgress(const Transfers& moving)
{
    for (const auto& transfer : moving)
        Q_EMIT transferProgressed(transfer);
}

} // namespace dorvo
