#pragma once

// Failures of Win32 calls as exceptions, and the path notation the calls expect.

#include "platform/windows/text.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace dorvo::platform {

inline std::string systemMessage(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::string message = length ? utf8(text, int(length)) : "error " + std::to_string(code);
    if (text)
        LocalFree(text);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message;
}

[[noreturn]] inline void fail(const std::string& what, DWORD code)
{
    throw std::runtime_error(what + ": " + systemMessage(code));
}

// Windows paths with backslashes; the rest of the program may hand over forward slashes.
inline std::wstring windowsPath(const std::string& path)
{
    auto wpath = wide(path);
    for (auto& c : wpath)
        if (c == L'/')
            c = L'\\';
    return wpath;
}

} // namespace dorvo::platform
