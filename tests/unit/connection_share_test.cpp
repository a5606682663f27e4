/*
 * Runs scripted scenarios against ConnectionShare, which decides which connections must leave so a
 * newcomer from an address can join. Each row gives a Limits value and a script of space-separated
 * tokens; script() reads them left to right, creating a plain QObject per connection name on first
 * mention. For a join it asks makeRoom for the address, removes each connection it names, compares
 * those names with the expected list, then adds the newcomer and checks that size and unproven
 * count stay within the total and unproven limits. Proofs, closes and unpair queries call prove,
 * remove and ofPeer directly.
 */
#include "core/link/connection_share.h"

#include <QtTest>

#include <map>
#include <memory>

using namespace dorvo;
using namespace Qt::StringLiterals;

// Declaring the metatype lets Limits be a QTest data column.
Q_DECLARE_METATYPE(ConnectionShare::Limits)

// Plays a script against a share. Tokens: "x1@A" a connection x1 from address A joins, with
// nobody leaving; "x3@A>x1" x1 must leave first; "z1@C>!" it is refused; "+x1" x1 shows a valid
// pair key (of a peer of its own; "+x1=P" of peer P); "-x1" x1 closes; "~P>x1,x2" peer P is
// unpaired and x1, x2 are its connections.
class ConnectionShareTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void script_data()
    {
        QTest::addColumn<ConnectionShare::Limits>("limits");
        QTest::addColumn<QString>("script");

        // With the third limit at 2, x3 is X's third connection, so the oldest of X, x1, leaves;
        // x4 then pushes out x2, while Y's joins push out nobody.
        QTest::newRow("the oldest of a crowded address leaves") << ConnectionShare::Limits{6, 6, 2}
                                                                << u"x1@X y1@Y x2@X x3@X>x1 x4@X>x2 y2@Y"_s;
        // With three unproven allowed, w1 is the fourth, so the oldest, x1, leaves; v1 then pushes
        // out y1 even though every address has one connection.
        QTest::newRow("past the unproven share the oldest leaves, whatever its address")
            << ConnectionShare::Limits{6, 3, 3} << u"x1@X y1@Y z1@Z w1@W>x1 v1@V>y1"_s;
        // With a total of 3, x1 and z1 are proven, so w1 can only push out y1, and v1 then pushes
        // out w1.
        QTest::newRow("a proven connection never leaves") << ConnectionShare::Limits{3, 3, 3}
                                                          << u"x1@X +x1 y1@Y z1@Z +z1 w1@W>y1 v1@V>w1"_s;
        // With both slots proven, makeRoom refuses a newcomer from a new address and from a proven
        // connection's own address alike.
        QTest::newRow("every slot proven: a newcomer is refused")
            << ConnectionShare::Limits{2, 2, 2} << u"x1@X +x1 y1@Y +y1 z1@Z>! x2@X>!"_s;
        QTest::newRow("a closed connection frees its slot") << ConnectionShare::Limits{2, 2, 2}
                                                            << u"x1@X +x1 y1@Y +y1 -x1 z1@Z"_s;
        QTest::newRow("a proven phone keeps its address's share for new connections")
            << ConnectionShare::Limits{8, 8, 1} << u"p1@P +p1 p2@P +p2 p3@P s1@S s2@S>s1 p4@P>p3"_s;
        // With the fourth limit at 2, peer A's proven connections beyond two are pushed out, p3
        // then p4, before s3 pushes out s1.
        QTest::newRow("one peer cannot hold every slot: beyond its share it can be pushed out")
            << ConnectionShare::Limits{4, 4, 4, 2} << u"p1@P +p1=A p2@P +p2=A p3@P +p3=A p4@P +p4=A s1@S>p3 s2@S>p4 s3@S>s1"_s;
        QTest::newRow("a freed proven place passes to the peer's waiting connection")
            << ConnectionShare::Limits{4, 4, 4, 2} << u"p1@P +p1=A p2@P +p2=A p3@P +p3=A -p1 s1@S s2@S s3@S>s1"_s;
        QTest::newRow("peers' shares are their own")
            << ConnectionShare::Limits{4, 4, 4, 2} << u"p1@P +p1=A p2@P +p2=A q1@Q +q1=B q2@Q +q2=B s1@S>!"_s;
        // ~A lists p1 and p2; ~C with nothing after ">" expects an empty list, since value(1) of a
        // one-part split is an empty string.
        QTest::newRow("an unpaired peer's connections, proven or beyond its share")
            << ConnectionShare::Limits{8, 8, 8, 1} << u"p1@P +p1=A q1@Q +q1=B p2@P +p2=A s1@S ~A>p1,p2 ~C>"_s;
    }

    void script()
    {
        QFETCH(ConnectionShare::Limits, limits);
        QFETCH(QString, script);

        ConnectionShare share(limits);
        std::map<QString, std::unique_ptr<QObject>> objects;
        // The map owns each object, so a pointer stays valid after the share removes it and can
        // still be named in later comparisons.
        const auto key = [&objects](const QString& name) {
            auto& object = objects[name];
            if (!object)
                object = std::make_unique<QObject>();
            return object.get();
        };
        // Reverse lookup by scanning the map; "?" marks an object the script never named.
        const auto nameOf = [&objects](QObject* object) {
            for (const auto& [name, o] : objects)
                if (o.get() == object)
                    return name;
            return QStringLiteral("?");
        };

        for (const auto& token : script.split(u' ')) {
            if (token.startsWith(u'+')) {
                const auto proof = token.mid(1).split(u'=');
                // "+x1" without "=" uses the connection's own name as its peer, through value(1)'s
                // default.
                share.prove(key(proof[0]), proof.value(1, proof[0]));
                continue;
            }
            if (token.startsWith(u'~')) {
                const auto parts = token.mid(1).split(u'>');
                QStringList named;
                for (auto* object : share.ofPeer(parts[0]))
                    named << nameOf(object);
                // The names are compared in the order ofPeer returns them.
                QCOMPARE(named.join(u','), parts.value(1));
                continue;
            }
            if (token.startsWith(u'-')) {
                // remove must report that it knew the connection; a false result fails with the
                // token as message.
                QVERIFY2(share.remove(key(token.mid(1))), qPrintable(token));
                continue;
            }
            const auto parts = token.split(u'>');
            const auto joining = parts[0].split(u'@');
            const auto expected = parts.size() > 1 ? parts[1] : QString();
            // makeRoom is asked before add; an empty result means refusal, otherwise it lists the
            // connections that must leave.
            const auto room = share.makeRoom(joining[1]);
            if (expected == u"!") {
                QVERIFY2(!room, qPrintable(token));
                continue;
            }
            QVERIFY2(room, qPrintable(token + u" was refused"_s));
            QStringList leaving;
            // The test removes each named connection itself before the newcomer is added.
            for (auto* object : *room) {
                leaving << nameOf(object);
                share.remove(object);
            }
            QCOMPARE(leaving.join(u','), expected);
            share.add(key(joining[0]), joining[1]);
            // The limits are checked after every join, not just at the end of the script.
            QVERIFY(share.size() <= limits.total);
            QVERIFY(share.unprovenCount() <= limits.unproven);
        }
    }
};

QTEST_GUILESS_MAIN(ConnectionShareTest)
#include "connection_share_test.moc"
