#include "core/base/dorvo_exception.h"
#include "core/controller/dorvo.h"
#include "desktop/desktop_settings.h"
#include "support/fake_phone.h"
#include "support/loopback_program.h"
#include "support/pixels.h"
#include "support/screens.h"
#include "support/settle.h"
#include "ui/common/theme.h"
#include "ui/desktop/device_rows.h"
#include "ui/engine_setup.h"

#include <QDir>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace dorvo;
using namespace dorvo::testing;
using namespace std::chrono_literals;

namespace {
// Every item under `root` (itself included) named `name`; none under no root.
QList<QQuickItem*> itemsNamed(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> found;
    if (!root)
        return found;
    if (root->objectName() == name)
        found << root;
    for (auto* child : root->childItems())
        found << itemsNamed(child, name);
    return found;
}

// The one visible item under `root` named `name`, or null.
QQuickItem* shownItem(QQuickItem* root, const QString& name)
{
    QQuickItem* shown = nullptr;
    for (auto* item : itemsNamed(root, name)) {
        if (item->isVisible())
            shown = item;
    }
    return shown;
}

QPoint centreOf(QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}
} // namespace

// The pairing view, its code card and the devices dialog, with the real controller and fake
// phones pairing over HTTPS on loopback; and the phone figure in each of its modes. Pictures of
// every state go to the build folder for a person to look at.
class PairingViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
            QSKIP("zbarimg (zbar-tools) is not installed");
        QVERIFY(QDir().mkpath(QStringLiteral(GRABS_DIR)));
        QVERIFY(startProgramOnLoopback(_home.path()));
        QCoro::waitFor(_phone.start());
        QCoro::waitFor(_secondPhone.start());

        QVERIFY(showRootView(_view));
    }

    void statusLine_data()
    {
        QTest::addColumn<qint64>("agoMillis"); // below 0: never seen
        QTest::addColumn<QString>("line");
        const auto online = QStringLiteral("online · 192.168.1.7");
        const auto away = QStringLiteral("not seen right now");
        QTest::newRow("just seen") << qint64(0) << online;
        QTest::newRow("13.9 s") << qint64(13'900) << online;
        QTest::newRow("14 s") << qint64(14'000) << away;
        QTest::newRow("a minute") << qint64(60'000) << away;
        QTest::newRow("never") << qint64(-1) << away;
    }

    void statusLine()
    {
        QFETCH(qint64, agoMillis);
        QFETCH(QString, line);
        const Time at{std::chrono::sys_days{std::chrono::year{2026} / 5 / 6}};
        Peer peer;
        peer.host = QStringLiteral("192.168.1.7");
        if (agoMillis >= 0)
            peer.lastSeen = at - std::chrono::milliseconds(agoMillis);
        QCOMPARE(peerStatusLine(peer, at), line);
    }

    // The card's rock and glow never end, yet they draw frames only while the window is the
    // active one: a window in the background or minimised draws none, and the rock resumes when
    // the person comes back.
    void cardRestsWhileTheWindowIsInactive()
    {
        settle(QStringLiteral("pairing"));
        verifyDrawsOnlyWhileActive(_view);
        if (QTest::currentTestFailed())
            return;

        _view.showMinimized();
        QTest::qWait(100);
        QCOMPARE(framesDrawn(_view, 1s), 0);
        _view.showNormal();
        _view.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&_view));
    }

    // The full view's card reads as the current code; a phone pairs with what it read, and the
    // devices dialog's card then reads as the new code.
    void codeCardReadsAsThePairingCode()
    {
        settle(QStringLiteral("pairing"));
        auto* code = shownItem(_view.contentItem(), QStringLiteral("qrCode"));
        QVERIFY(code);
        QCOMPARE(code->width(), 270.0);
        QTRY_COMPARE(code->property("text").toString(), Dorvo::I().pairingCode());
        grab(QStringLiteral("pairing-full.png"));
        const auto first = decode(code);
        QCOMPARE(first, Dorvo::I().pairingCode());

        const auto paired = ::settle(_phone.pair(first));
        QVERIFY2(!paired.error, paired.describe().constData());
        QCOMPARE(Dorvo::I().peers().size(), size_t(1));
        settle(QStringLiteral("home"));

        openDevices();
        code = shownItem(dialogContent(), QStringLiteral("qrCode"));
        QVERIFY(code);
        QCOMPARE(code->width(), 230.0);
        QTRY_COMPARE(code->property("text").toString(), Dorvo::I().pairingCode());
        const auto second = decode(code, Dorvo::I().pairingCode());
        QCOMPARE(second, Dorvo::I().pairingCode());
        QVERIFY(second != first);
    }

    // "Fresh code" twice gives two codes; the first of them no longer pairs, the last does.
    void freshCodeTwice()
    {
        auto* code = shownItem(dialogContent(), QStringLiteral("qrCode"));
        auto* fresh = shownItem(dialogContent(), QStringLiteral("freshCode"));
        QVERIFY(code && fresh);

        QStringList shown{code->property("text").toString()};
        for (int press = 0; press < 2; ++press) {
            QTest::mouseClick(&_view, Qt::LeftButton, {}, centreOf(fresh));
            QTRY_VERIFY(code->property("text").toString() != shown.last());
            shown << decode(code, Dorvo::I().pairingCode());
            QCOMPARE(shown.last(), Dorvo::I().pairingCode());
        }
        QCOMPARE(QSet<QString>(shown.begin(), shown.end()).size(), 3);

        const auto stale = ::settle(_secondPhone.pair(shown[1]));
        const auto refusal = stale.errorAs<DorvoException>();
        QVERIFY2(refusal, stale.describe().constData());
        QCOMPARE(refusal->status(), std::optional<int>(403));

        const auto current = ::settle(_secondPhone.pair(shown[2]));
        QVERIFY2(!current.error, current.describe().constData());
        QCOMPARE(Dorvo::I().peers().size(), size_t(2));
    }

    // Two phones, the second one silent for a while: the title-bar form and the home form.
    void devicesDialogForms()
    {
        const auto quiet = Dorvo::I().peerBook().find(_secondPhone.me().id);
        QVERIFY(quiet);
        quiet->lastSeen = now() - 20s;
        Q_EMIT Dorvo::I().changed();
        QTRY_COMPARE(rowsShown(), 2);
        QTest::qWait(300); // the entrance of the dialog and its rows
        const auto titleBarForm = grab(QStringLiteral("devices-titlebar.png"));
        QVERIFY(pixelsLike(titleBarForm, palette::flame) > 50); // the two "Unpair" buttons
        // The chosen phone, the first while none was picked, is marked as such, and only it.
        QCOMPARE(chosenRows(dialogContent()), QStringList{Dorvo::I().sortedPeers().front()->id});

        QQuickView home;
        auto* root = showSheet(home, "import QtQuick\nimport Dorvo\n"
                                     "Item { width: 1240; height: 780\n"
                                     "  property alias dialog: dialog\n"
                                     "  DevicesDialog { id: dialog; homeForm: true } }");
        QVERIFY(root);
        auto* dialog = root->property("dialog").value<QObject*>();
        dialog->setProperty("chosenId", _secondPhone.me().id);
        QMetaObject::invokeMethod(dialog, "open");
        QTRY_VERIFY(dialog->property("opened").toBool());
        QTest::qWait(300);
        home.grabWindow().save(QStringLiteral(GRABS_DIR "/devices-home.png"));
        QCOMPARE(chosenRows(home.contentItem()), QStringList{_secondPhone.me().id});
    }

    // Unpairing asks first; "Keep it" keeps the phone. Once asked and confirmed it tells the
    // phone; once no phone is left the dialog closes and the full pairing view is back.
    void unpairingTheLastPhoneClosesTheDialog()
    {
        auto* dialog = devicesDialog();
        bool kept = false;
        for (auto* phone : {&_secondPhone, &_phone}) {
            QVERIFY(dialog->property("opened").toBool());
            auto* unpair = unpairButtonOf(phone->me().id);
            QVERIFY(unpair);
            QTest::mouseClick(&_view, Qt::LeftButton, {}, centreOf(unpair));
            QQuickItem* confirm = nullptr;
            QTRY_VERIFY((confirm = shownItem(_view.contentItem(), QStringLiteral("confirmTitle"))));
            QCOMPARE(confirm->property("text").toString(), QStringLiteral("Unpair %1?").arg(phone->me().name));
            QCOMPARE(shownItem(_view.contentItem(), QStringLiteral("confirmText"))->property("text").toString(),
                     QStringLiteral("%1 and this PC will forget each other. To send files between them again, scan a new "
                                    "pairing code with the phone.").arg(phone->me().name));
            QVERIFY(Dorvo::I().peerBook().find(phone->me().id)); // not before the answer
            if (!kept) {
                QTest::qWait(300);
                grab(QStringLiteral("devices-unpair-confirm.png"));
                QTest::mouseClick(&_view, Qt::LeftButton, {}, centreOf(shownItem(_view.contentItem(), QStringLiteral("confirmKeep"))));
                QTRY_VERIFY(!shownItem(_view.contentItem(), QStringLiteral("confirmTitle")));
                QVERIFY(Dorvo::I().peerBook().find(phone->me().id));
                kept = true;
                QTest::mouseClick(&_view, Qt::LeftButton, {}, centreOf(unpairButtonOf(phone->me().id)));
                QTRY_VERIFY(shownItem(_view.contentItem(), QStringLiteral("confirmYes")));
            }
            QTest::mouseClick(&_view, Qt::LeftButton, {}, centreOf(shownItem(_view.contentItem(), QStringLiteral("confirmYes"))));
            QTRY_VERIFY(!Dorvo::I().peerBook().find(phone->me().id));
            QTRY_COMPARE(phone->receivedCount("POST /v1/unpair"), 1);
        }
        QTRY_VERIFY(!dialog->property("visible").toBool());
        settle(QStringLiteral("pairing"));
    }

    // The code card alone, as the dialog and the library show it.
    void compactCard()
    {
        QQuickView view;
        QVERIFY(showSheet(view,
                          "import QtQuick\nimport Dorvo\n"
                          "Item { width: 340; height: 400\n"
                          "  PairingView { compact: true; anchors.centerIn: parent } }",
                          palette::surface));
        auto* code = shownItem(view.contentItem(), QStringLiteral("qrCode"));
        QVERIFY(code);
        QTRY_COMPARE(code->property("text").toString(), Dorvo::I().pairingCode());
        view.grabWindow().save(QStringLiteral(GRABS_DIR "/pairing-compact.png"));
    }

    // Each mode drawn; the liquid stands at the transfer's progress in the accent, and the wave
    // stops while the window is hidden.
    void phoneFigureModes()
    {
        QQuickView view;
        prepareQmlEngine(*view.engine());
        view.setSource(QUrl::fromLocalFile(QStringLiteral(PHONE_SHEET)));
        QCOMPARE(view.status(), QQuickView::Ready);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTest::qWait(700); // the size bounce of the hovered phone
        const auto sheet = view.grabWindow();
        sheet.save(QStringLiteral(GRABS_DIR "/phone-figures.png"));

        const auto screenOf = [&](const QString& mode) {
            auto* figure = view.rootObject()->findChild<QQuickItem*>(mode);
            const auto box = figure->mapRectToScene(figure->boundingRect()).toAlignedRect();
            const auto image = sheet.copy(box);
            image.save(QStringLiteral(GRABS_DIR "/phone-") + mode + QStringLiteral(".png"));
            return image;
        };
        for (const auto* mode : {"idle", "hover", "landed", "offline"})
            screenOf(QString::fromLatin1(mode));
        const auto sending = screenOf(QStringLiteral("sending"));
        const auto receiving = screenOf(QStringLiteral("receiving"));

        // A strip down the screen's left edge, beside the text: liquid below the half (sending)
        // or below 70 % of the height (receiving), the dark screen above the wave.
        const auto solid = [](const QImage& image, qreal from, qreal to, quint32 argb) {
            const auto strip = image.copy(QRect(14, int(from * image.height()), 2, int((to - from) * image.height())));
            return pixelsLike(strip, argb) == strip.width() * strip.height();
        };
        QVERIFY(solid(sending, 0.58, 0.88, palette::lime));
        QVERIFY(solid(sending, 0.15, 0.42, palette::background));
        QVERIFY(solid(receiving, 0.77, 0.88, palette::flame));
        QVERIFY(solid(receiving, 0.15, 0.62, palette::background));

        auto* moving = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("sending"));
        auto* idle = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("idle"));
        QVERIFY(moving->property("waving").toBool());
        QVERIFY(!idle->property("waving").toBool());
        view.hide();
        QTRY_VERIFY(!moving->property("waving").toBool());
    }

