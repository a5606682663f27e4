#pragma once

#include <QString>
#include <QStringList>

namespace dorvo {

// Copying files and folders dropped from other programs into a folder of this PC.

// The first free place for `name` in `folder`: folder/name, else "base (n)ext" for n = 1, 2, …
// The extension starts at the last dot, unless that dot leads the name (".env" has none).
// Throws std::filesystem::filesystem_error when the existence test fails.
QString freeTarget(const QString& folder, const QString& name);

// Copies each path, in order, to a free name in `folder`: a folder with everything in it (links
// copied as links, never followed), a file as it is; a path that is gone is skipped. Stops at
// the first failure (std::filesystem::filesystem_error); what was copied before stays. Blocks:
// run it off the UI thread.
void copyDropped(const QStringList& paths, const QString& folder);

} // namespace dorvo
