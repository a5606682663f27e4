#pragma once

#include "core/records/remote_entry.h"

#include <QVariantMap>

#include <vector>

namespace dorvo {

// The words of the confirmation before entries of a device are deleted, and of the toast after:
// "title", "text", "button", "done". A device that recycles names its bin (this PC by the
// system's word for it); one that does not says the entries will be deleted.
QVariantMap deleteWords(const std::vector<RemoteEntry>& entries, bool recycles, bool local, const QString& deviceName);

} // namespace dorvo