private:
    // Waits until the named view of the shell has faded fully in.
    void settle(const QString& name)
    {
        auto* slot = _view.rootObject()->findChild<QQuickItem*>(name);
        QVERIFY2(slot, qPrintable(name));
        QTRY_COMPARE(slot->opacity(), 1.0);
    }

    QObject* devicesDialog() const { return _view.rootObject()->findChild<QObject*>(QStringLiteral("devicesDialog")); }

    QQuickItem* dialogContent() const
    {
        auto* dialog = devicesDialog();
        return dialog ? dialog->property("contentItem").value<QQuickItem*>() : nullptr;
    }

    // Opens the devices dialog by the title bar's button.
    void openDevices()
    {
        QQuickItem* button = nullptr;
        auto* titleBar = _view.rootObject()->findChild<QQuickItem*>(QStringLiteral("titleBar"));
        QVERIFY(titleBar);
        for (auto* item : titleBar->findChildren<QQuickItem*>()) {
            if (item->property("icon").toString() == QLatin1String("devices") && item->isVisible())
                button = item;
        }
        QVERIFY(button);
        QTest::mouseClick(&_view, Qt::LeftButton, {}, centreOf(button));
        QTRY_VERIFY(devicesDialog()->property("opened").toBool());
    }

    // The peer ids of the rows that show the chosen mark.
    static QStringList chosenRows(QQuickItem* under)
    {
        QStringList chosen;
        for (auto* row : itemsNamed(under, QStringLiteral("phoneRow"))) {
            const auto marks = itemsNamed(row, QStringLiteral("chosenMark"));
            if (!marks.isEmpty() && marks.front()->isVisible())
                chosen << row->property("modelData").toMap().value(QStringLiteral("peerId")).toString();
        }
        return chosen;
    }

    int rowsShown() const { return int(itemsNamed(dialogContent(), QStringLiteral("phoneRow")).size()); }

    QQuickItem* unpairButtonOf(const QString& peerId) const
    {
        for (auto* row : itemsNamed(dialogContent(), QStringLiteral("phoneRow"))) {
            if (row->property("modelData").toMap().value(QStringLiteral("peerId")).toString() == peerId)
                return itemsNamed(row, QStringLiteral("unpair")).value(0);
        }
        return nullptr;
    }

    QImage grab(const QString& fileName)
    {
        const auto image = _view.grabWindow();
        image.save(QStringLiteral(GRABS_DIR "/") + fileName);
        return image;
    }

    // What zbarimg reads from the window where the code's card is. With `expected`, reads again
    // for a while until the card shows it: a card just opened or just renewed is drawn a frame
    // or two later on a busy machine.
    QString decode(QQuickItem* code, const QString& expected = {})
    {
        auto read = readCard(code);
        for (int attempt = 0; attempt < 10 && !expected.isEmpty() && read != expected; ++attempt) {
            QTest::qWait(200);
            read = readCard(code);
        }
        return read;
    }

    QString readCard(QQuickItem* code)
    {
        auto* card = code->parentItem();
        const auto area = card->mapRectToScene(card->boundingRect()).adjusted(-16, -16, 16, 16).toAlignedRect();
        QTemporaryDir dir;
        const auto png = dir.filePath(QStringLiteral("card.png"));
        if (!_view.grabWindow().copy(area).save(png))
            return {};
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), png});
        if (!zbar.waitForFinished(30000) || zbar.exitCode() != 0)
            return {};
        return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
    }

    QTemporaryDir _home;
    QQuickView _view;
    FakePhone _phone{QStringLiteral("Pixel")};
    FakePhone _secondPhone{QStringLiteral("Galaxy")};
};

QTEST_MAIN(PairingViewTest)
#include "pairing_view_test.moc"
