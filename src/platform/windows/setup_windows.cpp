// The Windows half of installing an update: PowerShell for listing and unpacking the archive,
// WinVerifyTrust for the setup's signature, and the setup started on its own.

#include "platform/archive_entries.h"
#include "platform/platform.h"
#include "platform/setup_pick.h"
#include "platform/windows/text.h"
#include "platform/windows/win_errors.h"

#include <windows.h>
#include <shellapi.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <cwctype>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace dorvo::platform {
namespace {
// Wait limit for one PowerShell run in milliseconds, which is 60 s as the error text says; when it
// passes, the child is terminated and the run throws.
constexpr DWORD powerShellLimitMs = 60'000;

// Owns one kernel handle and closes it on destruction. Copying is deleted so only one owner ever
// closes it. Both nullptr and INVALID_HANDLE_VALUE count as empty, because CreateFileW reports
// failure with the latter.
struct Handle {
    HANDLE handle = nullptr;
    Handle() = default;
    explicit Handle(HANDLE h) : handle(h) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { close(); }
    // Resetting to nullptr makes a second close harmless, so runPowerShell can close the write
    // ends early and let the destructors run again later.
    void close()
    {
        if (handle && handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        handle = nullptr;
    }
};

// One argument as CommandLineToArgvW reads it back.
std::wstring quoted(const std::wstring& argument)
{
    // Text without blanks or quotes goes back unchanged. An empty argument still gets quotes so
    // that it stays a separate, empty argument.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    // Each pass counts a run of backslashes and then writes it doubled plus one when a quote
    // follows, or unchanged otherwise. Example: a\"b becomes "a\\\"b", so the single backslash
    // before the quote turns into three.
    for (auto it = argument.begin();; ++it) {
        size_t backslashes = 0;
        while (it != argument.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == argument.end()) {
            out.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"')
            out.append(backslashes * 2 + 1, L'\\');
        else
            out.append(backslashes, L'\\');
        out.push_back(*it);
    }
    out.push_back(L'"');
    return out;
}

// Ordinal comparison that ignores case, so Path and PATH, or .EXE and .exe, count as the same.
bool sameName(const std::wstring& a, const std::wstring& b)
{
    return CompareStringOrdinal(a.c_str(), int(a.size()), b.c_str(), int(b.size()), TRUE) == CSTR_EQUAL;
}

// This process's environment block with `added` set, replacing variables of the same name.
std::wstring environmentWith(const std::vector<std::pair<std::string, std::string>>& added)
{
    std::vector<std::pair<std::wstring, std::wstring>> extra;
    for (const auto& [name, value] : added)
        extra.emplace_back(wide(name), wide(value));
    std::wstring block;
    wchar_t* inherited = GetEnvironmentStringsW();
    // The block is a run of zero-terminated strings ended by an empty one. Each inherited entry is
    // copied unless a name in `added` matches it, so no variable appears twice.
    for (const wchar_t* entry = inherited; entry && *entry; entry += wcslen(entry) + 1) {
        const std::wstring text(entry);
        const auto equals = text.find(L'=', 1); // "=C:=C:\\..." entries start with '='
        const auto name = text.substr(0, equals);
        bool replaced = false;
        for (const auto& variable : extra)
            replaced = replaced || sameName(name, variable.first);
        if (!replaced)
            block += text + L'\0';
    }
    if (inherited)
        FreeEnvironmentStringsW(inherited);
    // Added variables come after the inherited ones, and the extra zero ends the block. The block
    // is UTF-16, which is why CreateProcessW gets CREATE_UNICODE_ENVIRONMENT.
    for (const auto& [name, value] : extra)
        block += name + L'=' + value + L'\0';
    block += L'\0';
    return block;
}

// Everything the pipe delivers until the writer closes it, decoded from the console's code page.
std::string drain(HANDLE pipe)
{
    std::string bytes;
    char buffer[4096];
    DWORD got = 0;
    // Reading stops when ReadFile fails or returns zero bytes, which happens once every writing
    // end of the pipe is closed.
    while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
        bytes.append(buffer, got);
    if (bytes.empty())
        return {};
    // First call measures, second call converts; the bytes are read as OEM code page text and
    // returned as UTF-8.
    const int length = MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring text(size_t(length), L'\0');
    MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), int(bytes.size()), text.data(), length);
    return utf8(text.c_str(), length);
}

// Only space, tab, CR and LF are stripped from both ends; all other characters stay.
std::string trimmed(std::string text)
{
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.back()))
        text.pop_back();
    size_t start = 0;
    while (start < text.size() && isSpace(text[start]))
        ++start;
    return text.substr(start);
}

