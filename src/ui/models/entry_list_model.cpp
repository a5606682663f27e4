/*
 * Serves RemoteEntry rows to QML under named roles. The selected and location roles are answered
 * by callbacks the owner sets, and the preview roles are image-provider URLs that include the
 * device. setEntries updates the rows in place by key: rows that are gone are removed, new ones
 * are appended, all are moved into the new order in one layout change, and changed values are
 * refreshed, so views keep their items. replaceAll resets everything instead. A key list and a
 * key-to-row hash are built lazily and kept in step by each of those steps.
 */
#include "entry_list_model.h"

#include "model_values.h"

#include "core/files/library.h"
#include "core/files/thumbs.h"
#include "ui/common/theme.h"
#include "ui/library/library_thumbs.h"

#include <utility>

namespace dorvo {
namespace {
// When name, folder flag, size and modified time all match, _refreshValues leaves the row as it is
// and emits nothing.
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
        // Without a selection callback set, no row reads as selected.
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
    // The device is part of every preview source, so a change reports the thumb and picture roles
    // of all rows as changed; other roles are untouched.
    if (peerId == _device)
        return;
    _device = peerId;
    if (!_rows.empty())
        Q_EMIT dataChanged(index(0), index(count() - 1), {thumbRole, pictureRole});
}

int EntryListModel::rowOf(const QString& key) const
{
    // The hash is rebuilt on first use after replaceAll cleared it, so a lookup may cost one pass
    // over the rows; -1 means the key is not on show.
    _index();
    return _rowOfKey.value(key, -1);
}

void EntryListModel::setEntries(std::vector<RemoteEntry> entries)
{
    // With nothing to keep on one side, a full reset does as well as the keyed merge.
    if (_rows.empty() || entries.empty()) {
        replaceAll(std::move(entries));
        return;
    }
    const int before = count();
    std::vector<QString> keys;
    keys.reserve(entries.size());
    for (const auto& entry : entries)
        keys.push_back(entry.key());
    // The order matters: _removeGone and _appendNew need the key hash, _reorder needs the rows to
    // hold exactly the new keys, and _refreshValues compares row by row only once the rows stand
    // in the new order.
    _index();
    _removeGone(QSet<QString>(keys.begin(), keys.end()));
    _appendNew(entries, keys);
    _reorder(entries, std::move(keys));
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
    // The caches are dropped here and rebuilt by the next _index.
    _keys.clear();
    _rowOfKey.clear();
    _indexed = false;
    if (count() != before)
        Q_EMIT countChanged();
}

void EntryListModel::_index() const
{
    if (_indexed)
        return;
    _keys.clear();
    _keys.reserve(_rows.size());
    for (const auto& row : _rows)
        _keys.push_back(row.key());
    _reindex();
    _indexed = true;
}

void EntryListModel::_reindex() const
{
    _rowOfKey.clear();
    _rowOfKey.reserve(qsizetype(_keys.size()));
    for (size_t row = 0; row < _keys.size(); ++row)
        _rowOfKey.insert(_keys[row], int(row));
}

// Removes, from the end, each run of rows whose keys are not kept.
void EntryListModel::_removeGone(const QSet<QString>& keep)
{
    // For keys a b c d e with a and d kept, e goes alone (rows 4–4), then b and c as one run (rows
    // 1–2), leaving a d. Working from the end keeps the row numbers of runs not yet removed valid.
    int last = int(_rows.size()) - 1;
    bool removed = false;
    while (last >= 0) {
        if (keep.contains(_keys[size_t(last)])) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !keep.contains(_keys[size_t(first - 1)]))
            --first;
        beginRemoveRows(QModelIndex(), first, last);
        _rows.erase(_rows.begin() + first, _rows.begin() + last + 1);
        _keys.erase(_keys.begin() + first, _keys.begin() + last + 1);
        endRemoveRows();
        removed = true;
        last = first - 1;
    }
    // Row numbers shifted, so the hash is rebuilt once after all runs.
    if (removed)
        _reindex();
}

// Appends the entries not shown yet in one run; `_reorder` then puts them in place.
void EntryListModel::_appendNew(const std::vector<RemoteEntry>& entries, const std::vector<QString>& keys)
{
    std::vector<size_t> fresh;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!_rowOfKey.contains(keys[i]))
            fresh.push_back(i);
    }
    if (fresh.empty())
        return;
    const int first = count();
    beginInsertRows(QModelIndex(), first, first + int(fresh.size()) - 1);
    for (const size_t i : fresh) {
        // The hash and the key list grow with the rows, so _reorder can find the appended rows.
        _rowOfKey.insert(keys[i], int(_rows.size()));
        _keys.push_back(keys[i]);
        _rows.push_back(entries[i]);
    }
    endInsertRows();
}

// The rows now hold exactly the keys of `entries`; puts them in that order as one layout change.
void EntryListModel::_reorder(const std::vector<RemoteEntry>& entries, std::vector<QString> keys)
{
    if (_keys == keys)
        return;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are taken before the move and then mapped from old row to old key to new
    // row, so views' references follow their entry.
    const auto oldIndexes = persistentIndexList();
    std::vector<RemoteEntry> reordered;
    reordered.reserve(entries.size());
    for (const auto& key : keys)
        reordered.push_back(std::move(_rows[size_t(_rowOfKey.value(key))]));
    _rows = std::move(reordered);
    const auto oldKeys = std::exchange(_keys, std::move(keys));
    _reindex();
    QModelIndexList newIndexes;
    newIndexes.reserve(oldIndexes.size());
    for (const auto& old : oldIndexes)
        newIndexes << index(_rowOfKey.value(oldKeys[size_t(old.row())]));
    changePersistentIndexList(oldIndexes, newIndexes);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void EntryListModel::_refreshValues(const std::vector<RemoteEntry>& entries)
{
    for (size_t row = 0; row < entries.size(); ++row) {
        if (!sameValues(_rows[row], entries[row])) {
            // The rows now stand in the order of entries, so row i is compared with entries[i]; a
            // changed row is replaced and all its roles are reported.
            _rows[row] = entries[row];
            const auto at = index(int(row));
            Q_EMIT dataChanged(at, at);
        }
    }
}

void EntryListModel::selectionChanged(const QStringList& keys)
{
    for (const auto& key : keys) {
        // Keys not on show are skipped; only the selected role of the listed rows is reported.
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
