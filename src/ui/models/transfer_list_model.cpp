/*
 * Lists the controller's transfers for QML. Every signal of the transfer list, progress included,
 * and each change of the controller, reruns refresh. refresh syncs rows by record identity, then
 * compares each row with a snapshot of its state, error, file counts, bytes done and speed from
 * the last refresh. A change beyond progress tells the views of all roles. A change in bytes or
 * speed alone tells only progressRoles, and no change sends nothing.
 */
#include "transfer_list_model.h"

#include "model_values.h"

#include "core/controller/dorvo.h"
#include "ui/desktop/home_rules.h"


namespace dorvo {

TransferListModel::TransferListModel(Dorvo& controller, QObject* parent)
    : RecordListModel<Transfer>(parent), _controller(controller)
{
    refresh();
    const auto& list = controller.transferList();
    connect(&list, &TransferList::transferAdded, this, &TransferListModel::refresh);
    connect(&list, &TransferList::transferRemoved, this, &TransferListModel::refresh);
    connect(&list, &TransferList::transferChanged, this, &TransferListModel::refresh);
    // Progress ticks go through the same refresh; the snapshot comparison keeps them to the
    // progress roles.
    connect(&list, &TransferList::transferProgressed, this, &TransferListModel::refresh);
    connect(&controller, &Dorvo::changed, this, &TransferListModel::refresh);
}

TransferListModel* TransferListModel::create(QQmlEngine*, QJSEngine*)
{
    return new TransferListModel(Dorvo::I());
}

// Captures the values refresh compares, so the next refresh can tell what changed since the views
// were last told.
TransferListModel::Shown TransferListModel::shownOf(const Transfer& transfer)
{
    return {transfer.state, transfer.error, transfer.fileCount(), transfer.filesDone(), transfer.doneBytes(),
            transfer.speed};
}

void TransferListModel::refresh()
{
    sync(_controller.transfers());

    // Built anew from the current rows, so transfers that left are dropped from the snapshot.
    QHash<const Transfer*, Shown> shown;
    notifyChangedRows([this, &shown](const Transfer& transfer) -> std::optional<QList<int>> {
        const auto now = shownOf(transfer);
        // Keyed by the record's address, which stays the same while the row's shared pointer holds
        // the record.
        shown.insert(&transfer, now);
        const auto before = _shown.constFind(&transfer);
        if (before == _shown.cend())
            return std::nullopt; // a new row; its insertion told the views
        // These change more than the progress bar, such as the note, the active flag and the
        // counts, so every role is told through an empty list.
        if (before->state != now.state || before->error != now.error || before->files != now.files
            || before->filesDone != now.filesDone)
            return QList<int>();
        if (before->doneBytes != now.doneBytes || before->speed != now.speed)
            return progressRoles;
        return std::nullopt;
    });
    _shown = std::move(shown);
}

QVariant TransferListModel::data(const QModelIndex& index, int role) const
{
    const auto* transfer = recordAt(index);
    if (!transfer)
        return {};
    switch (role) {
    case IdRole:
        return transfer->transferId;
    case PeerIdRole:
        return transfer->peerId;
    case OutgoingRole:
        // The direction is told by the record's dynamic type.
        return dynamic_cast<const OutgoingTransfer*>(transfer) != nullptr;
    case StateRole:
        return stateName(transfer->state);
    case ErrorRole:
        return optionalValue(transfer->error);
    case ActiveRole:
        return transfer->active();
    case FileCountRole:
        return int(transfer->fileCount());
    case FilesDoneRole:
        return int(transfer->filesDone());
    case Qt::DisplayRole:
    // The display role also gives the shown file; a null text becomes an undefined value for QML.
    case CurrentFileRole: {
        const auto shown = transfer->shownFile();
        return shown.isNull() ? QVariant() : QVariant(shown);
    }
    case TotalBytesRole:
        return transfer->totalBytes();
    case DoneBytesRole:
        return transfer->doneBytes();
    case ProgressRole:
        return transfer->progress();
    case SpeedRole:
        return transfer->speed;
    case NoteRole:
        // The note is derived from the state and error together.
        return transferNote(transfer->state, transfer->error);
    default:
        return {};
    }
}

QHash<int, QByteArray> TransferListModel::roleNames() const
{
    return {{IdRole, "transferId"},     {PeerIdRole, "peerId"},       {OutgoingRole, "outgoing"},
            {StateRole, "state"},       {ErrorRole, "error"},         {ActiveRole, "active"},
            {FileCountRole, "fileCount"}, {FilesDoneRole, "filesDone"}, {CurrentFileRole, "currentFile"}, {TotalBytesRole, "totalBytes"},
            {DoneBytesRole, "doneBytes"}, {ProgressRole, "progress"},   {SpeedRole, "speed"},
            {NoteRole, "note"}};
}

} // namespace dorvo
