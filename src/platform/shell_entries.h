#pragma once

// What the Windows installer writes so that Explorer offers "Send to Phone": the per-user
// registry values of the file and folder context menus, and the Send To folder's shortcut. Plain
// C++: the Windows half writes the table, and tests on any system check it.

#include <string>
#include <vector>

namespace dorvo::platform {

// One string value under HKEY_CURRENT_USER; an empty `name` is the key's default value.
struct RegistryValue {
    std::string key;
    std::string name;
    std::string data;
    bool operator==(const RegistryValue&) const = default;
};

// The keys the context-menu entries live under; removing them removes the entries.
inline std::vector<std::string> contextMenuKeys()
{
    return {"Software\\Classes\\*\\shell\\Dorvo", "Software\\Classes\\Directory\\shell\\Dorvo"};
}

// The values for the program at `program` (a full path): Explorer runs it once for each chosen
// item, with the item's path as one argument after "--".
inline std::vector<RegistryValue> contextMenuValues(const std::string& program)
{
    const std::string quoted = "\"" + program + "\"";
    std::vector<RegistryValue> values;
    for (const auto& key : contextMenuKeys()) {
        values.push_back({key, "MUIVerb", "Send to Phone"});
        values.push_back({key, "Icon", quoted + ",0"});
        values.push_back({key + "\\command", "", quoted + " send -- \"%1\""});
    }
    return values;
}

// The Send To shortcut: its file name in the user's SendTo folder and the arguments before the
// chosen items, which Explorer appends all at once.
constexpr const char* sendToShortcutName = "Dorvo.lnk";
constexpr const char* sendToArguments = "send --";

#ifdef _WIN32
// Writes the context-menu values and the Send To shortcut for the running program. Throws
// std::runtime_error with the reason.
void installShellEntries();
// The running program's full path.
std::string runningProgram();
// Removes both; what is already gone is no failure. Throws std::runtime_error with the reason.
void removeShellEntries();
#endif

} // namespace dorvo::platform
