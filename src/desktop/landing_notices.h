#pragma once

#include "core/records/events.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

namespace dorvo {

class Dorvo;

// One desktop notification: "3 files from Pixel", the first file's name under it, and the file
// its action shows in its folder.
struct Notice {
    QString title;
    QString body;
    QString revealPath;

    bool operator==(const Notice&) const = default;
};

// Where notices appear: the freedesktop notification service, or the tray's balloon on Windows.
class NoticeSink : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Shows the notice in place of the one shown before under the same key.
    virtual void show(const QString& key, const Notice& notice) = 0;

Q_SIGNALS:
    // The person clicked the notice (or its action) of the file at this path.
    void activated(QString revealPath);
};

// Tells of files that land while the window is hidden or not active: one notice per incoming
// transfer, which grows as its files land; nothing while the window is active. A transfer that
// stops because the disk is full is told of whatever the window does: nothing moves until the
// person frees some space.
class LandingNotices : public QObject {
    Q_OBJECT

public:
    LandingNotices(Dorvo& controller, NoticeSink& sink, std::function<bool()> windowActive,
                   QObject* parent = nullptr);

    // The notice for `count` files from `peerName` of which `first` landed first.
    static Notice noticeFor(int count, const QString& peerName, const LandedFile& first);
    // The notice for a transfer from `peerName` waiting for space; its action shows `folder`.
    static Notice diskFullNotice(const QString& peerName, const QString& folder);

private:
    void _onLanded(const FilesLanded& landed);
    void _onDiskFull(const DiskFull& full);
    QString _peerName(const Transfer& transfer, const QString& otherwise) const;
    void _forgetEndedTransfers();

    struct Seen {
        int count = 0;
        std::shared_ptr<LandedFile> first;
    };

    Dorvo& _controller;
    NoticeSink& _sink;
    std::function<bool()> _windowActive;
    // By peer and transfer id; bounded as the transfer list is.
    QHash<QString, Seen> _seen;
};

// The sink of this desktop: the notification service on the session bus, the tray elsewhere.
NoticeSink* makeNoticeSink(QObject* parent);

} // namespace dorvo
