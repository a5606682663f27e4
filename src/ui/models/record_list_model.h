#pragma once

#include <QAbstractListModel>
#include <QList>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace dorvo {

// A list model over records the controller owns through shared pointers. It keeps its own copy
// of the row order and brings it in line with the controller's list one run of rows at a time
// (removals, insertions, moves), so views keep their scroll position and selection. Records are
// told apart by identity, never by value.
template<typename Record>
class RecordListModel : public QAbstractListModel {
public:
    using Row = std::shared_ptr<Record>;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(_rows.size());
    }

protected:
    // The record shown at the index, or null for an index not of this model.
    const Record* recordAt(const QModelIndex& index) const
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return nullptr;
        return _rows[size_t(index.row())].get();
    }

    // Asks `changedRoles(record)` of every row which roles changed since the last ask: none
    // (std::nullopt), some, or all (an empty list); tells the views of the rows that changed.
    template<typename ChangedRoles>
    void notifyChangedRows(ChangedRoles changedRoles)
    {
        for (size_t row = 0; row < _rows.size(); ++row) {
            if (const std::optional<QList<int>> roles = changedRoles(*_rows[row])) {
                const auto at = index(int(row));
                Q_EMIT dataChanged(at, at, *roles);
            }
        }
    }

    // Brings the rows in line with `source`, the controller's list in display order.
    void sync(const std::vector<Row>& source)
    {
        _removeMissing(source);
        for (size_t at = 0; at < source.size(); ++at) {
            if (at < _rows.size() && _rows[at] == source[at])
                continue;
            const auto shown = std::find(_rows.begin() + qsizetype(at), _rows.end(), source[at]);
            if (shown != _rows.end())
                _moveTo(size_t(shown - _rows.begin()), at);
            else
                at = _insertRun(source, at) - 1;
        }
    }

private:
    static bool contains(const std::vector<Row>& list, const Row& row)
    {
        return std::find(list.begin(), list.end(), row) != list.end();
    }

    // Removes, from the end, each run of rows whose records left the source.
    void _removeMissing(const std::vector<Row>& source)
    {
        int last = int(_rows.size()) - 1;
        while (last >= 0) {
            if (contains(source, _rows[size_t(last)])) {
                --last;
                continue;
            }
            int first = last;
            while (first > 0 && !contains(source, _rows[size_t(first - 1)]))
                --first;
            beginRemoveRows(QModelIndex(), first, last);
            _rows.erase(_rows.begin() + first, _rows.begin() + last + 1);
            endRemoveRows();
            last = first - 1;
        }
    }

    // Inserts at `at` the run of source records from `at` on that are not shown yet; returns
    // the position after the run.
    size_t _insertRun(const std::vector<Row>& source, size_t at)
    {
        size_t end = at;
        while (end < source.size() && !contains(_rows, source[end]))
            ++end;
        beginInsertRows(QModelIndex(), int(at), int(end - 1));
        _rows.insert(_rows.begin() + qsizetype(at), source.begin() + qsizetype(at), source.begin() + qsizetype(end));
        endInsertRows();
        return end;
    }

    // Moves the row at `from` up to `to` (to < from).
    void _moveTo(size_t from, size_t to)
    {
        beginMoveRows(QModelIndex(), int(from), int(from), QModelIndex(), int(to));
        auto row = std::move(_rows[from]);
        _rows.erase(_rows.begin() + qsizetype(from));
        _rows.insert(_rows.begin() + qsizetype(to), std::move(row));
        endMoveRows();
    }

    std::vector<Row> _rows;
};

} // namespace dorvo
