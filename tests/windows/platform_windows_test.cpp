// The Windows half of the platform layer against the real Win32 API (run under Wine on Linux).
// Plain Win32 and the standard library: it builds with mingw-w64 alone. Everything it writes goes
// to a scratch folder of its own and to registry values it puts back when it is done.

#include "platform/platform.h"
#include "platform/shell_entries.h"
#include "platform/windows/text.h"

#include <windows.h>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace dorvo::platform;

namespace {
// The total count of failed checks across all sections; `main` returns 1 when it is non-zero.
int failures = 0;

void check(bool condition, const char* what, int line)
{
    if (condition)
        return;
    ++failures;
    std::printf("FAIL line %d: %s\n", line, what);
}
// Passes the expression's text and its place in the source, so a failure report names the exact
// check.
#define CHECK(condition) check((condition), #condition, __LINE__)

// True only when the call throws `std::runtime_error` or a subclass. Other exceptions propagate to
// `run`'s handler, and a clean return gives false.
template <typename F>
bool throws(F&& call)
{
    try {
        call();
    } catch (const std::runtime_error&) {
        return true;
    }
    return false;
}

// A missing variable gives length 0 and therefore an empty string.
std::wstring environment(const wchar_t* name)
{
    wchar_t value[32768] = {};
    const DWORD length = GetEnvironmentVariableW(name, value, 32768);
    return std::wstring(value, length);
}

// Any failure to read attributes, a missing path included, counts as absent.
bool exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// `CREATE_ALWAYS` truncates an existing file. Only a failed open throws; the write's result is not
// checked.
void writeFile(const std::wstring& path, const std::string& contents)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot create a scratch file");
    DWORD written = 0;
    WriteFile(file, contents.data(), DWORD(contents.size()), &written, nullptr);
    CloseHandle(file);
}

// The names of a folder's entries, sorted by the file system.
std::vector<std::wstring> listing(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry{};
    // The `\*` pattern matches every entry, and a folder that cannot be opened yields an empty
    // list.
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = entry.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return names;
}

// A registry value of the current user, saved when the test starts and put back when it ends.
class SavedValue {
public:
    // The first query passes no buffer to learn the size and type, and the second fills a buffer
    // of that size. A missing key or value leaves `_data` empty, so the destructor deletes the
    // value instead.
    SavedValue(const wchar_t* key, const wchar_t* name) : _key(key), _name(name)
    {
        HKEY handle = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &handle) != ERROR_SUCCESS)
            return;
        DWORD size = 0;
        if (RegQueryValueExW(handle, name, nullptr, &_type, nullptr, &size) == ERROR_SUCCESS) {
            _data.emplace(size);
            RegQueryValueExW(handle, name, nullptr, &_type, _data->data(), &size);
        }
        RegCloseKey(handle);
    }
    // Recreates the key if the test removed it, then writes back the saved bytes and type or
    // deletes the value that did not exist before.
    ~SavedValue()
    {
        HKEY handle = nullptr;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, _key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr) != ERROR_SUCCESS)
            return;
        if (_data)
            RegSetValueExW(handle, _name, 0, _type, _data->data(), DWORD(_data->size()));
        else
            RegDeleteValueW(handle, _name);
        RegCloseKey(handle);
    }

private:
    // Only the pointers are kept, so the strings must outlive the object; every caller here passes
    // constants.
    const wchar_t* _key;
    const wchar_t* _name;
    DWORD _type = 0;
    std::optional<std::vector<BYTE>> _data;
};

// Creates the key when missing and returns the status, so callers can check the write.
LSTATUS setValue(const wchar_t* key, const wchar_t* name, DWORD type, const void* data, DWORD size)
{
    HKEY handle = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_WRITE, nullptr, &handle, nullptr);
    if (status == ERROR_SUCCESS) {
        status = RegSetValueExW(handle, name, 0, type, static_cast<const BYTE*>(data), size);
        RegCloseKey(handle);
    }
    return status;
}

void setText(const wchar_t* key, const wchar_t* name, const std::wstring& text)
{
    // `REG_SZ` sizes are in bytes and include the terminating NUL: `D:\Bilder` is 9 characters,
    // giving (9 + 1) × 2 = 20 bytes.
    setValue(key, name, REG_SZ, text.c_str(), DWORD((text.size() + 1) * sizeof(wchar_t)));
}

void deleteValue(const wchar_t* key, const wchar_t* name)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_WRITE, &handle) == ERROR_SUCCESS) {
        RegDeleteValueW(handle, name);
        RegCloseKey(handle);
    }
}

// Only string-typed values are accepted. A missing value, another type or one too long for the
// 4096-byte buffer all give `nullopt`.
std::optional<std::wstring> readText(const wchar_t* key, const wchar_t* name)
{
    wchar_t text[2048] = {};
    DWORD size = sizeof text;
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return std::wstring(text);
}

