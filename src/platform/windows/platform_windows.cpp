/*
 * Implements the platform interface on Windows with plain Win32 calls. Secrets go through DPAPI
 * and are stored as "dpapi:" followed by one line of base64, which lets unprotect pass unmarked
 * values through unchanged. Autostart and the known folders read per-user registry keys through
 * the RegistryKey guard, and the autostart state combines the Run entry with the startup manager's
 * mark. Opening, revealing and opening a file all start explorer.exe through startExplorer and
 * turn its errors into OpenFailure. Paths arrive as UTF-8 and go through windowsPath before each
 * file call.
 */
#include <winsock2.h> // before anything that includes windows.h

#include "platform/platform.h"
#include "platform/open_failure.h"
#include "platform/program_files.h"
#include "platform/windows/text.h"
#include "platform/windows/win_errors.h"

#include <windows.h>
#include <dpapi.h>
#include <shlobj.h>
#include <wincrypt.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace dorvo::platform {
namespace {
// Tells protected values from values stored as they are: unprotect returns anything without this
// prefix unchanged.
constexpr std::string_view protectedMark = "dpapi:";

// Asks twice: the call with a null buffer gives the size needed, the terminating NUL included; the
// second call reports the length without it, so the resize drops the NUL. NOCRLF keeps the result
// on one line.
std::string base64(const BYTE* data, DWORD size)
{
    const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
    DWORD length = 0;
    CryptBinaryToStringA(data, size, flags, nullptr, &length);
    std::string out(length, '\0');
    CryptBinaryToStringA(data, size, flags, out.data(), &length);
    out.resize(length);
    return out;
}

std::vector<BYTE> unbase64(const std::string& text)
{
    DWORD size = 0;
    // The sizing call already rejects text that is not base64, so a damaged value throws here
    // before anything is allocated.
    if (!CryptStringToBinaryA(text.data(), DWORD(text.size()), CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr))
        throw std::runtime_error("the protected value is damaged");
    std::vector<BYTE> out(size);
    CryptStringToBinaryA(text.data(), DWORD(text.size()), CRYPT_STRING_BASE64, out.data(), &size, nullptr, nullptr);
    return out;
}

std::function<void()>& terminationHandler()
{
    // A function-local static, so the handler exists before onConsoleEvent can be called and reads
    // whatever onTerminationRequest stored last.
    static std::function<void()> handler;
    return handler;
}

// Runs on a thread the system starts for each console event; returning TRUE keeps the next
// handler, the system default that ends the process, from running for that event.
BOOL WINAPI onConsoleEvent(DWORD)
{
    terminationHandler()();
    return TRUE;
}

constexpr wchar_t runKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr wchar_t startupApprovedKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
constexpr wchar_t shellFoldersKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// The value name used both under the Run key (the command line) and under StartupApproved (the
// disabled mark).
constexpr wchar_t autostartValue[] = L"Dorvo";

// Closes a registry key when it goes out of scope.
struct RegistryKey {
    // Filled by RegOpenKeyExW or RegCreateKeyExW through &handle; the destructor closes it on
    // every return path, throws included.
    HKEY handle = nullptr;
    ~RegistryKey()
    {
        if (handle)
            RegCloseKey(handle);
    }
};

std::optional<std::vector<BYTE>> readValue(HKEY key, const wchar_t* name, DWORD& type)
{
    DWORD size = 0;
    // The first query only asks for the size; when the value grows between the two queries, the
    // second one fails and the answer is none.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    std::vector<BYTE> data(size);
    if (RegQueryValueExW(key, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS)
        return std::nullopt;
    // The second query may report fewer bytes than the first, so the data is cut to what was
    // actually read.
    data.resize(size);
    return data;
}

// A text value as stored (variables not expanded); none when missing or not text.
std::optional<std::wstring> readText(HKEY key, const wchar_t* name)
{
    DWORD type = 0;
    const auto data = readValue(key, name, type);
    if (!data || (type != REG_SZ && type != REG_EXPAND_SZ && type != REG_LINK))
        return std::nullopt;
    // The size is in bytes, so it is halved; REG_SZ data usually carries its terminator, e.g. 10
    // bytes give "C:\X" plus a NUL, which the loop removes.
    std::wstring text(reinterpret_cast<const wchar_t*>(data->data()), data->size() / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return text;
}

std::optional<std::wstring> environmentVariable(const wchar_t* name)
{
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::wstring value(size, L'\0');
    // The sizing call counts the terminating NUL; this call answers the length without it, so the
    // resize drops it.
    const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
    value.resize(length);
    return value;
}


// The Startup-manager mark: binary data whose first byte is odd means the user disabled the entry.
bool disabledInTaskManager()
{
    RegistryKey key;
    // A missing key or value means the entry was never disabled, so every failure answers false.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, startupApprovedKey, 0, KEY_READ, &key.handle) != ERROR_SUCCESS)
        return false;
    DWORD type = 0;
    const auto data = readValue(key.handle, autostartValue, type);
    return data && type == REG_BINARY && !data->empty() && ((*data)[0] & 1) != 0;
}

// Starts explorer.exe from the Windows folder with the given arguments, without waiting.
void startExplorer(const std::wstring& arguments)
{
    wchar_t windows[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryW(windows, MAX_PATH);
    // The call answers the size needed when MAX_PATH is too small, hence the second test.
    if (length == 0 || length >= MAX_PATH)
        fail("the Windows folder is unknown", GetLastError());
    const std::wstring program = std::wstring(windows, length) + L"\\explorer.exe";
    // The program path is quoted for spaces; CreateProcessW may write into the command line, so it
    // gets the string's writable buffer.
    std::wstring commandLine = L"\"" + program + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        fail("could not start Explorer", GetLastError());
    // Both handles are closed at once: the process is not waited for and keeps running on its own.
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}
} // namespace

std::wstring programPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            fail("the program's path is unknown", GetLastError());
        // GetModuleFileNameW cuts the path and answers the full buffer size when it does not fit,
        // so an equal length means trying again with twice the room: 260, then 520, and so on.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::string protect(const std::string& secret)
{
    DATA_BLOB in{DWORD(secret.size()), reinterpret_cast<BYTE*>(const_cast<char*>(secret.data()))};
    DATA_BLOB out{};
    // UI_FORBIDDEN keeps DPAPI from ever prompting; with no extra entropy, any process of the same
    // user can reverse it.
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        throw std::runtime_error("the secret could not be protected");
    std::string text = std::string(protectedMark) + base64(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return text;
}

std::string unprotect(const std::string& stored)
{
    if (!stored.starts_with(protectedMark))
        return stored;
    auto bytes = unbase64(stored.substr(protectedMark.size()));
    DATA_BLOB in{DWORD(bytes.size()), bytes.data()};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        throw std::runtime_error("the protected value belongs to another user");
    std::string plain(reinterpret_cast<const char*>(out.pbData), out.cbData);
    // The plaintext held in the system's buffer is wiped before the buffer is handed back;
    // SecureZeroMemory is not optimized away.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return plain;
}

std::string computerName()
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    // `size` goes in as the buffer's length in characters and comes back as the name's length
    // without the NUL.
    if (!GetComputerNameW(name, &size))
        return {};
    return utf8(name, int(size));
}

std::string appSupportDir()
{
    PWSTR folder = nullptr;
    // KF_FLAG_CREATE creates Roaming AppData itself if it is missing, but not the Dorvo folder
    // under it.
    if (FAILED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &folder)))
        throw std::runtime_error("the application data folder is unknown");
    std::string path = utf8(folder) + "\\Dorvo";
    CoTaskMemFree(folder);
    return path;
}

void tuneAllocator()
{
    // The process heap keeps freed blocks for reuse by itself.
}

void keepAwake(bool on)
{
    // ES_CONTINUOUS keeps the state until the next call, and alone it clears the system-required
    // request. The request belongs to the calling thread and ends when that thread exits.
    SetThreadExecutionState(on ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED : ES_CONTINUOUS);
}

std::vector<std::string> knownFolders()
{
    struct Known {
        const wchar_t* value;
        const wchar_t* fallback;
    };
    // Value names under the Shell Folders key, paired with the profile subfolder to guess when a
    // value is missing; the Downloads entry is read under its GUID name.
    static constexpr Known known[] = {
        {L"Desktop", L"Desktop"},
        {L"Personal", L"Documents"},
        {L"{374DE290-123F-4565-9164-39C4925E467B}", L"Downloads"},
        {L"My Pictures", L"Pictures"},
    };
    const auto profile = environmentVariable(L"USERPROFILE");
    RegistryKey key;
    const bool opened = RegOpenKeyExW(HKEY_CURRENT_USER, shellFoldersKey, 0, KEY_READ, &key.handle) == ERROR_SUCCESS;
    std::vector<std::string> folders;
    for (const auto& folder : known) {
        auto path = opened ? readText(key.handle, folder.value) : std::nullopt;
        if (!path)
            path = profile ? *profile + L"\\" + folder.fallback : std::wstring(folder.fallback);
        // An empty stored value stays empty rather than being converted.
        folders.push_back(path->empty() ? std::string() : utf8(path->c_str(), int(path->size())));
    }
    return folders;
}

std::string downloadsDir()
{
    PWSTR folder = nullptr;
    // The shell's buffer must be freed even when the call fails; no flags, so nothing is created.
    if (FAILED(SHGetKnownFolderPath(FOLDERID_Downloads, 0, nullptr, &folder))) {
        CoTaskMemFree(folder);
        return {};
    }
    std::string path = utf8(folder);
    CoTaskMemFree(folder);
    return path;
}

bool autostartEnabled()
{
    RegistryKey key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, runKey, 0, KEY_READ, &key.handle) != ERROR_SUCCESS)
        return false;
    // Both must hold: the Run value exists as text, and the startup manager carries no disabled
    // mark.
    return readText(key.handle, autostartValue) && !disabledInTaskManager();
}

