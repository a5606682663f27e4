#include "core/base/save_file.h"

#include <QSaveFile>

#include <stdexcept>

namespace dorvo {

void saveFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    const bool ok = file.open(QIODevice::WriteOnly)
                    && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
                    && file.write(bytes) == bytes.size()
                    && file.commit();
    if (!ok)
        throw std::runtime_error((QStringLiteral("could not save ") + path + QStringLiteral(": ") + file.errorString()).toStdString());
}

} // namespace dorvo
