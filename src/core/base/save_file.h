#pragma once

#include "core/base/json_fields.h"

#include <QByteArray>
#include <QString>

namespace dorvo {

// Replaces the file whole: the bytes go to a temporary file beside it, which is flushed to
// disk and renamed over the old one, so a reader never sees half a save. The file is
// readable by its owner only. Throws std::runtime_error with the reason.
void saveFileAtomically(const QString& path, const QByteArray& bytes);

inline void saveJsonFile(const QString& path, const Json& json)
{
    saveFileAtomically(path, QByteArray::fromStdString(json.dump()));
}

} // namespace dorvo
