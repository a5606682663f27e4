#include "entry_order.h"

#include "ui/common/theme.h"


#include <algorithm>
#include <array>

namespace dorvo {
namespace {
int compareNames(const RemoteEntry& a, const RemoteEntry& b)
{
    return QString::compare(a.name.toLower(), b.name.toLower(), Qt::CaseSensitive);
}

template<typename T>
int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}

// An entry without a time sorts as the start of year 0 (0000-01-01 UTC, proleptic Gregorian).
constexpr qint64 yearZeroMs = -62167219200000;

qint64 sortTime(const RemoteEntry& entry)
{
    if (!entry.modified)
        return yearZeroMs;
    return std::chrono::duration_cast<std::chrono::milliseconds>(entry.modified->time_since_epoch()).count();
}

int primary(EntrySort sort, const RemoteEntry& a, const RemoteEntry& b)
{
    switch (sort) {
    case EntrySort::name:
        return compareNames(a, b);
    case EntrySort::date:
        return threeWay(sortTime(a), sortTime(b));
    case EntrySort::size:
        return threeWay(a.size, b.size);
    case EntrySort::type:
        // Folders take the kind of their name here, like files.
        return threeWay(int(kindOf(a.name)), int(kindOf(b.name)));
    }
    return 0;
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
    return entry.folder ? Pick::folders : Pick(int(kindOf(entry.name)) + 2);
}

bool matches(Pick filter, const RemoteEntry& entry)
{
    return filter == Pick::all || pickOf(entry) == filter;
}

int compareEntries(const Arrangement& arrangement, const RemoteEntry& a, const RemoteEntry& b)
{
    if (arrangement.filter == Pick::all && arrangement.sort != EntrySort::type && a.folder != b.folder)
        return a.folder ? -1 : 1;
    int result = primary(arrangement.sort, a, b);
    if (!arrangement.ascending)
        result = -result;
    return result != 0 ? result : compareNames(a, b);
}

std::vector<RemoteEntry> arranged(const Arrangement& arrangement, const std::vector<RemoteEntry>& listing)
{
    std::vector<RemoteEntry> shown;
    shown.reserve(listing.size());
    std::copy_if(listing.begin(), listing.end(), std::back_inserter(shown),
                 [&](const RemoteEntry& entry) { return matches(arrangement.filter, entry); });
    std::stable_sort(shown.begin(), shown.end(), [&](const RemoteEntry& a, const RemoteEntry& b) {
        return compareEntries(arrangement, a, b) < 0;
    });
    return shown;
}

bool startsAscending(EntrySort sort)
{
    return sort == EntrySort::name || sort == EntrySort::type;
}

std::vector<PickCount> pickCounts(const std::vector<RemoteEntry>& listing)
{
    std::vector<PickCount> counts; // in order of first occurrence
    for (const auto& entry : listing) {
        const Pick pick = pickOf(entry);
        const auto found = std::find_if(counts.begin(), counts.end(), [&](const PickCount& c) { return c.pick == pick; });
        if (found != counts.end())
            ++found->count;
        else
            counts.push_back({pick, 1});
    }
    std::stable_sort(counts.begin(), counts.end(), [](const PickCount& a, const PickCount& b) { return a.count > b.count; });
    return counts;
}

} // namespace dorvo
