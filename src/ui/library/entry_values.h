#pragma once

#include "core/records/remote_entry.h"

#include <QVariant>

#include <vector>

namespace dorvo {

// Entries as QML holds them while they are dragged or carried: maps with the keys of the
// shared-folder rows ("r", "p", "n", "d", "s", "m").
QVariantMap entryToVariant(const RemoteEntry& entry);
QVariantList entriesToVariant(const std::vector<RemoteEntry>& entries);
// Rows that are not such maps are left out.
std::vector<RemoteEntry> entriesFromVariant(const QVariantList& list);

// Whether every entry lies directly in the folder (root, path), so dropping them there would
// change nothing. False for no entries.
bool alreadyThere(const std::vector<RemoteEntry>& entries, const QString& root, const QString& path);

} // namespace dorvo
