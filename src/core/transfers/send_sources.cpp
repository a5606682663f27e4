/*
 * Turns paths into send sources: each file becomes a name, a size and an opener that opens it
 * read-only only when called, and each folder is walked down through its subfolders. A walk counts
 * the files it finds in `gathering.found` and stops early once `gathering.stopped` is set, giving
 * an empty list. `gatherSources` runs the walk on a thread pool and awaits it.
 */
#include "core/transfers/send_sources.h"

#include "core/base/dorvo_exception.h"
#include "core/base/worker.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace dorvo {

SendSource fileSource(const QString& path, const QString& name, qint64 size)
{
    // Path and name are captured by value, so the file is opened only when the sender asks for it.
    // A failure then throws naming the file; the size stays as read during gathering.
    return {name, size, [path, name]() -> std::unique_ptr<QIODevice> {
                auto file = std::make_unique<QFile>(path);
                if (!file->open(QIODevice::ReadOnly))
                    throw DorvoException(QStringLiteral("Could not read ") + name + QStringLiteral(": ")
                                         + file->errorString());
                return file;
            }};
}

std::vector<SendSource> sourcesFromPaths(const QStringList& paths)
{
    // Nothing else can reach this local `Gathering`, so the walk always runs to its end.
    Gathering unwatched;
    return sourcesFromPaths(paths, unwatched);
}

std::vector<SendSource> sourcesFromPaths(const QStringList& paths, Gathering& gathering)
{
    std::vector<SendSource> sources;
    const auto add = [&](const QFileInfo& file) {
        sources.push_back(fileSource(file.filePath(), file.fileName(), file.size()));
        ++gathering.found;
    };
    for (const auto& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            // Hidden and system files count; the iterator does not descend through links.
            QDirIterator entries(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                 QDirIterator::Subdirectories);
            while (entries.hasNext() && !gathering.stopped) {
                const auto entry = entries.nextFileInfo();
                if (!entry.isSymLink() && entry.isFile())
                    add(entry);
            }
        } else if (info.isFile()) {
            add(info);
        }
        // A stopped walk drops what it found so far, so the caller sees the same empty list as
        // when nothing was found.
        if (gathering.stopped)
            return {};
    }
    return sources;
}

QCoro::Task<std::vector<SendSource>> gatherSources(QThreadPool& pool, QStringList paths,
                                                   std::shared_ptr<Gathering> gathering)
{
    auto walking = onWorker(pool, [paths = std::move(paths), gathering] { return sourcesFromPaths(paths, *gathering); });
    auto sources = co_await walking;
    // A stop can arrive after the worker has finished, so the list is cleared here as well.
    if (gathering->stopped)
        sources.clear();
    co_return sources;
}

QCoro::Task<std::vector<SendSource>> gatherSources(QStringList paths, std::shared_ptr<Gathering> gathering)
{
    auto gathered = gatherSources(*QThreadPool::globalInstance(), std::move(paths), std::move(gathering));
    co_return co_await gathered;
}

} // namespace dorvo
