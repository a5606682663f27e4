/*
 * Renders sizes, rates and ages as short text. Rates reuse the size wording, and ages are measured
 * from now(), so a test that replaces the clock controls them.
 */
#include "core/base/format.h"

#include <algorithm>
#include <array>

namespace dorvo {

QString formatBytes(double bytes)
{
    static const std::array<QString, 5> units{QStringLiteral("B"), QStringLiteral("KB"), QStringLiteral("MB"),
                                              QStringLiteral("GB"), QStringLiteral("TB")};
    double value = bytes;
    size_t unit = 0;
    // Stops at TB, so anything larger stays in TB as a large number.
    while (value >= 1024 && unit + 1 < units.size()) {
        value /= 1024;
        ++unit;
    }
    // 1536 bytes becomes 1.5 KB, shown as "1.50 KB"; 150000 bytes becomes 146.48 KB, shown as "146
    // KB"; plain bytes never get decimals.
    const int decimals = (unit == 0 || value >= 100) ? 0 : value >= 10 ? 1 : 2;
    return QString::number(value, 'f', decimals) + QLatin1Char(' ') + units[unit];
}

QString formatSpeed(double bytesPerSecond)
{
    return formatBytes(bytesPerSecond) + QStringLiteral("/s");
}

QString formatAgo(Time at)
{
    using namespace std::chrono;
    const auto elapsed = now() - at;
    // A time in the future gives a negative span, which also reads as just now.
    if (elapsed < 45s)
        return QStringLiteral("just now");
    // From 45 s on it is a minute: never "0m ago".
    if (const auto minutes = std::max<qint64>(1, duration_cast<std::chrono::minutes>(elapsed).count()); minutes < 60)
        return QString::number(minutes) + QStringLiteral("m ago");
    if (const auto hours = duration_cast<std::chrono::hours>(elapsed).count(); hours <= 23)
        return QString::number(hours) + QStringLiteral("h ago");
    return QString::number(duration_cast<days>(elapsed).count()) + QStringLiteral("d ago");
}

} // namespace dorvo