constexpr wchar_t runKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t approvedKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
constexpr wchar_t shellFoldersKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// The value name under which the Shell Folders key stores the Downloads folder.
constexpr wchar_t downloadsValue[] = L"{374DE290-123F-4565-9164-39C4925E467B}";

// Non-ASCII text in both encodings: Latin, CJK and a character outside the BMP (a surrogate pair).
const std::string nameUtf8 = "R\xC3\xA9sum\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\xB7";
const std::wstring nameUtf16 = L"R\u00E9sum\u00E9 \u65E5\u672C \U0001F4F7";

void textConversion()
{
    CHECK(wide(nameUtf8) == nameUtf16);
    CHECK(utf8(nameUtf16.c_str()) == nameUtf8);
    // With a count, only the first six UTF-16 units are converted: the word before the first
    // space, each of its letters one unit.
    CHECK(utf8(nameUtf16.c_str(), 6) == "R\xC3\xA9sum\xC3\xA9");
    CHECK(wide(std::string()).empty());
    CHECK(utf8(L"").empty());
}

void secrets()
{
    const std::string secret = "pair secret \xE2\x9C\x93 with a NUL \0 inside";
    const auto stored = protect(secret);
    // The stored form carries a marker prefix and does not contain the plain text.
    CHECK(stored.starts_with("dpapi:"));
    CHECK(stored.find("pair secret") == std::string::npos);
    CHECK(unprotect(stored) == secret);
    CHECK(unprotect("plain value") == "plain value"); // stored before protection existed
    CHECK(throws([] { unprotect("dpapi:%%%not base64%%%"); }));
    // Valid base64 that is not a protected blob must also fail with `runtime_error`.
    CHECK(throws([] { unprotect("dpapi:" + std::string("AAAAAAAAAAAAAAAA")); })); // base64, but no DPAPI blob
}

void names()
{
    const auto computer = computerName();
    CHECK(!computer.empty());
    CHECK(wide(computer) == environment(L"COMPUTERNAME"));
    const auto appData = environment(L"APPDATA");
    CHECK(!appData.empty());
    // The support folder is the roaming application-data folder plus the program's own folder
    // name.
    CHECK(appSupportDir() == utf8(appData.c_str()) + "\\Dorvo");
}

void autostart()
{
    // Both values are put back when `autostart` returns, even if a check throws.
    const SavedValue run(runKey, L"Dorvo");
    const SavedValue approved(approvedKey, L"Dorvo");
    wchar_t program[MAX_PATH] = {};
    // The expected Run command is this executable's quoted path followed by `--autostart`.
    GetModuleFileNameW(nullptr, program, MAX_PATH);

    setAutostart(false);
    CHECK(!readText(runKey, L"Dorvo"));
    CHECK(!autostartEnabled());

    setAutostart(true);
    CHECK(readText(runKey, L"Dorvo") == L"\"" + std::wstring(program) + L"\" --autostart");
    CHECK(autostartEnabled());

    // The startup manager marks a disabled entry with an odd first byte.
    const BYTE disabled[12] = {3};
    const BYTE enabled[12] = {2};
    // Written directly, as the startup manager would, rather than through the platform layer.
    CHECK(setValue(approvedKey, L"Dorvo", REG_BINARY, disabled, sizeof disabled) == ERROR_SUCCESS);
    CHECK(!autostartEnabled());
    CHECK(setValue(approvedKey, L"Dorvo", REG_BINARY, enabled, sizeof enabled) == ERROR_SUCCESS);
    CHECK(autostartEnabled());
    CHECK(setValue(approvedKey, L"Dorvo", REG_BINARY, disabled, sizeof disabled) == ERROR_SUCCESS);
    setAutostart(true); // the user turned it on again in the program: the mark goes
    CHECK(autostartEnabled());
    HKEY handle = nullptr;
    DWORD type = 0;
    CHECK(RegOpenKeyExW(HKEY_CURRENT_USER, approvedKey, 0, KEY_READ, &handle) == ERROR_SUCCESS);
    // `setAutostart(true)` deleted the approval value instead of rewriting it.
    CHECK(RegQueryValueExW(handle, L"Dorvo", nullptr, &type, nullptr, nullptr) == ERROR_FILE_NOT_FOUND);
    RegCloseKey(handle);

    setAutostart(false);
    CHECK(!readText(runKey, L"Dorvo"));
    CHECK(!autostartEnabled());
    setAutostart(false); // nothing to remove is no failure
}

