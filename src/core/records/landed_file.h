#pragma once

#include "core/base/clock.h"
#include "core/base/json_fields.h"

#include <QString>

#include <optional>

namespace dorvo {

// One row of the landed list: a file this PC received, or one it sent (`out`).
struct LandedFile {
    QString name;
    std::optional<QString> path;
    qint64 size = 0;
    QString from;
    bool out = false;
    Time at = now();

    static LandedFile fromJson(const Json& json);
    Json toJson() const;
};

} // namespace dorvo
