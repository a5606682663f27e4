/*
 * Converts library entries to and from the QVariant maps that QML carries during drags and
 * carries, and checks whether a set of entries already sits in one folder. The modification time
 * goes out as whole milliseconds since the epoch, held in a double, and comes back the same way,
 * so anything finer than a millisecond is lost on a round trip.
 */
#include "entry_values.h"



#include <algorithm>

namespace dorvo {

QVariantMap entryToVariant(const RemoteEntry& entry)
{
    QVariantMap map{
        {QStringLiteral("r"), entry.root},   {QStringLiteral("p"), entry.path},
        {QStringLiteral("n"), entry.name},   {QStringLiteral("d"), entry.folder},
        {QStringLiteral("s"), double(entry.size)},
    };
    // An entry with no modification time gets no "m" key, and entriesFromVariant reads that back
    // as no time.
    if (entry.modified)
        map.insert(QStringLiteral("m"),
                   double(std::chrono::floor<std::chrono::milliseconds>(*entry.modified).time_since_epoch().count()));
    return map;
}

QVariantList entriesToVariant(const std::vector<RemoteEntry>& entries)
{
    QVariantList list;
    list.reserve(qsizetype(entries.size()));
    for (const auto& entry : entries)
        list << entryToVariant(entry);
    return list;
}

std::vector<RemoteEntry> entriesFromVariant(const QVariantList& list)
{
    std::vector<RemoteEntry> entries;
    for (const auto& row : list) {
        const auto map = row.toMap();
        // A row that is not a map becomes an empty map and is skipped here; once root and path are
        // present, other missing keys fall back to empty, false or zero.
        if (!map.contains(QStringLiteral("r")) || !map.contains(QStringLiteral("p")))
            continue;
        RemoteEntry entry;
        entry.root = map.value(QStringLiteral("r")).toString();
        entry.path = map.value(QStringLiteral("p")).toString();
        entry.name = map.value(QStringLiteral("n")).toString();
        entry.folder = map.value(QStringLiteral("d")).toBool();
        entry.size = qint64(map.value(QStringLiteral("s")).toDouble());
        if (const auto m = map.value(QStringLiteral("m")); m.isValid() && !m.isNull())
            entry.modified = Time(std::chrono::milliseconds(qint64(m.toDouble())));
        entries.push_back(std::move(entry));
    }
    return entries;
}

bool alreadyThere(const std::vector<RemoteEntry>& entries, const QString& root, const QString& path)
{
    // Each entry must share the root and have the path as its direct parent, so a single entry
    // from elsewhere makes the drop a real move.
    return !entries.empty() && std::all_of(entries.begin(), entries.end(), [&](const RemoteEntry& entry) {
        return entry.root == root && entry.parent() == path;
    });
}

} // namespace dorvo
