#pragma once

// The operating-system facilities the program needs, behind one small interface.
// Texts are UTF-8. The Windows half is plain Win32 so that it builds without Qt.

#include <functional>
#include <string>

namespace dorvo::platform {

// Protects a secret for storage in a file of the current user. Throws std::runtime_error.
std::string protect(const std::string& secret);

// Reverses protect; a value that was stored without protection comes back as it is.
// Throws std::runtime_error when a protected value cannot be read by this user.
std::string unprotect(const std::string& stored);

// The computer's name as the system shows it to the user; empty when it cannot be told.
std::string computerName();

// The per-user folder for the program's own files (not created here).
std::string appSupportDir();

// Asks the system to stay awake (true) or lets it sleep again (false). Failures are ignored.
void keepAwake(bool on);

// The PNG bytes of a video file's thumbnail, fitting about `size` pixels; empty when the system
// has no real thumbnail for it (a file-type icon does not count). Blocks: call on a worker thread.
std::string videoThumbnailPng(const std::string& path, int size);

// Windows: gives the window's title bar the user's app theme (dark or light) when the setting can
// be read. Elsewhere nothing.
void applyTitleBarTheme(void* windowHandle);

// Calls `handler` whenever the user or the system asks the process to end (Ctrl+C, SIGTERM,
// console close). The handler runs on a thread of its own. Call before any other thread starts.
void onTerminationRequest(std::function<void()> handler);

} // namespace dorvo::platform
