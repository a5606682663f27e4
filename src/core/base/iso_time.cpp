/*
 * Converts Time to local ISO 8601 text and back. Each value is split into whole epoch seconds for
 * QDateTime and a separate microsecond fraction. Output never carries an offset; input may, and is
 * then read in that fixed offset instead of local time. Unreadable input gives none, or now()
 * through parseIsoOrNow.
 */
#include "core/base/iso_time.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

namespace dorvo {

QString toIsoLocal(Time time)
{
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    const auto micros = (time - seconds).count();
    const auto local = QDateTime::fromSecsSinceEpoch(seconds.time_since_epoch().count(), Qt::LocalTime);
    const auto base = local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    // Whole milliseconds get three digits: 250000 µs prints ".250" and 0 prints ".000", while
    // 250001 needs six, ".250001".
    if (micros % 1000 == 0)
        return base + QStringLiteral(".%1").arg(micros / 1000, 3, 10, QLatin1Char('0'));
    return base + QStringLiteral(".%1").arg(micros, 6, 10, QLatin1Char('0'));
}

std::optional<Time> parseIso(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"                    // date
        R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"  // time and fraction
        R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));        // zone
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;

    const auto number = [&m](int group) { return m.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    // Time groups that are left out capture empty text, which reads as 0, so a date alone means
    // local midnight.
    const QTime clock(number(4), number(5), number(6));
    if (!date.isValid() || !clock.isValid())
        return std::nullopt;

    // Cut or padded to six digits so it reads as microseconds: ".5" gives 500000 and ".1234567"
    // gives 123456.
    const auto fractionDigits = m.captured(7).left(6).leftJustified(6, QLatin1Char('0'));
    const qint64 fractionMicros = fractionDigits.toLongLong();

    QDateTime whole(date, clock, Qt::LocalTime);
    if (m.capturedLength(8) > 0) {
        int offset = 0;
        if (m.capturedLength(9) > 0) {
            // For "+02:30" this is (2*60+30)*60 = 9000 seconds; a bare Z keeps 0, which means UTC.
            offset = (number(10) * 60 + number(11)) * 60;
            if (m.captured(9) == QLatin1String("-"))
                offset = -offset;
        }
        whole = QDateTime(date, clock, QTimeZone(offset));
    }
    if (!whole.isValid())
        return std::nullopt;
    return Time(std::chrono::seconds(whole.toSecsSinceEpoch())) + Micros(fractionMicros);
}

Time parseIsoOrNow(const std::optional<QString>& text)
{
    if (text) {
        if (auto parsed = parseIso(*text))
            return *parsed;
    }
    return now();
}

} // namespace dorvo
