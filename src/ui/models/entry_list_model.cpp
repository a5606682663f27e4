#include "entry_list_model.h"

#include "model_values.h"

#include "core/files/library.h"
#include "core/files/thumbs.h"
#include "ui/common/theme.h"
#include "ui/library/library_thumbs.h"

namespace dorvo {
namespace {
bool sameValues(const RemoteEntry& a, const RemoteEntry& b)
{
    return a.name == b.name && a.folder == b.folder && a.size == b.size && a.modified == b.modified;
}
} // namespace

EntryListModel::EntryListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int EntryListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(_rows.size());
}

QHash<int, QByteArray> EntryListModel::roleNames() const
{
    return {
        {keyRole, "key"},           {rootRole, "root"},         {pathRole, "path"}, {nameRole, "name"},
        {folderRole, "folder"},     {sizeRole, "size"},         {modifiedRole, "modified"},
        {extRole, "ext"},           {kindRole, "kind"},         {selectedRole, "selected"},
        {locationRole, "location"}, {thumbRole, "thumb"},   {pictureRole, "picture"},
        {peekableRole, "peekable"},
    };
}

QVariant EntryListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const RemoteEntry& entry = _rows[size_t(index.row())];
    switch (role) {
    case keyRole:
        return entry.key();
    case rootRole:
        return entry.root;
    case pathRole:
        return entry.path;
    case Qt::DisplayRole:
    case nameRole:
        return entry.name;
    case folderRole:
        return entry.folder;
    case sizeRole:
        return double(entry.size);
    case modifiedRole:
        return entry.modified ? QVariant(dateTimeOf(*entry.modified)) : QVariant();
    case extRole:
        return entry.folder ? QStringLiteral("DIR") : extOf(entry.name);
    case kindRole:
        return int(kindOf(entry.name));
    case selectedRole:
        return _isSelected ? _isSelected(entry.key()) : false;
    case locationRole:
        return _locationOf ? _locationOf(entry) : QString();
    case thumbRole:
        return _previewSource(entry, Library::cellEdge);
    case pictureRole:
        return _previewSource(entry, Library::cardEdge);
    case peekableRole:
        // Rows offer a hover card for what has a picture.
        return !entry.folder && (canThumbnail(entry.name) || kindOf(entry.name) == FileKind::image ||
                                 kindOf(entry.name) == FileKind::video);
    default:
        return {};
    }
}

QString EntryListModel::_previewSource(const RemoteEntry& entry, int edge) const
{
    if (entry.folder || !canPreview(entry.name))
        return {};
    return QStringLiteral("image://") + QLatin1String(LibraryThumbs::providerId) + QLatin1Char('/') +
           LibraryThumbs::sourceId(_device, entry, edge);
}

void EntryListModel::setDevice(const QString& peerId)
{
    if (peerId == _device)
        return;
    _device = peerId;
    if (!_rows.empty())
        Q_EMIT dataChanged(index(0), index(count() - 1), {thumbRole, pictureRole});
}

int EntryListModel::rowOf(const QString& key) const
{
    _index();
    return _rowOfKey.value(key, -1);
}

void EntryListModel::setEntries(std::vector<RemoteEntry> entries)
{
    if (_rows.empty() || entries.empty()) {
        replaceAll(std::move(entries));
        return;
    }
    const int before = count();
    QSet<QString> keys;
    keys.reserve(qsizetype(entries.size()));
    for (const auto& entry : entries)
        keys.insert(entry.key());
    _removeGone(keys);
    _appendNew(entries);
    _reorder(entries);
    _refreshValues(entries);
    if (count() != before)
        Q_EMIT countChanged();
}

void EntryListModel::replaceAll(std::vector<RemoteEntry> entries)
{
    const int before = count();
    if (!_rows.empty()) {
        beginRemoveRows(QModelIndex(), 0, count() - 1);
        _rows.clear();
        endRemoveRows();
    }
    if (!entries.empty()) {
        beginInsertRows(QModelIndex(), 0, int(entries.size()) - 1);
        _rows = std::move(entries);
        endInsertRows();
    }
    _rowOfKey.clear();
    _indexed = false;
    if (count() != before)
        Q_EMIT countChanged();
}

void EntryListModel::_index() const
{
    if (_indexed)
        return;
    _rowOfKey.clear();
    _rowOfKey.reserve(qsizetype(_rows.size()));
    for (size_t row = 0; row < _rows.size(); ++row)
        _rowOfKey.insert(_rows[row].key(), int(row));
    _indexed = true;
}

// Removes, from the end, each run of rows whose keys are not kept.
void EntryListModel::_removeGone(const QSet<QString>& keep)
{
    int last = int(_rows.size()) - 1;
    while (last >= 0) {
        if (keep.contains(_rows[size_t(last)].key())) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !keep.contains(_rows[size_t(first - 1)].key()))
            --first;
        beginRemoveRows(QModelIndex(), first, last);
        _rows.erase(_rows.begin() + first, _rows.begin() + last + 1);
        endRemoveRows();
        _indexed = false;
        last = first - 1;
    }
    _index();
}

// Appends the entries not shown yet in one run; `_reorder` then puts them in place.
void EntryListModel::_appendNew(const std::vector<RemoteEntry>& entries)
{
    std::vector<RemoteEntry> fresh;
    for (const auto& entry : entries) {
        if (!_rowOfKey.contains(entry.key()))
            fresh.push_back(entry);
    }
    if (fresh.empty())
        return;
    const int first = count();
    beginInsertRows(QModelIndex(), first, first + int(fresh.size()) - 1);
    for (auto& entry : fresh) {
        _rowOfKey.insert(entry.key(), int(_rows.size()));
        _rows.push_back(std::move(entry));
    }
    endInsertRows();
}

// The rows now hold exactly the keys of `entries`; puts them in that order as one layout change.
void EntryListModel::_reorder(const std::vector<RemoteEntry>& entries)
{
    bool inOrder = true;
    for (size_t row = 0; row < entries.size() && inOrder; ++row)
        inOrder = _rows[row].key() == entries[row].key();
    if (inOrder)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const auto oldIndexes = persistentIndexList();
    QStringList oldKeys;
    oldKeys.reserve(qsizetype(_rows.size()));
    for (const auto& entry : _rows)
        oldKeys << entry.key();
    std::vector<RemoteEntry> reordered;
    reordered.reserve(entries.size());
    for (const auto& entry : entries)
        reordered.push_back(std::move(_rows[size_t(_rowOfKey.value(entry.key()))]));
    _rows = std::move(reordered);
    _indexed = false;
    _index();
    QModelIndexList newIndexes;
    newIndexes.reserve(oldIndexes.size());
    for (const auto& old : oldIndexes)
        newIndexes << index(_rowOfKey.value(oldKeys[old.row()]));
    changePersistentIndexList(oldIndexes, newIndexes);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void EntryListModel::_refreshValues(const std::vector<RemoteEntry>& entries)
{
    for (size_t row = 0; row < entries.size(); ++row) {
        if (!sameValues(_rows[row], entries[row])) {
            _rows[row] = entries[row];
            const auto at = index(int(row));
            Q_EMIT dataChanged(at, at);
        }
    }
}

void EntryListModel::selectionChanged(const QStringList& keys)
{
    for (const auto& key : keys) {
        const int row = rowOf(key);
        if (row >= 0) {
            const auto at = index(row);
            Q_EMIT dataChanged(at, at, {selectedRole});
        }
    }
}

void EntryListModel::allSelectionChanged()
{
    if (!_rows.empty())
        Q_EMIT dataChanged(index(0), index(count() - 1), {selectedRole});
}

} // namespace dorvo
