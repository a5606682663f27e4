#pragma once

#include "core/base/json_fields.h"
#include "core/records/remote_entry.h"

#include <vector>

namespace dorvo {

// What a search by name found on one device, and whether the device looked everywhere.
struct SearchResult {
    std::vector<RemoteEntry> entries;
    // True only when the device said so with the boolean true; a search cut short by its time
    // or result limit, or a reply without the flag, is incomplete.
    bool complete = false;

    // From a search reply {"entries": [...], "complete": …}. Throws std::invalid_argument when
    // `entries` is missing or not a list, or when a row lacks a required key.
    static SearchResult fromJson(const Json& reply);
};

// The rows of a reply's list under `key`, in the reply's order. Throws std::invalid_argument
// when the list is missing, is not a list, or holds a row that is not an entry.
std::vector<RemoteEntry> entriesFromJson(const Json& reply, const char* key = "entries");

} // namespace dorvo
