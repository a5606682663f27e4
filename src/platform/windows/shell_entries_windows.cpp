/*
 * Adds and removes the per-user Explorer integration of the running program. It writes the
 * registry values from contextMenuValues under HKEY_CURRENT_USER and saves a shortcut in the
 * user's Send To folder. Removal deletes the keys from contextMenuKeys and the shortcut, and
 * treats entries that are already gone as removed. Every failure throws through fail, carrying the
 * system's message.
 */
#include "platform/shell_entries.h"
#include "platform/windows/text.h"
#include "platform/windows/win_errors.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <stdexcept>
#include <string>

namespace dorvo::platform {
namespace {
// Creates the key when needed, and an empty name writes the key's default value. The byte size
// includes the terminating zero that REG_SZ data carries. The key is closed before the status
// check, so a failed write does not leave it open.
void writeValue(const RegistryValue& value)
{
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, wide(value.key).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                     &key, nullptr);
    if (status != ERROR_SUCCESS)
        fail("could not create the registry key " + value.key, DWORD(status));
    const auto data = wide(value.data);
    status = RegSetValueExW(key, value.name.empty() ? nullptr : wide(value.name).c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(data.c_str()), DWORD((data.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    if (status != ERROR_SUCCESS)
        fail("could not write the registry value " + value.key, DWORD(status));
}

// The folder text comes from SHGetKnownFolderPath and must be freed with CoTaskMemFree, which
// happens once it has been copied.
std::wstring sendToShortcut()
{
    wchar_t* folder = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_SendTo, 0, nullptr, &folder)))
        throw std::runtime_error("the Send To folder is unknown");
    std::wstring path = std::wstring(folder) + L"\\" + wide(sendToShortcutName);
    CoTaskMemFree(folder);
    return path;
}

// A COM interface pointer released when it goes out of scope.
template <typename T>
struct ComPtr {
    T* p = nullptr;
    ~ComPtr()
    {
        if (p)
            p->Release();
    }
};

void writeShortcut(const std::string& program)
{
    // CoUninitialize runs only when this call succeeded, which includes S_FALSE. A thread that is
    // already in a different apartment mode is left as it was.
    const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ComPtr<IShellLinkW> link;
    HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                      reinterpret_cast<void**>(&link.p));
    if (SUCCEEDED(result)) {
        link.p->SetPath(wide(program).c_str());
        link.p->SetArguments(wide(sendToArguments).c_str());
        link.p->SetIconLocation(wide(program).c_str(), 0);
        link.p->SetDescription(L"Send to your phone with Dorvo");
        ComPtr<IPersistFile> file;
        result = link.p->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.p));
        if (SUCCEEDED(result))
            result = file.p->Save(sendToShortcut().c_str(), TRUE);
    }
    if (SUCCEEDED(initialised))
        CoUninitialize();
    // `result` holds the HRESULT of the first step that failed, and it becomes the code in the
    // message.
    if (FAILED(result))
        fail("could not write the Send To shortcut", DWORD(result));
}
} // namespace

std::string runningProgram()
{
    return utf8(programPath().c_str());
}

void installShellEntries()
{
    const auto program = runningProgram();
    for (const auto& value : contextMenuValues(program))
        writeValue(value);
    writeShortcut(program);
}

void removeShellEntries()
{
    for (const auto& key : contextMenuKeys()) {
        const LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, wide(key).c_str());
        // A key that does not exist counts as removed.
        if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
            fail("could not remove the registry key " + key, DWORD(status));
    }
    if (!DeleteFileW(sendToShortcut().c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND)
        fail("could not remove the Send To shortcut", GetLastError());
}

} // namespace dorvo::platform
