/*
 * Filters a source list model for QML by a row limit and a boolean role. Changing either setting
 * reruns the filter. count is announced again on every insertion, removal, reset or layout change
 * of the proxy itself. While a limit is set, insertions, removals and moves in the source also
 * rerun the filter, because they shift which source rows fall under the limit.
 */
#include "shown_rows_model.h"

namespace dorvo {

ShownRowsModel::ShownRowsModel(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    // These are the proxy's own signals, so count follows what views see, not the source.
    connect(this, &QAbstractItemModel::rowsInserted, this, &ShownRowsModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &ShownRowsModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &ShownRowsModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &ShownRowsModel::countChanged);
}

void ShownRowsModel::setSource(const QVariant& source)
{
    // A variant holding no QObject, or an object that is not a model, leaves the proxy without a
    // source.
    setSourceModel(qobject_cast<QAbstractItemModel*>(source.value<QObject*>()));
}

void ShownRowsModel::setWhenRole(const QByteArray& role)
{
    if (role == _whenRole)
        return;
    _whenRole = role;
    invalidateRowsFilter();
    Q_EMIT whenRoleChanged();
}

void ShownRowsModel::setLimit(int limit)
{
    if (limit == _limit)
        return;
    _limit = limit;
    invalidateRowsFilter();
    Q_EMIT limitChanged();
}

// A row inserted or removed in the source moves the rows after it across the limit; they are
// looked at again after the proxy has taken the change itself, which it is told of first.
void ShownRowsModel::setSourceModel(QAbstractItemModel* source)
{
    // Connections to the previous source are cut first, so it no longer refilters this proxy.
    for (const auto& watch : std::as_const(_sourceWatch))
        disconnect(watch);
    _sourceWatch.clear();
    QSortFilterProxyModel::setSourceModel(source);
    if (source) {
        const auto refilter = [this] {
            // Without a limit, acceptance does not depend on position, so the proxy's own handling
            // of the change is enough.
            if (_limit >= 0)
                invalidateRowsFilter();
        };
        _sourceWatch << connect(source, &QAbstractItemModel::rowsInserted, this, refilter)
                     << connect(source, &QAbstractItemModel::rowsRemoved, this, refilter)
                     << connect(source, &QAbstractItemModel::rowsMoved, this, refilter);
    }
    invalidateRowsFilter();
    Q_EMIT sourceChanged();
}

int ShownRowsModel::_whenRoleNumber() const
{
    if (_whenRole.isEmpty() || !sourceModel())
        return -1;
    // The role is found by its name in the source's roleNames; a name the source lacks gives -1.
    return sourceModel()->roleNames().key(_whenRole, -1);
}

bool ShownRowsModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // With limit 3, source rows 0 to 2 may pass and row 3 never does.
    if (_limit >= 0 && sourceRow >= _limit)
        return false;
    const int role = _whenRoleNumber();
    if (role < 0)
        return _whenRole.isEmpty();
    return sourceModel()->index(sourceRow, 0, sourceParent).data(role).toBool();
}

} // namespace dorvo
