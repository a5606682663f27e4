// The library facade on both sides: this PC through its shared-folder service and the fake
// phone over HTTPS on loopback, and carrying items between them.

#include "core/base/dorvo_exception.h"
#include "core/controller/dorvo.h"
#include "core/files/library.h"
#include "support/browsing.h"

#include <QtTest>

using namespace dorvo;
using namespace dorvo::testing;
using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

class LibraryTest : public QObject {
    Q_OBJECT

    QTemporaryDir _home;
    // Built once in initTestCase and released in cleanupTestCase; every test shares its folders,
    // its link and its phone.
    std::unique_ptr<Browsing> _world;

    Dorvo& pc() { return *_world->link->pc; }
    // A Library built without a peer addresses this PC; one built with the phone's peer record
    // addresses the phone.
    Library local() { return Library(pc()); }
    Library phone() { return Library(pc(), _world->phoneOnPc()); }
    // Any side name other than "pc" selects the phone, which is how the data tables name the two
    // sides.
    Library sideOf(const QString& name) { return name == QLatin1String("pc") ? local() : phone(); }
    QString placeOf(const QString& name) const
    {
        return name == QLatin1String("pc") ? _world->pcPlace : _world->phonePlace;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The trash lives in the test's own home.
        qputenv("XDG_DATA_HOME", _home.filePath(QStringLiteral("share")).toUtf8());
        _world = startBrowsing();
        // The order folder mixes case and kind (folders A and b, files c.txt and B.jpg) for the
        // listing test; empty holds only a hidden file, for the refusal test.
        for (const auto* file : {"order/c.txt", "order/b/.keep", "order/A/.keep", "empty/.hidden", "c.txt"})
            QVERIFY(writeFile(_world->onPc(QString::fromLatin1(file)), "pc"));
        QVERIFY(writePicture(_world->onPc(QStringLiteral("order/B.jpg"))));
        QVERIFY(writePicture(_world->onPc(QStringLiteral("pic.png"))));
        QVERIFY(writePicture(_world->onPhone(QStringLiteral("pic.png"))));
        QVERIFY(writeFile(_world->onPhone(QStringLiteral("notes.txt")), "phone"));
        // Both sides get an incoming folder as the target for deliveries.
        QVERIFY(QDir().mkpath(_world->onPc(QStringLiteral("incoming"))));
        QVERIFY(QDir().mkpath(_world->onPhone(QStringLiteral("incoming"))));
        // The PC learns that the phone offers browsing.
        QVERIFY(settle(pc().hello(_world->phoneOnPc())).value.value_or(false));
    }

    void cleanupTestCase() { _world.reset(); }

    // ---- Browsing ----

    void localListingPutsFoldersFirstIgnoringCase()
    {
        const auto listed = settle(local().list(_world->pcPlace, QStringLiteral("order")));
        QVERIFY2(!listed.error, listed.describe().constData());
        // By plain code point B.jpg would come before b; here folders A and b lead, then the
        // files, each group ordered without regard to case.
        QCOMPARE(namesOf(*listed.value), (QStringList{u"A"_s, u"b"_s, u"B.jpg"_s, u"c.txt"_s}));
    }

    void phoneListingComesThroughItsClient()
    {
        // An empty path lists the root of the phone's shared place, as the phone answers it over
        // its client.
        const auto listed = settle(phone().list(_world->phonePlace, QString()));
        QVERIFY2(!listed.error, listed.describe().constData());
        QCOMPARE(namesOf(*listed.value), (QStringList{u"incoming"_s, u"notes.txt"_s, u"pic.png"_s}));
        const auto roots = settle(phone().roots());
        // The phone reports two roots, and the test's place is the last of them.
        QCOMPARE(roots.value->size(), size_t(2));
        QCOMPARE(roots.value->back().id, _world->phonePlace);
    }

    void aRemovedPlaceIsNoLongerShared()
    {
        QTemporaryDir extra;
        // A newly shared folder is listable at once through its place id, and removing it takes
        // effect immediately: the same id then answers 404.
        _world->pcRoots.addFolder(extra.path());
        const auto place = SharedRoots::placeIdOf(extra.path());
        QCOMPARE(endOf(settle(local().list(place, QString()))), QStringLiteral("ok"));
        _world->pcRoots.removeFolder(extra.path());
        const auto gone = settle(local().list(place, QString()));
        QCOMPARE(endOf(gone), QStringLiteral("404 That folder is no longer shared"));
    }

