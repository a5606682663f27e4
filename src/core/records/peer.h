#pragma once

#include "core/base/clock.h"
#include "core/base/json_fields.h"

#include <QString>

#include <optional>

namespace dorvo {

// A paired device.
struct Peer {
    QString id;
    QString name;
    QString platform;
    QString fingerprint;
    QString secret;
    std::optional<QString> host;
    qint64 port = 0;
    Time pairedAt = now();
    std::optional<Time> lastSeen; // not stored
    bool browse = false;          // not stored

    // Seen within the last 14 seconds.
    bool online(Time at = now()) const;
    bool isPhone() const { return platform == QLatin1String("android"); }

    // Throws std::invalid_argument (or the platform's error for a secret it cannot read).
    static Peer fromJson(const Json& json);
    Json toJson() const;
};

} // namespace dorvo
