#include "core/base/save_file.h"

#include "platform/platform.h"

#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>

namespace dorvo {

// QSaveFile writes a temporary file, flushes it to the disk and renames it over the old one;
// the folder is synced after, so that the rename itself survives a power cut.
void saveFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    const bool ok = file.open(QIODevice::WriteOnly)
                    && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                    && file.write(bytes) == bytes.size()
                    && file.commit();
    if (!ok)
        throw std::runtime_error((QStringLiteral("could not save ") + path + QStringLiteral(": ") + file.errorString()).toStdString());
    platform::syncFolder(QFileInfo(path).absolutePath().toStdString());
}

} // namespace dorvo
