#pragma once

#include "core/records/remote_entry.h"

#include <QAbstractListModel>
#include <QHash>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

namespace dorvo {

// The entries of a folder or of search results, as the library's views show them. A new list is
// brought in row by row: entries that left are removed, new ones inserted, a changed order is a
// layout change and changed values are data changes, so views keep their delegates and scroll
// position and a folder of thousands is never rebuilt whole.
class EntryListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the pane")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role {
        keyRole = Qt::UserRole + 1,
        rootRole,
        pathRole,
        nameRole,
        folderRole,
        sizeRole,
        modifiedRole,
        extRole,
        kindRole,
        selectedRole,
        locationRole,
        thumbRole,
        pictureRole,
        peekableRole,
    };

    explicit EntryListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(_rows.size()); }
    const std::vector<RemoteEntry>& entries() const { return _rows; }
    // The row of the entry with this key, or -1.
    int rowOf(const QString& key) const;

    // Brings in a new list of the same folder row by row (see above); an empty model or list is
    // filled or emptied whole.
    void setEntries(std::vector<RemoteEntry> entries);
    // Shows the list of another folder: every row goes and the new ones come in one insertion,
    // without looking for rows to keep.
    void replaceAll(std::vector<RemoteEntry> entries);
    // The device the entries are on ("" for this PC), for their preview sources.
    void setDevice(const QString& peerId);
    // `isSelected` tells whether an entry's key is in the selection.
    void setSelectedTest(std::function<bool(const QString& key)> isSelected) { _isSelected = std::move(isSelected); }
    // `locationOf` gives the location line of an entry (search results), or an empty text.
    void setLocationOf(std::function<QString(const RemoteEntry&)> locationOf) { _locationOf = std::move(locationOf); }
    // The selection of these keys changed: tells the views of those rows only.
    void selectionChanged(const QStringList& keys);
    // Every row's selection changed (cleared).
    void allSelectionChanged();

Q_SIGNALS:
    void countChanged();

private:
    void _removeGone(const QSet<QString>& keep);
    void _appendNew(const std::vector<RemoteEntry>& entries, const std::vector<QString>& keys);
    void _reorder(const std::vector<RemoteEntry>& entries, std::vector<QString> keys);
    void _refreshValues(const std::vector<RemoteEntry>& entries);
    // Works out the key of each row and the row of each key when they are asked for after the
    // rows changed wholesale: a folder of thousands opens without a key per row.
    void _index() const;
    // The row of each key again, from the row keys.
    void _reindex() const;
    QString _previewSource(const RemoteEntry& entry, int edge) const;

    QString _device;
    std::vector<RemoteEntry> _rows;
    mutable std::vector<QString> _keys; // of the rows, in row order
    mutable QHash<QString, int> _rowOfKey;
    mutable bool _indexed = true;
    std::function<bool(const QString&)> _isSelected;
    std::function<QString(const RemoteEntry&)> _locationOf;
};

} // namespace dorvo
