/*
 * Checks the rules that decide what the desktop home screen shows: which mode a phone's figure is
 * in and which transfer it follows, which paired phone is the target, which phone stays shown
 * while phones greet in turn, and the note given for a stalled transfer. Test fixtures come from
 * phone(), which builds a peer whose lastSeen is set only when it is online, and transfersOf(),
 * which turns short "out:x" and "in:x" strings into transfers. The rules are plain functions
 * called directly, so no event loop runs.
 */
#include "ui/desktop/home_rules.h"

#include "core/link/peer_client.h"

#include <QTest>

using namespace dorvo;

// Registering these types lets QTest use them as column types in the data tables below.
Q_DECLARE_METATYPE(dorvo::TransferState)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
std::shared_ptr<Peer> phone(const QString& id, bool online)
{
    // The id doubles as the name, so lookups and sort order can be reasoned about from the id
    // alone.
    auto peer = std::make_shared<Peer>();
    peer->id = id;
    peer->name = id;
    // Only an online phone gets a lastSeen; an offline one keeps the default, and the rules treat
    // that phone as offline.
    if (online)
        peer->lastSeen = now();
    return peer;
}

// "out:a" is an active send to phone a, "in:b" an active transfer coming from phone b.
std::vector<std::shared_ptr<Transfer>> transfersOf(const QStringList& shorthands)
{
    std::vector<std::shared_ptr<Transfer>> list;
    int id = 0;
    for (const auto& shorthand : shorthands) {
        // The text after the first colon is the peer id that the transfer belongs to.
        const auto peer = shorthand.section(QLatin1Char(':'), 1);
        // Ids count up from 0 in list order, so a transfer's index in the result is its position
        // in the shorthand list, which phoneShow relies on.
        const auto transferId = QString::number(id++);
        // Anything not starting with out becomes incoming; both kinds get no files and no error,
        // since the rules only look at direction and peer.
        if (shorthand.startsWith(QLatin1String("out")))
            list.push_back(std::make_shared<OutgoingTransfer>(transferId, peer, std::vector<SendSource>{}, std::nullopt));
        else
            list.push_back(std::make_shared<IncomingTransfer>(transferId, peer, std::vector<TransferFile>{}, std::nullopt));
    }
    return list;
}
} // namespace

class HomeRulesTest : public QObject {
    Q_OBJECT

    static void row(const char* name, bool hovering, bool landed, bool online, const QStringList& active,
                    const char* mode, int shown)
    {
        // The values must follow the column order declared in phoneShow_data.
        QTest::newRow(name) << hovering << landed << online << active << QString::fromLatin1(mode) << shown;
    }

private Q_SLOTS:
    void phoneShow_data()
    {
        QTest::addColumn<bool>("hovering");
        QTest::addColumn<bool>("landed");
        QTest::addColumn<bool>("online");
        // The target phone is always t; transfers with other peer ids stand for other phones.
        QTest::addColumn<QStringList>("active"); // newest first
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("shown"); // index into active, -1 for none

        const auto in = QStringLiteral("in:b");
        const auto out = QStringLiteral("out:t");
        const auto elsewhere = QStringLiteral("out:other");
        const QStringList busy{in, out, out};
        const QStringList none;
        // Precedence runs hover, then landed, then a send to the target, then any incoming
        // transfer; with none of these the mode is idle or offline.
        row("idle", false, false, true, none, "idle", -1);
        row("offline", false, false, false, none, "offline", -1);
        row("hover beats everything", true, true, true, busy, "hover", -1);
        row("landed beats transfers", false, true, true, busy, "landed", -1);
        // With busy ordered in, out, out, the newest send to the target wins at index 1, even
        // though the incoming one is newer.
        row("sending beats receiving", false, false, true, busy, "sending", 1);
        // Incoming transfers count whichever phone they come from, and even while the target is
        // offline.
        row("receiving from any phone", false, false, false, {in}, "receiving", 0);
        row("newest incoming shown", false, false, true, {in, QStringLiteral("in:t")}, "receiving", 0);
        // A send counts only when it goes to the target, so a send elsewhere leaves the phone idle
        // or offline.
        row("send to another phone is not shown", false, false, true, {elsewhere}, "idle", -1);
        row("send to another phone, offline target", false, false, false, {elsewhere}, "offline", -1);
        row("send elsewhere while receiving", false, false, true, {elsewhere, in}, "receiving", 1);
    }

    void phoneShow()
    {
        QFETCH(bool, hovering);
        QFETCH(bool, landed);
        QFETCH(bool, online);
        QFETCH(QStringList, active);
        QFETCH(QString, mode);
        QFETCH(int, shown);
        const auto target = phone(QStringLiteral("t"), online);
        const auto transfers = transfersOf(active);
        const auto show = phoneShowFor(hovering, landed, *target, transfers);
        QCOMPARE(phoneModeName(show.mode), mode);
        // Pointers are compared, so the rule must return the very transfer object from the list,
        // or null when shown is -1.
        QCOMPARE(show.transfer, shown < 0 ? nullptr : transfers[size_t(shown)]);
    }

