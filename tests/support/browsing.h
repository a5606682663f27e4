#pragma once

#include "core/files/shared_roots.h"
#include "core/records/remote_entry.h"
#include "support/file_tree.h"
#include "support/link.h"

#include <QCoro/QCoroTask>
#include <QImage>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

namespace dorvo::testing {

// A paired PC and phone, each sharing a folder of its own with the other.
struct Browsing {
    std::unique_ptr<Link> link;
    QTemporaryDir phoneFolder;
    QTemporaryDir pcFolder;
    SharedRoots pcRoots;
    QString phonePlace; // place id of phoneFolder on the phone
    QString pcPlace;    // place id of pcFolder on the PC

    std::shared_ptr<Peer> phoneOnPc() const { return link->phoneOnPc(); }
    QString onPhone(const QString& relative) const { return phoneFolder.filePath(relative); }
    QString onPc(const QString& relative) const { return pcFolder.filePath(relative); }
};

inline std::unique_ptr<Browsing> startBrowsing()
{
    auto browsing = std::make_unique<Browsing>();
    browsing->link = startLink();
    browsing->link->phone->share({browsing->phoneFolder.path()});
    browsing->phonePlace = SharedRoots::placeIdOf(browsing->phoneFolder.path());
    browsing->pcRoots.restore(true, QStringList{browsing->pcFolder.path()});
    browsing->link->pc->sharedRoots = &browsing->pcRoots;
    browsing->pcPlace = SharedRoots::placeIdOf(browsing->pcFolder.path());
    return browsing;
}

// A small picture the thumbnailer can render.
inline bool writePicture(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    return picture.save(path); // in the format its extension names
}

// An entry as a listing would give it; the name is the path's last part.
inline RemoteEntry entryOf(const QString& root, const QString& path, bool folder = false, qint64 size = 0,
                           std::optional<Time> modified = std::nullopt)
{
    RemoteEntry entry;
    entry.root = root;
    entry.path = path;
    entry.name = path.section(QLatin1Char('/'), -1);
    entry.folder = folder;
    entry.size = size;
    entry.modified = modified;
    return entry;
}

inline QStringList namesOf(const std::vector<RemoteEntry>& entries)
{
    QStringList names;
    for (const auto& entry : entries)
        names << entry.name;
    return names;
}

// A task without a value as one that gives true, so that `settle` can run it.
inline QCoro::Task<bool> finished(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

} // namespace dorvo::testing
