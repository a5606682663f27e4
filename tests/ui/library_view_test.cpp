// The library view in the real window: this PC in the left column and a fake phone over HTTPS on
// loopback in the right one. Browsing, views, selection and the action bar, search, hover cards,
// a drag from the phone onto a folder of this PC that lands the file through a real pull, the
// dock during a drag, new folders and a delete that goes to the Trash. Each state is also
// written to grabs/ of this build folder for a person to look at.

#include "core/controller/dorvo.h"
#include "core/files/shared_roots.h"
#include "core/records/send_source.h"
#include "desktop/desktop_settings.h"
#include "support/fake_phone.h"
#include "support/pickers.h"
#include "support/screens.h"
#include "support/settle.h"
#include "support/zeros.h"
#include "ui/engine_setup.h"
#include "ui/library/pane_state.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeySequence>
#include <QScopeGuard>
#include <QMouseEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QQmlComponent>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

using namespace dorvo;
using namespace dorvo::testing;
using namespace std::chrono_literals;

namespace {
void writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        qFatal("could not write %s", qPrintable(path));
}

QStringList list(std::initializer_list<const char*> items)
{
    QStringList out;
    for (const char* item : items)
        out << QString::fromUtf8(item);
    return out;
}

void writePicture(const QString& path, QColor color)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(color);
    if (!picture.save(path, "JPG"))
        qFatal("could not write %s", qPrintable(path));
}
} // namespace

class LibraryViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(QStringLiteral(GRABS_DIR)));
        // Deleted files of this PC go to this Trash, not the user's.
        qputenv("XDG_DATA_HOME", _xdg.path().toUtf8());

        // This PC shares one folder besides its inbox.
        _pcShared = _data.filePath(QStringLiteral("Shared"));
        writeFile(_pcShared + QStringLiteral("/notes.txt"), "notes");
        QVERIFY(QDir().mkpath(_pcShared + QStringLiteral("/Landing")));
        seedIdentity(_data.path());
        DesktopSettings::configureInstance(_data.path());
        DesktopSettings::I().sharedRoots().restore(true, QStringList{_pcShared});
        Dorvo::configureInstance(testConfig(_data.path()));
        Dorvo::I().sharedRoots = &DesktopSettings::I().sharedRoots();
        QCoro::waitFor(Dorvo::I().start());
        QVERIFY(Dorvo::I().ready);

        // The phone shares its camera folder.
        _phoneCamera = _phoneFiles.filePath(QStringLiteral("Camera"));
        writePicture(_phoneCamera + QStringLiteral("/beach.jpg"), QColor(40, 140, 220));
        writePicture(_phoneCamera + QStringLiteral("/2024/forest.jpg"), QColor(40, 160, 80));
        writeFile(_phoneCamera + QStringLiteral("/clip.mp4"), QByteArray(4096, 'v'));
        writeFile(_phoneCamera + QStringLiteral("/list.txt"), "milk");
        _phone = std::make_unique<FakePhone>(QStringLiteral("Pixel"));
        QCoro::waitFor(_phone->start());
        _phoneRoots.restore(true, QStringList{_phoneCamera});
        _phone->controller().sharedRoots = &_phoneRoots;
        const auto paired = settle(_phone->pair(Dorvo::I().pairingCode()));
        QVERIFY2(!paired.error, paired.describe().constData());
        QVERIFY(settle(Dorvo::I().hello(phoneOnPc())).value.value_or(false));
        QVERIFY(phoneOnPc()->browse);

        DesktopSettings::I().setProView(true);
        prepareQmlEngine(*_view.engine());
        QQmlComponent library(_view.engine(), QUrl(QStringLiteral("qrc:/qt/qml/Dorvo/LibraryHome.qml")));
        QVERIFY2(library.isReady(), qPrintable(library.errorString()));
        QVERIFY(showRootView(_view));
        QTRY_VERIFY(home() && home()->isVisible());
    }

    // Every test starts with both columns at their places, nothing selected and nothing listed
    // yet: the folders an earlier test opened are not taken from the column's memory. A warning from
    // the screens' QML (a binding on null, a component that could not be made) fails it; a file
    // without a preview is reported through the image's error, which Qt logs too.
    void init()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("^qrc:/(?!.*: no preview$)")));
        QVERIFY(settle(Dorvo::I().hello(phoneOnPc())).value.value_or(false));
        for (auto* state : {pc(), phone()}) {
            QVERIFY(state);
            state->exitSearch();
            state->clearSelection();
            while (!state->atHome())
                state->back();
            state->setView(0);
            state->reset();
            state->loadRoots();
        }
        QTRY_VERIFY(pc()->rootsLoaded() && phone()->rootsLoaded());
    }

    void placesOfBothDevices()
    {
        QCOMPARE(phone()->places()->count(), 2); // its inbox and the camera folder
        QCOMPARE(phone()->statusText(), QStringLiteral("2 places"));
        QCOMPARE(pc()->places()->count(), 2); // the inbox and the shared folder
        QCOMPARE(pc()->places()->places().front().id, QStringLiteral("dorvo"));
        // Only this PC's list ends with the card that adds a shared folder.
        QTRY_VERIFY(named(pane(0), "addFolder") && named(pane(0), "addFolder")->isVisible());
        QVERIFY(!named(pane(1), "addFolder") || !named(pane(1), "addFolder")->isVisible());
        QTest::qWait(300);
        grab(QStringLiteral("library-places.png"));
    }

    // The "Add a folder" card opens the chooser over the window; the folder chosen there becomes
    // a place of this PC.
    void addAFolderThroughTheChooser()
    {
        const QString trips = _data.filePath(QStringLiteral("Elsewhere/Trips"));
        QVERIFY(QDir().mkpath(trips));
        auto* chooser = pane(0)->findChild<QObject*>(QStringLiteral("folderPicker"));
        QVERIFY(chooser);
        chooser->setProperty("currentFolder", QUrl::fromLocalFile(_data.filePath(QStringLiteral("Elsewhere"))));
        click(named(pane(0), "addFolder"));
        QTRY_VERIFY(chooser->property("visible").toBool());
        QTest::qWait(300);
        grab(QStringLiteral("library-folder-chooser.png"));
        QVERIFY(chooseInChooser(_view, QStringLiteral("Trips")));
        QTRY_COMPARE(pc()->places()->count(), 3);
        QCOMPARE(pc()->places()->places().back().name, QStringLiteral("Trips"));
        // Chosen again, it is said to be shared already and nothing changes.
        chooser->setProperty("currentFolder", QUrl::fromLocalFile(_data.filePath(QStringLiteral("Elsewhere"))));
        click(named(pane(0), "addFolder"));
        QTRY_VERIFY(chooser->property("visible").toBool());
        QVERIFY(chooseInChooser(_view, QStringLiteral("Trips")));
        QTRY_COMPARE(QQmlProperty::read(named(home(), "toast"), QStringLiteral("text")).toString(),
                     QStringLiteral("That folder is shared already"));
        QCOMPARE(pc()->places()->count(), 3);
        DesktopSettings::I().removeFolder(trips);
        QTRY_COMPARE(pc()->places()->count(), 2);
    }

    // Into a folder by its card and a double click on a folder cell, back by the back button and
    // by a crumb; a folder seen before is not listed again.
    void navigation()
    {
        const int listedBefore = _phone->receivedCount("GET /v1/fs/list");
        click(placeCard(pane(1), 1));
        QTRY_VERIFY(phone()->hereLoaded());
        QCOMPARE(phone()->title(), QStringLiteral("Camera"));
        QTRY_VERIFY(cell(pane(1), QStringLiteral("2024")));
        doubleClick(cell(pane(1), QStringLiteral("2024")));
        QTRY_VERIFY(phone()->hereLoaded());
        QCOMPARE(phone()->crumbs(), (QStringList{QStringLiteral("Pixel"), QStringLiteral("Camera"), QStringLiteral("2024")}));
        QTRY_VERIFY(cell(pane(1), QStringLiteral("forest.jpg")));

        click(named(pane(1), "backButton"));
        QCOMPARE(phone()->title(), QStringLiteral("Camera"));
        doubleClick(cell(pane(1), QStringLiteral("2024")));
        QCOMPARE(phone()->title(), QStringLiteral("2024"));
        phone()->jump(0);
        QVERIFY(phone()->atHome());
        QCOMPARE(_phone->receivedCount("GET /v1/fs/list") - listedBefore, 2);
    }

    // Date and size start newest and largest first, name and type from A; choosing the sort in
    // force turns it around. The chips count what the folder holds.
    void sortAndFilter()
    {
        openCamera();
        auto* state = phone();
        state->chooseSort(int(EntrySort::date));
        QVERIFY(!state->ascending());
        state->chooseSort(int(EntrySort::date));
        QVERIFY(state->ascending());
        state->chooseSort(int(EntrySort::name));
        QVERIFY(state->ascending());
        QCOMPARE(state->sortLabel(), QStringLiteral("Name"));
        const auto chips = state->chips();
        QCOMPARE(chips.size(), 5); // All, then one a kind: Folders, Photos, Videos, Docs
        QCOMPARE(chips.first().toMap().value(QStringLiteral("count")).toInt(), 4);
        click(named(pane(1), "chipPhotos"));
        QCOMPARE(state->entries()->count(), 1);
        QCOMPARE(state->entries()->entries().front().name, QStringLiteral("beach.jpg"));
        state->back();
        QCOMPARE(state->filter(), int(Pick::all));
    }

    void threeViews_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("button");
        QTest::newRow("rows") << 0 << QStringLiteral("viewRows");
        QTest::newRow("tiles") << 1 << QStringLiteral("viewTiles");
        QTest::newRow("icons") << 2 << QStringLiteral("viewIcons");
    }

    void threeViews()
    {
        QFETCH(int, view);
        QFETCH(QString, button);
        openCamera();
        click(named(pane(1), button.toLatin1().constData()));
        QCOMPARE(phone()->view(), view);
        QTRY_VERIFY(cell(pane(1), QStringLiteral("beach.jpg")));
        if (view != 0) // the previews arrive
            QTRY_VERIFY(previewShown(cell(pane(1), QStringLiteral("beach.jpg"))));
        QTest::qWait(400);
        grab(QStringLiteral("library-%1.png").arg(QString::fromLatin1(QTest::currentDataTag())));
    }

    // The row's tab toggles; Ctrl-click adds; the bar counts and offers Rename for one, and says
    // why Rename is dimmed for more.
    void selectionAndTheActionBar()
    {
        openCamera();
        auto* bar = named(pane(1), "actionBar");
        QVERIFY(!bar->isVisible());
        click(named(cell(pane(1), QStringLiteral("beach.jpg")), "rowTab"));
        QCOMPARE(phone()->selectionCount(), 1);
        QTRY_VERIFY(bar->isVisible());
        QVERIFY(named(pane(1), "barRename")->property("available").toBool());
        QVERIFY(named(pane(1), "barSend")->property("available").toBool());
        click(cell(pane(1), QStringLiteral("clip.mp4")), Qt::ControlModifier);
        QCOMPARE(phone()->selectionCount(), 2);
        QVERIFY(!named(pane(1), "barRename")->property("available").toBool());
        QCOMPARE(phone()->title(), QStringLiteral("Camera")); // a click while selecting opens nothing
        move(centreOf(named(pane(1), "barRename")));
        QTRY_VERIFY(showsText(QStringLiteral("Rename one item at a time")));
        QTest::qWait(300);
        grab(QStringLiteral("library-selection.png"));
        click(named(pane(1), "barClear"));
        QCOMPARE(phone()->selectionCount(), 0);
        QTRY_VERIFY(!bar->isVisible());
    }


    // Clicks and keys over the camera folder (2024, beach.jpg, clip.mp4, list.txt in rows) →
    // the selection in picking order and the cell the keyboard stands on.
    void keysAndClicksSelect_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("current");
        QTest::newRow("a click selects one") << list({"click beach.jpg", "click clip.mp4"}) << list({"clip.mp4"}) << "clip.mp4";
        QTest::newRow("ctrl-click adds") << list({"click beach.jpg", "ctrl-click list.txt"}) << list({"beach.jpg", "list.txt"})
                                         << "list.txt";
        QTest::newRow("ctrl-click again drops") << list({"click beach.jpg", "ctrl-click list.txt", "ctrl-click beach.jpg"})
                                                << list({"list.txt"}) << "beach.jpg";
        QTest::newRow("shift-click spans") << list({"click beach.jpg", "shift-click list.txt"})
                                           << list({"beach.jpg", "clip.mp4", "list.txt"}) << "list.txt";
        QTest::newRow("shift-click back up") << list({"click list.txt", "shift-click beach.jpg"})
                                             << list({"list.txt", "clip.mp4", "beach.jpg"}) << "beach.jpg";
        QTest::newRow("down moves") << list({"click beach.jpg", "key Down", "key Down"}) << list({"list.txt"}) << "list.txt";
        QTest::newRow("up stops at the top") << list({"click beach.jpg", "key Up", "key Up"}) << list({"2024"}) << "2024";
        QTest::newRow("shift+down extends") << list({"click beach.jpg", "key Shift+Down"}) << list({"beach.jpg", "clip.mp4"})
                                            << "clip.mp4";
        QTest::newRow("ctrl+down moves the cell only") << list({"click beach.jpg", "key Ctrl+Down"}) << list({"beach.jpg"})
                                                       << "clip.mp4";
        QTest::newRow("end and home") << list({"click clip.mp4", "key End", "key Home"}) << list({"2024"}) << "2024";
        QTest::newRow("ctrl+a takes all") << list({"click beach.jpg", "key Ctrl+A"})
                                          << list({"2024", "beach.jpg", "clip.mp4", "list.txt"}) << "beach.jpg";
        QTest::newRow("escape clears") << list({"click beach.jpg", "ctrl-click clip.mp4", "key Esc"}) << QStringList() << "clip.mp4";
        QTest::newRow("typing jumps") << list({"click beach.jpg", "type li"}) << list({"list.txt"}) << "list.txt";
        QTest::newRow("typing wraps around") << list({"click list.txt", "type c"}) << list({"clip.mp4"}) << "clip.mp4";
        QTest::newRow("a click on empty space clears") << list({"click beach.jpg", "ctrl-click list.txt", "click empty"})
                                                       << QStringList() << "list.txt";
        QTest::newRow("a click on the grid's empty space clears")
            << list({"button viewTiles", "click beach.jpg", "shift-click list.txt", "click empty"}) << QStringList() << "list.txt";
        QTest::newRow("ctrl-click on empty space keeps") << list({"click beach.jpg", "ctrl-click empty"}) << list({"beach.jpg"})
                                                         << "beach.jpg";
    }

    void keysAndClicksSelect()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, selected);
        QFETCH(QString, current);
        openCamera();
        runSteps(steps);
        QStringList names;
        for (const auto& entry : phone()->selection())
            names << entry.name;
        QCOMPARE(names, selected);
        const int row = phone()->currentRow();
        QVERIFY(row >= 0);
        QCOMPARE(phone()->entries()->entries()[size_t(row)].name, current);
        QCOMPARE(phone()->title(), QStringLiteral("Camera")); // nothing was opened
    }

    // Keys and clicks that act: the folder opened or left, the folder listed again, and the
    // dialog or menu that asks, with what it shows.
    void keysAndClicksAct_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("shown"); // the object that must show afterwards, if any
        QTest::addColumn<QString>("hidden"); // one that must not
        QTest::newRow("enter opens a folder") << list({"click 2024", "key Return"}) << "2024" << "" << "";
        QTest::newRow("double click opens a folder") << list({"double-click 2024"}) << "2024" << "" << "";
        QTest::newRow("backspace goes back") << list({"double-click 2024", "click forest.jpg", "key Backspace"}) << "Camera" << ""
                                             << "";
        QTest::newRow("alt+left goes back") << list({"double-click 2024", "click forest.jpg", "key Alt+Left"}) << "Camera" << ""
                                            << "";
        QTest::newRow("delete asks") << list({"click list.txt", "key Del"}) << "Camera" << "confirmTitle" << "";
        QTest::newRow("shift+delete asks") << list({"click list.txt", "key Shift+Del"}) << "Camera" << "confirmTitle" << "";
        QTest::newRow("f2 renames one") << list({"click list.txt", "key F2"}) << "Camera" << "nameField" << "";
        QTest::newRow("f2 leaves two") << list({"click list.txt", "ctrl-click clip.mp4", "key F2"}) << "Camera" << ""
                                       << "nameField";
        QTest::newRow("menu key") << list({"click list.txt", "key Menu"}) << "Camera" << "menuRename" << "menuNewFolder";
        QTest::newRow("right click on an entry") << list({"right-click clip.mp4"}) << "Camera" << "menuDelete" << "menuNewFolder";
        QTest::newRow("right click on two") << list({"click list.txt", "ctrl-click clip.mp4", "right-click clip.mp4"}) << "Camera"
                                            << "menuDelete" << "menuRename";
        QTest::newRow("right click on empty space") << list({"click list.txt", "right-click empty"}) << "Camera" << "menuNewFolder"
                                                    << "menuDelete";
    }

    void keysAndClicksAct()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, title);
        QFETCH(QString, shown);
        QFETCH(QString, hidden);
        openCamera();
        runSteps(steps);
        QTRY_COMPARE(phone()->title(), title);
        if (!shown.isEmpty()) {
            QTRY_VERIFY(dialogItem(shown.toLatin1().constData()) && dialogItem(shown.toLatin1().constData())->isVisible());
            QTest::qWait(300);
            grab(QStringLiteral("library-act-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'))));
        }
        if (!hidden.isEmpty()) {
            auto* item = dialogItem(hidden.toLatin1().constData());
            QVERIFY(!item || !item->isVisible() || item->height() == 0);
        }
        QTest::keyClick(&_view, Qt::Key_Escape); // closes what asks; the folder stays
        QTRY_VERIFY(!dialogItem("confirmTitle") || !dialogItem("confirmTitle")->isVisible());
        QTRY_VERIFY(!dialogItem("nameField") || !dialogItem("nameField")->isVisible());
        QTRY_VERIFY(!named(pane(1), "entryMenu") || !named(pane(1), "entryMenu")->isVisible());
        QVERIFY(QFile::exists(_phoneCamera + QStringLiteral("/list.txt")));
    }

    // F5 and the refresh button list the folder again.
    void refreshListsAgain_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("f5") << true;
        QTest::newRow("button") << false;
    }

    void refreshListsAgain()
    {
        QFETCH(bool, byKey);
        openCamera();
        const int listedBefore = _phone->receivedCount("GET /v1/fs/list");
        if (byKey)
            runSteps({QStringLiteral("click beach.jpg"), QStringLiteral("key F5")});
        else
            click(named(pane(1), "refreshButton"));
        QTRY_VERIFY(_phone->receivedCount("GET /v1/fs/list") > listedBefore);
    }

    // The keyboard's cell carries a ring while the pane has the keys; the grab shows it.
    void theCurrentCellShowsARing()
    {
        openCamera();
        runSteps({QStringLiteral("click beach.jpg"), QStringLiteral("key Ctrl+Down")});
        auto* ring = named(cell(pane(1), QStringLiteral("clip.mp4")), "focusRing");
        QVERIFY(ring && ring->isVisible());
        QVERIFY(!named(cell(pane(1), QStringLiteral("beach.jpg")), "focusRing")->isVisible());
        QTest::qWait(300);
        grab(QStringLiteral("library-focus.png"));
    }

    // F2 selects the name without its extension: typing replaces the stem. In search results
    // the renamed entry shows under its new name, a deleted one goes, and a folder opened there
    // leaves search for the folder with its whole trail.
    void searchResultsFollowWhatIsDone()
    {
        writeFile(_phoneCamera + QStringLiteral("/2024/fern.txt"), "fern");
        startSearchFor("fern");
        QTRY_COMPARE(phone()->results()->count(), 1);
        runSteps({QStringLiteral("click fern.txt"), QStringLiteral("key F2")});
        auto* field = dialogItem("nameField");
        QTRY_VERIFY(field && field->hasActiveFocus());
        QCOMPARE(field->property("selectedText").toString(), QStringLiteral("fern"));
        type("moss");
        QTest::keyClick(&_view, Qt::Key_Return);
        QTRY_VERIFY(QFile::exists(_phoneCamera + QStringLiteral("/2024/moss.txt")));
        QTRY_VERIFY(cell(pane(1), QStringLiteral("moss.txt")));
        QVERIFY(phone()->searching());

        runSteps({QStringLiteral("click moss.txt"), QStringLiteral("key Del")});
        QTRY_VERIFY(dialogItem("confirmYes") && dialogItem("confirmYes")->isVisible());
        click(dialogItem("confirmYes"));
        QTRY_VERIFY(!QFile::exists(_phoneCamera + QStringLiteral("/2024/moss.txt")));
        QTRY_COMPARE(phone()->results()->count(), 0);

        QTest::keyClick(&_view, Qt::Key_Escape);
        QTRY_VERIFY(!phone()->searching());
        startSearchFor("2024");
        QTRY_VERIFY(cell(pane(1), QStringLiteral("2024")));
        doubleClick(cell(pane(1), QStringLiteral("2024")));
        QTRY_VERIFY(!phone()->searching());
        QCOMPARE(phone()->crumbs(), (QStringList{QStringLiteral("Pixel"), QStringLiteral("Camera"), QStringLiteral("2024")}));
        QTRY_VERIFY(cell(pane(1), QStringLiteral("forest.jpg")));
        QTest::keyClick(&_view, Qt::Key_Backspace);
        QTRY_VERIFY(phone()->hereLoaded());
        QCOMPARE(phone()->title(), QStringLiteral("Camera"));
    }

    // Search results come in the pane's sort.
    void searchResultsTakeTheSort()
    {
        openCamera();
        phone()->chooseSort(int(EntrySort::name)); // name again: Z to A
        QVERIFY(!phone()->ascending());
        startSearchFor(".jp");
        QTRY_COMPARE(phone()->results()->count(), 2);
        QCOMPARE(phone()->results()->entries().front().name, QStringLiteral("forest.jpg"));
        phone()->chooseSort(int(EntrySort::name));
        QCOMPARE(phone()->results()->entries().front().name, QStringLiteral("beach.jpg"));
    }

    // A name the rules refuse, or none, keeps the dialog open with the reason; the text stays.
    void theNameDialogKeepsARefusedName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a slash") << "a/b"
                                 << "That name can't be used: leave out / \\ : * ? \" < > | and a dot or space at the end";
        QTest::newRow("nothing") << "" << "Type a name";
        QTest::newRow("spaces") << "   " << "Type a name";
    }

    void theNameDialogKeepsARefusedName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, reason);
        click(placeCard(pane(0), 1));
        QTRY_VERIFY(pc()->hereLoaded());
        click(named(pane(0), "newFolderButton"));
        auto* field = dialogItem("nameField");
        QTRY_VERIFY(field && field->hasActiveFocus());
        type(typed.toUtf8().constData());
        QTest::keyClick(&_view, Qt::Key_Return);
        QTest::qWait(100);
        QVERIFY(field->isVisible());
        QCOMPARE(field->property("text").toString(), typed);
        QCOMPARE(QQmlProperty::read(dialogItem("nameProblem"), QStringLiteral("text")).toString(), reason);
        if (QTest::currentDataTag() == QByteArrayLiteral("a slash"))
            grab(QStringLiteral("library-name-refused.png"));
        QTest::keyClick(&_view, Qt::Key_Escape);
        QTRY_VERIFY(!field->isVisible());
        QVERIFY(!QFileInfo::exists(_pcShared + QStringLiteral("/a")));
    }

    // The library hidden for the home and shown again comes back where it was: the folder with
    // its trail, and the view.
    void theLibraryComesBackWhereItWas()
    {
        openCamera();
        doubleClick(cell(pane(1), QStringLiteral("2024")));
        QTRY_COMPARE(phone()->title(), QStringLiteral("2024"));
        phone()->setView(1);
        const QPointer<QQuickItem> before = pane(1);
        DesktopSettings::I().setProView(false);
        QTRY_VERIFY(!before);
        DesktopSettings::I().setProView(true);
        QTRY_VERIFY(phone() && phone()->hereLoaded());
        QCOMPARE(phone()->crumbs(), (QStringList{QStringLiteral("Pixel"), QStringLiteral("Camera"), QStringLiteral("2024")}));
        QCOMPARE(phone()->view(), 1);
        QTRY_VERIFY(cell(pane(1), QStringLiteral("forest.jpg")));
        phone()->back();
        QCOMPARE(phone()->title(), QStringLiteral("Camera"));
        // The folder above was walked through, not listed: it is listed now.
        QTRY_VERIFY(cell(pane(1), QStringLiteral("beach.jpg")));
    }

    // A send under way shows in the library's strip with its file and a cancel that stops it; a
    // send that fails says why there until it is closed.
    void transfersShowInTheStrip()
    {
        const auto running = Dorvo::I().send(phoneOnPc(), {SendSource{QStringLiteral("large.bin"), endlessSize, [] {
                                                               return std::unique_ptr<QIODevice>(new Zeros(endlessSize));
                                                           }}});
        QTRY_VERIFY(visibleNamed("stripCancel"));
        QTRY_COMPARE(QQmlProperty::read(visibleNamed("stripText"), QStringLiteral("text")).toString(), QStringLiteral("large.bin"));
        grab(QStringLiteral("library-transfer-strip.png"));
        click(visibleNamed("stripCancel"));
        QTRY_COMPARE(running->state, TransferState::cancelled);
        QTRY_VERIFY(!visibleNamed("stripCancel"));

        const auto failing = Dorvo::I().send(phoneOnPc(), {SendSource{QStringLiteral("gone.txt"), 4, [] {
                                                               return std::unique_ptr<QIODevice>(new QFile(QStringLiteral("/nonexistent/gone.txt")));
                                                           }}});
        QTRY_VERIFY_WITH_TIMEOUT(failing->state == TransferState::failed, 20000);
        QTRY_VERIFY(visibleNamed("stripClose"));
        const QString words = QQmlProperty::read(visibleNamed("stripText"), QStringLiteral("text")).toString();
        QCOMPARE(words, QStringLiteral("gone.txt: ") + failing->error.value_or(QString()));
        QVERIFY(failing->error && !failing->error->isEmpty());
        grab(QStringLiteral("library-transfer-failed.png"));
        click(visibleNamed("stripClose"));
        QTRY_VERIFY(!visibleNamed("stripClose"));
    }

    // Files dragged in from the file manager onto the phone's column are sent: into the folder
    // it shows, or from its places into its inbox, as the home screen sends. A phone that does
    // not let this PC browse it takes nothing, and the drop says why in the dimmed Send's words.
    void filesFromTheFileManagerGoToThePhone_data()
    {
        QTest::addColumn<bool>("inFolder");
        QTest::addColumn<bool>("browsing");
        QTest::addColumn<QString>("landsIn"); // "camera", "inbox", or "" for nowhere
        QTest::addColumn<QString>("said");
        QTest::newRow("into the folder on show") << true << true << "camera" << "Sending to Pixel";
        QTest::newRow("from the places into the inbox") << false << true << "inbox" << "Sending to Pixel";
        QTest::newRow("browsing off") << false << false << ""
                                      << "Pixel does not let this PC browse it: turn on phone browsing in Dorvo on Pixel";
    }

    void filesFromTheFileManagerGoToThePhone()
    {
        QFETCH(bool, inFolder);
        QFETCH(bool, browsing);
        QFETCH(QString, landsIn);
        QFETCH(QString, said);
        const auto browseAgain = qScopeGuard([this] {
            _phoneRoots.restore(true, QStringList{_phoneCamera});
            settle(Dorvo::I().hello(phoneOnPc()));
        });
        if (!browsing) {
            _phoneRoots.restore(false, QStringList{_phoneCamera});
            QVERIFY(settle(Dorvo::I().hello(phoneOnPc())).value.value_or(false));
            QTRY_VERIFY(!phoneOnPc()->browse);
        }
        if (inFolder)
            openCamera();
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
        const QString first = tag + QStringLiteral("-report.txt");
        const QString second = tag + QStringLiteral("-photo.jpg");
        QTemporaryDir desktop;
        writeFile(desktop.filePath(first), "report");
        writePicture(desktop.filePath(second), Qt::red);
        const int offersBefore = _phone->receivedCount("POST /v1/offer");

        dropFiles(_view, {desktop.filePath(first), desktop.filePath(second)}, centreOf(pane(1)));

        QTRY_COMPARE(QQmlProperty::read(named(home(), "toast"), QStringLiteral("text")).toString(), said);
        if (landsIn.isEmpty()) {
            QTest::qWait(500);
            QCOMPARE(_phone->receivedCount("POST /v1/offer"), offersBefore);
            return;
        }
        QDir folder(landsIn == QLatin1String("camera") ? _phoneCamera : _phone->controller().inbox->dir());
        const auto tidy = qScopeGuard([&] { // the camera folder as the other tests know it
            folder.remove(first);
            folder.remove(second);
        });
        QTRY_VERIFY_WITH_TIMEOUT(folder.exists(first) && folder.exists(second), 20000);
        QFile landed(folder.filePath(first));
        QVERIFY(landed.open(QIODevice::ReadOnly));
        QCOMPARE(landed.readAll(), QByteArray("report"));
        QCOMPARE(QImage(folder.filePath(second)).size(), QSize(320, 240));
    }

    // A send dropped from the file manager shows in the strip while it runs, and stops there.
    void aDroppedSendShowsInTheStrip()
    {
        openCamera();
        QTemporaryDir desktop;
        const QString large = desktop.filePath(QStringLiteral("backup.img"));
        QFile file(large);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(endlessSize)); // sparse: nothing written
        file.close();
        dropFiles(_view, {large}, centreOf(pane(1)));
        QTRY_VERIFY(visibleNamed("stripCancel"));
        QTRY_COMPARE(QQmlProperty::read(visibleNamed("stripText"), QStringLiteral("text")).toString(), QStringLiteral("backup.img"));
        QTest::qWait(200);
        grab(QStringLiteral("library-dropped-send.png"));
        click(visibleNamed("stripCancel"));
        QTRY_VERIFY(!visibleNamed("stripCancel"));
        QVERIFY(!QFile::exists(_phoneCamera + QStringLiteral("/backup.img")));
    }

    void search()
    {
        click(named(pane(1), "searchButton"));
        QVERIFY(phone()->searching());
        auto* field = named(pane(1), "searchField");
        QTRY_VERIFY(field->hasActiveFocus());
        type("f");
        QTest::qWait(400);
        QVERIFY(!phone()->hasResults()); // one letter: the prompt
        type("or");
        QTRY_VERIFY(phone()->hasResults());
        QCOMPARE(phone()->results()->count(), 1);
        QCOMPARE(phone()->results()->data(phone()->results()->index(0), EntryListModel::locationRole).toString(),
                 QStringLiteral("Camera / 2024"));
        QTest::qWait(300);
        grab(QStringLiteral("library-search.png"));
    }

    // Resting on a photo row shows its picture card after two seconds; leaving closes it.
    void hoverCard()
    {
        openCamera();
        auto* card = named(home(), "peekCardPeer");
        QVERIFY(card);
        move(QPoint(300, 700)); // from outside the phone's column
        QTest::qWait(100);
        const QPoint beach = centreOf(cell(pane(1), QStringLiteral("beach.jpg")));
        move(beach - QPoint(0, 20));
        move(beach);
        QTest::qWait(1500);
        QVERIFY(!card->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(card->isVisible(), 4000);
        QTRY_VERIFY(named(card, "peekPicture")->property("status").toInt() == 1); // Image.Ready
        grab(QStringLiteral("library-hover-card.png"));
        move(centreOf(cell(pane(1), QStringLiteral("list.txt"))));
        QTRY_VERIFY(!card->isVisible());
    }

    // A row of the phone dragged onto a folder of this PC: the phone is asked to send it there,
    // and the file lands in that folder. The dock shows while the drag is under way.
    void dragFromThePhoneOntoAFolderOfThisPc()
    {
        openCamera();
        click(placeCard(pane(0), 1));
        QTRY_VERIFY(cell(pane(0), QStringLiteral("Landing")));
        auto* source = cell(pane(1), QStringLiteral("beach.jpg"));
        auto* target = cell(pane(0), QStringLiteral("Landing"));
        const QPoint from = centreOf(source);
        QTest::mousePress(&_view, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 12; ++step) {
            const QPoint at = from + (centreOf(target) - from) * step / 12;
            move(at, Qt::LeftButton);
            QTest::qWait(20);
        }
        QTRY_VERIFY(named(home(), "dock")->isVisible());
        // Under the pointer, a copy of the row 260 pixels wide and 8 higher than the row.
        const auto ghosts = itemsUnder(home());
        const auto ghost = std::find_if(ghosts.begin(), ghosts.end(), [](QQuickItem* item) {
            return item->objectName() == QLatin1String("dragGhost") && item->isVisible();
        });
        QVERIFY(ghost != ghosts.end());
        QCOMPARE((*ghost)->size(), QSizeF(260, source->height() + 8));
        const auto ghostTexts = itemsUnder(*ghost);
        QVERIFY(std::any_of(ghostTexts.begin(), ghostTexts.end(), [](QQuickItem* item) {
            return item->isVisible() && item->property("text").toString() == QLatin1String("beach.jpg");
        }));
        QTest::qWait(250);
        grab(QStringLiteral("library-dock.png"));
        QTest::mouseRelease(&_view, Qt::LeftButton, {}, centreOf(target));
        QTRY_VERIFY(!named(home(), "dock")->isVisible());

        const QString landed = _pcShared + QStringLiteral("/Landing/beach.jpg");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(landed), 20000);
        QCOMPARE(QImage(landed).size(), QSize(320, 240));
        QVERIFY(_phone->receivedCount("POST /v1/fs/pull") >= 1);
        QTRY_COMPARE(QQmlProperty::read(named(home(), "toast"), QStringLiteral("text")).toString(), QStringLiteral("Sending to This PC"));
    }

    // Send from the phone's action bar: this PC's column asks for a folder, "Here" in the folder
    // opened there has the phone send the file into it.
    void sendCarriesToAFolderChosenOnTheOtherSide()
    {
        openCamera();
        click(named(cell(pane(1), QStringLiteral("list.txt")), "rowTab"));
        QTRY_VERIFY(named(pane(1), "barSend")->isVisible());
        click(named(pane(1), "barSend"));
        auto* banner = named(pane(0), "carryBanner");
        QTRY_VERIFY(banner->isVisible());
        QVERIFY(!named(pane(1), "carryBanner")->isVisible());
        const auto bannerText = [banner] { return named(banner, "bannerText")->property("text").toString(); };
        QCOMPARE(bannerText(), QStringLiteral("Open the folder you want"));

        click(placeCard(pane(0), 1));
        QTRY_VERIFY(cell(pane(0), QStringLiteral("Landing")));
        doubleClick(cell(pane(0), QStringLiteral("Landing")));
        QTRY_COMPARE(bannerText(), QStringLiteral("Send 1 here"));
        QTest::qWait(300);
        grab(QStringLiteral("library-carry.png"));
        click(named(banner, "landHere"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(_pcShared + QStringLiteral("/Landing/list.txt")), 20000);
        QTRY_VERIFY(!banner->isVisible());
    }

    // Pulling the list down past its top by more than 64 pixels lists the folder again.
    void pullToRefresh()
    {
        openCamera();
        auto* rows = named(pane(1), "entryRows");
        const int listedBefore = _phone->receivedCount("GET /v1/fs/list");
        const QPoint from = rows->mapToScene(QPointF(rows->width() / 2, rows->height() - 40)).toPoint();
        QTest::mousePress(&_view, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 15; ++step) {
            move(from + QPoint(0, 12 * step), Qt::LeftButton);
            QTest::qWait(16);
        }
        QTest::mouseRelease(&_view, Qt::LeftButton, {}, from + QPoint(0, 180));
        QTRY_VERIFY(_phone->receivedCount("GET /v1/fs/list") > listedBefore);
        QTRY_VERIFY(phone()->hereLoaded());
        QVERIFY(cell(pane(1), QStringLiteral("list.txt")));
    }

    // A folder dropped into once stays in the dock: the next drag can be dropped on it there.
    void aFolderDroppedIntoStaysInTheDock()
    {
        openCamera();
        click(placeCard(pane(0), 1));
        QTRY_VERIFY(cell(pane(0), QStringLiteral("Landing")));
        pressAndMove(centreOf(cell(pane(1), QStringLiteral("clip.mp4"))), centreOf(cell(pane(0), QStringLiteral("Landing"))));
        QTest::mouseRelease(&_view, Qt::LeftButton, {}, centreOf(cell(pane(0), QStringLiteral("Landing"))));
        const QDir landing(_pcShared + QStringLiteral("/Landing"));
        QTRY_VERIFY_WITH_TIMEOUT(landing.exists(QStringLiteral("clip.mp4")), 20000);
        const auto landed = landing.entryList(QDir::Files).size();

        const QPoint from = centreOf(cell(pane(1), QStringLiteral("list.txt")));
        pressAndMove(from, from - QPoint(0, 60), 6);
        QQuickItem* recent = nullptr;
        QTRY_VERIFY((recent = named(home(), "dockFolder")) && recent->isVisible());
        moveHeld(from - QPoint(0, 60), centreOf(recent));
        QTest::mouseRelease(&_view, Qt::LeftButton, {}, centreOf(recent));
        QTRY_COMPARE_WITH_TIMEOUT(landing.entryList(QDir::Files).size(), landed + 1, 20000);
    }

    void newFolderThroughTheNameDialog()
    {
        click(placeCard(pane(0), 1));
        QTRY_VERIFY(pc()->hereLoaded());
        click(named(pane(0), "newFolderButton"));
        auto* field = dialogItem("nameField");
        QTRY_VERIFY(field && field->hasActiveFocus());
        type("Trips");
        QTest::qWait(300);
        grab(QStringLiteral("library-name-dialog.png"));
        QTest::keyClick(&_view, Qt::Key_Return);
        QTRY_VERIFY(QFileInfo(_pcShared + QStringLiteral("/Trips")).isDir());
        QTRY_VERIFY(cell(pane(0), QStringLiteral("Trips")));
    }

    // The confirmation names the Trash; the file leaves the folder for the Trash.
    void deleteGoesToTheTrash()
    {
        click(placeCard(pane(0), 1));
        QTRY_VERIFY(cell(pane(0), QStringLiteral("notes.txt")));
        click(named(cell(pane(0), QStringLiteral("notes.txt")), "rowTab"));
        QTRY_VERIFY(named(pane(0), "actionBar")->isVisible());
        click(named(pane(0), "barDelete"));
        auto* title = dialogItem("confirmTitle");
        QTRY_VERIFY(title && title->isVisible());
        QCOMPARE(QQmlProperty::read(title, QStringLiteral("text")).toString(), QStringLiteral("Move to the Trash?"));
        QCOMPARE(QQmlProperty::read(dialogItem("confirmText"), QStringLiteral("text")).toString(),
                 QStringLiteral("notes.txt will go to the Trash on This PC. You can restore it from there."));
        QTest::qWait(300);
        grab(QStringLiteral("library-delete-confirmation.png"));
        click(dialogItem("confirmYes"));
        QTRY_VERIFY(!QFile::exists(_pcShared + QStringLiteral("/notes.txt")));
        QVERIFY(QFile::exists(_xdg.filePath(QStringLiteral("Trash/files/notes.txt"))));
        QTRY_COMPARE(pc()->selectionCount(), 0);
        const auto listed = [this] {
            const auto& shown = pc()->entries()->entries();
            return std::any_of(shown.begin(), shown.end(), [](const RemoteEntry& e) { return e.name == QStringLiteral("notes.txt"); });
        };
        QTRY_VERIFY(!listed());
    }

    // A row of this PC dragged onto the dock's bin goes to the Trash at once, without asking.
    void dropOnTheBinDeletesAtOnce()
    {
        writeFile(_pcShared + QStringLiteral("/old.log"), "old");
        click(placeCard(pane(0), 1));
        pc()->reloadAll(); // the folder may have been listed before the file was written
        QTRY_VERIFY(cell(pane(0), QStringLiteral("old.log")));
        const QPoint from = centreOf(cell(pane(0), QStringLiteral("old.log")));
        pressAndMove(from, from + QPoint(0, 120), 6);
        auto* bin = named(home(), "dockBin");
        QTRY_VERIFY(bin && bin->isVisible());
        moveHeld(from + QPoint(0, 120), centreOf(bin));
        QTest::mouseRelease(&_view, Qt::LeftButton, {}, centreOf(bin));
        QTRY_VERIFY(!QFile::exists(_pcShared + QStringLiteral("/old.log")));
        QVERIFY(QFile::exists(_xdg.filePath(QStringLiteral("Trash/files/old.log"))));
        QTRY_COMPARE(QQmlProperty::read(named(home(), "toast"), QStringLiteral("text")).toString(),
                     QStringLiteral("Moved to the Trash"));
        QVERIFY(!dialogItem("confirmTitle") || !dialogItem("confirmTitle")->isVisible());
    }

    // While a phone's places are on their way, the controller's changes (many a second while
    // files move) ask the phone for them no second time.
    void placesAreAskedForOnceWhileTheyLoad()
    {
        const int asked = _phone->receivedCount("GET /v1/fs/roots");
        LibraryPaneState state;
        state.setPeerId(_phone->me().id);
        for (int change = 0; change < 5; ++change)
            Q_EMIT Dorvo::I().changed();
        QTRY_VERIFY(state.rootsLoaded());
        for (int change = 0; change < 5; ++change)
            Q_EMIT Dorvo::I().changed();
        QTest::qWait(200);
        QCOMPARE(_phone->receivedCount("GET /v1/fs/roots") - asked, 1);
    }

    // A second phone pairs and both greet in turn: the phone column keeps its phone and its very
    // pane, still inside the folder the user opened.
    void aSecondPhoneOnlineTakesNothingOver()
    {
        click(placeCard(pane(1), 1));
        QTRY_VERIFY(!phone()->atHome());
        const QPointer<QQuickItem> shown = pane(1);
        FakePhone second(QStringLiteral("Aardvark")); // first by name
        QCoro::waitFor(second.start());
        const auto paired = settle(second.pair(Dorvo::I().pairingCode()));
        QVERIFY2(!paired.error, paired.describe().constData());
        const auto other = Dorvo::I().peers().at(second.me().id);
        for (int greeting = 0; greeting < 4; ++greeting) {
            QVERIFY(settle(Dorvo::I().hello(greeting % 2 ? phoneOnPc() : other)).value.value_or(false));
            QTest::qWait(150); // a few of the controller's ticks
            QVERIFY(shown && pane(1) == shown.data());
            QCOMPARE(phone()->peerId(), _phone->me().id);
            QVERIFY(!phone()->atHome());
        }
        Dorvo::I().removePeer(other, false);
    }

    // A phone without a bin: a drop on the dock's bin would delete for good, so it asks first
    // with the words of the action bar's Delete. "Keep it" keeps the file; "Delete" deletes it.
    void dropOnTheBinOfAPhoneWithoutOneAsksFirst()
    {
        writeFile(_phoneCamera + QStringLiteral("/old.txt"), "old");
        openCamera();
        phone()->reloadAll();
        QTRY_VERIFY(cell(pane(1), QStringLiteral("old.txt")));
        const auto dropOnBin = [this] {
            const QPoint from = centreOf(cell(pane(1), QStringLiteral("old.txt")));
            pressAndMove(from, from + QPoint(0, 60), 6);
            QQuickItem* bin = nullptr;
            QTRY_VERIFY((bin = named(home(), "dockBin")) && bin->isVisible());
            moveHeld(from + QPoint(0, 60), centreOf(bin));
            QTest::mouseRelease(&_view, Qt::LeftButton, {}, centreOf(bin));
        };
        const auto shownText = [this](const char* name) {
            auto* item = dialogItem(name);
            return item && item->isVisible() ? QQmlProperty::read(item, QStringLiteral("text")).toString() : QString();
        };

        dropOnBin();
        QTRY_COMPARE(shownText("confirmTitle"), QStringLiteral("Delete this?"));
        QCOMPARE(shownText("confirmText"), QStringLiteral("old.txt will be deleted from Pixel."));
        QTest::qWait(300);
        grab(QStringLiteral("library-bin-confirmation.png"));
        click(dialogItem("confirmKeep"));
        QTRY_COMPARE(shownText("confirmTitle"), QString());
        QTest::qWait(300);
        QVERIFY(QFile::exists(_phoneCamera + QStringLiteral("/old.txt")));

        dropOnBin();
        QTRY_COMPARE(shownText("confirmTitle"), QStringLiteral("Delete this?"));
        click(dialogItem("confirmYes"));
        QTRY_VERIFY(!QFile::exists(_phoneCamera + QStringLiteral("/old.txt")));
        QTRY_COMPARE(QQmlProperty::read(named(home(), "toast"), QStringLiteral("text")).toString(), QStringLiteral("Deleted"));
    }

    // Out of a long folder scrolled far down, then a filter, tiles, rows and "All" again: the
    // rows are the folder's own and they act.
    void rowsFollowTheFolderThroughFiltersAndViews()
    {
        const QString documents = _pcShared + QStringLiteral("/Documents");
        for (int i = 0; i < 200; ++i)
            writeFile(documents + QStringLiteral("/Long/item_%1.txt").arg(i, 3, 10, QLatin1Char('0')), "x");
        const QStringList shown{QStringLiteral("Long"), QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.pdf"),
                                QStringLiteral("d.txt"), QStringLiteral("e.mp3"), QStringLiteral("f.zip")};
        for (const auto& name : shown.mid(1))
            writeFile(documents + QLatin1Char('/') + name, "x");
        click(placeCard(pane(0), 1));
        pc()->reloadAll();
        QTRY_VERIFY(cell(pane(0), QStringLiteral("Documents")));
        doubleClick(cell(pane(0), QStringLiteral("Documents")));
        QTRY_VERIFY(cell(pane(0), QStringLiteral("Long")));
        doubleClick(cell(pane(0), QStringLiteral("Long")));
        QTRY_VERIFY(cell(pane(0), QStringLiteral("item_000.txt")));

        auto* rows = named(named(pane(0), "folderEntries"), "entryRows");
        const QPoint inRows = centreOf(rows);
        for (int turn = 0; turn < 200 && rows->property("contentY").toDouble() < 40 * 72; ++turn) {
            QWheelEvent wheel(QPointF(inRows), _view.mapToGlobal(QPointF(inRows)), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(&_view, &wheel);
            QTest::qWait(10);
        }
        QTRY_VERIFY(cell(pane(0), QStringLiteral("item_045.txt")));

        click(named(pane(0), "backButton"));
        QTRY_VERIFY(cell(pane(0), QStringLiteral("c.pdf")));
        click(named(pane(0), "chipPhotos"));
        click(named(pane(0), "viewTiles"));
        QTRY_VERIFY(cell(pane(0), QStringLiteral("a.jpg")));
        click(named(pane(0), "viewRows"));
        click(named(pane(0), "chipAll"));
        QTest::qWait(300);
        grab(QStringLiteral("library-rows-after-filters.png"));

        // What the rows view shows at each row, in order: the delegates the view itself holds,
        // not the ones it keeps aside for reuse.
        const auto rowNames = [this] {
            QStringList seen;
            auto* shownRows = named(named(pane(0), "folderEntries"), "entryRows");
            for (int row = 0; shownRows && row < shownRows->property("count").toInt(); ++row) {
                QQuickItem* rowItem = nullptr;
                QMetaObject::invokeMethod(shownRows, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, rowItem), Q_ARG(int, row));
                seen << (rowItem ? rowItem->property("name").toString() : QString());
            }
            return seen;
        };
        QStringList listed;
        for (const auto& entry : pc()->entries()->entries())
            listed << entry.name;
        QTRY_COMPARE(rowNames(), listed);
        listed.sort();
        QCOMPARE(listed, shown);

        auto* shownRows = named(named(pane(0), "folderEntries"), "entryRows");
        QQuickItem* longRow = nullptr;
        QMetaObject::invokeMethod(shownRows, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, longRow),
                                  Q_ARG(int, int(rowNames().indexOf(QStringLiteral("Long")))));
        doubleClick(longRow);
        QTRY_COMPARE(pc()->title(), QStringLiteral("Long"));
        QDir(documents).removeRecursively();
    }

    void cleanupTestCase()
    {
        DesktopSettings::I().setProView(false);
    }

