#pragma once

#include "core/records/transfer.h"

#include <QString>

#include <memory>

namespace dorvo {

// What one upload or confirm request is about: the transfer, its file and the file's part file.
struct IncomingTarget {
    std::shared_ptr<IncomingTransfer> transfer;
    TransferFile* file;
    QString part;
};

} // namespace dorvo
