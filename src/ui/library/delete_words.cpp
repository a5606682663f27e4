/*
 * Builds the texts for deleting remote entries: wording that names the bin for a device that
 * recycles, else wording for deletion. Each set has title, text, button and done keys.
 */
#include "delete_words.h"

#include "core/base/platform_words.h"

namespace dorvo {

QVariantMap deleteWords(const std::vector<RemoteEntry>& entries, bool recycles, bool local, const QString& deviceName)
{
    const bool one = entries.size() == 1;
    // A single entry is named; otherwise the count is used, so three entries read "3 items".
    const QString what = one ? entries.front().name : QString::number(entries.size()) + QStringLiteral(" items");
    if (recycles) {
        // This PC's bin has the system's word for it; a Windows phone's is its Recycle Bin.
        const QString bin = local ? localWords("Recycle Bin") : QStringLiteral("Recycle Bin");
        return QVariantMap{
            {QStringLiteral("title"), QStringLiteral("Move to the %1?").arg(bin)},
            {QStringLiteral("text"), QStringLiteral("%1 will go to the %2 on %3. You can restore %4 from there.")
                                         .arg(what, bin, deviceName, one ? QStringLiteral("it") : QStringLiteral("them"))},
            {QStringLiteral("button"), QStringLiteral("Move to %1").arg(bin)},
            {QStringLiteral("done"), QStringLiteral("Moved to the %1").arg(bin)},
        };
    }
    return QVariantMap{
        {QStringLiteral("title"), one ? QStringLiteral("Delete this?") : QStringLiteral("Delete these?")},
        {QStringLiteral("text"), QStringLiteral("%1 will be deleted from %2.").arg(what, deviceName)},
        {QStringLiteral("button"), QStringLiteral("Delete")},
        {QStringLiteral("done"), QStringLiteral("Deleted")},
    };
}

} // namespace dorvo