// Both ends are created inheritable, and then the reading end loses inheritance, so the child
// process receives only the writing end.
void makePipe(Handle& reading, Handle& writing)
{
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!CreatePipe(&reading.handle, &writing.handle, &inheritable, 0))
        fail("could not make a pipe", GetLastError());
    SetHandleInformation(reading.handle, HANDLE_FLAG_INHERIT, 0);
}

// Builds an absolute path under the system folder so the program is not searched for through PATH
// or the working folder. A length of MAX_PATH or more means the buffer was too small.
std::wstring systemProgram(const wchar_t* relative)
{
    wchar_t system[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        fail("the system folder is unknown", GetLastError());
    return std::wstring(system, length) + L"\\" + relative;
}

// A folder that does not exist counts as already emptied. Otherwise the shell deletes it with all
// its contents and no dialogs, and any failed or aborted part throws.
void deleteTree(const std::wstring& folder)
{
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
        return;
    // pFrom takes zero-terminated paths ended by one more zero; the string's own terminator
    // supplies the second zero.
    std::wstring from = folder + L'\0'; // a list ending in two zeros
    SHFILEOPSTRUCTW operation{};
    operation.wFunc = FO_DELETE;
    operation.pFrom = from.c_str();
    operation.fFlags = FOF_NO_UI;
    if (SHFileOperationW(&operation) != 0 || operation.fAnyOperationsAborted)
        throw std::runtime_error("could not empty " + utf8(folder.c_str()));
}

bool endsWithExe(const std::wstring& name)
{
    return name.size() >= 4 && sameName(name.substr(name.size() - 4), L".exe");
}

// Walks subfolders recursively and appends the UTF-8 path of every file ending in .exe, in any
// case. Reparse points are skipped, so junctions and links are neither followed nor listed. A
// folder that cannot be opened adds nothing.
void listPrograms(const std::wstring& folder, std::vector<std::string>& programs)
{
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = found.cFileName;
        const auto path = folder + L"\\" + name;
        const auto attributes = found.dwFileAttributes;
        if (name == L"." || name == L".." || (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        if (attributes & FILE_ATTRIBUTE_DIRECTORY)
            listPrograms(path, programs);
        else if (endsWithExe(name))
            programs.push_back(utf8(path.c_str()));
    } while (FindNextFileW(search, &found));
    FindClose(search);
}
} // namespace

// Runs the command in the system's Windows PowerShell with no profile and no prompts. Values reach
// the script as environment variables instead of being spliced into its text. Returns trimmed
// standard output on exit code 0. Otherwise it throws with the trimmed standard error.
std::string runPowerShell(const std::string& command, const std::vector<std::pair<std::string, std::string>>& environment)
{
    const auto program = systemProgram(L"WindowsPowerShell\\v1.0\\powershell.exe");
    std::wstring commandLine = quoted(program) + L" -NoProfile -NonInteractive -Command " + quoted(wide(command));
    auto block = environmentWith(environment);

    Handle outRead, outWrite, errRead, errWrite;
    makePipe(outRead, outWrite);
    makePipe(errRead, errWrite);
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    // Standard input is the NUL device, so a read from the console ends at once instead of waiting
    // for input.
    Handle input(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr));

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.handle;
    startup.hStdOutput = outWrite.handle;
    startup.hStdError = errWrite.handle;
    PROCESS_INFORMATION process{};
    // Handle inheritance is on so the child gets the three standard handles; the wide environment
    // block needs CREATE_UNICODE_ENVIRONMENT.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup, &process))
        fail("could not start powershell.exe", GetLastError());
    Handle child(process.hProcess);
    CloseHandle(process.hThread);
    // Only the child holds the writing ends now: the pipes end when it does.
    outWrite.close();
    errWrite.close();

    std::string out, err;
    // Each pipe is drained on its own thread during the wait. Otherwise a child that fills one
    // pipe's buffer would block, and the parent would wait until the time limit.
    std::thread outReader([&] { out = drain(outRead.handle); });
    std::thread errReader([&] { err = drain(errRead.handle); });
    // Once the child ends or is terminated, its writing ends close, so both reader threads reach
    // end of data and the joins return.
    const bool finished = WaitForSingleObject(child.handle, powerShellLimitMs) == WAIT_OBJECT_0;
    if (!finished)
        TerminateProcess(child.handle, 1);
    outReader.join();
    errReader.join();
    // Starts at 1 so that a failed GetExitCodeProcess is never read as success.
    DWORD exitCode = 1;
    GetExitCodeProcess(child.handle, &exitCode);
    if (finished && exitCode == 0)
        return trimmed(out);
    throw std::runtime_error("powershell.exe failed" + std::string(finished ? "" : " (no end within 60 s)") + " running \""
                             + command + "\": " + trimmed(err));
}

