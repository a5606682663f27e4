#pragma once

#include "core/base/clock.h"
#include "core/base/json_fields.h"

#include <QString>

#include <optional>

namespace dorvo {

// One file or folder in a shared place, on this PC or on a peer.
struct RemoteEntry {
    QString root;
    QString path;
    QString name;
    bool folder = false;
    qint64 size = 0;
    std::optional<Time> modified;

    // Identifies the entry on its device: root + "/" + path.
    QString key() const { return root + QLatin1Char('/') + path; }
    // The folder part of the path; "" for an item at the top of its place.
    QString parent() const;

    static RemoteEntry fromJson(const Json& json);
    // The entry of a reply row; none for the empty row a device answers with when it cannot
    // read the item back (a rename or new folder that happened all the same).
    static std::optional<RemoteEntry> fromRow(const Json& json);
    Json toJson() const;
};

} // namespace dorvo
