/*
 * Checks the Qt list models that present the controller's transfers, landed files and peers, plus
 * a generic record model and a row-limiting proxy, against the signals a view relies on. Each test
 * builds a Dorvo controller over a temporary data directory and wraps a model around it. It
 * attaches QAbstractItemModelTester, changes the controller's lists or records and emits its
 * changed signal. QSignalSpy counts insert, remove, move, reset and dataChanged signals.
 * Persistent indexes show whether rows keep their identity across an update instead of being
 * reset.
 */
#include "ui/models/landed_list_model.h"
#include "ui/models/peer_list_model.h"
#include "ui/models/record_list_model.h"
#include "ui/models/shown_rows_model.h"
#include "ui/models/transfer_list_model.h"

#include "core/controller/dorvo.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace dorvo;
using namespace std::chrono_literals;

namespace {
// Rows of plain numbers, to check how the rows are brought in line with a list.
class NumberModel : public RecordListModel<int> {
public:
    using RecordListModel<int>::sync;

    // Only DisplayRole carries the number; any other role, or an index recordAt cannot resolve,
    // gives an invalid QVariant.
    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* number = recordAt(index);
        return number && role == Qt::DisplayRole ? QVariant(*number) : QVariant();
    }

    // Reads every row back through data(), so a test can compare the model's visible order with
    // the list it was synced to.
    QList<int> shown() const
    {
        QList<int> numbers;
        for (int row = 0; row < rowCount(); ++row)
            numbers << data(index(row), Qt::DisplayRole).toInt();
        return numbers;
    }
};

// Builds a queued incoming transfer with one file, a.jpg of the given size; transferRoles relies
// on that file for CurrentFileRole and on the size for TotalBytesRole.
std::shared_ptr<Transfer> incoming(const QString& id, qint64 size = 100)
{
    return std::make_shared<IncomingTransfer>(id, QStringLiteral("phone-1"),
                                              std::vector<TransferFile>{{QStringLiteral("0"), QStringLiteral("a.jpg"), size}},
                                              std::nullopt);
}

// Each file's size equals its index and its name embeds it, so rows can be told apart by name; no
// path is set, which is why PathRole reads as invalid.
std::shared_ptr<LandedFile> landedFile(int i)
{
    auto file = std::make_shared<LandedFile>();
    file->name = QStringLiteral("file %1.txt").arg(i);
    file->size = i;
    file->from = QStringLiteral("Pixel");
    return file;
}

// A peer starts with no host and no last-seen time, which the peer test reads as offline; its
// platform value makes IsPhoneRole true.
std::shared_ptr<Peer> peer(const QString& id)
{
    auto peer = std::make_shared<Peer>();
    peer->id = id;
    peer->name = QStringLiteral("Pixel ") + id;
    peer->platform = QStringLiteral("android");
    return peer;
}

// dataChanged carries the changed roles as its third argument; by Qt's convention an empty list
// there means every role.
QList<int> rolesOf(const QSignalSpy& spy, int at)
{
    return spy.at(at).at(2).value<QList<int>>();
}
} // namespace

class ListModelsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the list before and after one sync and how many insert, remove and move
    // signals that sync must emit, so the counts pin down how changes are grouped: {1,2,3,4,5} to
    // {2,4} drops 1, 3 and 5 as three separate runs, while {2,3,4} to {0,1,2,3} inserts 0 and 1 as
    // one block at the top and removes 4 as another.
    void rowsFollowTheList_data()
    {
        QTest::addColumn<QList<int>>("before");
        QTest::addColumn<QList<int>>("after");
        QTest::addColumn<int>("inserts");
        QTest::addColumn<int>("removes");
        QTest::addColumn<int>("moves");

        QTest::newRow("first rows") << QList<int>{} << QList<int>{1, 2, 3} << 1 << 0 << 0;
        QTest::newRow("one at the top") << QList<int>{1, 2} << QList<int>{0, 1, 2} << 1 << 0 << 0;
        QTest::newRow("two at the top, tail dropped") << QList<int>{2, 3, 4} << QList<int>{0, 1, 2, 3} << 1 << 1 << 0;
        QTest::newRow("one from the middle") << QList<int>{1, 2, 3, 4} << QList<int>{1, 2, 4} << 0 << 1 << 0;
        QTest::newRow("two apart") << QList<int>{1, 2, 3, 4, 5} << QList<int>{2, 4} << 0 << 3 << 0;
        QTest::newRow("all gone") << QList<int>{1, 2, 3} << QList<int>{} << 0 << 1 << 0;
        // 9 is a new record, not a changed 2, so the row is removed and a new one inserted rather
        // than reported as a data change.
        QTest::newRow("replaced in place") << QList<int>{1, 2, 3} << QList<int>{1, 9, 3} << 1 << 1 << 0;
        QTest::newRow("last to the top") << QList<int>{1, 2, 3} << QList<int>{3, 1, 2} << 0 << 0 << 1;
        // No single move reverses three rows, so two are expected.
        QTest::newRow("reversed") << QList<int>{1, 2, 3} << QList<int>{3, 2, 1} << 0 << 0 << 2;
        QTest::newRow("nothing changed") << QList<int>{1, 2, 3} << QList<int>{1, 2, 3} << 0 << 0 << 0;
    }

    // Numbers stand for records; the same number is the same record.
    void rowsFollowTheList()
    {
        QFETCH(QList<int>, before);
        QFETCH(QList<int>, after);
        QFETCH(int, inserts);
        QFETCH(int, removes);
        QFETCH(int, moves);
        // records[number] creates an empty slot on first use, which is then filled once; later
        // lookups reuse that pointer, so a number present in both lists hands the identical object
        // to both syncs.
        std::map<int, std::shared_ptr<int>> records;
        const auto listOf = [&](const QList<int>& numbers) {
            std::vector<std::shared_ptr<int>> list;
            for (int number : numbers) {
                auto& record = records[number];
                if (!record)
                    record = std::make_shared<int>(number);
                list.push_back(record);
            }
            return list;
        };
        NumberModel model;
        // In QtTest mode the tester turns any inconsistent signal or index into a test failure, so
        // every sync below is also checked for well-formed notifications.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.sync(listOf(before));
        QCOMPARE(model.shown(), before);
        // The first row that stays, as a view's selection would hold it.
        QPersistentModelIndex kept;
        int keptNumber = -1;
        // Stops at the first row whose number survives; if none does, as in "all gone", keptNumber
        // stays -1 and the final check is skipped.
        for (int row = 0; row < before.size() && keptNumber < 0; ++row) {
            if (after.contains(before[row])) {
                kept = model.index(row);
                keptNumber = before[row];
            }
        }

        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        // A reset would invalidate every persistent index, so each case also expects zero resets.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.sync(listOf(after));

        QCOMPARE(model.shown(), after);
        QCOMPARE(inserted.size(), inserts);
        QCOMPARE(removed.size(), removes);
        QCOMPARE(moved.size(), moves);
        QCOMPARE(reset.size(), 0);
        // A row that stays keeps its index (and so a view's selection), wherever it went.
        if (keptNumber >= 0)
            QCOMPARE(kept.data().toInt(), keptNumber);
    }

    void transferTickChangesOnlyProgressRoles()
    {
        // config() points the controller at this test object's temporary directory and gives it a
        // keepAwake that does nothing.
        Dorvo controller(config());
        TransferListModel model(controller);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const auto first = incoming(QStringLiteral("T1"));
        addTransfer(controller, first);
        // Persistent index on T1's row, to follow it when a newer transfer arrives above it.
        QPersistentModelIndex firstRow = model.index(0);

        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        const auto second = incoming(QStringLiteral("T2"));
        addTransfer(controller, second);
        // The newer transfer goes in at row 0, above the first, and adding it raises no
        // dataChanged on the existing row.
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 0);
        QCOMPARE(firstRow.row(), 1);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(model.data(model.index(0), TransferListModel::IdRole).toString(), QStringLiteral("T2"));

        // 40 of the file's 100 bytes gives ProgressRole 0.4; the tick must report only row 1 and
        // only progressRoles.
        first->files[0].bytes = 40;
        first->speed = 1000;
        Q_EMIT controller.changed();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(changed.at(0).at(1).value<QModelIndex>().row(), 1);
        QCOMPARE(rolesOf(changed, 0), TransferListModel::progressRoles);
        QCOMPARE(model.data(model.index(1), TransferListModel::ProgressRole).toDouble(), 0.4);
        QCOMPARE(model.data(model.index(1), TransferListModel::SpeedRole).toDouble(), 1000.0);

        // Nothing moved: nothing is told.
        Q_EMIT controller.changed();
        QCOMPARE(changed.size(), 1);

        // Unlike the progress tick, which names its roles, this state and error change is reported
        // on row 0 with an empty roles list.
        second->state = TransferState::failed;
        second->error = QStringLiteral("Connection dropped");
        Q_EMIT controller.changed();
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.at(1).at(0).value<QModelIndex>().row(), 0);
        QCOMPARE(rolesOf(changed, 1), QList<int>());
        QCOMPARE(model.data(model.index(0), TransferListModel::StateRole).toString(), QStringLiteral("failed"));
        QCOMPARE(model.data(model.index(0), TransferListModel::ErrorRole).toString(), QStringLiteral("Connection dropped"));

        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        // Clearing the controller's list removes the rows, and the persistent index to T1 becomes
        // invalid instead of pointing at another row.
        controller.transferList().clear();
        QVERIFY(!removed.isEmpty());
        QVERIFY(!firstRow.isValid());
        QCOMPARE(model.rowCount(), 0);
    }

    void transferRoles()
    {
        Dorvo controller(config());
        TransferListModel model(controller);
        addTransfer(controller, incoming(QStringLiteral("T1"), 200));
        // roleNames gives the names a QML delegate binds to; two of them are pinned here.
        const auto roles = model.roleNames();
        QCOMPARE(roles.value(TransferListModel::IdRole), QByteArray("transferId"));
        QCOMPARE(roles.value(TransferListModel::ProgressRole), QByteArray("progress"));
        const auto at = model.index(0);
        // An incoming transfer reads as not outgoing, and with no error set ErrorRole is an
        // invalid QVariant rather than an empty string.
        QCOMPARE(model.data(at, TransferListModel::OutgoingRole).toBool(), false);
        QCOMPARE(model.data(at, TransferListModel::FileCountRole).toInt(), 1);
        QCOMPARE(model.data(at, TransferListModel::CurrentFileRole).toString(), QStringLiteral("a.jpg"));
        QCOMPARE(model.data(at, TransferListModel::TotalBytesRole).toLongLong(), 200);
        QCOMPARE(model.data(at, TransferListModel::StateRole).toString(), QStringLiteral("queued"));
        QVERIFY(!model.data(at, TransferListModel::ErrorRole).isValid());
    }

    void landingInsertsOneRowAndTheCapDropsFromTheBottom()
    {
        Dorvo controller(config());
        std::vector<std::shared_ptr<LandedFile>> files;
        // 200 files fill the landed list; the test treats that as its cap, so one more landing
        // must push a row out.
        for (int i = 0; i < 200; ++i)
            files.push_back(landedFile(i));
        controller.landedList().add(files);
        LandedListModel model(controller);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 200);
        QPersistentModelIndex selected = model.index(5);

        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        // Rows 0..199 become 0..200 after the insert at the top, so the row pushed out is reported
        // at 200, and the selected row moves from 5 to 6.
        controller.landedList().add({landedFile(1000)});
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), 0);
        QCOMPARE(inserted.at(0).at(2).toInt(), 0);
        // The list tells of the new row first, then of the one the cap pushed out at the bottom.
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.at(0).at(1).toInt(), 200);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(model.rowCount(), 200);
        QCOMPARE(selected.row(), 6);
        QCOMPARE(model.data(model.index(0), LandedListModel::NameRole).toString(), QStringLiteral("file 1000.txt"));
        QCOMPARE(model.data(model.index(0), LandedListModel::SizeRole).toLongLong(), 1000);
        QVERIFY(!model.data(model.index(0), LandedListModel::PathRole).isValid());

        // Clearing must avoid a reset too: the row count drops to zero with no modelReset.
        controller.landedList().clear();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(reset.size(), 0);
    }

    // The panel shows the newest 40 landed files: a landing past that pushes the oldest shown
    // one out, and the rows that stay keep their identity.
    void shownRowsKeepTheFirstOnes()
    {
        Dorvo controller(config());
        std::vector<std::shared_ptr<LandedFile>> files;
        // 45 files exceed the 40-row limit set below, so five source rows stay hidden.
        for (int i = 0; i < 45; ++i)
            files.push_back(landedFile(i));
        controller.landedList().add(files);
        LandedListModel landed(controller);
        ShownRowsModel shown;
        QAbstractItemModelTester tester(&shown, QAbstractItemModelTester::FailureReportingMode::QtTest);
        shown.setSourceModel(&landed);
        shown.setLimit(40);
        QCOMPARE(shown.count(), 40);
        QPersistentModelIndex first = shown.index(0, 0);
        QSignalSpy reset(&shown, &QAbstractItemModel::modelReset);

        controller.landedList().add({landedFile(1000)});
        QCOMPARE(shown.count(), 40);
        QCOMPARE(shown.index(0, 0).data(LandedListModel::NameRole).toString(), QStringLiteral("file 1000.txt"));
        // The batch keeps its order, row i holding file i; after file 1000 lands on top, shown row
        // 39 holds file 38, file 39 drops below the limit, and the persistent index to file 0
        // moves from row 0 to 1.
        QCOMPARE(shown.index(39, 0).data(LandedListModel::NameRole).toString(), QStringLiteral("file 38.txt"));
        QCOMPARE(first.row(), 1);
        QCOMPARE(reset.size(), 0);

        controller.landedList().clear();
        QCOMPARE(shown.count(), 0);
    }

    // The panel's active tickets: a transfer leaves them when it ends, and one that names no
    // current file any more shows its last.
    void shownRowsFollowARole()
    {
        Dorvo controller(config());
        TransferListModel transfers(controller);
        ShownRowsModel active;
        QAbstractItemModelTester tester(&active, QAbstractItemModelTester::FailureReportingMode::QtTest);
        active.setSourceModel(&transfers);
        // Rows are shown by the source's "active" role; with T1 queued and T2 done, only T1
        // passes.
        active.setWhenRole("active");
        const auto running = incoming(QStringLiteral("T1"));
        const auto ended = incoming(QStringLiteral("T2"));
        ended->state = TransferState::done;
        addTransfer(controller, running);
        addTransfer(controller, ended);
        QCOMPARE(active.count(), 1);
        QCOMPARE(active.index(0, 0).data(TransferListModel::IdRole).toString(), QStringLiteral("T1"));

        running->state = TransferState::verifying;
        // Verifying with its file done, T1 stays shown; CurrentFileRole still names a.jpg while
        // FilesDoneRole counts 1.
        running->files[0].done = true;
        Q_EMIT controller.changed();
        QCOMPARE(active.index(0, 0).data(TransferListModel::CurrentFileRole).toString(), QStringLiteral("a.jpg"));
        QCOMPARE(active.index(0, 0).data(TransferListModel::FilesDoneRole).toInt(), 1);

        // A failed transfer no longer passes the role, so the next change leaves no shown rows.
        running->state = TransferState::failed;
        Q_EMIT controller.changed();
        QCOMPARE(active.count(), 0);
    }

    void peersFollowTheController()
    {
        Dorvo controller(config());
        PeerListModel model(controller);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

        const auto a = peer(QStringLiteral("a"));
        const auto b = peer(QStringLiteral("b"));
        // Peers are appended in order, so b lands on row 1, unlike transfers, which enter at row
        // 0.
        controller.peerBook().put(a);
        controller.peerBook().put(b);
        QCOMPARE(inserted.size(), 2);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(1), PeerListModel::NameRole).toString(), QStringLiteral("Pixel b"));
        QCOMPARE(model.data(model.index(1), PeerListModel::IsPhoneRole).toBool(), true);
        QCOMPARE(model.data(model.index(1), PeerListModel::OnlineRole).toBool(), false);

        // A host and a fresh last-seen time turn b online; the tick reports row 1 alone.
        b->host = QStringLiteral("192.168.1.7");
        b->lastSeen = now();
        Q_EMIT controller.changed();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(model.data(model.index(1), PeerListModel::HostRole).toString(), QStringLiteral("192.168.1.7"));
        QCOMPARE(model.data(model.index(1), PeerListModel::OnlineRole).toBool(), true);

        // Silence turns a peer offline; only that role of its row is told.
        const auto later = now() + 60s;
        // The clock is moved 60 seconds ahead for this tick only, then restored with an empty
        // function.
        setClockForTesting([later] { return later; });
        Q_EMIT controller.changed();
        setClockForTesting({});
        QCOMPARE(changed.size(), 2);
        QCOMPARE(changed.at(1).at(0).value<QModelIndex>().row(), 1);
        QCOMPARE(rolesOf(changed, 1), QList<int>{PeerListModel::OnlineRole});
        QCOMPARE(model.data(model.index(1), PeerListModel::OnlineRole).toBool(), false);

        QPersistentModelIndex second = model.index(1);
        // Removing a from row 0 shifts b up, so the persistent index to b now reads row 0.
        controller.peerBook().remove(a, false);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.at(0).at(1).toInt(), 0);
        QCOMPARE(second.row(), 0);
        QCOMPARE(model.rowCount(), 1);
    }

private:
    // Each call builds a fresh config over the same temporary directory, which lives as long as
    // the test object and so is shared by every test in it.
    Dorvo::Config config() const
    {
        Dorvo::Config config;
        config.dataDir = _data.path();
        config.keepAwake = [](bool) {};
        return config;
    }

    static void addTransfer(Dorvo& controller, std::shared_ptr<Transfer> transfer)
    {
        controller.transferList().add(std::move(transfer));
    }

    // Created with the test object and removed with it when it is destroyed.
    QTemporaryDir _data;
};

// Runs the tests without a GUI application; the .moc include supplies the Q_OBJECT code for the
// class defined in this .cpp.
QTEST_GUILESS_MAIN(ListModelsTest)
#include "list_models_test.moc"
