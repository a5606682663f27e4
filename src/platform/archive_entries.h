#pragma once

// Which entries of a downloaded archive may be unpacked. Plain C++: both halves of the platform
// layer and the tests use it.

#include <array>
#include <cctype>
#include <string>
#include <string_view>

namespace dorvo::platform {

namespace detail {
inline bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

inline std::string upper(std::string_view text)
{
    std::string out(text);
    for (auto& c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices on Windows, with any extension.
inline bool isDeviceName(std::string_view component)
{
    const auto stem = upper(component.substr(0, component.find('.')));
    static const std::array<std::string_view, 4> plain{"CON", "PRN", "AUX", "NUL"};
    for (const auto name : plain)
        if (stem == name)
            return true;
    return stem.size() == 4 && (stem.rfind("COM", 0) == 0 || stem.rfind("LPT", 0) == 0) && stem[3] >= '1' && stem[3] <= '9';
}

inline bool componentAllowed(std::string_view component)
{
    if (component.empty() || component.find_first_not_of(". ") == std::string_view::npos)
        return false; // "a//b", ".", "..", "..." and the like
    // Windows drops a trailing dot or space, so "setup.exe." would land as another name.
    if (component.back() == '.' || component.back() == ' ')
        return false;
    return !isDeviceName(component);
}
} // namespace detail

// Whether the archive entry `name` lands inside the folder it is unpacked into, as the name it
// says: a relative path of plain components separated by "/" or "\", a folder's entry ending in
// one separator. Refused: an empty name; a leading separator; a drive, stream or any ":"; a
// component that is empty or only dots and spaces (".." among them), that ends in a dot or a
// space, or that names a device; control characters and <>"|?*.
inline bool entryStaysInside(std::string_view name)
{
    if (name.empty() || detail::isSeparator(name.front()))
        return false;
    for (const char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos)
            return false;
    }
    size_t start = 0;
    while (start < name.size()) {
        size_t end = start;
        while (end < name.size() && !detail::isSeparator(name[end]))
            ++end;
        if (!detail::componentAllowed(name.substr(start, end - start)))
            return false;
        start = end + 1; // a separator as the last character ends a folder's entry
    }
    return true;
}

} // namespace dorvo::platform
