#include "core/transfers/send_sources.h"

#include "core/base/dorvo_exception.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace dorvo {

SendSource fileSource(const QString& path, const QString& name, qint64 size)
{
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
    std::vector<SendSource> sources;
    for (const auto& path : paths) {
        const QFileInfo info(path);
        if (info.isDir()) {
            // Hidden and system files count; the iterator does not descend through links.
            QDirIterator entries(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                 QDirIterator::Subdirectories);
            while (entries.hasNext()) {
                const auto entry = entries.nextFileInfo();
                if (!entry.isSymLink() && entry.isFile())
                    sources.push_back(fileSource(entry.filePath(), entry.fileName(), entry.size()));
            }
        } else if (info.isFile()) {
            sources.push_back(fileSource(info.filePath(), info.fileName(), info.size()));
        }
    }
    return sources;
}

} // namespace dorvo
