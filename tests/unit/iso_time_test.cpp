/*
 * Checks the local ISO 8601 text helpers. toIsoLocal writes three fraction digits when the
 * microseconds are whole milliseconds, and six otherwise. parseIso reads that text back to the
 * same instant, and it also accepts date-only, space-separated, compact, comma-fraction, UTC and
 * offset forms. For text it cannot read, parseIso gives an empty optional. parseIsoOrNow answers
 * with the clock installed by setClockForTesting when it is given nothing or unreadable text.
 */
#include "core/base/iso_time.h"

#include <QDateTime>
#include <QTest>

using namespace dorvo;

namespace {
// The instant of a local calendar time plus a number of microseconds.
Time local(int y, int mo, int d, int h, int mi, int s, qint64 micros = 0)
{
    // Built in the machine's local zone, as toIsoLocal writes, so the expected text holds in
    // whatever zone the tests run in.
    const QDateTime at(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
    return Time(std::chrono::seconds(at.toSecsSinceEpoch())) + Micros(micros);
}
} // namespace

class IsoTimeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesThreeOrSixFractionDigits_data()
    {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole second") << qint64(0) << QStringLiteral("2024-05-01T09:30:07.000");
        QTest::newRow("milliseconds") << qint64(250'000) << QStringLiteral("2024-05-01T09:30:07.250");
        // 250'001 is not a whole number of milliseconds, so all six digits are written, while
        // 250'000 above stays at three digits, ".250".
        QTest::newRow("microseconds") << qint64(250'001) << QStringLiteral("2024-05-01T09:30:07.250001");
        // Leading zeros are kept: 7 microseconds is written ".000007", not ".7".
        QTest::newRow("small microseconds") << qint64(7) << QStringLiteral("2024-05-01T09:30:07.000007");
    }

    void writesThreeOrSixFractionDigits()
    {
        QFETCH(qint64, micros);
        QFETCH(QString, text);
        QCOMPARE(toIsoLocal(local(2024, 5, 1, 9, 30, 7, micros)), text);
        // Each written text must also parse back to the exact instant it came from.
        QCOMPARE(parseIso(text), std::optional<Time>(local(2024, 5, 1, 9, 30, 7, micros)));
    }

    void readsLeniently_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<Time>>("expected");
        // These instants count from UTC midnight rather than local time, since Z and offsets name
        // an absolute moment.
        const auto utc = [](int h, int mi) {
            return std::optional<Time>(Time(std::chrono::sys_days{std::chrono::year{2024} / 5 / 1})
                                       + std::chrono::hours(h) + std::chrono::minutes(mi));
        };
        QTest::newRow("date only") << QStringLiteral("2024-05-01") << std::optional(local(2024, 5, 1, 0, 0, 0));
        QTest::newRow("space, minutes") << QStringLiteral("2024-05-01 09:30") << std::optional(local(2024, 5, 1, 9, 30, 0));
        QTest::newRow("compact") << QStringLiteral("20240501T093007") << std::optional(local(2024, 5, 1, 9, 30, 7));
        // A comma serves as the decimal mark: ",5" is half a second, 500'000 microseconds.
        QTest::newRow("comma fraction") << QStringLiteral("2024-05-01T09:30:07,5") << std::optional(local(2024, 5, 1, 9, 30, 7, 500'000));
        // Digits past microseconds are cut, not rounded: .123456789 gives 123'456, where rounding
        // would give 123'457.
        QTest::newRow("nanoseconds cut") << QStringLiteral("2024-05-01T09:30:07.123456789") << std::optional(local(2024, 5, 1, 9, 30, 7, 123'456));
        QTest::newRow("utc") << QStringLiteral("2024-05-01T09:30:00Z") << utc(9, 30);
        // 11:30 at +02:00 and, below, 04:30 at -0500 are both 09:30 UTC.
        QTest::newRow("offset") << QStringLiteral("2024-05-01T11:30:00+02:00") << utc(9, 30);
        QTest::newRow("offset compact") << QStringLiteral("2024-05-01T04:30:00-0500") << utc(9, 30);
        QTest::newRow("garbage") << QStringLiteral("yesterday") << std::optional<Time>();
        // A well-formed text with an impossible month is refused rather than rolled over into the
        // next year.
        QTest::newRow("month 13") << QStringLiteral("2024-13-01") << std::optional<Time>();
        QTest::newRow("empty") << QString() << std::optional<Time>();
    }

    void readsLeniently()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<Time>, expected);
        QCOMPARE(parseIso(text), expected);
    }

    void unreadableOrMissingIsNow()
    {
        const Time fixed = local(2030, 1, 2, 3, 4, 5);
        // A fixed clock makes "now" something QCOMPARE can check exactly.
        setClockForTesting([fixed] { return fixed; });
        QCOMPARE(parseIsoOrNow(std::nullopt), fixed);
        QCOMPARE(parseIsoOrNow(QStringLiteral("not a date")), fixed);
        setClockForTesting({});
    }
};

QTEST_GUILESS_MAIN(IsoTimeTest)
#include "iso_time_test.moc"
