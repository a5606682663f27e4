#include "core/base/json_parse.h"

#include <string_view>
#include <iterator>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace dorvo {
namespace {
// Of a key given more than once, keeps the first place and the last value, as nlohmann's own
// builder does. Rare: real bodies never repeat a key.
void mergeRepeatedKeys(Json::object_t& members)
{
    std::unordered_map<std::string, size_t> placeOf;
    Json::object_t merged;
    for (auto& [key, value] : members) {
        const auto [place, first] = placeOf.emplace(key, merged.size());
        if (first)
            merged.emplace_back(key, std::move(value));
        else
            std::next(merged.begin(), qsizetype(place->second))->second = std::move(value);
    }
    members = std::move(merged);
}

bool repeatsAKey(const Json::object_t& members)
{
    if (members.size() <= 8) {
        for (auto later = members.begin(); later != members.end(); ++later)
            for (auto earlier = members.begin(); earlier != later; ++earlier)
                if (later->first == earlier->first)
                    return true;
        return false;
    }
    std::unordered_set<std::string_view> seen;
    seen.reserve(members.size());
    for (const auto& member : members)
        if (!seen.insert(member.first).second)
            return true;
    return false;
}

// Builds the document from the parser's events. nlohmann's own builder looks every key up
// before it adds it, and ordered_json keeps members in a vector, so an object of n members cost
// n² comparisons (a 680 KB object of 50,000 members took five seconds). Here members are
// appended and repeated keys looked for once, when the object closes.
//
// Containers are refused deeper than maxJsonDepth before anything inside them is built. The
// open containers are held by address: only the innermost one grows, so no open container
// moves while it is open.
class BoundedBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    bool null() { return add(Json()); }
    bool boolean(bool value) { return add(Json(value)); }
    bool number_integer(number_integer_t value) { return add(Json(value)); }
    bool number_unsigned(number_unsigned_t value) { return add(Json(value)); }
    bool number_float(number_float_t value, const string_t&) { return add(Json(value)); }
    bool string(string_t& value) { return add(Json(std::move(value))); }
    bool binary(binary_t& value) { return add(Json::binary(std::move(value))); }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool key(string_t& name)
    {
        _key = std::move(name);
        return true;
    }
    bool end_object()
    {
        auto& members = _open.back()->get_ref<Json::object_t&>();
        if (repeatsAKey(members))
            mergeRepeatedKeys(members);
        _open.pop_back();
        return true;
    }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array()
    {
        _open.pop_back();
        return true;
    }
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error)
    {
        throw error;
    }

    Json take() { return std::move(_root); }

private:
    bool add(Json value)
    {
        place(std::move(value));
        return true;
    }

    bool open(Json container)
    {
        if (_open.size() >= size_t(maxJsonDepth))
            throw JsonTooDeep();
        _open.push_back(place(std::move(container)));
        return true;
    }

    Json* place(Json value)
    {
        if (_open.empty()) {
            _root = std::move(value);
            return &_root;
        }
        auto& parent = *_open.back();
        if (parent.is_array()) {
            auto& items = parent.get_ref<Json::array_t&>();
            items.push_back(std::move(value));
            return &items.back();
        }
        auto& members = parent.get_ref<Json::object_t&>();
        members.emplace_back(std::move(_key), std::move(value));
        return &members.back().second;
    }

    Json _root;
    std::vector<Json*> _open;
    string_t _key;
};
} // namespace

JsonTooDeep::JsonTooDeep()
    : DorvoException(QStringLiteral("That request is nested more than %1 levels deep").arg(maxJsonDepth), 400)
{
}

Json parseBoundedJson(const QByteArray& bytes)
{
    BoundedBuilder builder;
    Json::sax_parse(bytes.constBegin(), bytes.constEnd(), &builder);
    return builder.take();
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
