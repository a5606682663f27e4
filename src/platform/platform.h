#pragma once

// The operating-system facilities the program needs, behind one small interface.
// Texts are UTF-8. The Windows half is plain Win32 so that it builds without Qt.

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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

// Sets the memory allocator up for streaming: the buffers of a transfer come and go many times a
// second, and must be reused rather than handed back to the system and faulted in again.
void tuneAllocator();

// Hands memory that is free but held by the allocator back to the system (after a burst of
// large buffers, such as many request bodies at once). Takes a moment: call it when idle.
void returnFreeMemory();

// Makes the entries of the folder at `path` (UTF-8) durable, after a file in it was created or
// renamed; a failure is ignored, as the next save tries again. Windows journals directory
// changes itself, so there it does nothing.
void syncFolder(const std::string& path);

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

// The user's Desktop, Documents, Downloads and Pictures folders, in that order. An entry is
// empty when the system names no such folder and there is no profile folder to guess from.
std::vector<std::string> knownFolders();

// The user's Downloads folder; empty when it cannot be determined.
std::string downloadsDir();

// Whether the program starts when the user signs in: the entry exists and the user has not
// disabled it in the system's startup manager. Any failure answers false.
bool autostartEnabled();

// Registers the running program to start at sign-in with "--autostart" (clearing a mark that
// disabled the entry) or removes the registration. Throws std::runtime_error with the reason.
void setAutostart(bool enable);

// Shows the folder in the system's file manager. Does not wait for it; throws
// std::runtime_error when it cannot be started.
void openFolder(const std::string& path);

// Shows the file's folder in the system's file manager with the file selected. Does not wait
// for it; throws std::runtime_error when it cannot be started.
void reveal(const std::string& path);

// Opens the file with the program the system associates with it; a file that would run something
// when opened (a program, a script, a desktop entry, a shortcut: see program_files.h) is shown in
// its folder instead, as a file from elsewhere must not run by a click. Does not wait for it;
// throws std::runtime_error when that cannot be started.
void openFile(const std::string& path);

// Marks a file that arrived from another device the way browsers mark downloads: on Windows the
// Zone.Identifier stream with ZoneId=3 (Internet), so the shell warns before it runs the file.
// Elsewhere nothing. Failures are ignored.
void markFromAnotherDevice(const std::string& path);

enum class MoveOutcome {
    moved,
    targetExists, // something (file, folder, link) is already at the target; nothing moved
    mustCopy,     // the file system cannot move it there (another volume); nothing moved
};

// Renames a file without ever replacing what is at the target. Throws std::runtime_error for
// any other failure.
MoveOutcome moveWithoutReplacing(const std::string& from, const std::string& to);

// Writes the file's data through to the disk. Throws std::runtime_error with the reason.
void syncFile(const std::string& path);

// Starts writing a range just written to an open file out to disk, without waiting for it, so
// that a later syncFile has little left to do. Failures are ignored.
void startWriteback(int fileDescriptor, long long offset, long long length);

// Ends the sending direction of a connected TCP socket: a FIN follows the bytes already handed
// to the system, and the receiving direction stays open. Failures are ignored.
void shutdownSending(long long socketDescriptor);

// Whether the system marks the entry as hidden: Windows' hidden attribute (the system attribute
// alone does not count). False for an entry that cannot be read, and on systems where hiding is
// only a matter of the name.
bool isHidden(const std::string& path);

// The path the system opens for `path`, every link, junction and short name resolved; empty
// when nothing can be opened there. Windows answers from the opened handle, in its own notation
// (long-path prefix included).
std::string finalPath(const std::string& path);

// Whether the entry itself leads to another path: a symbolic link, a junction, or on Windows any
// other name-surrogate reparse point. False when it cannot be read.
bool isRedirect(const std::string& path);

// Moves the entries (absolute paths) to the Recycle Bin, or the freedesktop trash, in one go,
// without asking. True when every one of them went. Blocks: call it on a worker thread.
bool moveToRecycleBin(const std::vector<std::string>& paths);

#ifdef _WIN32
// Runs "powershell.exe -NoProfile -NonInteractive -Command `command`" without a console, with
// `environment` added to this process's, for at most 60 s; answers its standard output, trimmed.
// Paths travel in the environment, never inside the command text. Throws std::runtime_error
// naming powershell.exe, the command and the standard error text. Blocks: call on a worker.
std::string runPowerShell(const std::string& command, const std::vector<std::pair<std::string, std::string>>& environment);

// The setup program inside an unpacked folder, searched through every subfolder (see
// pickSetup); empty when there is none.
std::string findSetup(const std::string& folder);

// The names of the zip's entries, as the archive spells them. Throws std::runtime_error.
// Blocks: call on a worker.
std::vector<std::string> archiveEntries(const std::string& zip);

// The archive holds an entry that would land outside the folder it is unpacked into.
class UnsafeArchive : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Unpacks the zip into `folder` (removed first with everything in it) and answers its setup
// program, empty when it holds none. Nothing is unpacked when an entry would land outside the
// folder (entryStaysInside): that throws UnsafeArchive. Throws std::runtime_error for anything
// else. Blocks: call on a worker.
std::string unpackSetup(const std::string& zip, const std::string& folder);

// The SHA-256 (64 lower-case hex digits) of the DER SubjectPublicKeyInfo of the certificate whose
// valid Authenticode signature the program carries; empty when it is unsigned, the signature is
// not valid, or it cannot be told. Blocks: call on a worker.
std::string setupSignerKey(const std::string& path);

// Starts the setup detached, silent and without restarting the system; does not wait for it.
// Throws std::runtime_error when it cannot be started.
void startSetup(const std::string& path);
#endif

} // namespace dorvo::platform
