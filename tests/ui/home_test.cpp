// The home screen in the real window, against the process-wide controller and fake phones over
// HTTPS on loopback: drops, flyers, sends, the phone figure's mode, the panel. Each state the
// screen can be in is also written to grabs/ of this build folder for a person to look at.

#include "core/controller/dorvo.h"
#include "core/transfers/send_sources.h"
#include "desktop/desktop_settings.h"
#include "support/fake_phone.h"
#include "support/pickers.h"
#include "support/screens.h"
#include "support/settle.h"
#include "ui/desktop/home_actions.h"
#include "ui/engine_setup.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QPointer>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

using namespace dorvo;
using namespace dorvo::testing;
using namespace std::chrono_literals;

// The window, the controller and the paired phone are made once and shared by every test, so
// transfers and peers pile up across tests; the tests count transfers against a number taken
// beforehand rather than from zero, and init brings the screen back to one known state.
class HomeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The order matters: the XDG variables must be set before anything reads desktop associations,
    // the settings and controller must be configured before start, and the QML is loaded only
    // after the phone is paired, so the home screen finds a target when it first appears.
    void initTestCase()
    {
        // GRABS_DIR is a folder path fixed at build time; every grab() saves into it and fails if
        // it is missing.
        QVERIFY(QDir().mkpath(QStringLiteral(GRABS_DIR)));
        // The desktop this test runs on: one application, for plain text, that marks when it
        // ran; nothing opens folders or other types.
        for (const char* name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
            qputenv(name, _desktop.filePath(QString::fromLatin1(name)).toUtf8());
        // The entry's Exec runs touch on openedMark() with %f as the file, so a file that really
        // opens shows up as that mark file appearing; openingLandedFiles looks for it.
        writeDesktopFile(_desktop.filePath(QStringLiteral("XDG_DATA_HOME/applications/dorvo-test-opener.desktop")),
                         "[Desktop Entry]\nType=Application\nName=Opener\nMimeType=text/plain;\nExec=/usr/bin/touch " +
                             openedMark().toUtf8() + " %f\n");
        // Only text/plain gets a default application here, so a .xyz file has none; the "no
        // application for its type" row expects exactly that.
        writeDesktopFile(_desktop.filePath(QStringLiteral("XDG_CONFIG_HOME/mimeapps.list")),
                         "[Default Applications]\ntext/plain=dorvo-test-opener.desktop\n");
        // The settings and the controller below both read from this same temporary data folder.
        seedIdentity(_data.path());
        DesktopSettings::configureInstance(_data.path());
        Dorvo::configureInstance(testConfig(_data.path()));
        // QCoro::waitFor runs an event loop until the start coroutine finishes, so ready can be
        // checked straight after.
        QCoro::waitFor(Dorvo::I().start());
        QVERIFY(Dorvo::I().ready);
        // Pixel is the phone that init greets and that the target falls back to when another phone
        // is selected and then removed.
        _phone = pairedPhone(QStringLiteral("Pixel"));

        prepareQmlEngine(*_view.engine());
        // The root item is sized to the view, so the scene points used for drops and clicks, such
        // as (500, 400) or (700, 300), land inside the 1240 by 780 window.
        _view.setResizeMode(QQuickView::SizeRootObjectToView);
        _view.resize(1240, 780);
        _view.setSource(rootViewUrl());
        // Anything other than Ready means the QML failed to load, and every later findChild would
        // return null.
        QCOMPARE(_view.status(), QQuickView::Ready);
        _view.show();
        // Synthetic events and grabs need a window that has actually been drawn on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&_view));
    }

    // Every test starts on the home screen with the phone online, nothing moving, nothing listed.
    void init()
    {
        // aLaunchCutShortIsStillSent switches to the pro view; turning it off here puts the home
        // screen back for the next test.
        DesktopSettings::I().setProView(false);
        // Waits until the home item exists and its slot is fully opaque, so no click or grab lands
        // on a screen that is still coming in.
        QTRY_VERIFY(home() && home()->isVisible() && qFuzzyCompare(slot()->opacity(), 1.0));
        // Sends left over from an earlier test must end first, or the mode would not settle to
        // idle.
        QTRY_VERIFY(Dorvo::I().activeTransfers().empty());
        // A fresh greeting renews the phone's last-seen time, which offlineTarget and the Nokia
        // test push into the past; an error leaves value empty, and value_or(false) turns that
        // into a failure.
        QVERIFY(settle(Dorvo::I().hello(phoneOnPc(*_phone))).value.value_or(false));
        // Emptying the landed list lets landedListAndClearing expect exactly 45.
        Dorvo::I().clearLanded();
        QTRY_COMPARE(mode(), QStringLiteral("idle"));
    }

    void fiveFilesFlyAsThreeTicketsAndOneSend()
    {
        const auto paths = makeFiles({"a.jpg", "b.pdf", "c.mp3", "d.zip", "e.txt"});
        const auto sentBefore = Dorvo::I().transfers().size();
        drop(paths, {500, 400});
        // Five dropped files take off as three flyers, but the controller still has no new
        // transfer; the send starts only once the last ticket lands.
        QCOMPARE(flyers().size(), 3);
        QCOMPARE(Dorvo::I().transfers().size(), sentBefore); // not before the last ticket lands

        QTRY_COMPARE(Dorvo::I().transfers().size(), sentBefore + 1);
        // front() is taken as the newest transfer; the cast yields null if that transfer is not an
        // outgoing one, which the next check catches.
        const auto sent = std::dynamic_pointer_cast<OutgoingTransfer>(Dorvo::I().transfers().front());
        QVERIFY(sent);
        QCOMPARE(sent->fileCount(), size_t(5));
        QTRY_COMPARE(sent->state, TransferState::done);
        // The transfer shows the last of the five dropped files.
        QCOMPARE(sent->shownFile(), QStringLiteral("e.txt"));
        QTRY_VERIFY(flyers().isEmpty());
        QCOMPARE(Dorvo::I().transfers().size(), sentBefore + 1);
        // The phone's own controller lists the receiving side; its newest entry must carry the
        // same five files.
        const auto received = _phone->controller().transfers().front();
        QCOMPARE(received->fileCount(), size_t(5));
        QTRY_COMPARE(received->state, TransferState::done);
    }

    void oneFileTakesOffLeftOfTheDropPoint()
    {
        const auto paths = makeFiles({"song.flac"});
        const QPoint at(600, 300);
        drop(paths, at);
        const auto flying = flyers();
        QCOMPARE(flying.size(), 1);
        const auto start = flying.first()->property("from").toPointF();
        // mapFromScene turns the drop point into the flyer's parent coordinates, and the flyer
        // starts 7 pixels left of it; with the parent at the scene's origin that is (593, 300).
        const auto expected = flying.first()->parentItem()->mapFromScene(at) - QPointF(7, 0);
        QCOMPARE(start, expected);
        QTRY_VERIFY(flyers().isEmpty());
        QTRY_COMPARE(Dorvo::I().transfers().front()->shownFile(), QStringLiteral("song.flac"));
    }

    // A dropped folder is gathered off the window's thread; then its tickets fly and every file
    // below it is sent.
    void aDroppedFolderIsGatheredThenSent()
    {
        // mkpath makes album and album/inner in one call.
        QVERIFY(QDir().mkpath(_files.filePath(QStringLiteral("album/inner"))));
        for (const char* name : {"album/1.jpg", "album/2.jpg", "album/inner/3.jpg", "album/inner/4.jpg"})
            makeFile(QString::fromLatin1(name), "photo");
        const auto sentBefore = Dorvo::I().transfers().size();
        drop({_files.filePath(QStringLiteral("album"))}, {500, 400});
        QTRY_COMPARE(Dorvo::I().transfers().size(), sentBefore + 1);
        // By the time the transfer exists, gathering has finished.
        QVERIFY(!actions()->gathering());
        const auto sent = Dorvo::I().transfers().front();
        // Four files: two at the top of the folder and two in inner, so nested files are counted
        // too.
        QCOMPARE(sent->fileCount(), size_t(4));
        QTRY_COMPARE(sent->state, TransferState::done);
    }

    void targetFallsBackWhenTheSelectedPhoneIsUnpaired()
    {
        auto galaxy = pairedPhone(QStringLiteral("Galaxy"));
        const auto galaxyOnPc = phoneOnPc(*galaxy);
        // Choosing Galaxy by its id makes it the target instead of Pixel.
        actions()->setSelectedPeerId(galaxyOnPc->id);
        QTRY_COMPARE(textOf("targetName"), QStringLiteral("Galaxy"));

        Dorvo::I().removePeer(galaxyOnPc, false);
        // Once Galaxy is gone the target falls back to the remaining phone, Pixel.
        QTRY_COMPARE(textOf("targetName"), QStringLiteral("Pixel"));
        QCOMPARE(actions()->targetId(), phoneOnPc(*_phone)->id);
    }

    void offlineTarget()
    {
        // Pretending the clock is 60 s ahead makes the phone's last greeting look old.
        const auto later = now() + 60s;
        setClockForTesting([later] { return later; });
        // A changed clock notifies nothing by itself; emitting changed() makes the screen read the
        // status again.
        Q_EMIT Dorvo::I().changed();
        QTRY_COMPARE(mode(), QStringLiteral("offline"));
        QCOMPARE(textOf("statusLine"), QStringLiteral("NOT SEEN · OPEN DORVO ON YOUR PHONE"));
        QTest::qWait(700); // the glow dims
        grab(QStringLiteral("home-offline.png"));
        // An empty function, the same one cleanupTestCase passes, is what this test uses to bring
        // the real time back before the status is read again.
        setClockForTesting({});
        Q_EMIT Dorvo::I().changed();
        QTRY_COMPARE(mode(), QStringLiteral("idle"));
        // Only the start of the line is compared, so whatever follows the address is not pinned.
        QVERIFY(textOf("statusLine").startsWith(QStringLiteral("ONLINE · 127.0.0.1")));
        grab(QStringLiteral("home-online.png"));
    }

    // With the phone online and nothing moving, only the online dot's ring moves: while the window
    // is the active one. In the background the window draws nothing.
    void onlineRingRestsWhileTheWindowIsInactive()
    {
        _view.requestActivate();
        // The check starts from a window that really is active, not just one that asked to be.
        QVERIFY(QTest::qWaitForWindowActive(&_view));
        QTest::qWait(700); // the glow settles
        verifyDrawsOnlyWhileActive(_view);
    }

    // The figure follows the newest transfer it may show, with its progress; the panel lists
    // it as an active ticket.
    void transfersShowOnTheFigure_data()
    {
        QTest::addColumn<bool>("outgoing");
        QTest::addColumn<QString>("mode");
        QTest::newRow("sending") << true << QStringLiteral("sending");
        // In the outgoing row the PC sends and the figure shows sending; in the other row the
        // phone sends to the PC and it shows receiving.
        QTest::newRow("receiving") << false << QStringLiteral("receiving");
    }

    void transfersShowOnTheFigure()
    {
        QFETCH(bool, outgoing);
        QFETCH(QString, mode);
        // 128LL << 20 is 134,217,728 bytes, large enough for the send to still be running while
        // its progress is read.
        const auto path = makeSparseFile(QStringLiteral("holiday.mov"), 128LL << 20);
        auto sources = sourcesFromPaths({path});
        // Whichever side sends, it sends to the other side: the PC to its record of the phone, or
        // the phone to its record of the PC.
        auto& from = outgoing ? Dorvo::I() : _phone->controller();
        auto transfer = from.send(outgoing ? phoneOnPc(*_phone) : _phone->pc(), std::move(sources));
        QTRY_COMPARE(this->mode(), mode);
        QCOMPARE(actions()->hasTransfer(), true);
        // Waits up to 20 s for progress above 0.1, or for the send to end; the check on shown that
        // follows tells these two cases apart.
        QTRY_VERIFY_WITH_TIMEOUT(actions()->progress() > 0.1 || !transfer->active(), 20000);
        const auto shown = actions()->progress();
        QVERIFY2(shown < 1, "the transfer ended before it could be seen");
        QTest::qWait(250); // the screen reads the progress at the controller's next notice
        QCOMPARE(repeater("activeTickets")->property("count").toInt(), 1);
        grab(QStringLiteral("home-%1.png").arg(mode));
        // Waits up to 60 s for the whole file to arrive.
        QTRY_VERIFY_WITH_TIMEOUT(!transfer->active(), 60000);
        QCOMPARE(transfer->state, TransferState::done);
        QTRY_COMPARE(repeater("activeTickets")->property("count").toInt(), 0);
    }

    // The chosen phone stopped serving and greeting: the figure and the send's ticket both say,
    // in the transfer's own words, that the PC waits for it.
    void aPhoneThatStoppedAnsweringIsNamedOnTheFigureAndTicket()
    {
        auto nokia = pairedPhone(QStringLiteral("Nokia"));
        const auto nokiaOnPc = phoneOnPc(*nokia);
        actions()->setSelectedPeerId(nokiaOnPc->id);
        QTRY_COMPARE(textOf("targetName"), QStringLiteral("Nokia"));
        // Destroying the fake phone leaves the PC's record of it, nokiaOnPc, still in place.
        nokia.reset(); // nothing listens at its address any more
        // Setting its last greeting 15 s in the past makes it look as if it stopped answering,
        // without changing the clock.
        nokiaOnPc->lastSeen = now() - 15s; // its last greeting
        Q_EMIT Dorvo::I().changed();

        auto transfer = Dorvo::I().send(nokiaOnPc, sourcesFromPaths({makeFile(QStringLiteral("note.txt"), "note")}));
        const QString waiting = QStringLiteral("Nokia is not answering — waiting for it");
        QTRY_COMPARE(mode(), QStringLiteral("sending"));
        QTRY_COMPARE(textOf("transferNote"), waiting);
        QQuickItem* ticket = nullptr;
        // Repeater's itemAt is called by name through the meta-object, which hands back the
        // delegate at index 0.
        QMetaObject::invokeMethod(repeater("activeTickets"), "itemAt", Q_RETURN_ARG(QQuickItem*, ticket), Q_ARG(int, 0));
        QVERIFY(ticket);
        // The ticket's caption is the same note that the figure shows, behind an arrow and a
        // space.
        QTRY_COMPARE(ticket->property("caption").toString(), QStringLiteral("↑ ") + waiting);
        QTest::qWait(300);
        grab(QStringLiteral("home-not-answering.png"));

        actions()->cancel(transfer->transferId);
        QTRY_VERIFY(!transfer->active());
        // Removing Nokia lets the target fall back to Pixel for the tests that follow.
        Dorvo::I().removePeer(nokiaOnPc, false);
        QTRY_COMPARE(textOf("targetName"), QStringLiteral("Pixel"));
    }

    // A send that completes while files are dragged over the window: the figure keeps showing
    // the drag, then the landed display for what is left of it.
    void aSendFinishingDuringADrag()
    {
        const auto paths = makeFiles({"drag.png"});
        QMimeData dragged;
        dragged.setUrls({QUrl::fromLocalFile(paths.first())});
        // A drag enter built by hand with the file's URL at (700, 300); sendEvent delivers it at
        // once, without a real drag.
        QDragEnterEvent enter(QPoint(700, 300), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&_view, &enter);
        QTRY_COMPARE(mode(), QStringLiteral("hover"));
        QTRY_COMPARE(home()->findChild<QQuickItem*>(QStringLiteral("dropHint"))->opacity(), 1.0);
        grab(QStringLiteral("home-hovering.png"));

        auto sent = Dorvo::I().send(phoneOnPc(*_phone), sourcesFromPaths(makeFiles({"quick.txt"})));
        QTRY_COMPARE(sent->state, TransferState::done);
        // After the send is done, the mode must still read hover a moment later.
        QTest::qWait(100);
        QCOMPARE(mode(), QStringLiteral("hover"));

        // The leave event ends the drag, and the figure moves on to the landed display.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(&_view, &leave);
        QTRY_COMPARE(mode(), QStringLiteral("landed"));
        QTest::qWait(250); // the drop hint fades out
        grab(QStringLiteral("home-landed.png"));
        // The landed display returns to idle by itself within 5 s.
        QTRY_COMPARE_WITH_TIMEOUT(mode(), QStringLiteral("idle"), 5000);
    }

    // The panel lists the newest 40 landed files and counts all of them; clearing empties it.
    void landedListAndClearing()
    {
        QStringList names;
        for (int i = 0; i < 45; ++i)
            names << QStringLiteral("photo %1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        QStringList paths;
        for (const auto& name : names)
            paths << makeFile(name, name.toUtf8());
        auto sending = _phone->controller().send(_phone->pc(), sourcesFromPaths(paths));
        QTRY_VERIFY_WITH_TIMEOUT(sending->state == TransferState::done, 30000);
        QTRY_COMPARE(actions()->landedCount(), 45);
        // The panel shows 40 tickets even though 45 files landed.
        QTRY_COMPARE(repeater("landedTickets")->property("count").toInt(), 40);
        QCOMPARE(textOf("landedChip"), QStringLiteral("45"));
        QVERIFY(!home()->findChild<QQuickItem*>(QStringLiteral("emptyPanel"))->isVisible());
        QTest::qWait(1000); // the entrances settle
        grab(QStringLiteral("home-45-landed.png"));

        auto* clear = home()->findChild<QQuickItem*>(QStringLiteral("clearList"));
        // Clicks the centre of the clear control in scene coordinates.
        QTest::mouseClick(&_view, Qt::LeftButton, {}, clear->mapToScene(clear->boundingRect().center()).toPoint());
        QTRY_COMPARE(actions()->landedCount(), 0);
        QTRY_VERIFY(home()->findChild<QQuickItem*>(QStringLiteral("emptyPanel"))->isVisible());
        QCOMPARE(repeater("landedTickets")->property("count").toInt(), 0);
        grab(QStringLiteral("home-0-landed.png"));
    }

    // A landed file opens in the application set for its type; where none is set, or nothing
    // shows folders, the toast says what failed.
    void openingLandedFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("button"); // "" for the ticket itself
        QTest::addColumn<QString>("toast");  // "" when it opened
        QTest::newRow("with its application") << QStringLiteral("notes.txt") << QByteArray("notes") << QString() << QString();
        // Four raw bytes make a file that no entry in the test desktop claims.
        QTest::newRow("no application for its type")
            << QStringLiteral("report.xyz") << QByteArray("\x00\x01\x02\x03", 4) << QString()
            << QStringLiteral("No application is set to open .xyz files");
        // Nothing in the test desktop opens folders, so showing the file's folder must fail.
        QTest::newRow("show in folder without a file manager")
            << QStringLiteral("shown.txt") << QByteArray("shown") << QStringLiteral("Show in folder")
            << QStringLiteral("Could not open the folder");
    }

    void openingLandedFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, contents);
        QFETCH(QString, button);
        QFETCH(QString, toast);
        // Removing the mark first keeps one left over from an earlier row from passing this one.
        QFile::remove(openedMark());
        auto sending = _phone->controller().send(_phone->pc(), sourcesFromPaths({makeFile(name, contents)}));
        QTRY_VERIFY_WITH_TIMEOUT(sending->state == TransferState::done, 30000);
        QQuickItem* ticket = nullptr;
        // The assignment sits inside the retried condition, so ticket holds whatever was found on
        // the last try.
        QTRY_VERIFY((ticket = landedTicket(name)));
        QTest::qWait(700); // its entrance
        QQuickItem* target = ticket;
        if (!button.isEmpty()) {
            QList<QQuickItem*> buttons{ticket};
            // A breadth-first walk over every descendant of the ticket; the loop goes by index
            // because the list grows while it runs.
            for (qsizetype i = 0; i < buttons.size(); ++i)
                buttons << buttons[i]->childItems();
            const auto found = std::find_if(buttons.begin(), buttons.end(), [&button](QQuickItem* item) {
                // The button is matched by its tip text and must be visible.
                return item->property("tip").toString() == button && item->isVisible();
            });
            QVERIFY(found != buttons.end());
            target = *found;
        }
        QTest::mouseClick(&_view, Qt::LeftButton, {}, target->mapToScene(target->boundingRect().center()).toPoint());
        auto* bar = home()->findChild<QQuickItem*>(QStringLiteral("toast"));
        if (toast.isEmpty()) {
            QTRY_VERIFY(QFile::exists(openedMark()));
            // On success the toast is either hidden or empty.
            QVERIFY(!bar->isVisible() || bar->property("text").toString().isEmpty());
            return;
        }
        QTRY_COMPARE(bar->property("text").toString(), toast);
        QTRY_VERIFY(bar->isVisible());
        QVERIFY(!QFile::exists(openedMark()));
        QTest::qWait(300);
        // The data tag with spaces turned to dashes names the file, for example
        // home-open-failed-no-application-for-its-type.png.
        grab(QStringLiteral("home-open-failed-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));
    }

    // "Choose files" opens the chooser over the window; what is chosen there flies and is sent.
    void chooseFilesThroughTheChooser()
    {
        const auto paths = makeFiles({"chosen.pdf"});
        auto* chooser = home()->findChild<QObject*>(QStringLiteral("fileDialog"));
        QVERIFY(chooser);
        // The chooser opens in the file's own folder, so chooseInChooser can pick the file by its
        // name.
        chooser->setProperty("currentFolder", QUrl::fromLocalFile(QFileInfo(paths.front()).absolutePath()));
        const auto sentBefore = Dorvo::I().transfers().size();
        auto* choose = home()->findChild<QQuickItem*>(QStringLiteral("chooseFiles"));
        QTest::mouseClick(&_view, Qt::LeftButton, {}, choose->mapToScene(choose->boundingRect().center()).toPoint());
        QTRY_VERIFY(chooser->property("visible").toBool());
        QTest::qWait(300);
        grab(QStringLiteral("home-file-chooser.png"));
        QVERIFY(chooseInChooser(_view, QStringLiteral("chosen.pdf")));
        QTRY_VERIFY(!chooser->property("visible").toBool());
        QTRY_COMPARE(Dorvo::I().transfers().size(), sentBefore + 1);
        QCOMPARE(Dorvo::I().transfers().front()->shownFile(), QStringLiteral("chosen.pdf"));
        QTRY_COMPARE(Dorvo::I().transfers().front()->state, TransferState::done);
    }

    // Leaving the home screen while tickets are still flying: the files are sent all the same.
    void aLaunchCutShortIsStillSent()
    {
        const auto paths = makeFiles({"one.jpg", "two.jpg", "three.jpg", "four.jpg", "five.jpg"});
        const auto sentBefore = Dorvo::I().transfers().size();
        drop(paths, {500, 400});
        // Straight after the drop, one launch is still waiting for its last ticket.
        QCOMPARE(actions()->pendingLaunches(), 1);
        QPointer<QQuickItem> leaving = home();
        int pendingWhenGone = -1;
        // The lambda records the pending count at the very moment the home item is destroyed; -1
        // means it never ran, and -2 means the actions object was already gone.
        connect(leaving, &QObject::destroyed, this,
                [&pendingWhenGone, launches = QPointer<HomeActions>(actions())] { pendingWhenGone = launches ? launches->pendingLaunches() : -2; });
        // Switching to the pro view replaces the home screen, and the home item is destroyed.
        DesktopSettings::I().setProView(true);
        QTRY_VERIFY(!leaving);
        QCOMPARE(pendingWhenGone, 1); // the screen went before the last ticket landed

        QTRY_COMPARE(Dorvo::I().transfers().size(), sentBefore + 1);
        const auto sent = Dorvo::I().transfers().front();
        QCOMPARE(sent->fileCount(), size_t(5));
        QTRY_COMPARE(sent->state, TransferState::done);
        // A second's wait makes sure that no second transfer follows the first.
        QTest::qWait(1000); // nothing else follows
        QCOMPARE(Dorvo::I().transfers().size(), sentBefore + 1);
    }

    void cleanupTestCase()
    {
        // If offlineTarget fails before it restores the clock, the clock is put back here.
        setClockForTesting({});
    }

private:
    std::unique_ptr<FakePhone> pairedPhone(const QString& name)
    {
        auto phone = std::make_unique<FakePhone>(name);
        QCoro::waitFor(phone->start());
        // The phone pairs using the PC's current pairing code; settle waits for the result.
        const auto paired = settle(phone->pair(Dorvo::I().pairingCode()));
        if (paired.error)
            qFatal("pairing failed: %s", paired.describe().constData());
        return phone;
    }

    static std::shared_ptr<Peer> phoneOnPc(FakePhone& phone)
    {
        // The PC's record of a phone is found by the phone's own id; the result is null if the two
        // are not paired.
        const auto found = Dorvo::I().peers().find(phone.me().id);
        return found == Dorvo::I().peers().end() ? nullptr : found->second;
    }

    // slot() is the item named home, which holds the screen; home() is the desktopHome screen
    // inside it.
    QQuickItem* slot() const { return _view.rootObject()->findChild<QQuickItem*>(QStringLiteral("home")); }
    QQuickItem* home() const { return _view.rootObject()->findChild<QQuickItem*>(QStringLiteral("desktopHome")); }
    HomeActions* actions() const { return home()->findChild<HomeActions*>(); }
    // Returns an empty mode while no home screen exists, for example while the pro view is shown.
    QString mode() const { return home() ? actions()->mode() : QString(); }
    QObject* repeater(const char* name) const { return home()->findChild<QObject*>(QString::fromLatin1(name)); }

    QString textOf(const char* name) const
    {
        // A missing item gives an empty string, so a comparison fails instead of crashing.
        auto* item = home()->findChild<QQuickItem*>(QString::fromLatin1(name));
        return item ? QQmlProperty::read(item, QStringLiteral("text")).toString() : QString();
    }

    QList<QQuickItem*> flyers() const
    {
        auto* layer = home()->findChild<QQuickItem*>(QStringLiteral("flyers"));
        // Each flying ticket is a child of the flyers layer, so this returns every flyer in the
        // air.
        return layer->childItems();
    }

    // Drops the files on the window at `at` as a file manager does.
    void drop(const QStringList& paths, QPoint at) { dropFiles(_view, paths, at); }

    // The mark lives in the temporary desktop folder, which is the path the opener's touch command
    // writes to.
    QString openedMark() const { return _desktop.filePath(QStringLiteral("opened")); }

    static void writeDesktopFile(const QString& path, const QByteArray& contents)
    {
        // The applications folder under XDG_DATA_HOME does not exist yet, so it is made first.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
            qFatal("could not write %s", qPrintable(path));
    }

    // The landed ticket of that file in the panel, or null.
    QQuickItem* landedTicket(const QString& name) const
    {
        // The same breadth-first walk by index, starting from the whole home screen.
        QList<QQuickItem*> items{home()};
        for (qsizetype i = 0; i < items.size(); ++i) {
            auto* item = items[i];
            // A landed ticket is an item that has a fileName equal to the name, an actions
            // property and is visible.
            if (item->property("fileName").toString() == name && item->property("actions").isValid() && item->isVisible())
                return item;
            items << item->childItems();
        }
        return nullptr;
    }

    QString makeFile(const QString& name, const QByteArray& contents)
    {
        const auto path = _files.filePath(name);
        QFile file(path);
        // A file that cannot be opened, or a write shorter than contents, ends the run.
        if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
            qFatal("could not write %s", qPrintable(path));
        return path;
    }

    QStringList makeFiles(std::initializer_list<const char*> names)
    {
        QStringList paths;
        for (const char* name : names)
            paths << makeFile(QString::fromLatin1(name), QByteArray(name).repeated(100));
        return paths;
    }

    // A file of `size` zero bytes that takes no room on the disk.
    QString makeSparseFile(const QString& name, qint64 size)
    {
        const auto path = _files.filePath(name);
        QFile file(path);
        // resize on the newly created empty file grows it to size; a failure ends the run.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
            qFatal("could not make %s", qPrintable(path));
        return path;
    }

    void grab(const QString& fileName)
    {
        const auto image = _view.grabWindow();
        // QVERIFY2 inside this helper returns only from grab, not from the test; the failure is
        // still recorded.
        QVERIFY2(image.save(QStringLiteral(GRABS_DIR "/") + fileName), qPrintable(fileName));
    }

    // Holds the fake XDG folders and the opened mark.
    QTemporaryDir _desktop;
    QTemporaryDir _data;
    // The files that the tests drop, choose and send are written here.
    QTemporaryDir _files;
    std::unique_ptr<FakePhone> _phone;
    // Declared last, the view is destroyed before the phone and the temporary folders.
    QQuickView _view;
};

// QTEST_MAIN builds the application and runs the private slots in the order they are declared,
// each test preceded by init.
QTEST_MAIN(HomeTest)
#include "home_test.moc"
