#include "platform/platform.h"

#include <windows.h>
#include <dpapi.h>
#include <shlobj.h>
#include <wincrypt.h>

#include <stdexcept>
#include <vector>

namespace dorvo::platform {
namespace {
constexpr std::string_view protectedMark = "dpapi:";

std::wstring wide(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(size_t(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), length);
    return out;
}

std::string utf8(const wchar_t* text, int length = -1)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    if (length < 0 && !out.empty())
        out.pop_back(); // the terminating zero
    return out;
}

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
    if (!CryptStringToBinaryA(text.data(), DWORD(text.size()), CRYPT_STRING_BASE64, nullptr, &size, nullptr, nullptr))
        throw std::runtime_error("the protected value is damaged");
    std::vector<BYTE> out(size);
    CryptStringToBinaryA(text.data(), DWORD(text.size()), CRYPT_STRING_BASE64, out.data(), &size, nullptr, nullptr);
    return out;
}

std::function<void()>& terminationHandler()
{
    static std::function<void()> handler;
    return handler;
}

BOOL WINAPI onConsoleEvent(DWORD)
{
    terminationHandler()();
    return TRUE;
}
} // namespace

std::string protect(const std::string& secret)
{
    DATA_BLOB in{DWORD(secret.size()), reinterpret_cast<BYTE*>(const_cast<char*>(secret.data()))};
    DATA_BLOB out{};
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
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return plain;
}

std::string computerName()
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    if (!GetComputerNameW(name, &size))
        return {};
    return utf8(name, int(size));
}

std::string appSupportDir()
{
    PWSTR folder = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_CREATE, nullptr, &folder)))
        throw std::runtime_error("the application data folder is unknown");
    std::string path = utf8(folder) + "\\Dorvo";
    CoTaskMemFree(folder);
    return path;
}

void keepAwake(bool on)
{
    SetThreadExecutionState(on ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED : ES_CONTINUOUS);
}

void onTerminationRequest(std::function<void()> handler)
{
    terminationHandler() = std::move(handler);
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

} // namespace dorvo::platform
