#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <unordered_set>

namespace dorvo {

using Json = nlohmann::ordered_json;

// Strict readers for the members of a JSON object. A missing member or one of the wrong type
// throws std::invalid_argument naming the key.
QString requireText(const Json& object, const char* key);
qint64 requireInteger(const Json& object, const char* key);

// Null or absent gives none; any other type than text throws.
std::optional<QString> optionalText(const Json& object, const char* key);

// Null or absent gives none; any other type than integer throws.
std::optional<qint64> optionalInteger(const Json& object, const char* key);

// The member when it is a text; none when it is absent or anything else.
std::optional<QString> textIfPresent(const Json& object, const char* key);

// Builds a JSON object of many members in linear time: ordered_json looks a key up before every
// insertion, so an object of n members built one by one costs n² comparisons. Members keep the
// order they were added in; of a repeated key the first is kept.
class JsonObjectBuilder {
public:
    explicit JsonObjectBuilder(size_t expected);
    void add(const std::string& key, Json value);
    Json take();

private:
    Json::object_t _members;
    std::unordered_set<std::string> _keys;
};

inline Json jsonText(const QString& text)
{
    return text.toStdString();
}

inline Json jsonTextOrNull(const std::optional<QString>& text)
{
    return text ? jsonText(*text) : Json();
}

} // namespace dorvo
