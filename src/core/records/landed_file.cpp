/*
 * Converts a landed-list row to and from JSON. Required fields are read with the require helpers,
 * and "path" may be null. "at" is parsed with `parseIsoOrNow` and written with `toIsoLocal`.
 */
#include "core/records/landed_file.h"

#include "core/base/iso_time.h"

namespace dorvo {

LandedFile LandedFile::fromJson(const Json& json)
{
    LandedFile file;
    file.name = requireText(json, "name");
    file.path = optionalText(json, "path");
    file.size = requireInteger(json, "size");
    file.from = requireText(json, "from");
    const auto out = json.find("out");
    // Only a boolean true counts; a missing key, null or any other type reads as false.
    file.out = out != json.end() && out->is_boolean() && out->get<bool>();
    file.at = parseIsoOrNow(textIfPresent(json, "at"));
    return file;
}

Json LandedFile::toJson() const
{
    return Json{
        {"name", jsonText(name)},
        {"path", jsonTextOrNull(path)},
        {"size", size},
        {"from", jsonText(from)},
        {"out", out},
        {"at", jsonText(toIsoLocal(at))},
    };
}

} // namespace dorvo
