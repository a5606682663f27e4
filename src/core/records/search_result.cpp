/*
 * Builds search results from a reply's JSON list, one `RemoteEntry` per row, in order.
 */
#include "core/records/search_result.h"

#include <stdexcept>

namespace dorvo {

std::vector<RemoteEntry> entriesFromJson(const Json& reply, const char* key)
{
    const auto found = reply.find(key);
    // The message names the key, for example "the reply has no list "entries"".
    if (found == reply.end() || !found->is_array())
        throw std::invalid_argument(std::string("the reply has no list \"") + key + '"');
    std::vector<RemoteEntry> entries;
    entries.reserve(found->size());
    for (const auto& row : *found)
        entries.push_back(RemoteEntry::fromJson(row));
    return entries;
}

SearchResult SearchResult::fromJson(const Json& reply)
{
    const auto complete = reply.find("complete");
    // `complete` is true only for a boolean true: the string "true" or the number 1 reads as
    // false.
    return {entriesFromJson(reply), complete != reply.end() && complete->is_boolean() && complete->get<bool>()};
}

} // namespace dorvo
