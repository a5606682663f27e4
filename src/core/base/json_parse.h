#pragma once

#include "core/base/dorvo_exception.h"
#include "core/base/json_fields.h"

#include <QByteArray>

#include <optional>

namespace dorvo {

// Real bodies nest a few levels; copying or destroying a value nested tens of thousands deep
// recurses past the stack, so anything deeper than this is refused while it is parsed.
constexpr int maxJsonDepth = 64;

// Thrown by parseBoundedJson for a value nested deeper than maxJsonDepth.
class JsonTooDeep : public DorvoException {
public:
    JsonTooDeep();
};

// Decodes UTF-8 JSON read from the network. Throws JsonTooDeep (400) for nesting deeper than
// maxJsonDepth, found before the deep part is built, and nlohmann's parse_error for malformed text.
Json parseBoundedJson(const QByteArray& bytes);

// As parseBoundedJson, with none for malformed or too deeply nested text.
std::optional<Json> tryParseBoundedJson(const QByteArray& bytes);

} // namespace dorvo
