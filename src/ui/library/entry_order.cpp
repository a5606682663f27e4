/*
 * Filters and sorts a device listing for the library. Each matching entry gets a SortKey holding
 * its lowered name, time and kind. The keys are stable-sorted by the arrangement, and copies of
 * the entries come back in that order. pickOf maps an entry to its filter, which also drives the
 * labels and counts.
 */
#include "entry_order.h"

#include "ui/common/theme.h"

#include <algorithm>
#include <array>

namespace dorvo {
namespace {
// An entry without a time sorts as the start of year 0 (0000-01-01 UTC, proleptic Gregorian).
constexpr qint64 yearZeroMs = -62167219200000;

qint64 sortTime(const RemoteEntry& entry)
{
    if (!entry.modified)
        return yearZeroMs;
    return std::chrono::duration_cast<std::chrono::milliseconds>(entry.modified->time_since_epoch()).count();
}

template<typename T>
int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

// What an entry is sorted by, worked out once per entry rather than at every comparison:
// lowering a name allocates, and a sort of n entries compares n log n times.
struct SortKey {
    // Points into the caller's listing, which must outlive the keys.
    const RemoteEntry* entry;
    QString lowered;
    qint64 time;
    int kind;

    explicit SortKey(const RemoteEntry& e)
        : entry(&e)
        , lowered(e.name.toLower())
        , time(sortTime(e))
        , kind(int(kindOf(e.name)))
    {
    }
};

int compareNames(const SortKey& a, const SortKey& b)
{
    // Both names are already lowered, so this compares without regard to case and without lowering
    // per comparison.
    return QString::compare(a.lowered, b.lowered, Qt::CaseSensitive);
}

int primary(EntrySort sort, const SortKey& a, const SortKey& b)
{
    switch (sort) {
    case EntrySort::name:
        return compareNames(a, b);
    case EntrySort::date:
        return threeWay(a.time, b.time);
    case EntrySort::size:
        return threeWay(a.entry->size, b.entry->size);
    case EntrySort::type:
        // Folders take the kind of their name here, like files.
        return threeWay(a.kind, b.kind);
    }
    return 0;
}

int compareKeys(const Arrangement& arrangement, const SortKey& a, const SortKey& b)
{
    // With all entries shown, folders go first in either direction. Under type sort, folders mix
    // with files.
    if (arrangement.filter == Pick::all && arrangement.sort != EntrySort::type && a.entry->folder != b.entry->folder)
        return a.entry->folder ? -1 : 1;
    int result = primary(arrangement.sort, a, b);
    if (!arrangement.ascending)
        result = -result;
    // Ties fall back to name ascending, even when the primary order is reversed.
    return result != 0 ? result : compareNames(a, b);
}
} // namespace

QString pickLabel(Pick pick)
{
    static const std::array<const char*, pickCount> labels{"All",    "Folders",  "Photos", "Videos", "Audio",
                                                            "Docs", "Archives", "Apps",   "Other"};
    return QString::fromLatin1(labels[size_t(pick)]);
}

Pick pickOf(const RemoteEntry& entry)
{
    // Kinds are offset by two, past all and folders, in the order of the labels.
    return entry.folder ? Pick::folders : Pick(int(kindOf(entry.name)) + 2);
}

bool matches(Pick filter, const RemoteEntry& entry)
{
    return filter == Pick::all || pickOf(entry) == filter;
}

std::vector<RemoteEntry> arranged(const Arrangement& arrangement, const std::vector<RemoteEntry>& listing)
{
    std::vector<SortKey> keys;
    keys.reserve(listing.size());
    for (const auto& entry : listing) {
        if (matches(arrangement.filter, entry))
            keys.emplace_back(entry);
    }
    // stable_sort keeps the listing's order for entries whose lowered names are also equal.
    std::stable_sort(keys.begin(), keys.end(),
                     [&](const SortKey& a, const SortKey& b) { return compareKeys(arrangement, a, b) < 0; });
    std::vector<RemoteEntry> shown;
    shown.reserve(keys.size());
    for (const auto& key : keys)
        shown.push_back(*key.entry);
    return shown;
}

bool startsAscending(EntrySort sort)
{
    // Date and size start descending, so the newest or largest come first.
    return sort == EntrySort::name || sort == EntrySort::type;
}

std::vector<PickCount> pickCounts(const std::vector<RemoteEntry>& listing)
{
    std::array<int, pickCount> tally{};
    for (const auto& entry : listing)
        ++tally[size_t(pickOf(entry))];
    std::vector<PickCount> counts;
    // Starts at folders, since all is never tallied; picks with no entries are left out.
    for (int pick = int(Pick::folders); pick < pickCount; ++pick) {
        if (tally[size_t(pick)] > 0)
            counts.push_back({Pick(pick), tally[size_t(pick)]});
    }
    return counts;
}

} // namespace dorvo
