#pragma once

// Which files run something when they are opened, rather than being shown. Plain C++: both
// halves of the platform layer and the tests use it.

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace dorvo::platform {
namespace detail {
inline std::string lowered(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower;
}

// The text from the last dot of the file name on, lower-cased; Windows ignores trailing dots and
// spaces, so they do not count.
inline std::string extensionOf(std::string_view path)
{
    const auto slash = path.find_last_of("\\/");
    auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.remove_suffix(1);
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string() : lowered(name.substr(dot));
}
} // namespace detail

// Whether Windows runs something when the file is opened: programs, scripts, installers,
// shortcuts and links, screen savers, control panel items. Judged by the extension, as Windows does.
inline bool opensAsProgramOnWindows(std::string_view path)
{
    static constexpr std::array<std::string_view, 23> running{
        ".exe", ".bat", ".cmd", ".com", ".lnk", ".url", ".hta", ".js",  ".jse", ".vbs", ".vbe", ".ps1",
        ".msi", ".msp", ".scr", ".pif", ".cpl", ".msc", ".wsf", ".wsh", ".reg", ".scf", ".jar"};
    const auto extension = detail::extensionOf(path);
    return std::find(running.begin(), running.end(), extension) != running.end();
}

// Whether the default handler of a Linux desktop runs something when the file is opened: a
// desktop entry, a program or a script, told by its type (`types`: the file's MIME type and the
// types it inherits from, as the shared MIME database names them) or by its execute bit.
inline bool opensAsProgramOnLinux(std::string_view path, const std::vector<std::string>& types, bool executable)
{
    static constexpr std::array<std::string_view, 22> running{
        "application/x-desktop",         "application/x-executable",   "application/x-pie-executable",
        "application/x-sharedlib",       "application/x-shellscript",  "application/x-csh",
        "application/x-perl",            "text/x-python",              "text/x-python3",
        "application/x-ruby",            "text/x-tcl",                 "application/x-php",
        "application/javascript",        "application/vnd.appimage",   "application/x-java-archive",
        "application/x-ms-dos-executable", "application/x-msdownload", "application/x-msi",
        "application/x-ms-shortcut",     "application/x-desktop-entry", "application/x-bat",
        "application/x-executable-script"};
    if (executable || detail::extensionOf(path) == ".desktop")
        return true;
    return std::any_of(types.begin(), types.end(), [](const std::string& type) {
        return std::find(running.begin(), running.end(), type) != running.end();
    });
}

} // namespace dorvo::platform