void shellFolders()
{
    // All four folder values are restored afterwards, whatever `knownFolders` does.
    const SavedValue desktop(shellFoldersKey, L"Desktop");
    const SavedValue documents(shellFoldersKey, L"Personal");
    const SavedValue downloads(shellFoldersKey, downloadsValue);
    const SavedValue pictures(shellFoldersKey, L"My Pictures");
    setText(shellFoldersKey, L"Desktop", L"D:\\" + nameUtf16 + L"\\Desktop");
    setText(shellFoldersKey, L"Personal", L"D:\\Dokumente");
    setText(shellFoldersKey, downloadsValue, L"E:\\T\u00E9l\u00E9chargements");
    setText(shellFoldersKey, L"My Pictures", L"D:\\Bilder");
    // The result order is desktop, documents, downloads, pictures, and each path comes back as
    // UTF-8.
    auto folders = knownFolders();
    CHECK(folders.size() == 4);
    CHECK(folders[0] == "D:\\" + nameUtf8 + "\\Desktop");
    CHECK(folders[1] == "D:\\Dokumente");
    // The literal is split so the hex escape does not swallow the following `c`, which is itself a
    // hex digit.
    CHECK(folders[2] == "E:\\T\xC3\xA9l\xC3\xA9" "chargements");
    CHECK(folders[3] == "D:\\Bilder");

    // A folder the key does not name is guessed in the profile.
    deleteValue(shellFoldersKey, downloadsValue);
    folders = knownFolders();
    // Without a stored value, Downloads falls back to the profile folder plus `\Downloads`.
    CHECK(folders.size() == 4 && folders[2] == utf8(environment(L"USERPROFILE").c_str()) + "\\Downloads");
}

std::wstring makeScratch()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps two simultaneous runs in separate folders. The same folder is shared by
    // all file sections and removed at the end.
    const std::wstring scratch = std::wstring(temp) + L"dorvo platform test " + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(scratch.c_str(), nullptr);
    return scratch;
}

void hiddenEntries(const std::wstring& scratch)
{
    const std::wstring file = scratch + L"\\" + nameUtf16 + L".txt";
    writeFile(file, "x");
    const std::string path = utf8(file.c_str());
    CHECK(!isHidden(path));
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN);
    CHECK(isHidden(path));
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_SYSTEM); // system alone does not hide
    CHECK(!isHidden(path));
    // Resets the attributes so the path checks below see a plain file.
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    const std::wstring folder = scratch + L"\\.versteckt \u00FC";
    CreateDirectoryW(folder.c_str(), nullptr);
    SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_DIRECTORY);
    CHECK(isHidden(utf8(folder.c_str())));
    // A missing path is reported as not hidden rather than failing.
    CHECK(!isHidden(utf8((scratch + L"\\missing").c_str())));

    // Forward slashes from the rest of the program, and the name the system resolves.
    std::string forward = path;
    for (auto& c : forward)
        if (c == '\\')
            c = '/';
    // The file is no longer hidden. This shows forward-slash paths are accepted and refer to the
    // same file.
    CHECK(!isHidden(forward));
    // `finalPath` answers with backslashes and the name as stored on disk.
    CHECK(finalPath(forward).ends_with("\\" + nameUtf8 + ".txt"));
    CHECK(!isRedirect(path));
}

void moves(const std::wstring& scratch)
{
    const std::wstring from = scratch + L"\\from \u00E9.bin";
    const std::wstring to = scratch + L"\\to \u65E5.bin";
    writeFile(from, "a");
    writeFile(to, "b");
    // An existing target is reported and leaves the source untouched.
    CHECK(moveWithoutReplacing(utf8(from.c_str()), utf8(to.c_str())) == MoveOutcome::targetExists);
    CHECK(exists(from));
    DeleteFileW(to.c_str());
    CHECK(moveWithoutReplacing(utf8(from.c_str()), utf8(to.c_str())) == MoveOutcome::moved);
    CHECK(!exists(from) && exists(to));
}

void recycling(const std::wstring& scratch)
{
    // The folder to empty, with a neighbour outside it and one entry in it that is not listed.
    const std::wstring outside = scratch + L"\\outside.txt";
    const std::wstring folder = scratch + L"\\bin \u00DF";
    writeFile(outside, "stays");
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring file = folder + L"\\" + nameUtf16 + L".txt";
    const std::wstring sub = folder + L"\\sub folder";
    const std::wstring kept = folder + L"\\kept.txt";
    writeFile(file, "one");
    CreateDirectoryW(sub.c_str(), nullptr);
    writeFile(sub + L"\\inner.txt", "two");
    writeFile(kept, "three");
    // A snapshot of the scratch folder, so the check below proves recycling touched nothing
    // outside `folder`.
    const auto before = listing(scratch);

    // An empty list counts as success.
    CHECK(moveToRecycleBin({}));
    CHECK(moveToRecycleBin({utf8(file.c_str()), utf8(sub.c_str())}));
    CHECK(!exists(file));
    CHECK(!exists(sub));
    CHECK(exists(kept));
    CHECK(listing(folder) == std::vector<std::wstring>{L"kept.txt"});
    CHECK(listing(scratch) == before);
    CHECK(exists(outside));
    // A missing entry makes the call report failure without removing `kept.txt`.
    CHECK(!moveToRecycleBin({utf8((folder + L"\\missing.txt").c_str())}));
    CHECK(exists(kept));
}

