#pragma once

#include "core/base/json_fields.h"

#include <QString>

namespace dorvo {

// The inbox's working folder, where part files grow: never shown, sent or changed by peers.
inline constexpr QLatin1String partsFolderName{".dorvo-parts"};

// A folder offered for browsing. The path never leaves this PC.
struct SharedRoot {
    QString id;
    QString name;
    QString path;

    Json toJson() const { return Json{{"id", jsonText(id)}, {"name", jsonText(name)}}; }
};

// A folder on the receiving device: a shared place and a "/"-separated path inside it.
struct DropFolder {
    QString r;
    QString p;

    Json toJson() const { return Json{{"r", jsonText(r)}, {"p", jsonText(p)}}; }
};

} // namespace dorvo
