#pragma once

#include <QFileInfo>
#include <QString>

#include <functional>

// Walks of shared folders. None of them follows a link: symbolic links, junctions and on Windows
// every other reparse point that names another path are left where they are.
namespace dorvo {

// Whether the entry leads elsewhere.
bool isLink(const QFileInfo& info);

// Whether peers must not see an entry met while walking: by its name, or by the system's hidden
// mark where the system has one.
bool hiddenEntry(const QFileInfo& entry);

// Something is at the path, a dangling link included.
bool taken(const QString& path);

// Visits the entries of a folder that peers may see (no links, nothing hidden) for as long as
// `visit` returns true.
void walkShown(const QString& folder, const std::function<bool(const QFileInfo&)>& visit);

// Visits every file at any depth below the folder, hidden ones included, without entering
// links or the inbox's parts folder, for as long as `visit` returns true.
void walkFiles(const QString& folder, const std::function<bool(const QFileInfo&)>& visit);

} // namespace dorvo
