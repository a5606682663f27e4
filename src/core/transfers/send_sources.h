#pragma once

#include "core/records/send_source.h"

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QThreadPool>

#include <memory>

#include <vector>

namespace dorvo {

// The files behind dropped or chosen paths, one source each. A folder gives every file found
// anywhere below it, under its bare name; links met inside a folder are not followed, while a
// link given as a path is. Paths that do not exist are skipped. The order is the paths' order
// and, within a folder, the order of its listing.
std::vector<SendSource> sourcesFromPaths(const QStringList& paths);

// The same, counting the files found in `gathering` and giving none once it was stopped.
// Blocks on the file system: see gatherSources.
std::vector<SendSource> sourcesFromPaths(const QStringList& paths, Gathering& gathering);

// sourcesFromPaths on a worker of `pool`, so that a large folder does not hold up the caller's
// event loop; completes on the caller's thread, with none when the gathering was stopped.
QCoro::Task<std::vector<SendSource>> gatherSources(QThreadPool& pool, QStringList paths,
                                                   std::shared_ptr<Gathering> gathering);
// The same on the global pool.
QCoro::Task<std::vector<SendSource>> gatherSources(QStringList paths, std::shared_ptr<Gathering> gathering);

// One source reading the file at `path`, named and sized as the file is now.
SendSource fileSource(const QString& path, const QString& name, qint64 size);

} // namespace dorvo
