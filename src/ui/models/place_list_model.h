#pragma once

#include "core/records/places.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace dorvo {

// A device's shared places as the library's home view shows them, in the device's order. The
// list is short and changes seldom: a changed list is taken whole.
class PlaceListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the pane")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { idRole = Qt::UserRole + 1, nameRole, markRole, tintRole, removableRole };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(_places.size()); }
    const std::vector<SharedRoot>& places() const { return _places; }
    // `removable`: this PC's places other than the inbox may be taken off the list.
    void setPlaces(const std::vector<SharedRoot>& places, bool removable);

    // The letters and digits of the name, the first three in upper case; "DIR" when none.
    static QString markOf(const QString& name);

Q_SIGNALS:
    void countChanged();

private:
    std::vector<SharedRoot> _places;
    bool _removable = false;
};

} // namespace dorvo