private:
    std::shared_ptr<Peer> phoneOnPc() const
    {
        const auto found = Dorvo::I().peers().find(_phone->me().id);
        return found == Dorvo::I().peers().end() ? nullptr : found->second;
    }

    QQuickItem* home() const { return named(_view.contentItem(), "libraryHome"); }
    QQuickItem* pane(int column) const { return named(home(), QStringLiteral("pane%1").arg(column).toLatin1().constData()); }
    // Items of the dialogs, which show in the window's overlay.
    QQuickItem* dialogItem(const char* name) const { return named(_view.contentItem(), name); }
    LibraryPaneState* stateOf(int column) const
    {
        auto* item = pane(column);
        return item ? item->findChild<LibraryPaneState*>() : nullptr;
    }
    LibraryPaneState* pc() const { return stateOf(0); }
    LibraryPaneState* phone() const { return stateOf(1); }

    static QQuickItem* named(QQuickItem* under, const char* name)
    {
        for (auto* item : itemsUnder(under)) {
            if (item->objectName() == QLatin1String(name))
                return item;
        }
        return nullptr;
    }

    // The visible entry cell of that name in the pane, or null.
    static QQuickItem* cell(QQuickItem* pane, const QString& name)
    {
        if (!pane)
            return nullptr;
        for (auto* item : itemsUnder(pane)) {
            if (item->property("peekable").isValid() && item->property("name").toString() == name && item->isVisible() &&
                item->window())
                return item;
        }
        return nullptr;
    }

    static QQuickItem* placeCard(QQuickItem* pane, int row)
    {
        for (auto* item : itemsUnder(pane)) {
            if (item->property("placeId").isValid() && item->property("index").toInt() == row)
                return item;
        }
        return nullptr;
    }

    static bool previewShown(QQuickItem* cell)
    {
        auto* preview = named(cell, "preview");
        return preview && preview->property("status").toInt() == 1; // Image.Ready
    }

    static QPoint centreOf(QQuickItem* item)
    {
        return item->mapToScene(item->boundingRect().center()).toPoint();
    }

    void click(QQuickItem* item, Qt::KeyboardModifiers modifiers = {})
    {
        QVERIFY(item);
        QTest::mouseClick(&_view, Qt::LeftButton, modifiers, centreOf(item));
        QTest::qWait(50);
    }

    // Runs steps over the phone's column: "click NAME", "ctrl-click NAME", "shift-click NAME",
    // "double-click NAME", "right-click NAME" (NAME "empty" is the list's empty space below the
    // entries), "key SEQUENCE" (as QKeySequence writes it), "type TEXT" and "button NAME" (a
    // click on the pane's control of that object name).
    void runSteps(const QStringList& steps)
    {
        for (const auto& step : steps) {
            const QString verb = step.section(QLatin1Char(' '), 0, 0);
            const QString rest = step.section(QLatin1Char(' '), 1);
            if (verb == QLatin1String("button")) {
                click(named(pane(1), rest.toLatin1().constData()));
            } else if (verb == QLatin1String("key")) {
                const auto combination = QKeySequence::fromString(rest)[0];
                QTest::keyClick(&_view, combination.key(), combination.keyboardModifiers());
            } else if (verb == QLatin1String("type")) {
                type(rest.toUtf8().constData());
            } else {
                QPoint at;
                if (rest == QLatin1String("empty")) {
                    auto* rows = named(pane(1), phone()->searching() ? "searchEntries" : "folderEntries");
                    QVERIFY(rows);
                    at = rows->mapToScene(QPointF(rows->width() / 2, rows->height() - 30)).toPoint();
                } else {
                    QTRY_VERIFY2(cell(pane(1), rest), qPrintable(rest));
                    at = centreOf(cell(pane(1), rest));
                }
                const Qt::KeyboardModifiers modifiers = verb == QLatin1String("ctrl-click")    ? Qt::ControlModifier
                                                        : verb == QLatin1String("shift-click") ? Qt::ShiftModifier
                                                                                               : Qt::NoModifier;
                if (verb == QLatin1String("double-click")) {
                    QTest::mouseDClick(&_view, Qt::LeftButton, {}, at);
                } else {
                    const auto button = verb == QLatin1String("right-click") ? Qt::RightButton : Qt::LeftButton;
                    QTest::mouseClick(&_view, button, modifiers, at);
                }
            }
            QTest::qWait(80); // past the double-click interval, so that clicks stay single
        }
    }

    void startSearchFor(const char* text)
    {
        if (!phone()->searching())
            click(named(pane(1), "searchButton"));
        QTRY_VERIFY(named(pane(1), "searchField")->hasActiveFocus());
        type(text);
        QTRY_VERIFY(phone()->hasResults() && !phone()->busy());
    }

    // The visible item of that name in the library, or null.
    QQuickItem* visibleNamed(const char* name) const
    {
        for (auto* item : itemsUnder(home())) {
            if (item->objectName() == QLatin1String(name) && item->isVisible())
                return item;
        }
        return nullptr;
    }

    // Whether some visible text item in the window reads `text` (a tooltip, a message).
    bool showsText(const QString& text) const
    {
        for (auto* item : itemsUnder(_view.contentItem())) {
            if (item->isVisible() && item->property("text").toString() == text)
                return true;
        }
        return false;
    }

    void doubleClick(QQuickItem* item)
    {
        QVERIFY(item);
        QTest::mouseDClick(&_view, Qt::LeftButton, {}, centreOf(item));
        QTest::qWait(50);
    }


    // Moves the pointer to `at` with these buttons held.
    // Presses at `from` and moves the pressed pointer to `to` in `steps` steps; no release.
    void pressAndMove(QPoint from, QPoint to, int steps = 12)
    {
        QTest::mousePress(&_view, Qt::LeftButton, {}, from);
        moveHeld(from, to, steps);
    }
    void moveHeld(QPoint from, QPoint to, int steps = 8)
    {
        for (int step = 1; step <= steps; ++step) {
            move(from + (to - from) * step / steps, Qt::LeftButton);
            QTest::qWait(20);
        }
    }

    void move(QPoint at, Qt::MouseButtons buttons = Qt::NoButton)
    {
        QMouseEvent event(QEvent::MouseMove, QPointF(at), _view.mapToGlobal(QPointF(at)), Qt::NoButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&_view, &event);
    }

    // Types the text into the focused item, key by key.
    void type(const char* text)
    {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(&_view, *c);
    }

    void openCamera()
    {
        phone()->goPlace(1);
        QTRY_VERIFY(phone()->hereLoaded());
        QTRY_VERIFY(cell(pane(1), QStringLiteral("beach.jpg")));
    }

    void grab(const QString& fileName)
    {
        const auto image = _view.grabWindow();
        QVERIFY2(image.save(QStringLiteral(GRABS_DIR "/") + fileName), qPrintable(fileName));
    }

    QTemporaryDir _data;
    QTemporaryDir _xdg;
    QTemporaryDir _phoneFiles;
    QString _pcShared;
    QString _phoneCamera;
    SharedRoots _phoneRoots;
    std::unique_ptr<FakePhone> _phone;
    QQuickView _view;
};

QTEST_MAIN(LibraryViewTest)
#include "library_view_test.moc"