void setAutostart(bool enable)
{
    {
        RegistryKey key;
        LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, runKey, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                                         &key.handle, nullptr);
        if (status != ERROR_SUCCESS)
            fail("could not open the Run key", DWORD(status));
        if (enable) {
            const std::wstring command = L"\"" + programPath() + L"\" --autostart";
            // The size is in bytes and counts the terminating NUL, as REG_SZ data expects.
            status = RegSetValueExW(key.handle, autostartValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                                    DWORD((command.size() + 1) * sizeof(wchar_t)));
            if (status != ERROR_SUCCESS)
                fail("could not write the Run entry", DWORD(status));
        } else {
            status = RegDeleteValueW(key.handle, autostartValue);
            // A value that is already gone counts as removed.
            if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
                fail("could not remove the Run entry", DWORD(status));
        }
    }
    if (enable) {
        // Windows runs the entry only without the startup manager's disabled mark.
        RegistryKey approved;
        // Failures here are ignored: the key exists only once the startup manager has recorded
        // something.
        if (RegOpenKeyExW(HKEY_CURRENT_USER, startupApprovedKey, 0, KEY_READ | KEY_WRITE, &approved.handle)
            == ERROR_SUCCESS)
            RegDeleteValueW(approved.handle, autostartValue);
    }
}