// Every .exe under the folder goes to pickSetup, which chooses the setup.
std::string findSetup(const std::string& folder)
{
    std::vector<std::string> programs;
    listPrograms(windowsPath(folder), programs);
    return pickSetup(programs);
}

std::vector<std::string> archiveEntries(const std::string& zip)
{
    // Each name as base64 of its UTF-8 bytes: the console's code page and line breaks inside a
    // name cannot change what is checked.
    const auto listed = runPowerShell(
        "Add-Type -AssemblyName System.IO.Compression.FileSystem; $z = [IO.Compression.ZipFile]::OpenRead($env:DORVO_FILE); "
        "try { foreach ($e in $z.Entries) { [Convert]::ToBase64String([Text.Encoding]::UTF8.GetBytes($e.FullName)) } } "
        "finally { $z.Dispose() }",
        {{"DORVO_FILE", zip}});
    std::vector<std::string> names;
    size_t start = 0;
    // Splits the output at line feeds. trimmed drops a trailing CR, and empty lines are skipped.
    // Each line is decoded from base64 in two calls: the first gets the size, the second fills a
    // buffer of that size.
    while (start < listed.size()) {
        auto end = listed.find('\n', start);
        if (end == std::string::npos)
            end = listed.size();
        const auto line = trimmed(listed.substr(start, end - start));
        start = end + 1;
        if (line.empty())
            continue;
        DWORD size = 0;
        if (!CryptStringToBinaryA(line.c_str(), DWORD(line.size()), CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr))
            throw std::runtime_error("the archive's listing is not readable");
        std::string name(size, '\0');
        CryptStringToBinaryA(line.c_str(), DWORD(line.size()), CRYPT_STRING_BASE64, reinterpret_cast<BYTE*>(name.data()),
                             &size, nullptr, nullptr);
        // Shrinks to the byte count the second decoding call reports.
        name.resize(size);
        names.push_back(std::move(name));
    }
    return names;
}

