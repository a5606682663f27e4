#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace dorvo {

// The local path an item dropped on the window names: a file URL's path, or the text itself
// when it is no URL. Empty for anything that is not on this machine's disks.
QString localPathOf(const QVariant& item);
// The local paths of the items, in order, without those that have none.
QStringList localPathsOf(const QVariantList& items);

} // namespace dorvo
