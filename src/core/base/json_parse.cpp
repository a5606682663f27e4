#include "core/base/json_parse.h"

namespace dorvo {

JsonTooDeep::JsonTooDeep()
    : DorvoException(QStringLiteral("That request is nested more than %1 levels deep").arg(maxJsonDepth), 400)
{
}

Json parseBoundedJson(const QByteArray& bytes)
{
    // The callback sees each container open with the number of containers around it, before the
    // parser goes inside; nlohmann's parser itself keeps its stack on the heap.
    const auto bounded = [](int depth, Json::parse_event_t event, Json&) {
        const bool opens = event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start;
        if (opens && depth >= maxJsonDepth)
            throw JsonTooDeep();
        return true;
    };
    return Json::parse(bytes.constBegin(), bytes.constEnd(), bounded);
}

std::optional<Json> tryParseBoundedJson(const QByteArray& bytes)
{
    try {
        return parseBoundedJson(bytes);
    } catch (const JsonTooDeep&) {
        return std::nullopt;
    } catch (const Json::exception&) {
        // Not only parse errors: a number too large for a double is an out_of_range.
        return std::nullopt;
    }
}

} // namespace dorvo
