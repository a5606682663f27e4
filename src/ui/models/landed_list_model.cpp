/*
 * Lists the controller's landed files for QML as a singleton. Each signal of the landed list, and
 * each change of the controller, reruns refresh. refresh hands the controller's current list to
 * the base's sync, which inserts and removes rows by record identity. data reads the record at the
 * row.
 */
#include "landed_list_model.h"

#include "model_values.h"

#include "core/controller/dorvo.h"

namespace dorvo {

LandedListModel::LandedListModel(Dorvo& controller, QObject* parent)
    : RecordListModel<LandedFile>(parent), _controller(controller)
{
    // Filling before connecting lets the first views find the rows already there rather than an
    // empty list.
    refresh();
    const auto& list = controller.landedList();
    connect(&list, &LandedList::filesAdded, this, &LandedListModel::refresh);
    connect(&list, &LandedList::filesDropped, this, &LandedListModel::refresh);
    connect(&list, &LandedList::cleared, this, &LandedListModel::refresh);
    connect(&controller, &Dorvo::changed, this, &LandedListModel::refresh);
}

LandedListModel* LandedListModel::create(QQmlEngine*, QJSEngine*)
{
    return new LandedListModel(Dorvo::I());
}

// A landed file never changes once listed: only rows come and go.
void LandedListModel::refresh()
{
    sync(_controller.landed());
}

QVariant LandedListModel::data(const QModelIndex& index, int role) const
{
    const auto* file = recordAt(index);
    if (!file)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return file->name;
    case PathRole:
        return optionalValue(file->path);
    case SizeRole:
        return file->size;
    case FromRole:
        return file->from;
    case OutgoingRole:
        return file->out;
    case AtRole:
        // dateTimeOf turns the record's time into milliseconds since the epoch for QML.
        return dateTimeOf(file->at);
    default:
        return {};
    }
}

QHash<int, QByteArray> LandedListModel::roleNames() const
{
    return {{NameRole, "name"}, {PathRole, "path"},         {SizeRole, "size"},
            {FromRole, "from"}, {OutgoingRole, "outgoing"}, {AtRole, "at"}};
}

} // namespace dorvo