    void target_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("target");
        // The sorted list is passed as b, a, so first sorted means b, whatever the names would
        // give.
        QTest::newRow("nothing selected: first sorted") << QString() << QStringLiteral("b");
        QTest::newRow("selected and paired") << QStringLiteral("a") << QStringLiteral("a");
        QTest::newRow("selected but unpaired: first sorted") << QStringLiteral("gone") << QStringLiteral("b");
    }

    void target()
    {
        QFETCH(QString, selected);
        QFETCH(QString, target);
        PeerBook::Peers peers;
        const auto a = phone(QStringLiteral("a"), false);
        const auto b = phone(QStringLiteral("b"), true);
        peers[a->id] = a;
        peers[b->id] = b;
        // A selected id is used only while it is still in the peer map; otherwise the first phone
        // of the sorted list wins.
        QCOMPARE(homeTarget(peers, {b, a}, selected)->id, target);
    }

    void noTargetWithoutPhones()
    {
        // With no phones there is no target, even if an id is still selected.
        QCOMPARE(homeTarget({}, {}, QStringLiteral("a")), nullptr);
    }

    // Two phones online greet in turn, each greeting the most recent contact: neither the order
    // nor the phone a screen shows changes by itself.
    void twoPhonesGreetingInTurn_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("shownBefore");
        QTest::addColumn<QString>("shown");
        QTest::newRow("nothing chosen or shown: first by name") << QString() << QString() << QStringLiteral("alpha");
        QTest::newRow("nothing chosen: the phone shown so far") << QString() << QStringLiteral("beta")
                                                                << QStringLiteral("beta");
        QTest::newRow("chosen over the one shown") << QStringLiteral("alpha") << QStringLiteral("beta")
                                                   << QStringLiteral("alpha");
        QTest::newRow("chosen, the other first by name") << QStringLiteral("beta") << QString()
                                                         << QStringLiteral("beta");
    }

    void twoPhonesGreetingInTurn()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, shownBefore);
        QFETCH(QString, shown);
        // The book is given an empty client pointer and a name source returning an empty string;
        // neither matters for sorting or lookups here.
        const std::unique_ptr<PeerClient> noClient;
        PeerBook book([] { return QString(); }, noClient);
        // Pairing beta first shows that order of pairing does not decide the sort.
        const auto beta = phone(QStringLiteral("beta"), true); // paired first
        const auto alpha = phone(QStringLiteral("alpha"), true);
        book.put(beta);
        book.put(alpha);
        QString kept = shownBefore;
        // Six greetings alternate between the phones, beta on even rounds and alpha on odd ones,
        // each later by a millisecond so the most recent contact keeps changing.
        for (int greeting = 0; greeting < 6; ++greeting) {
            (greeting % 2 ? alpha : beta)->lastSeen = now() + std::chrono::milliseconds(greeting);
            const auto sorted = book.sorted();
            // Both phones are online, so the order is alpha then beta every round, whichever phone
            // greeted last.
            QCOMPARE(sorted.front()->id, QStringLiteral("alpha"));
            QCOMPARE(sorted.back()->id, QStringLiteral("beta"));
            // A chosen phone wins; without one, the phone kept from the round before; with
            // neither, the first sorted.
            const auto target = shownPhone(book.peers(), sorted, chosen, kept);
            QCOMPARE(target->id, shown);
            // Feeding the result back as the kept phone shows the choice is stable: it never flips
            // on its own.
            kept = target->id;
        }
    }

    // A phone shown so far that went offline gives way to one online; an unpaired one too.
    void aKeptPhoneGivesWayOnlyWhenItIsAway()
    {
        PeerBook::Peers peers;
        const auto away = phone(QStringLiteral("away"), false);
        const auto here = phone(QStringLiteral("here"), true);
        peers[away->id] = away;
        peers[here->id] = here;
        // The kept phone is offline here, so the online one takes its place.
        QCOMPARE(shownPhone(peers, {here, away}, QString(), QStringLiteral("away"))->id, QStringLiteral("here"));
        // A kept id no longer in the peer map gives way in the same way.
        QCOMPARE(shownPhone(peers, {here, away}, QString(), QStringLiteral("gone"))->id, QStringLiteral("here"));
    }

    // The figure and the ticket tell why a transfer is not moving in the transfer's own words.
    void transferNote_data()
    {
        QTest::addColumn<TransferState>("state");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<QString>("note");
        const std::optional<QString> away = QStringLiteral("Pixel is not answering — waiting for it");
        // While retrying, a non-empty error is shown as it stands.
        QTest::newRow("retrying, phone away") << TransferState::retrying << away << *away;
        QTest::newRow("retrying, connection dropped") << TransferState::retrying
                                                      << std::optional<QString>(QStringLiteral("Connection dropped — retrying"))
                                                      << QStringLiteral("Connection dropped — retrying");
        // A missing or empty error while retrying falls back to a generic reconnecting note.
        QTest::newRow("retrying, no reason yet") << TransferState::retrying << std::optional<QString>() << QStringLiteral("reconnecting…");
        QTest::newRow("retrying, empty reason") << TransferState::retrying << std::optional<QString>(QString()) << QStringLiteral("reconnecting…");
        QTest::newRow("checking") << TransferState::verifying << std::optional<QString>() << QStringLiteral("checking…");
        // A moving transfer gets no note, even if an earlier error is still attached.
        QTest::newRow("moving, an old reason") << TransferState::sending << away << QString();
    }

    void transferNote()
    {
        QFETCH(TransferState, state);
        QFETCH(std::optional<QString>, error);
        QFETCH(QString, note);
        QCOMPARE(dorvo::transferNote(state, error), note);
    }
};

// No application object is created, since these rules need neither an event loop nor widgets.
QTEST_APPLESS_MAIN(HomeRulesTest)
#include "home_rules_test.moc"