    void aPcWithoutItsSettingsIsStillLoading()
    {
        QTemporaryDir data;
        // A controller made from only a test config answers list requests with code 0 and "still
        // loading", while roots succeeds with an empty list.
        Dorvo bare(testConfig(data.path()));
        Library library(bare);
        QCOMPARE(endOf(settle(library.list(QStringLiteral("any"), QString()))),
                 QStringLiteral("0 Folders are still loading"));
        const auto roots = settle(library.roots());
        QVERIFY(!roots.error);
        QVERIFY(roots.value->empty());
    }

    void localSearchReadsTheFlag()
    {
        // A partial name finds the file, and the complete flag must report that the search covered
        // everything.
        const auto found = settle(local().search(QStringLiteral("B.jp")));
        QVERIFY2(!found.error, found.describe().constData());
        QCOMPARE(namesOf(found.value->entries), QStringList{u"B.jpg"_s});
        QVERIFY(found.value->complete);
    }

    void previews_data()
    {
        QTest::addColumn<QString>("side");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("picture");
        QTest::newRow("PC picture") << u"pc"_s << u"order/B.jpg"_s << false << true;
        QTest::newRow("PC folder") << u"pc"_s << u"order/A"_s << true << false;
        QTest::newRow("PC text") << u"pc"_s << u"c.txt"_s << false << false;
        QTest::newRow("PC picture gone") << u"pc"_s << u"gone.png"_s << false << false;
        QTest::newRow("phone picture") << u"phone"_s << u"pic.png"_s << false << true;
        QTest::newRow("phone text") << u"phone"_s << u"notes.txt"_s << false << false;
        QTest::newRow("phone folder") << u"phone"_s << u"incoming"_s << true << false;
    }

    void previews()
    {
        QFETCH(QString, side);
        QFETCH(QString, path);
        QFETCH(bool, folder);
        QFETCH(bool, picture);
        // The phone's count of thumbnail requests is taken first, so the difference shows exactly
        // how many requests this preview made.
        const auto asked = _world->link->phone->thumbsAsked.size();
        // The preview value is an optional image payload: empty for folders, text and missing
        // files, and present and decodable for pictures.
        const auto preview = settle(sideOf(side).preview(entryOf(placeOf(side), path, folder), Library::cellEdge));
        QVERIFY(!preview.error);
        QCOMPARE(bool(*preview.value), picture);
        if (picture)
            QVERIFY(!QImage::fromData(**preview.value).isNull());
        // What cannot have a preview is not asked for.
        if (side == QLatin1String("phone"))
            QCOMPARE(_world->link->phone->thumbsAsked.size() - asked, picture ? 1 : 0);
    }

    void materializeGivesPathsOfThisPcOnly_data()
    {
        QTest::addColumn<QString>("side");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("local");
        QTest::newRow("PC file") << u"pc"_s << u"c.txt"_s << false << true;
        QTest::newRow("PC folder") << u"pc"_s << u"order"_s << true << false;
        QTest::newRow("phone file") << u"phone"_s << u"notes.txt"_s << false << false;
    }

    void materializeGivesPathsOfThisPcOnly()
    {
        QFETCH(QString, side);
        QFETCH(QString, path);
        QFETCH(bool, folder);
        QFETCH(bool, local);
        // materialize gives a local path only for a file on this PC; a PC folder and a phone file
        // both yield an empty optional without an error.
        const auto made = settle(sideOf(side).materialize(entryOf(placeOf(side), path, folder)));
        QVERIFY2(!made.error, made.describe().constData());
        QCOMPARE(bool(*made.value), local);
        if (local)
            QCOMPARE(QFileInfo(**made.value).canonicalFilePath(), QFileInfo(_world->onPc(path)).canonicalFilePath());
    }

    // ---- Sides ----

