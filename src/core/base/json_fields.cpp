/*
 * Reads typed members from JSON objects at three levels of strictness, and builds large objects
 * without per-key lookups. All readers share one lookup, which throws std::invalid_argument when
 * the value is not an object. After that, require readers refuse absent or mistyped members,
 * optional readers accept absent or null, and textIfPresent turns any mismatch into none. The
 * builder tracks keys in a hash set and hands its member list to the object in one move.
 */
#include "core/base/json_fields.h"

#include <stdexcept>
#include <string>

namespace dorvo {
namespace {
[[noreturn]] void refuse(const char* key)
{
    throw std::invalid_argument(std::string("missing or invalid \"") + key + '"');
}

const Json* member(const Json& object, const char* key)
{
    if (!object.is_object())
        throw std::invalid_argument("not a JSON object");
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}
} // namespace

QString requireText(const Json& object, const char* key)
{
    const auto* value = member(object, key);
    if (!value || !value->is_string())
        refuse(key);
    return QString::fromStdString(value->get_ref<const std::string&>());
}

qint64 requireInteger(const Json& object, const char* key)
{
    const auto* value = member(object, key);
    if (!value || !value->is_number_integer())
        refuse(key);
    return value->get<qint64>();
}

std::optional<QString> optionalText(const Json& object, const char* key)
{
    const auto* value = member(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        refuse(key);
    return QString::fromStdString(value->get_ref<const std::string&>());
}

std::optional<qint64> optionalInteger(const Json& object, const char* key)
{
    const auto* value = member(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_number_integer())
        refuse(key);
    return value->get<qint64>();
}

std::optional<QString> textIfPresent(const Json& object, const char* key)
{
    const auto* value = member(object, key);
    if (!value || !value->is_string())
        return std::nullopt;
    return QString::fromStdString(value->get_ref<const std::string&>());
}

JsonObjectBuilder::JsonObjectBuilder(size_t expected)
{
    _members.reserve(expected);
    _keys.reserve(expected);
}

void JsonObjectBuilder::add(const std::string& key, Json value)
{
    if (_keys.insert(key).second)
        _members.emplace_back(key, std::move(value));
}

Json JsonObjectBuilder::take()
{
    // Clearing the key set lets keys that were already taken be added again.
    _keys.clear();
    Json object = Json::object();
    // Assigning the whole member vector skips the lookup that ordered_json would make if the keys
    // were inserted one by one.
    object.get_ref<Json::object_t&>() = std::move(_members);
    return object;
}

} // namespace dorvo
