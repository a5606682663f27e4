#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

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

inline Json jsonText(const QString& text)
{
    return text.toStdString();
}

inline Json jsonTextOrNull(const std::optional<QString>& text)
{
    return text ? jsonText(*text) : Json();
}

} // namespace dorvo
