#pragma once

#include "core/records/send_source.h"

#include <QStringList>

#include <vector>

namespace dorvo {

// The files behind dropped or chosen paths, one source each. A folder gives every file found
// anywhere below it, under its bare name; links met inside a folder are not followed, while a
// link given as a path is. Paths that do not exist are skipped. The order is the paths' order
// and, within a folder, the order of its listing.
std::vector<SendSource> sourcesFromPaths(const QStringList& paths);

// One source reading the file at `path`, named and sized as the file is now.
SendSource fileSource(const QString& path, const QString& name, qint64 size);

} // namespace dorvo
