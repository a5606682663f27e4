// How a library column arranges a folder (filter, sort, kind chips), how its list models follow
// a new listing row by row, and how files dropped from other programs find a free name.

#include "ui/library/dropped_files.h"
#include "ui/library/entry_order.h"
#include "ui/library/entry_values.h"
#include "ui/library/library_thumbs.h"
#include "ui/library/trail_fit.h"
#include "ui/models/entry_list_model.h"
#include "ui/models/place_list_model.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

using namespace dorvo;
using namespace std::chrono_literals;

// Lets EntrySort serve as a QTest data column.
Q_DECLARE_METATYPE(dorvo::EntrySort)

namespace {
// Every entry lies in root "pics" under "Camera/", so the model keys it as "pics/Camera/<name>",
// as the rowOf lookups below show. modifiedMs counts milliseconds since the epoch, and when none
// is given the entry has no time.
RemoteEntry entry(const char* name, bool folder = false, qint64 size = 0, std::optional<qint64> modifiedMs = std::nullopt)
{
    RemoteEntry e;
    e.root = QStringLiteral("pics");
    e.name = QString::fromUtf8(name);
    e.path = QStringLiteral("Camera/") + e.name;
    e.folder = folder;
    e.size = size;
    if (modifiedMs)
        e.modified = Time(std::chrono::milliseconds(*modifiedMs));
    return e;
}

QStringList namesOf(const std::vector<RemoteEntry>& entries)
{
    QStringList names;
    for (const auto& e : entries)
        names << e.name;
    return names;
}

// Reads the names through nameRole row by row, the way a view would see them.
QStringList shownNames(const EntryListModel& model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.data(model.index(row), EntryListModel::nameRole).toString();
    return names;
}

std::vector<RemoteEntry> entriesNamed(std::initializer_list<const char*> names)
{
    std::vector<RemoteEntry> entries;
    for (const char* name : names)
        entries.push_back(entry(name));
    return entries;
}

QStringList list(std::initializer_list<const char*> texts)
{
    // Converts the literals from UTF-8 so they compare directly with the model's and arranger's
    // QString names.
    QStringList strings;
    for (const char* text : texts)
        strings << QString::fromUtf8(text);
    return strings;
}

// QVERIFY here returns only from this helper, though the test is still marked failed.
void writeFile(const QString& path, const QByteArray& contents = "x")
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}
} // namespace

class LibraryOrderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sorting_data()
    {
        QTest::addColumn<EntrySort>("sort");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("expected");
        // Folders B and a, files c.txt and A.jpg; folders stay first whatever the direction.
        QTest::newRow("name up") << EntrySort::name << true << list({"a", "B", "A.jpg", "c.txt"});
        // Names compare without regard to case: a comes before B and A.jpg before c.txt, and the
        // reverse when going down.
        QTest::newRow("name down") << EntrySort::name << false << list({"B", "a", "c.txt", "A.jpg"});
        // Under the type sort folders take the kind of their name: "other", after the picture
        // and the document.
        QTest::newRow("type up") << EntrySort::type << true << list({"A.jpg", "c.txt", "a", "B"});
    }

    void sorting()
    {
        QFETCH(EntrySort, sort);
        QFETCH(bool, ascending);
        QFETCH(QStringList, expected);
        const std::vector<RemoteEntry> listing{entry("B", true), entry("c.txt"), entry("a", true), entry("A.jpg")};
        // arranged takes the pick, the sort and its direction together with a listing, and returns
        // the kept entries in their new order.
        QCOMPARE(namesOf(arranged({Pick::all, sort, ascending}, listing)), expected);
    }

    void tiesGoByNameAscendingWhateverTheDirection()
    {
        const std::vector<RemoteEntry> listing{entry("b.bin", false, 10), entry("a.bin", false, 10), entry("big.bin", false, 99)};
        // Going down by size, big.bin at 99 leads; a.bin and b.bin tie at 10 and still go by name
        // ascending.
        QCOMPARE(namesOf(arranged({Pick::all, EntrySort::size, false}, listing)), list({"big.bin", "a.bin", "b.bin"}));
        QCOMPARE(namesOf(arranged({Pick::all, EntrySort::size, true}, listing)), list({"a.bin", "b.bin", "big.bin"}));
    }

    void entriesWithoutATimeAreTheOldest()
    {
        // -5000 is a time before the epoch but still counts as a time, so it ranks above the entry
        // that has none.
        const std::vector<RemoteEntry> listing{entry("new.txt", false, 0, 2000), entry("none.txt"), entry("old.txt", false, 0, -5000)};
        // Newest first: 2000 ms, then -5000 ms, then the entry without a time, last.
        QCOMPARE(namesOf(arranged({Pick::all, EntrySort::date, false}, listing)), list({"new.txt", "old.txt", "none.txt"}));
    }

    void filtersKeepTheirKindAndNeverFolders()
    {
        const std::vector<RemoteEntry> listing{entry("Photos.jpg", true), entry("x.jpg"), entry("y.mp4"), entry("z", true)};
        // The image pick keeps only files: the folder named Photos.jpg is left out despite its
        // extension.
        QCOMPARE(namesOf(arranged({Pick::image, EntrySort::name, true}, listing)), list({"x.jpg"}));
        // The folders pick keeps both folders, whatever their names.
        QCOMPARE(namesOf(arranged({Pick::folders, EntrySort::name, true}, listing)), list({"Photos.jpg", "z"}));
        QCOMPARE(arranged({Pick::all, EntrySort::name, true}, listing).size(), size_t(4));
    }

    // The chips count the kinds in one fixed order, whatever the counts and the order the kinds
    // first occur in: a chip stays under the pointer as the folder changes.
    void chipsCountKinds_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("chips");
        // Photos come before Videos here and in the next row, even though the counts are swapped.
        QTest::newRow("photos most") << list({"1.jpg", "1.mp4", "dir/", "2.jpg", "2.mp4", "3.jpg"})
                                     << list({"Folders 1", "Photos 3", "Videos 2"});
        QTest::newRow("videos most") << list({"1.mp4", "2.mp4", "3.mp4", "1.jpg", "dir/"})
                                     << list({"Folders 1", "Photos 1", "Videos 3"});
        // Kinds that do not occur get no chip, so there is no "Folders 0", and Videos come before
        // Docs.
        QTest::newRow("no folders") << list({"a.pdf", "b.mp4"}) << list({"Videos 1", "Docs 1"});
    }

    void chipsCountKinds()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, chips);
        std::vector<RemoteEntry> listing;
        for (const auto& name : names)
            listing.push_back(name.endsWith(QLatin1Char('/')) ? entry(name.chopped(1).toUtf8().constData(), true)
                                                              : entry(name.toUtf8().constData()));
        QStringList shown;
        // pickCounts gives each kind with its count, and pickLabel gives the word shown on the
        // chip.
        for (const auto& [pick, count] : pickCounts(listing))
            shown << pickLabel(pick) + QLatin1Char(' ') + QString::number(count);
        QCOMPARE(shown, chips);
    }

    // A trail too wide keeps the device and the folder on show and leaves out the middle,
    // keeping as many crumbs before the last as fit; one that fits is shown whole. Where even the
    // ends do not fit, the gap stands for the device, and a folder name too wide on its own is
    // shown alone in the room there is, to be elided: the trail is never cut mid-name.
    void trailKeepsBothEnds_data()
    {
        QTest::addColumn<std::vector<double>>("names");
        QTest::addColumn<double>("available");
        QTest::addColumn<std::vector<int>>("shown");
        QTest::addColumn<double>("lastRoom");
        // 310 of names and four separators of 10: 350 in all; the gap is 10 too.
        const std::vector<double> five{50, 70, 70, 70, 50};
        // The full width of 350 fits exactly, and the folder keeps its own 50.
        QTest::newRow("fits") << five << 350.0 << std::vector<int>{0, 1, 2, 3, 4} << 50.0;
        // One 70 middle crumb is dropped: 50+10+10+10+70+10+70+10 placed before the folder makes
        // 240, leaving 349 - 240 = 109 for it. Crumb 1 goes, and the crumbs nearest the folder
        // stay.
        QTest::newRow("one left out") << five << 349.0 << std::vector<int>{0, -1, 2, 3, 4} << 109.0;
        // 50, a separator, the gap and another separator make 80 before the folder, leaving 140 -
        // 80 = 60.
        QTest::newRow("only the ends") << five << 140.0 << std::vector<int>{0, -1, 4} << 60.0;
        // At 130 the device, gap and folder use every unit, so the folder gets exactly its 50.
        QTest::newRow("the ends just fit") << five << 130.0 << std::vector<int>{0, -1, 4} << 50.0;
        // The gap and a separator, 20 in all, come before the folder, leaving 129 - 20 = 109.
        QTest::newRow("the device gives way") << five << 129.0 << std::vector<int>{-1, 4} << 109.0;
        // The gap, a separator and the folder's 50 would need 70, one more than 69, so the folder
        // stands alone with all 69.
        QTest::newRow("the folder alone") << five << 69.0 << std::vector<int>{4} << 69.0;
        QTest::newRow("the folder elided") << five << 40.0 << std::vector<int>{4} << 40.0;
        // Even with no width at all, the folder is still the one crumb shown.
        QTest::newRow("no room at all") << five << 0.0 << std::vector<int>{4} << 0.0;
        // 60+10+40 = 110 is over 100, and there is no middle to leave out, so the gap replaces the
        // device: 100 - 20 = 80.
        QTest::newRow("two crumbs, the device gives way") << std::vector<double>{60, 40} << 100.0 << std::vector<int>{-1, 1}
                                                           << 80.0;
        // Even the gap beside a 300-wide folder is too wide, so the folder alone takes all 100, to
        // be elided.
        QTest::newRow("two crumbs, the folder elided") << std::vector<double>{300, 300} << 100.0 << std::vector<int>{1}
                                                        << 100.0;
        // With a single crumb the device is also the folder, and it alone is shown in the room
        // there is.
        QTest::newRow("the device alone, elided") << std::vector<double>{200} << 100.0 << std::vector<int>{0} << 100.0;
    }

    void trailKeepsBothEnds()
    {
        QFETCH(std::vector<double>, names);
        QFETCH(double, available);
        QFETCH(std::vector<int>, shown);
        QFETCH(double, lastRoom);
        // Separator and gap are both 10, so their order in the call does not change these cases.
        const auto fit = fitTrail(names, 10, 10, available);
        QCOMPARE(fit.crumbs, shown);
        // lastRoom is the available width less everything placed before the last crumb.
        QCOMPARE(fit.lastRoom, lastRoom);
    }

    void alreadyThereLooksAtRootAndParent()
    {
        const auto a = entry("a.jpg");
        auto sub = entry("b.jpg");
        sub.path = QStringLiteral("Camera/2024/b.jpg");
        // True when each entry is in root pics, directly under Camera.
        QVERIFY(alreadyThere({a}, QStringLiteral("pics"), QStringLiteral("Camera")));
        // One entry deeper, in Camera/2024, is enough to make it false.
        QVERIFY(!alreadyThere({a, sub}, QStringLiteral("pics"), QStringLiteral("Camera")));
        QVERIFY(!alreadyThere({a}, QStringLiteral("other"), QStringLiteral("Camera")));
        // An empty list is never already there.
        QVERIFY(!alreadyThere({}, QStringLiteral("pics"), QStringLiteral("Camera")));
    }

    void entriesSurviveTheWayThroughQml()
    {
        // A size past 32 bits and a time with a millisecond part show that neither is cut on the
        // way through.
        const auto withTime = entry("a.jpg", false, 1234567890123LL, 1700000000123LL);
        // The QVariant form is what passes to and from QML.
        const auto back = entriesFromVariant(entriesToVariant({withTime, entry("d", true)}));
        QCOMPARE(back.size(), size_t(2));
        QCOMPARE(back[0].key(), withTime.key());
        QCOMPARE(back[0].size, withTime.size);
        QCOMPARE(back[0].modified, withTime.modified);
        QVERIFY(back[1].folder);
        // A folder without a time comes back without one, not with a zero time.
        QVERIFY(!back[1].modified);
    }

    // A new listing is brought in without a reset: gone rows removed, new ones inserted, the
    // order changed as a layout change that persistent indexes follow, changed values updated.
    void entryRowsFollowANewListing()
    {
        EntryListModel model;
        // The tester checks every signal the model emits against its rows as they stand.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        model.setEntries(entriesNamed({"a", "b", "c", "d"}));
        QCOMPARE(shownNames(model), list({"a", "b", "c", "d"}));
        QCOMPARE(model.rowOf(QStringLiteral("pics/Camera/c")), 2);
        // A persistent index on c, to follow it through the reordering.
        const QPersistentModelIndex c = model.index(2);

        auto next = entriesNamed({"d", "c", "e", "a"});
        next[3].size = 42;
        model.setEntries(next);
        QCOMPARE(shownNames(model), list({"d", "c", "e", "a"}));
        QCOMPARE(resets.count(), 0);
        QCOMPARE(removed.count(), 1); // "b"
        // The first listing counts as well: setEntries inserts into an empty model rather than
        // resetting it.
        QCOMPARE(inserted.count(), 2); // the first listing, then "e"
        // c moved from row 2 to row 1 through a layout change, and its persistent index followed
        // it.
        QCOMPARE(c.row(), 1);
        // a keeps its key, but its size changed to 42, so its row is updated in place.
        QCOMPARE(model.data(model.index(3), EntryListModel::sizeRole).toDouble(), 42.0);
        QCOMPARE(model.rowOf(QStringLiteral("pics/Camera/e")), 2);

        changed.clear();
        // The same listing again changes nothing and emits no dataChanged.
        model.setEntries(next);
        QCOMPARE(changed.count(), 0);
        model.setEntries({});
        QCOMPARE(model.count(), 0);
        // An empty listing empties the model, and keys no longer have a row.
        QCOMPARE(model.rowOf(QStringLiteral("pics/Camera/c")), -1);
    }

    // Another folder replaces every row, even rows with the same keys, and is looked up anew.
    void anotherFolderReplacesEveryRow()
    {
        EntryListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setEntries(entriesNamed({"a", "b"}));
        QCOMPARE(model.rowOf(QStringLiteral("pics/Camera/b")), 1);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy counted(&model, &EntryListModel::countChanged);
        // A new folder is one removal of all rows and one insertion, even though b appears in
        // both.
        model.replaceAll(entriesNamed({"b", "c", "d"}));
        QCOMPARE(shownNames(model), list({"b", "c", "d"}));
        QCOMPARE(removed.count(), 1);
        QCOMPARE(inserted.count(), 1);
        // countChanged fires once, for the move from 2 rows to 3.
        QCOMPARE(counted.count(), 1);
        // b is looked up anew and found at row 0 in the new folder.
        QCOMPARE(model.rowOf(QStringLiteral("pics/Camera/b")), 0);
        QCOMPARE(model.rowOf(QStringLiteral("pics/Camera/a")), -1);
    }

    void selectionTouchesOnlyItsRows()
    {
        QStringList selected{QStringLiteral("pics/Camera/b")};
        EntryListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The model asks this predicate whether a key is selected, while the test keeps the set of
        // selected keys itself.
        model.setSelectedTest([&](const QString& key) { return selected.contains(key); });
        model.setEntries(entriesNamed({"a", "b", "c"}));
        QVERIFY(model.data(model.index(1), EntryListModel::selectedRole).toBool());
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // The set is changed first, and only then is the model told which keys changed.
        selected << QStringLiteral("pics/Camera/c");
        model.selectionChanged({QStringLiteral("pics/Camera/c")});
        // Only row 2, for c, is updated; rows a and b get no signal.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex().row(), 2);
        QVERIFY(model.data(model.index(2), EntryListModel::selectedRole).toBool());
    }

    void previewsOnlyForPicturesAndVideos()
    {
        EntryListModel model;
        model.setEntries({entry("a.jpg"), entry("b.txt"), entry("c", true), entry("d.mp4")});
        // Pictures get a thumbnail URL from the librarythumb image provider.
        QVERIFY(model.data(model.index(0), EntryListModel::thumbRole).toString().startsWith(QStringLiteral("image://librarythumb/")));
        // A document, and below it a folder, get no thumbnail.
        QVERIFY(model.data(model.index(1), EntryListModel::thumbRole).toString().isEmpty());
        QVERIFY(model.data(model.index(2), EntryListModel::thumbRole).toString().isEmpty());
        // A video has a picture to show.
        QVERIFY(!model.data(model.index(3), EntryListModel::pictureRole).toString().isEmpty());
        QVERIFY(!model.data(model.index(1), EntryListModel::peekableRole).toBool());
        // Only pictures and videos can be peeked at: d.mp4 can, b.txt cannot.
        QVERIFY(model.data(model.index(3), EntryListModel::peekableRole).toBool());
    }

    void placeMarks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mark");
        // The first three Latin letters or digits, in upper case.
        QTest::newRow("letters") << QStringLiteral("Pictures") << QStringLiteral("PIC");
        // Punctuation and spaces are skipped, leaving M, Y, P.
        QTest::newRow("skips the rest") << QStringLiteral("m-y p!cs") << QStringLiteral("MYP");
        QTest::newRow("digits") << QStringLiteral("2024 trip") << QStringLiteral("202");
        // A name with fewer than three usable characters gives a shorter mark.
        QTest::newRow("short") << QStringLiteral("a1") << QStringLiteral("A1");
        // Cyrillic letters do not count, and with nothing left the mark falls back to DIR.
        QTest::newRow("nothing left") << QStringLiteral("Фото") << QStringLiteral("DIR");
    }

    void placeMarks()
    {
        QFETCH(QString, name);
        QFETCH(QString, mark);
        QCOMPARE(PlaceListModel::markOf(name), mark);
    }

    void placesKeepTheInbox()
    {
        PlaceListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The place keyed dorvo is never removable, while with the flag true the other place is.
        model.setPlaces({{QStringLiteral("dorvo"), QStringLiteral("Dorvo"), {}}, {QStringLiteral("x"), QStringLiteral("Music"), {}}}, true);
        QCOMPARE(model.count(), 2);
        QVERIFY(!model.data(model.index(0), PlaceListModel::removableRole).toBool());
        QVERIFY(model.data(model.index(1), PlaceListModel::removableRole).toBool());
        // The same places with the flag false make the other place unremovable too.
        model.setPlaces(model.places(), false);
        QVERIFY(!model.data(model.index(1), PlaceListModel::removableRole).toBool());
    }

    void droppedFilesTakeFreeNames_data()
    {
        QTest::addColumn<QString>("existing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << QString() << QStringLiteral("report.pdf");
        // A taken name gets " (1)" before its extension.
        QTest::newRow("taken") << QStringLiteral("report.pdf") << QStringLiteral("report (1).pdf");
        // A name starting with a dot has no extension, so the number goes at the end.
        QTest::newRow("dot file") << QStringLiteral(".env") << QStringLiteral(".env (1)");
        // Only the last extension counts, so the number goes before .gz.
        QTest::newRow("two dots") << QStringLiteral("archive.tar.gz") << QStringLiteral("archive.tar (1).gz");
    }

    void droppedFilesTakeFreeNames()
    {
        QFETCH(QString, existing);
        QFETCH(QString, expected);
        QTemporaryDir folder;
        if (!existing.isEmpty())
            writeFile(folder.filePath(existing));
        // With nothing in the folder, the free case tries report.pdf.
        const QString name = existing.isEmpty() ? QStringLiteral("report.pdf") : existing;
        QCOMPARE(freeTarget(folder.path(), name), folder.filePath(expected));
    }

    void droppedFilesAndFoldersAreCopiedBesideWhatIsThere()
    {
        QTemporaryDir from;
        QTemporaryDir into;
        QVERIFY(QDir(from.path()).mkpath(QStringLiteral("one")) && QDir(from.path()).mkpath(QStringLiteral("two")));
        QVERIFY(QDir(from.path()).mkpath(QStringLiteral("photos/inner")));
        writeFile(from.filePath(QStringLiteral("one/report.pdf")), "first");
        writeFile(from.filePath(QStringLiteral("two/report.pdf")), "second");
        writeFile(from.filePath(QStringLiteral("photos/inner/a.jpg")), "picture");
        writeFile(into.filePath(QStringLiteral("report.pdf")), "kept");
        QVERIFY(QDir(into.path()).mkpath(QStringLiteral("photos")));

        // Two report.pdf files from different folders, a folder, and a path that does not exist.
        copyDropped({from.filePath(QStringLiteral("one/report.pdf")), from.filePath(QStringLiteral("two/report.pdf")),
                     from.filePath(QStringLiteral("photos")), from.filePath(QStringLiteral("gone.txt"))},
                    into.path());

        const auto read = [&](const char* name) {
            QFile file(into.filePath(QString::fromLatin1(name)));
            // Gives "missing" when the file cannot be opened, so an absent copy fails the
            // comparison by its value.
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
        };
        // The file that was already there is left as it was.
        QCOMPARE(read("report.pdf"), QByteArray("kept"));
        QCOMPARE(read("report (1).pdf"), QByteArray("first"));
        // The second copy skips the name the first one just took and goes to (2).
        QCOMPARE(read("report (2).pdf"), QByteArray("second"));
        // The folder is copied whole, under a free name, since photos already exists.
        QCOMPARE(read("photos (1)/inner/a.jpg"), QByteArray("picture"));
        // A source that does not exist produces nothing in the target.
        QVERIFY(!QFile::exists(into.filePath(QStringLiteral("gone.txt"))));
    }

    // Grid previews come cropped to the middle of the requested square, corners cut round.
    void previewsAreCroppedAndRounded()
    {
        QImage wide(300, 200, QImage::Format_RGB32);
        wide.fill(Qt::red);
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 50; ++x)
                wide.setPixel(x, y, qRgb(0, 0, 255)); // the left edge, cropped away
        // A centred square 200 wide, taken from the 300 columns, keeps columns 50 to 249. The blue
        // strip from 0 to 49 is gone, so pixel (0, 100) is red.
        const auto square = LibraryThumbs::shaped(wide, QSize(200, 200), 0);
        QCOMPARE(square.size(), QSize(200, 200));
        QCOMPARE(square.pixel(0, 100), qRgb(255, 0, 0));
        // A non-zero third argument cuts the corners: both checked corners are transparent, while
        // the middle of the top edge and the centre stay opaque.
        const auto rounded = LibraryThumbs::shaped(wide, QSize(200, 200), 0.1);
        QCOMPARE(rounded.size(), QSize(200, 200));
        QCOMPARE(qAlpha(rounded.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(rounded.pixel(199, 199)), 0);
        QCOMPARE(qAlpha(rounded.pixel(100, 0)), 255);
        QCOMPARE(qAlpha(rounded.pixel(100, 100)), 255);
        // A null image gives a null result.
        QVERIFY(LibraryThumbs::shaped(QImage(), QSize(10, 10), 0.1).isNull());
        QCOMPARE(LibraryThumbs::shaped(wide, QSize(), 0.1).size(), wide.size()); // no size asked: as decoded
    }
};

QTEST_GUILESS_MAIN(LibraryOrderTest)
#include "library_order_test.moc"