// The unpacked setup is found in any subfolder; the one named Dorvo-Setup wins over other tools.
void setupSearch(const std::wstring& scratch)
{
    const std::wstring folder = scratch + L"\\Dorvo-Setup-2.0";
    CreateDirectoryW(folder.c_str(), nullptr);
    CreateDirectoryW((folder + L"\\tools").c_str(), nullptr);
    writeFile(folder + L"\\tools\\x.exe", "MZ");
    writeFile(folder + L"\\readme.txt", "text");
    // With no setup-named file, the only executable, found in a subfolder, is chosen, and the text
    // file is skipped.
    CHECK(findSetup(utf8(folder.c_str())) == utf8((folder + L"\\tools\\x.exe").c_str()));
    writeFile(folder + L"\\Dorvo-Setup-2.0.EXE", "MZ");
    // A setup-named file with an upper-case extension now wins over the other executable.
    CHECK(findSetup(utf8(folder.c_str())) == utf8((folder + L"\\Dorvo-Setup-2.0.EXE").c_str()));
    // A missing folder gives an empty path rather than an error.
    CHECK(findSetup(utf8((scratch + L"\\missing").c_str())).empty());
    // PowerShell answers with the variable, trimmed (Wine's stand-in answers nothing), or its
    // failure names the program.
    try {
        const auto out = runPowerShell("Write-Output $env:DORVO_FILE", {{"DORVO_FILE", " a b "}});
        CHECK(out == "a b" || out.empty());
    } catch (const std::runtime_error& error) {
        CHECK(std::string(error.what()).find("powershell.exe") != std::string::npos);
    }
    // A setup that does not exist, or carries no signature, is no signer's.
    CHECK(setupSignerKey(utf8((folder + L"\\absent.exe").c_str())).empty());
    CHECK(setupSignerKey(utf8((folder + L"\\tools\\x.exe").c_str())).empty());
}

// Deletes depth first. Attributes are reset first so hidden or read-only entries can be removed;
// the directory bit survives the reset, so the check below still tells folders from files.
void removeTree(const std::wstring& path)
{
    for (const auto& name : listing(path)) {
        const std::wstring child = path + L"\\" + name;
        SetFileAttributesW(child.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (GetFileAttributesW(child.c_str()) & FILE_ATTRIBUTE_DIRECTORY)
            removeTree(child);
        else
            DeleteFileW(child.c_str());
    }
    RemoveDirectoryW(path.c_str());
}

// The context-menu values land in the registry as the table says, and go again with the shortcut.
void shellEntries()
{
    // The running program's path feeds `contextMenuValues`, the table of entries expected in the
    // registry.
    const auto program = runningProgram();
    installShellEntries();
    for (const auto& value : contextMenuValues(program))
        CHECK(readText(wide(value.key).c_str(), value.name.empty() ? nullptr : wide(value.name).c_str())
              == wide(value.data));
    removeShellEntries();
    // After removal, every value in the table must be gone.
    for (const auto& value : contextMenuValues(program))
        CHECK(!readText(wide(value.key).c_str(), value.name.empty() ? nullptr : wide(value.name).c_str()));
    removeShellEntries(); // nothing left to remove is no failure
}

// An exception ends its section and counts as one more failure. Comparing the count before and
// after decides between "ok" and "FAIL" for the section.
template <typename F>
void run(const char* name, F&& section)
{
    const int before = failures;
    try {
        section();
    } catch (const std::exception& error) {
        ++failures;
        std::printf("FAIL %s threw: %s\n", name, error.what());
    }
    std::printf("%s %s\n", failures == before ? "ok  " : "FAIL", name);
}
} // namespace

// Registry sections run first. The file sections then share one scratch folder, which is removed
// before the summary.
int main()
{
    run("UTF-8 and UTF-16", textConversion);
    run("DPAPI protect and unprotect", secrets);
    run("computer name and application data", names);
    run("Run and StartupApproved entries", autostart);
    run("Shell Folders", shellFolders);
    run("Send to Phone entries", shellEntries);
    const auto scratch = makeScratch();
    run("hidden attributes and final paths", [&] { hiddenEntries(scratch); });
    run("moves without replacing", [&] { moves(scratch); });
    run("recycling", [&] { recycling(scratch); });
    run("setup search", [&] { setupSearch(scratch); });
    removeTree(scratch);
    std::printf("%d failure(s)\n", failures);
    std::fflush(stdout);
    return failures == 0 ? 0 : 1;
}