void openFolder(const std::string& path)
{
    try {
        // Any std::runtime_error from startExplorer becomes an OpenFailure whose text is meant for
        // the person.
        startExplorer(L"\"" + windowsPath(path) + L"\"");
    } catch (const std::runtime_error&) {
        throw OpenFailure("Could not open the folder");
    }
}

void reveal(const std::string& path)
{
    try {
        // "/select," makes Explorer open the item's folder with the item selected.
        startExplorer(L"/select,\"" + windowsPath(path) + L"\"");
    } catch (const std::runtime_error&) {
        throw OpenFailure("Could not open the folder");
    }
}

void openFile(const std::string& path)
{
    // Judged by the extension before anything starts: "setup.EXE. " ends in ".exe" once the
    // trailing dot and space are dropped, so it is revealed instead of run.
    if (opensAsProgramOnWindows(path)) {
        reveal(path);
        return;
    }
    // Explorer given a path as its only argument opens a file with the associated program as it
    // opens a folder, and asks the person which program to use when none is associated.
    try {
        startExplorer(L"\"" + windowsPath(path) + L"\"");
    } catch (const std::runtime_error&) {
        const auto slash = path.find_last_of("\\/");
        // Only the file name goes into the sentence: "C:\a\b.pdf" gives "Could not open b.pdf".
        throw OpenFailure("Could not open " + (slash == std::string::npos ? path : path.substr(slash + 1)));
    }
}

