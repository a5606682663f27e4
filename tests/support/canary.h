#pragma once

#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvo::testing {

// A file outside every shared folder, watched by inotify: any open, read, change, move or
// delete of it (or a listing of its folder) shows up as an event.
class Canary {
public:
    void arm(const QString& folder, const QString& file)
    {
        _file = file;
        _fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        inotify_add_watch(_fd, QFile::encodeName(folder).constData(), IN_ALL_EVENTS);
        stat(QFile::encodeName(file).constData(), &_before);
    }

    ~Canary()
    {
        if (_fd >= 0)
            close(_fd);
    }

    // What happened since it was armed; empty when nothing did.
    QStringList events()
    {
        QStringList seen;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const auto length = read(_fd, buffer, sizeof buffer);
            if (length <= 0)
                break;
            for (char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                seen << QStringLiteral("0x%1 %2")
                            .arg(event->mask, 0, 16)
                            .arg(event->len ? QString::fromUtf8(event->name) : QStringLiteral("(folder)"));
                at += sizeof(inotify_event) + event->len;
            }
        }
        struct stat now {};
        if (stat(QFile::encodeName(_file).constData(), &now) != 0)
            seen << QStringLiteral("the canary is gone");
        else if (now.st_ino != _before.st_ino || now.st_size != _before.st_size
                 || now.st_mtim.tv_nsec != _before.st_mtim.tv_nsec || now.st_mtim.tv_sec != _before.st_mtim.tv_sec)
            seen << QStringLiteral("the canary changed");
        return seen;
    }

private:
    QString _file;
    int _fd = -1;
    struct stat _before {};
};

} // namespace dorvo::testing
