/*
 * Reads and writes one shared-place entry in short keys: r, p, n, d, s and m. Optional keys keep
 * the defaults when they are absent. `fromRow` turns the empty reply row into no entry.
 */
#include "core/records/remote_entry.h"

namespace dorvo {

QString RemoteEntry::parent() const
{
    // Splits at the last slash: "docs/a.txt" gives "docs", and "a.txt" gives "".
    const auto slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

RemoteEntry RemoteEntry::fromJson(const Json& json)
{
    RemoteEntry entry;
    entry.root = requireText(json, "r");
    entry.path = requireText(json, "p");
    entry.name = requireText(json, "n");
    // A missing or null "d" leaves `folder` false.
    if (const auto d = json.find("d"); d != json.end() && !d->is_null())
        entry.folder = d->get<bool>();
    if (json.contains("s"))
        entry.size = requireInteger(json, "s");
    if (const auto m = json.find("m"); m != json.end() && !m->is_null())
        entry.modified = Time(std::chrono::milliseconds(requireInteger(json, "m")));
    return entry;
}

std::optional<RemoteEntry> RemoteEntry::fromRow(const Json& json)
{
    // Only an empty object means no entry; anything else must parse as an entry.
    if (json.is_object() && json.empty())
        return std::nullopt;
    return fromJson(json);
}

Json RemoteEntry::toJson() const
{
    Json json{
        {"r", jsonText(root)},
        {"p", jsonText(path)},
        {"n", jsonText(name)},
        {"d", folder},
        {"s", size},
    };
    // "m" is left out when there is no time. `floor` drops the sub-millisecond part toward the
    // past.
    if (modified)
        json["m"] = std::chrono::floor<std::chrono::milliseconds>(*modified).time_since_epoch().count();
    return json;
}

} // namespace dorvo