void markFromAnotherDevice(const std::string& path)
{
    // ":Zone.Identifier" names an alternate data stream of the file; CREATE_ALWAYS replaces any
    // mark already there.
    const HANDLE stream = CreateFileW((windowsPath(path) + L":Zone.Identifier").c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (stream == INVALID_HANDLE_VALUE)
        return; // a volume without streams (FAT) keeps no mark
    static constexpr char zone[] = "[ZoneTransfer]\r\nZoneId=3\r\n";
    DWORD written = 0;
    // sizeof counts the array's NUL, which is left out of the stream; the result of the write is
    // not checked.
    WriteFile(stream, zone, DWORD(sizeof zone - 1), &written, nullptr);
    CloseHandle(stream);
}

MoveOutcome moveWithoutReplacing(const std::string& from, const std::string& to)
{
    const auto target = windowsPath(to);
    // Without MOVEFILE_REPLACE_EXISTING the call fails on an existing target, and without
    // MOVEFILE_COPY_ALLOWED it refuses another volume with ERROR_NOT_SAME_DEVICE; WRITE_THROUGH
    // returns only once the move is on disk.
    if (MoveFileExW(windowsPath(from).c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH))
        return MoveOutcome::moved;
    const DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
        return MoveOutcome::targetExists;
    if (error == ERROR_NOT_SAME_DEVICE)
        return MoveOutcome::mustCopy;
    // Moving onto an existing folder reports access denied, so the target's existence decides
    // between that case and a real permission failure.
    if (error == ERROR_ACCESS_DENIED && GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES)
        return MoveOutcome::targetExists; // a folder of that name
    fail("could not move " + from + " to " + to, error);
}

void startWriteback(int, long long, long long)
{
    // The cache manager's lazy writer already writes dirty pages out within about a second.
}

void syncFile(const std::string& path)
{
    // FlushFileBuffers needs write access; every share flag is passed so the open succeeds while
    // the file is still open elsewhere.
    const HANDLE file = CreateFileW(windowsPath(path).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        fail("could not open " + path, GetLastError());
    const bool flushed = FlushFileBuffers(file);
    // Read before CloseHandle, which could overwrite the last error.
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (!flushed)
        fail("could not write " + path + " to disk", error);
}

void onTerminationRequest(std::function<void()> handler)
{
    // The handler is stored before the console handler is registered, so an event never finds it
    // empty.
    terminationHandler() = std::move(handler);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool isHidden(const std::string& path)
{
    const std::wstring wpath = windowsPath(path);
    const DWORD attributes = GetFileAttributesW(wpath.c_str());
    // Only the hidden bit is tested, so the system attribute alone answers false.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

std::string finalPath(const std::string& path)
{
    // No access rights are needed to ask for the name; FILE_FLAG_BACKUP_SEMANTICS opens folders.
    const HANDLE handle = CreateFileW(windowsPath(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    constexpr DWORD form = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    std::wstring name(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, name.data(), DWORD(name.size()), form);
    // A 300-character path answers 301 here, the buffer grows to 301, and the second call answers
    // 300.
    if (length >= name.size()) { // too small: `length` is the size needed, the final NUL included
        name.resize(length);
        length = GetFinalPathNameByHandleW(handle, name.data(), DWORD(name.size()), form);
    }
    CloseHandle(handle);
    // Still too small after the second call means the path changed in between; that answers empty
    // like a failure.
    if (length == 0 || length >= name.size())
        return {};
    return utf8(name.data(), int(length));
}

bool isRedirect(const std::string& path)
{
    // The reparse tag comes with the directory entry; name surrogates (symbolic links, junctions,
    // mount points) lead elsewhere, while others such as cloud placeholders hold the data here.
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(windowsPath(path).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    // dwReserved0 carries the reparse tag only when the entry has the reparse-point attribute,
    // hence that test first.
    return (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && IsReparseTagNameSurrogate(entry.dwReserved0);
}

bool moveToRecycleBin(const std::vector<std::string>& paths)
{
    // Nothing to move is a success, and the shell is not called with an empty list.
    if (paths.empty())
        return true;
    // The shell takes a list of paths, each ended by NUL, and the list ended by one more.
    std::wstring from;
    for (const auto& path : paths) {
        from += windowsPath(path);
        from.push_back(L'\0');
    }
    from.push_back(L'\0');
    // No progress, no questions, no error boxes, to the Recycle Bin; the PC only warns when an
    // item would be destroyed because it cannot be recycled.
    constexpr FILEOP_FLAGS flags =
        FOF_SILENT | FOF_NOCONFIRMATION | FOF_ALLOWUNDO | FOF_NOERRORUI | FOF_WANTNUKEWARNING;
    // Pins the combined flag value, so compilation fails if the headers ever combine these flags
    // differently.
    static_assert(flags == 0x4454);
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.pTo = nullptr;
    operation.fFlags = flags;
    // A zero result alone is not enough: fAnyOperationsAborted is set when an item was skipped,
    // for instance when the person declines the warning about deleting it for good.
    return SHFileOperationW(&operation) == 0 && !operation.fAnyOperationsAborted;
}

void shutdownSending(long long socketDescriptor)
{
    ::shutdown(SOCKET(socketDescriptor), SD_SEND);
}

void returnFreeMemory()
{
    // Compacts the process heap, merging free blocks so that memory can go back to the system; the
    // result is ignored.
    HeapCompact(GetProcessHeap(), 0);
}

void syncFolder(const std::string&)
{
}

} // namespace dorvo::platform
