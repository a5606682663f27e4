/*
 * Checks choosePhone, which picks the paired peer a command should send to from an optional name
 * or id and an online test. When it cannot pick one, it returns an exit code and error text
 * instead. Each row of the data table builds a peer list, or none, and an online list of ids.
 * choice() turns that list into a lambda, so no network or clock is involved. Exit code 3 means no
 * phone can be used, 2 means the choice is unknown or ambiguous, and 0 means a pick with an empty
 * error.
 */
#include "desktop/phone_choice.h"

#include <QTest>

using namespace dorvo;
using namespace Qt::StringLiterals;

namespace {
// Three paired phones: "Pixel" and "pixel" share a name but for its case, "Nokia" is apart.
std::vector<std::shared_ptr<Peer>> paired()
{
    std::vector<std::shared_ptr<Peer>> peers;
    for (const auto& [id, name] : {std::pair{"id-one", "Pixel"}, {"id-two", "pixel"}, {"id-three", "Nokia"}}) {
        auto peer = std::make_shared<Peer>();
        peer->id = QString::fromLatin1(id);
        peer->name = QString::fromLatin1(name);
        peers.push_back(peer);
    }
    return peers;
}
} // namespace

// Which phone a command sends to, and the exit status and words when there is none.
class PhoneChoiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void choice_data()
    {
        QTest::addColumn<bool>("anyPaired");
        QTest::addColumn<QString>("wanted"); // empty: none named
        QTest::addColumn<QStringList>("online");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("words");

        const QStringList none;
        // With nothing paired the exit code is 3 whether or not a name is given, so an unpaired
        // list is refused before any name lookup.
        QTest::newRow("nothing paired") << false << QString() << none << QString() << 3 << u"No phone is paired"_s;
        QTest::newRow("nothing paired, one named") << false << u"Pixel"_s << none << QString() << 3 << u"No phone is paired"_s;
        QTest::newRow("the only online one") << true << QString() << QStringList{u"id-three"_s} << u"id-three"_s << 0 << u""_s;
        // Only one peer is spelled out here because the error is checked with contains, so a row
        // need only give a part of the message.
        QTest::newRow("none online") << true << QString() << none << QString() << 3
                                     << u"No phone is online. Paired phones: Pixel [id-one]"_s;
        // With no name and two peers online, the choice is ambiguous: exit 2, and each listed peer
        // is tagged as online.
        QTest::newRow("two online") << true << QString() << QStringList{u"id-one"_s, u"id-three"_s} << QString() << 2
                                    << u"choose one with --to: Pixel [id-one] (online), Nokia [id-three] (online)"_s;
        QTest::newRow("by name, any case") << true << u"NOKIA"_s << none << u"id-three"_s << 0 << u""_s;
        QTest::newRow("by id") << true << u"id-two"_s << none << u"id-two"_s << 0 << u""_s;
        // A named peer is chosen even though a different peer is the one online, so a name decides
        // the choice whatever the online state.
        QTest::newRow("named offline still chosen") << true << u"nokia"_s << QStringList{u"id-one"_s} << u"id-three"_s << 0 << u""_s;
        QTest::newRow("unknown name") << true << u"Moto"_s << none << QString() << 2
                                      << u"No paired phone is called \"Moto\". Paired phones: Pixel [id-one]"_s;
        // An upper-case name matches both peers whose names differ only by case, so the choice is
        // refused with 2 and the listing asks for an id.
        QTest::newRow("two of that name") << true << u"PIXEL"_s << none << QString() << 2
                                          << u"name one by its id: Pixel [id-one] (not seen since Dorvo started), "_s
                                             u"pixel [id-two]"_s;
    }

    void choice()
    {
        QFETCH(bool, anyPaired);
        QFETCH(QString, wanted);
        QFETCH(QStringList, online);
        QFETCH(QString, chosen);
        QFETCH(int, exitCode);
        QFETCH(QString, words);
        const auto peers = anyPaired ? paired() : std::vector<std::shared_ptr<Peer>>{};
        // An empty wanted column stands for no name and becomes std::nullopt, not an optional
        // holding an empty string.
        const auto choice = choosePhone(peers, wanted.isEmpty() ? std::nullopt : std::optional(wanted),
                                        [&online](const Peer& peer) { return online.contains(peer.id); });
        // A missing peer compares as an empty id, which matches the rows whose chosen column is
        // empty.
        QCOMPARE(choice.peer ? choice.peer->id : QString(), chosen);
        QCOMPARE(choice.exitCode, exitCode);
        // An empty words value is contained in any string, so success rows lean on the next check;
        // on failure the full error is printed.
        QVERIFY2(choice.error.contains(words), qPrintable(choice.error));
        // Ties the error text to success: it is empty exactly when the exit code is 0.
        QCOMPARE(choice.error.isEmpty(), exitCode == 0);
    }
};

QTEST_GUILESS_MAIN(PhoneChoiceTest)
#include "phone_choice_test.moc"
