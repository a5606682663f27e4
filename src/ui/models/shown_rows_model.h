#pragma once

#include <QByteArray>
#include <QSortFilterProxyModel>
#include <QtQml/qqmlregistration.h>

namespace dorvo {

// The rows of a list model a view shows: those among the source's first `limit` rows (all when
// negative) whose role `whenRole` is true (any when it is empty). Rows keep their identity, so
// views keep their delegates; a row pushed past the limit by a new one at the top leaves after
// the new one came in.
class ShownRowsModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_NAMED_ELEMENT(ShownRows)
    Q_PROPERTY(QByteArray whenRole READ whenRole WRITE setWhenRole NOTIFY whenRoleChanged)
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY limitChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The source as QML names it, any list model; a variant because the list models' template
    // base is unknown to QML's tools, which then refuse them as models or objects.
    Q_PROPERTY(QVariant source READ source WRITE setSource NOTIFY sourceChanged)

public:
    explicit ShownRowsModel(QObject* parent = nullptr);

    QByteArray whenRole() const { return _whenRole; }
    void setWhenRole(const QByteArray& role);
    int limit() const { return _limit; }
    void setLimit(int limit);
    int count() const { return rowCount(); }
    QVariant source() const { return QVariant::fromValue<QObject*>(sourceModel()); }
    // Takes `source` as the source model when it holds a list model.
    void setSource(const QVariant& source);
    void setSourceModel(QAbstractItemModel* source) override;

Q_SIGNALS:
    void whenRoleChanged();
    void limitChanged();
    void countChanged();
    void sourceChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    // The number of the role named `whenRole` in the source, or -1.
    int _whenRoleNumber() const;

    QByteArray _whenRole;
    int _limit = -1;
    QList<QMetaObject::Connection> _sourceWatch;
};

} // namespace dorvo
