#pragma once

#include "core/records/places.h"

#include <QString>

#include <vector>

// The rules that keep a peer's path inside a shared folder, and the names peers may use and see.
// The pure ones are tested by tables; `realPath` and `resolveIn` ask the file system.
namespace dorvo {

// The root of that id among `roots`, or null.
const SharedRoot* findRoot(const std::vector<SharedRoot>& roots, const QString& id);

// Throws the DorvoException a peer is shown.
[[noreturn]] void refuse(const char* text, int status);

// Whether peers must not see an entry of this name: dot files, Office lock files and the
// system's own files.
bool hiddenName(const QString& name);

// A new name for an entry, trimmed; throws DorvoException 400 when Windows could not hold it.
QString checkedName(const QString& name);

// Whether a component of a peer's path is refused everywhere: ".", "..", or one holding a
// backslash, a colon or NUL.
bool badPathComponent(const QString& component);

// Whether the component names one of Windows' devices (CON, NUL, CONIN$, COM1, COM², LPT9, …)
// whatever its extensions: Windows opens the device instead of such a file.
bool windowsDeviceName(const QString& component);

// Whether Windows would open something other than what the component names: it strips a
// trailing "." or " ", and reserved device names open the device.
bool windowsAltersComponent(const QString& component);

// A relative path as peers may write it ('a//b/') in the form rows carry ('a/b').
QString normalRelative(const QString& path);
// `parent` + "/" + `name`, or the name alone below the top.
QString joinRelative(const QString& parent, const QString& name);
// Everything before the last "/", or "" at the top.
QString parentOf(const QString& path);
// The last component of a relative or absolute path.
QString lastComponent(const QString& path);

// `folder` + separator + `name`, in the system's own notation.
QString nativeJoin(const QString& folder, const QString& name);

// Whether a relative or real path names the parts folder or something inside it.
bool inPartsFolder(const QString& path);

// Whether the folder at relative path `destination` is the entry at relative path `item` of the
// same place or lies below it (the place's top, "", holds everything): carrying the entry there
// would write it into itself. Both paths in any form peers write.
bool withinItself(const QString& item, const QString& destination);
// The refusal of such a carry.
const char* intoItselfText(bool copy);

// Whether canonical path `child` lies strictly inside canonical path `parent`.
bool insideFolder(const QString& child, const QString& parent);
// Removes the long-path prefixes of Windows ("\\?\UNC\" becomes "\\", "\\?\" goes).
QString withoutLongPathPrefix(const QString& path);
// The form two real paths are compared in: absolute, normalised; ASCII lower-cased on Windows.
QString canonicalForm(const QString& path);

// The path the system really opens (every link, junction and short name resolved), in its own
// notation without long-path prefixes; empty when nothing can be opened there.
QString realPath(const QString& absolutePath);

// The absolute path of `path` inside the root, through any links; refuses (DorvoException)
// a bad path, the root itself unless allowed, nothing there, and anything whose real path
// lies outside the root's. Blocks on the file system.
QString resolveIn(const SharedRoot& root, const QString& path, bool allowRoot);

} // namespace dorvo