// Every entry name is checked before anything is written. One that would leave the folder throws
// UnsafeArchive and leaves the folder untouched. The folder is then emptied so that files from an
// earlier unpack cannot be picked as the setup. After that the archive is expanded and the setup
// is looked up.
std::string unpackSetup(const std::string& zip, const std::string& folder)
{
    for (const auto& name : archiveEntries(zip)) {
        if (!entryStaysInside(name))
            throw UnsafeArchive("the archive's entry \"" + name + "\" would land outside its folder");
    }
    deleteTree(windowsPath(folder));
    runPowerShell("Expand-Archive -LiteralPath $env:DORVO_FILE -DestinationPath $env:DORVO_OUT -Force",
                  {{"DORVO_FILE", zip}, {"DORVO_OUT", folder}});
    return findSetup(folder);
}

namespace {
// Lowercase hex, two digits per byte with the high nibble first; for example, 0xA5 gives "a5".
std::string hex(const BYTE* bytes, DWORD size)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (DWORD i = 0; i < size; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0x0F]);
    }
    return out;
}

// SHA-256 of the certificate's SubjectPublicKeyInfo, DER-encoded: what
// "openssl x509 -pubkey -noout | openssl pkey -pubin -outform der | sha256sum" prints.
std::string publicKeyDigest(PCCERT_CONTEXT certificate)
{
    BYTE* encoded = nullptr;
    DWORD encodedSize = 0;
    // The encoder allocates the DER bytes itself, and LocalFree releases them after hashing. Any
    // failure yields an empty string.
    if (!CryptEncodeObjectEx(X509_ASN_ENCODING, X509_PUBLIC_KEY_INFO, &certificate->pCertInfo->SubjectPublicKeyInfo,
                             CRYPT_ENCODE_ALLOC_FLAG, nullptr, &encoded, &encodedSize))
        return {};
    BYTE digest[32] = {};
    DWORD digestSize = sizeof digest;
    const bool hashed = CryptHashCertificate2(BCRYPT_SHA256_ALGORITHM, 0, nullptr, encoded, encodedSize, digest, &digestSize);
    LocalFree(encoded);
    // Only a full 32-byte digest is returned, as 64 hex characters.
    return hashed && digestSize == sizeof digest ? hex(digest, digestSize) : std::string();
}
} // namespace

// Checks the file's Authenticode signature without UI or revocation checks, with URL retrieval
// limited to the cache. Returns the signing certificate's public-key digest, or an empty string
// when the check fails or no certificate is found.
std::string setupSignerKey(const std::string& path)
{
    const auto file = windowsPath(path);
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof fileInfo;
    fileInfo.pcwszFilePath = file.c_str();
    WINTRUST_DATA trust{};
    trust.cbStruct = sizeof trust;
    trust.dwUIChoice = WTD_UI_NONE;
    trust.fdwRevocationChecks = WTD_REVOKE_NONE;
    trust.dwUnionChoice = WTD_CHOICE_FILE;
    trust.pFile = &fileInfo;
    trust.dwStateAction = WTD_STATEACTION_VERIFY;
    trust.dwProvFlags = WTD_CACHE_ONLY_URL_RETRIEVAL;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG verdict = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
    std::string key;
    if (verdict == ERROR_SUCCESS) {
        // The leaf of the signer's chain is the certificate that signed the file.
        auto* data = WTHelperProvDataFromStateData(trust.hWVTStateData);
        auto* signer = data ? WTHelperGetProvSignerFromChain(data, 0, FALSE, 0) : nullptr;
        auto* leaf = signer ? WTHelperGetProvCertFromChain(signer, 0) : nullptr;
        if (leaf && leaf->pCert)
            key = publicKeyDigest(leaf->pCert);
    }
    // The verify call keeps provider state in hWVTStateData. This close action releases it, and it
    // runs whatever the verdict was.
    trust.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
    return key;
}

// Starts the setup with its command-line switches and does not wait. Both returned handles are
// closed at once. The process gets no console of its own and its own process group.
void startSetup(const std::string& path)
{
    const auto program = windowsPath(path);
    std::wstring commandLine = quoted(program) + L" /SILENT /SUPPRESSMSGBOXES /NORESTART /SP- /update=1";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process))
        fail("could not start " + path, GetLastError());
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

} // namespace dorvo::platform
