#pragma once

#include "core/records/remote_entry.h"

#include <QString>

#include <vector>

namespace dorvo {

// What a folder view lets through, in the order of the arrange bar's chips. The kind picks
// follow FileKind: kind k is pick k + 2.
enum class Pick { all, folders, image, video, audio, doc, archive, app, other };
inline constexpr int pickCount = 9;

enum class EntrySort { name, date, size, type };

// How a folder listing is arranged on screen.
struct Arrangement {
    Pick filter = Pick::all;
    EntrySort sort = EntrySort::name;
    bool ascending = true;
};

// The chip label of a pick: "All", "Folders", "Photos", …
QString pickLabel(Pick pick);
// The pick an entry falls under when kinds are counted: folders, or the pick of its kind.
Pick pickOf(const RemoteEntry& entry);
bool matches(Pick filter, const RemoteEntry& entry);
// The entries that pass the filter, sorted: folders first unless sorted by type or filtered, then
// by the sort, then by name ignoring case.
std::vector<RemoteEntry> arranged(const Arrangement& arrangement, const std::vector<RemoteEntry>& listing);
// The direction a sort starts in when it is chosen: up for name and type, down for date and size.
bool startsAscending(EntrySort sort);

// A chip after "All": a pick present in the listing and how many entries fall under it.
struct PickCount {
    Pick pick;
    int count;
};
// The picks present, always in the order of `Pick` (folders, photos, videos, …) whatever their
// counts, so that chips stay where they are as the folder changes.
std::vector<PickCount> pickCounts(const std::vector<RemoteEntry>& listing);

} // namespace dorvo
