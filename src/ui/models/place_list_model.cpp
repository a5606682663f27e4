/*
 * Shows a device's shared places for the library's home view. setPlaces compares ids, names and
 * paths, plus the removable flag. When anything differs it resets the model whole and emits
 * countChanged only if the size moved. data derives a mark from the name, a tint from the row, and
 * removability from the flag and the inbox id.
 */
#include "place_list_model.h"

#include "ui/common/theme.h"

#include <QColor>

#include <algorithm>
#include <array>

namespace dorvo {
namespace {
// The inbox's place id; it is never taken off the list.
const QLatin1String inboxPlace{"dorvo"};

QColor tintAt(int row)
{
    static const std::array<quint32, 6> tints{palette::lime, 0xFF8B7BFF, 0xFF5FD4FF,
                                              palette::flame, 0xFFFF5FA2, 0xFFFFC23D};
    // Tints cycle by row: row 7 takes 7 % 6 = 1, the second tint.
    return QColor::fromRgba(tints[size_t(row) % tints.size()]);
}

bool sameIds(const std::vector<SharedRoot>& a, const std::vector<SharedRoot>& b)
{
    // std::equal over both ranges makes lists of different length unequal. Places match on id,
    // name and path only.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const SharedRoot& x, const SharedRoot& y) { return x.id == y.id && x.name == y.name && x.path == y.path; });
}
} // namespace

int PlaceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QHash<int, QByteArray> PlaceListModel::roleNames() const
{
    return {{idRole, "placeId"}, {nameRole, "name"}, {markRole, "mark"}, {tintRole, "tint"}, {removableRole, "removable"}};
}

QVariant PlaceListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto& place = _places[size_t(index.row())];
    switch (role) {
    case idRole:
        return place.id;
    case Qt::DisplayRole:
    case nameRole:
        return place.name;
    case markRole:
        return markOf(place.name);
    case tintRole:
        return tintAt(index.row());
    case removableRole:
        return _removable && place.id != inboxPlace;
    default:
        return {};
    }
}

void PlaceListModel::setPlaces(const std::vector<SharedRoot>& places, bool removable)
{
    // An unchanged list and flag skip the reset, so views keep their delegates.
    if (removable == _removable && sameIds(places, _places))
        return;
    // The size is compared before _places is replaced, which is the only point where both sizes
    // are known.
    const bool countChanges = places.size() != _places.size();
    beginResetModel();
    _places = places;
    _removable = removable;
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

QString PlaceListModel::markOf(const QString& name)
{
    QString mark;
    // Only ASCII letters and digits count: "my-docs" keeps m, y, d and gives "MYD", and "..."
    // gives "DIR".
    for (const QChar c : name) {
        if ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            mark += c;
        // The check follows the append, so the loop stops right after the third kept character.
        if (mark.size() == 3)
            break;
    }
    return mark.isEmpty() ? QStringLiteral("DIR") : mark.toUpper();
}

} // namespace dorvo