    void recyclesAndOnline_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("secondsAgo");
        QTest::addColumn<bool>("browse");
        QTest::addColumn<bool>("recycles");
        QTest::addColumn<bool>("online");
        // lastSeen one second ago counts as present and sixty seconds ago as away. In these rows
        // online needs both recent contact and browsing, while recycles follows only the platform:
        // yes for windows, no for android and ios.
        QTest::newRow("android, browsing") << u"android"_s << 1 << true << false << true;
        QTest::newRow("windows, browsing") << u"windows"_s << 1 << true << true << true;
        QTest::newRow("android, browsing off") << u"android"_s << 1 << false << false << false;
        QTest::newRow("windows, away") << u"windows"_s << 60 << true << true << false;
        QTest::newRow("ios, away without browsing") << u"ios"_s << 60 << false << false << false;
    }

    void recyclesAndOnline()
    {
        QFETCH(QString, platform);
        QFETCH(int, secondsAgo);
        QFETCH(bool, browse);
        QFETCH(bool, recycles);
        QFETCH(bool, online);
        // The stored peer is copied before it is changed, so the shared world's phone record stays
        // as it was for other tests.
        auto peer = std::make_shared<Peer>(*_world->phoneOnPc());
        peer->platform = platform;
        peer->lastSeen = now() - std::chrono::seconds(secondsAgo);
        peer->browse = browse;
        const Library library(pc(), peer);
        QCOMPARE(library.recycles(), recycles);
        QCOMPARE(library.online(), online);
        // The local library reports both flags true in every row, whatever the peer looks like.
        QVERIFY(local().recycles());
        QVERIFY(local().online());
    }

    // ---- Carrying ----

    void deliverRefusals_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("PC to PC") << u"pc"_s << u"pc"_s << u"c.txt"_s << false
                                  << u"0 Pick a folder on the other device"_s;
        QTest::newRow("phone to phone") << u"phone"_s << u"phone"_s << u"notes.txt"_s << false
                                        << u"0 Pick a folder on the other device"_s;
        // The folder holds only .hidden, and the expected refusal shows that this hidden file is
        // not counted as something to send.
        QTest::newRow("only an empty folder") << u"pc"_s << u"phone"_s << u"empty"_s << true
                                              << u"0 Nothing to send in there"_s;
    }

    void deliverRefusals()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, item);
        QFETCH(bool, folder);
        QFETCH(QString, refusal);
        // The transfer count and the phone's pull count are taken first, so the test can show that
        // a refusal starts nothing on either side.
        const auto transfers = pc().transfers().size();
        const auto pulls = _world->link->phone->receivedCount("POST /v1/fs/pull");
        const auto delivered = settle(sideOf(from).deliver({entryOf(placeOf(from), item, folder)}, sideOf(to),
                                                           placeOf(to), QStringLiteral("incoming"), false, true));
        QCOMPARE(endOf(delivered), refusal);
        QCOMPARE(pc().transfers().size(), transfers);
        QCOMPARE(_world->link->phone->receivedCount("POST /v1/fs/pull"), pulls);
    }

    void deliverAcrossDevices_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("item");
        QTest::newRow("pull from the phone") << u"phone"_s << u"pc"_s << u"notes.txt"_s;
        QTest::newRow("send to the phone") << u"pc"_s << u"phone"_s << u"c.txt"_s;
    }

    void deliverAcrossDevices()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, item);
        // Source and target are full paths on whichever side holds them; the target has the same
        // name inside incoming.
        const auto source = (from == QLatin1String("pc") ? _world->onPc(item) : _world->onPhone(item));
        const auto target = (to == QLatin1String("pc") ? _world->onPc(QStringLiteral("incoming/") + item)
                                                       : _world->onPhone(QStringLiteral("incoming/") + item));
        const auto delivered = settle(sideOf(from).deliver({entryOf(placeOf(from), item)}, sideOf(to), placeOf(to),
                                                           QStringLiteral("incoming"), false, true));
        QVERIFY2(!delivered.error, delivered.describe().constData());
        // A cross-device delivery yields a transfer id in its optional; within one device the
        // optional is empty.
        QVERIFY(delivered.value->has_value());
        // The file may land after deliver has settled, so its arrival and content are polled for.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(target), 10000);
        QTRY_COMPARE(readFile(target), readFile(source));
        // Delivering across devices copies, so the source is still there.
        QVERIFY(QFile::exists(source));
    }

    // Sends from the library one after another each keep their transfer to the end: every file
    // lands, and the phone knows each transfer by the id the PC gave it.
    void sendsInARowEachLandUnderTheirOwnId()
    {
        const QStringList names{u"first.txt"_s, u"second.txt"_s};
        QStringList ids;
        for (const auto& name : names) {
            QVERIFY(writeFile(_world->onPc(name), name.toUtf8()));
            const auto delivered = settle(local().deliver({entryOf(_world->pcPlace, name)}, phone(), _world->phonePlace,
                                                          QStringLiteral("incoming"), false, true));
            QVERIFY2(!delivered.error, delivered.describe().constData());
            ids << delivered.value->value_or(QString());
        }
        QVERIFY(!ids[0].isEmpty() && !ids[1].isEmpty() && ids[0] != ids[1]);
        const auto byId = [](const std::vector<std::shared_ptr<Transfer>>& transfers, const QString& id) {
            const auto found = std::find_if(transfers.begin(), transfers.end(),
                                            [&](const auto& transfer) { return transfer->transferId == id; });
            return found == transfers.end() ? nullptr : *found;
        };
        auto& phoneSide = _world->link->phone->controller();
        for (int i = 0; i < names.size(); ++i) {
            // Under each id the PC's transfer must end done, and so must the phone's transfer
            // under the same id, with the file holding its own name as written.
            const auto sent = byId(pc().transfers(), ids[i]);
            QVERIFY2(sent, qPrintable(ids[i]));
            QTRY_VERIFY_WITH_TIMEOUT(!sent->active(), 20000);
            QCOMPARE(stateName(sent->state), stateName(TransferState::done));
            const auto received = byId(phoneSide.transfers(), ids[i]);
            QVERIFY2(received, qPrintable(ids[i]));
            QCOMPARE(stateName(received->state), stateName(TransferState::done));
            QCOMPARE(readFile(_world->onPhone(QStringLiteral("incoming/") + names[i])), names[i].toUtf8());
        }
        // No phone transfer has an empty id, so every received transfer carries an id.
        QVERIFY(!byId(phoneSide.transfers(), QString()));
    }

    // A gathering of this PC's files that the user stopped sends nothing.
    void aStoppedGatheringSendsNothing()
    {
        const auto transfers = pc().transfers().size();
        auto gathering = std::make_shared<Gathering>();
        // The gathering is marked stopped before deliver starts, so the result is the code-0
        // refusal and no transfer is added.
        gathering->stopped = true;
        auto stopped = local().deliver({entryOf(_world->pcPlace, QStringLiteral("order"), true)}, phone(),
                                       _world->phonePlace, QStringLiteral("incoming"), false, true, gathering);
        QCOMPARE(endOf(settle(std::move(stopped))), u"0 Stopped gathering files — nothing was sent"_s);
        QCOMPARE(pc().transfers().size(), transfers);
    }

    void deliverWithinADeviceCopiesOrMoves_data()
    {
        QTest::addColumn<QString>("side");
        QTest::addColumn<bool>("copy");
        QTest::newRow("PC copy") << u"pc"_s << true;
        QTest::newRow("PC move") << u"pc"_s << false;
        QTest::newRow("phone copy") << u"phone"_s << true;
        QTest::newRow("phone move") << u"phone"_s << false;
    }

    void deliverWithinADeviceCopiesOrMoves()
    {
        QFETCH(QString, side);
        QFETCH(bool, copy);
        const bool onPc = side == QLatin1String("pc");
        const auto at = [&](const QString& relative) {
            return onPc ? _world->onPc(relative) : _world->onPhone(relative);
        };
        QVERIFY(writeFile(at(QStringLiteral("carried.txt")), "carried"));
        QVERIFY(QDir().mkpath(at(QStringLiteral("within"))));
        const auto library = sideOf(side);
        // Within one device there is no transfer id; a copy keeps carried.txt in its old place and
        // a move removes it.
        const auto delivered = settle(library.deliver({entryOf(placeOf(side), QStringLiteral("carried.txt"))}, library,
                                                      placeOf(side), QStringLiteral("within"), copy, false));
        QVERIFY2(!delivered.error, delivered.describe().constData());
        QCOMPARE(*delivered.value, std::nullopt);
        QCOMPARE(readFile(at(QStringLiteral("within/carried.txt"))), QByteArray("carried"));
        QCOMPARE(QFile::exists(at(QStringLiteral("carried.txt"))), copy);
        // Removing within and carried.txt restores the shared folder for the next data row.
        QVERIFY(QDir(at(QStringLiteral("within"))).removeRecursively());
        QFile::remove(at(QStringLiteral("carried.txt")));
    }

    void aFolderGoesNotIntoItself_data()
    {
        QTest::addColumn<QString>("side");
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("PC copy") << u"pc"_s << true << u"400 A folder can't be copied into itself"_s;
        QTest::newRow("PC move") << u"pc"_s << false << u"400 A folder can't be moved into itself"_s;
        QTest::newRow("phone copy") << u"phone"_s << true << u"400 A folder can't be copied into itself"_s;
        QTest::newRow("phone move") << u"phone"_s << false << u"400 A folder can't be moved into itself"_s;
    }

    // A folder dropped into one of its own sub-folders is refused before anything is written or
    // asked of the phone.
    void aFolderGoesNotIntoItself()
    {
        QFETCH(QString, side);
        QFETCH(bool, copy);
        QFETCH(QString, refusal);
        const bool onPc = side == QLatin1String("pc");
        const auto at = [&](const QString& relative) {
            return onPc ? _world->onPc(relative) : _world->onPhone(relative);
        };
        QVERIFY(writeFile(at(QStringLiteral("nest/inner/kept.txt")), "kept"));
        const auto& phoneSide = *_world->link->phone;
        const auto asked = phoneSide.receivedCount("POST /v1/fs/copy") + phoneSide.receivedCount("POST /v1/fs/move");
        const auto library = sideOf(side);
        const auto delivered = settle(library.deliver({entryOf(placeOf(side), QStringLiteral("nest"), true)}, library,
                                                      placeOf(side), QStringLiteral("nest/inner"), copy, false));
        QCOMPARE(endOf(delivered), refusal);
        QCOMPARE(phoneSide.receivedCount("POST /v1/fs/copy") + phoneSide.receivedCount("POST /v1/fs/move"), asked);
        // nest/inner still holds only kept.txt, so no copy of nest was written into it.
        QCOMPARE(QDir(at(QStringLiteral("nest/inner"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{u"kept.txt"_s});
        // nest is removed so the next row starts from a fresh tree.
        QVERIFY(QDir(at(QStringLiteral("nest"))).removeRecursively());
    }

    // ---- Changes on this PC ----

    void localNameChangesAndTheTrash()
    {
        auto library = local();
        // The new folder's path is relative to the place: here it is Fresh, at the place's root.
        const auto made = settle(library.mkdir(_world->pcPlace, QString(), QStringLiteral("Fresh")));
        QVERIFY2(!made.error, made.describe().constData());
        QCOMPARE(made.value->value().path, QStringLiteral("Fresh"));
        QVERIFY(made.value->value().folder);
        const auto renamed = settle(library.rename(made.value->value(), QStringLiteral("Renamed")));
        QVERIFY2(!renamed.error, renamed.describe().constData());
        QCOMPARE(renamed.value->value().name, QStringLiteral("Renamed"));
        QVERIFY(QFileInfo(_world->onPc(QStringLiteral("Renamed"))).isDir());

        // Deletion must succeed and move the renamed folder off the shared place into the trash
        // under the test's XDG_DATA_HOME.
        QVERIFY(settle(finished(library.deleteItems({renamed.value->value()}))).value);
        QVERIFY(!QFile::exists(_world->onPc(QStringLiteral("Renamed"))));
        QVERIFY(QFileInfo(_home.filePath(QStringLiteral("share/Trash/files/Renamed"))).isDir());
    }
};

QTEST_MAIN(LibraryTest)
#include "library_test.moc"
