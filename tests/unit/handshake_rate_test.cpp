#include "core/link/handshake_rate.h"

#include <QtTest>

using namespace dorvo;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

// Plays a script against a rate of 3 handshakes at once and 2 a second. Tokens: "A" a handshake
// from address A that is let through, "A!" one that is refused, "+500" 500 ms pass.
class HandshakeRateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void script_data()
    {
        QTest::addColumn<QString>("script");
        QTest::newRow("a burst, then refused") << u"A A A A! A!"_s;
        QTest::newRow("the allowance comes back with time") << u"A A A A! +500 A A! +1000 A A A!"_s;
        QTest::newRow("never more than the burst, however long the pause") << u"A A A +60000 A A A A!"_s;
        QTest::newRow("each address has its own") << u"A A A A! B B B B! C"_s;
        QTest::newRow("refusals do not earn time") << u"A A A +250 A! +250 A A!"_s;
    }
    void script()
    {
        QFETCH(QString, script);
        HandshakeRate rate({3, 2});
        auto now = HandshakeRate::Clock::time_point{} + 1h;
        for (const auto& token : script.split(u' ')) {
            if (token.startsWith(u'+')) {
                now += std::chrono::milliseconds(token.mid(1).toInt());
                continue;
            }
            const bool refused = token.endsWith(u'!');
            const auto address = refused ? token.chopped(1) : token;
            QVERIFY2(rate.admit(address, now) == !refused, qPrintable(token));
        }
    }

    // A scan from thousands of addresses leaves no bucket behind once each has filled up again.
    void fullBucketsAreForgotten()
    {
        HandshakeRate rate({3, 2});
        auto now = HandshakeRate::Clock::time_point{} + 1h;
        for (int i = 0; i < 5120; ++i)
            QVERIFY(rate.admit(u"10.0.%1.%2"_s.arg(i / 256).arg(i % 256), now));
        QVERIFY(rate.tracked() <= 4096);
        now += 2s;
        QVERIFY(rate.admit(u"192.168.1.2"_s, now));
        QCOMPARE(rate.tracked(), 1);
    }
};

QTEST_GUILESS_MAIN(HandshakeRateTest)
#include "handshake_rate_test.moc"
