#include "core/controller/dorvo.h"
#include "core/records/send_source.h"
#include "desktop/desktop_settings.h"
#include "support/fake_phone.h"
#include "support/loopback_program.h"
#include "support/pickers.h"
#include "support/screens.h"
#include "support/settle.h"
#include "support/zeros.h"
#include "ui/common/dialog_watch.h"
#include "ui/common/key_focus.h"
#include "ui/engine_setup.h"
#include "ui/library/pane_state.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeySequence>
#include <QQuickItem>
#include <QQuickView>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <map>

using namespace dorvo;
using namespace dorvo::testing;

namespace {
// Roles of what a person acts on; each needs a name to be told apart.
bool isControlRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::Link:
    case QAccessible::PageTab:
    case QAccessible::ListItem:
    case QAccessible::MenuItem:
    case QAccessible::ButtonMenu:
        return true;
    default:
        return false;
    }
}

// One node of the accessibility tree as a screen reader meets it.
struct Node {
    QAccessible::Role role;
    QString name;
    QObject* object;
    bool focusable;
};

// Every node under the window's, as the platform's bridge walks it: children by index.
QList<Node> accessibleTree(QWindow& window)
{
    QList<Node> nodes;
    QList<QAccessibleInterface*> open{QAccessible::queryAccessibleInterface(&window)};
    while (!open.isEmpty()) {
        auto* node = open.takeLast();
        if (!node || !node->isValid())
            continue;
        nodes << Node{node->role(), node->text(QAccessible::Name), node->object(), bool(node->state().focusable)};
        for (int i = 0; i < node->childCount(); ++i)
            open << node->child(i);
    }
    return nodes;
}

QList<Node> shownNodes(QWindow& window)
{
    QList<Node> shown;
    for (const auto& node : accessibleTree(window)) {
        auto* item = qobject_cast<QQuickItem*>(node.object);
        if (!item || item->isVisible())
            shown << node;
    }
    return shown;
}

QStringList namesOf(const QList<Node>& nodes, bool (*roleFits)(QAccessible::Role))
{
    QStringList names;
    for (const auto& node : nodes) {
        if (roleFits(node.role))
            names << node.name;
    }
    return names;
}

bool isText(QAccessible::Role role)
{
    return role == QAccessible::StaticText || role == QAccessible::Heading;
}

// Whether the middle of `item` shows: inside every ancestor that clips what it holds.
bool isInSight(const QQuickItem* item)
{
    const auto middle = item->mapToScene(item->boundingRect().center());
    for (auto* clipper = item->parentItem(); clipper; clipper = clipper->parentItem()) {
        if (clipper->clip() && !clipper->mapRectToScene(clipper->boundingRect()).contains(middle))
            return false;
    }
    return true;
}

// Whether a person can press `item` to act: a mouse area that takes a button. The frame's grips
// and the title bar's handle are left out: they move and size the window, as the window
// manager's own keys do.
bool isPressable(const QQuickItem* item)
{
    if (!item->isVisible() || !item->isEnabled() || !item->inherits("QQuickMouseArea")
        || item->property("acceptedButtons").toInt() == Qt::NoButton || item->objectName() == QLatin1String("dragHandle"))
        return false;
    switch (item->cursor().shape()) {
    case Qt::SizeHorCursor:
    case Qt::SizeVerCursor:
    case Qt::SizeFDiagCursor:
    case Qt::SizeBDiagCursor:
        return false;
    default:
        return true;
    }
}

// Whether `item` is `ancestor` or lies under it in the visual tree.
bool isUnder(const QQuickItem* item, const QQuickItem* ancestor)
{
    for (; item; item = item->parentItem()) {
        if (item == ancestor)
            return true;
    }
    return false;
}
} // namespace

// What a person who works with the keyboard or a screen reader meets on each screen, offscreen
// through Qt's accessibility interfaces and real key events; the phones pair over HTTPS on
// loopback.
class ScreenAccessTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(QStringLiteral(GRABS_DIR)));
        QVERIFY(startProgramOnLoopback(_home.path()));
        QCoro::waitFor(_phone.start());
        // The phone lets this PC browse its camera folder.
        _phoneCamera = _phoneFiles.filePath(QStringLiteral("Camera"));
        for (const auto* name : {"beach.jpg", "clip.mp4", "list.txt", "2024/forest.jpg"}) {
            const auto path = _phoneCamera + QLatin1Char('/') + QString::fromLatin1(name);
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write("bytes") == 5);
        }
        _phone.share({_phoneCamera});

        QVERIFY(showRootView(_view));
        _view.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&_view));
        settle(QStringLiteral("pairing"));
    }

    // The pairing view reads as what it shows: its heading and instructions as text, the code
    // card by what it is, and every control (window buttons included) by role and name.
    void pairingViewReadsAsItShows()
    {
        verifyEveryControlNamed();
        const auto nodes = shownNodes(_view);
        const auto controls = namesOf(nodes, isControlRole);
        QVERIFY2(controls.size() >= 8, qPrintable(controls.join(u", ")));
        for (const auto* name : {"Minimise", "Maximise", "Close", "Devices", "Settings", "Dorvo", "Pro",
                                 "Fresh code", "Copy code"})
            QVERIFY2(controls.contains(QString::fromUtf8(name)), name);

        const auto texts = namesOf(nodes, isText);
        QVERIFY2(texts.contains(QStringLiteral("Pair your phone.")), qPrintable(texts.join(u" | ")));
        QVERIFY(texts.contains(QStringLiteral("Open Dorvo on your Android phone and scan this code. You only do "
                                              "this once — after that, files just fly.")));
        const auto pictures = namesOf(nodes, [](QAccessible::Role role) { return role == QAccessible::Graphic; });
        QCOMPARE(pictures.size(), 1);
        QVERIFY2(pictures.front().startsWith(QStringLiteral("Pairing code of ")), qPrintable(pictures.front()));
    }

    // Each Tab reaches a control not reached before, each under its ring, until the chain comes
    // round to the first again; Shift+Tab goes back. A click hides the ring.
    void tabReachesANewControlAtEachPress()
    {
        QList<QQuickItem*> reached;
        QQuickItem* current = nullptr;
        for (int press = 0; press < 40; ++press) {
            QTest::keyClick(&_view, Qt::Key_Tab);
            current = _view.activeFocusItem();
            QVERIFY(current);
            if (!reached.isEmpty() && current == reached.front())
                break;
            QVERIFY2(!reached.contains(current), qPrintable(QStringLiteral("press %1 came back").arg(press)));
            QVERIFY2(hasShownRing(current), current->metaObject()->className());
            QVERIFY2(isInSight(current), qPrintable(QAccessible::queryAccessibleInterface(current)->text(QAccessible::Name)));
            reached << current;
        }
        QCOMPARE(current, reached.front());
        QVERIFY2(reached.size() >= 8, qPrintable(QString::number(reached.size())));

        QTest::keyClick(&_view, Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(_view.activeFocusItem(), reached.back());
        _view.grabWindow().save(QStringLiteral(GRABS_DIR "/focus-ring-pairing.png"));

        QTest::mouseClick(&_view, Qt::LeftButton, {}, QPoint(600, 500));
        QVERIFY(!hasShownRing(_view.activeFocusItem()));
    }

    // "Copy code" puts the pairing code on the clipboard as text and says so.
    void copyCodeCopiesThePairingCode()
    {
        QGuiApplication::clipboard()->clear();
        auto* copy = focusByTab(QStringLiteral("Copy code"));
        QVERIFY(copy);
        QTest::keyClick(&_view, Qt::Key_Space);
        QCOMPARE(QGuiApplication::clipboard()->text(), Dorvo::I().pairingCode());
        QCOMPARE(copy->property("label").toString(), QStringLiteral("Copied"));
        QTRY_COMPARE(copy->property("label").toString(), QStringLiteral("Copy code"));
    }

    // The dialogs take the focus when they open and stay the only place Tab goes; Escape or
    // Enter closes them and the focus goes back to the control that opened them.
    void dialogsHoldAndGiveBackTheFocus_data()
    {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("closingKey");
        QTest::newRow("settings, Escape") << "Settings" << "settingsDialog" << int(Qt::Key_Escape);
        QTest::newRow("settings, Enter") << "Settings" << "settingsDialog" << int(Qt::Key_Return);
        QTest::newRow("devices, Escape") << "Devices" << "devicesDialog" << int(Qt::Key_Escape);
        QTest::newRow("devices, Enter") << "Devices" << "devicesDialog" << int(Qt::Key_Return);
    }

    void dialogsHoldAndGiveBackTheFocus()
    {
        QFETCH(QString, opener);
        QFETCH(QString, dialog);
        QFETCH(int, closingKey);
        auto* button = focusByTab(opener);
        QVERIFY(button);
        QTest::keyClick(&_view, Qt::Key_Return);
        auto* popup = _view.rootObject()->findChild<QObject*>(dialog);
        QVERIFY(popup);
        QTRY_VERIFY(popup->property("opened").toBool());
        auto* inside = popupItemOf(popup);
        QVERIFY(isUnder(_view.activeFocusItem(), inside));
        verifyEveryControlNamed();

        // Enter belongs to the dialog where no control inside takes it, as right after it opened.
        if (closingKey != Qt::Key_Return) {
            for (int press = 0; press < 12; ++press) {
                QTest::keyClick(&_view, Qt::Key_Tab);
                QVERIFY2(isUnder(_view.activeFocusItem(), inside), qPrintable(QString::number(press)));
                QVERIFY2(isInSight(_view.activeFocusItem()), qPrintable(QString::number(press)));
            }
            QTest::qWait(500);
            _view.grabWindow().save(QStringLiteral(GRABS_DIR "/focus-ring-%1.png").arg(dialog));
        }
        QTest::keyClick(&_view, Qt::Key(closingKey));
        QTRY_VERIFY(!popup->property("visible").toBool());
        QCOMPARE(_view.activeFocusItem(), button);
    }

    // Ctrl+, opens the settings wherever the focus is.
    void controlCommaOpensTheSettings()
    {
        auto* settings = _view.rootObject()->findChild<QObject*>(QStringLiteral("settingsDialog"));
        QTest::keyClick(&_view, Qt::Key_Comma, Qt::ControlModifier);
        QTRY_VERIFY(settings->property("opened").toBool());
        QTest::keyClick(&_view, Qt::Key_Escape);
        QTRY_VERIFY(!settings->property("visible").toBool());
    }

    // Both dialogs close on a press on the scrim anywhere beside the card, the window's edges
    // and the title bar included; a press inside never closes them, nor a drag that starts
    // inside and ends on the scrim (text being selected, a pointer that overshoots).
    void dialogsCloseOnAPressBesideThem_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("pressed");
        QTest::addColumn<QString>("released");
        QTest::addColumn<bool>("closes");
        for (const auto* dialog : {"settingsDialog", "devicesDialog"}) {
            const auto row = [dialog](const char* name) -> QTestData& { return QTest::addRow("%s: %s", dialog, name) << QString::fromLatin1(dialog); };
            row("the window's left edge") << "left edge" << "left edge" << true;
            row("the window's right edge") << "right edge" << "right edge" << true;
            row("the bottom left corner") << "bottom left" << "bottom left" << true;
            row("over the title bar") << "title bar" << "title bar" << true;
            row("just beside the card") << "beside" << "beside" << true;
            row("inside the card") << "inside" << "inside" << false;
            row("just inside the card's edge") << "inside edge" << "inside edge" << false;
            row("dragged from inside to the left edge") << "inside" << "left edge" << false;
            row("dragged from inside over the title bar") << "inside edge" << "title bar" << false;
        }
    }

    void dialogsCloseOnAPressBesideThem()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, pressed);
        QFETCH(QString, released);
        QFETCH(bool, closes);
        auto* popup = openDialog(dialog);
        QVERIFY(popup);
        const auto card = popupItemOf(popup)->mapRectToScene(popupItemOf(popup)->boundingRect());
        const auto from = placeNear(pressed, card), to = placeNear(released, card);
        QTest::mousePress(&_view, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(&_view, from + (to - from) * step / 4);
        QTest::mouseRelease(&_view, Qt::LeftButton, {}, to);
        QTest::qWait(400);
        QCOMPARE(!popup->property("visible").toBool(), closes);
        if (!closes) {
            QTest::keyClick(&_view, Qt::Key_Escape);
            QTRY_VERIFY(!popup->property("visible").toBool());
        }
    }

    // Over the settings, Qt's folder chooser takes every press: in it or on the scrim around
    // it, the settings under it stay open; once it is gone, a press beside the card closes them.
    void theSettingsStayUnderTheFolderChooser()
    {
        auto* settings = openDialog(QStringLiteral("settingsDialog"));
        QVERIFY(settings);
        auto* add = controlNamed(QStringLiteral("addFolder"));
        QVERIFY(add);
        focusByTab(QStringLiteral("Add a folder"));
        QVERIFY(isInSight(add));
        QTest::mouseClick(&_view, Qt::LeftButton, {}, add->mapToScene(add->boundingRect().center()).toPoint());
        QTRY_VERIFY(chooserButton(_view, QStringLiteral("Cancel")));
        auto* chooser = chooserCard();
        QVERIFY(chooser);
        const auto chooserRect = chooser->mapRectToScene(chooser->boundingRect());

        // Inside the chooser: its title, its list, the margin by its buttons.
        for (const auto& at : {QPointF(chooserRect.center().x(), chooserRect.top() + 12), chooserRect.center(),
                               QPointF(chooserRect.left() + 6, chooserRect.bottom() - 6)}) {
            QTest::mouseClick(&_view, Qt::LeftButton, {}, at.toPoint());
            QTest::qWait(300);
            QVERIFY(settings->property("visible").toBool());
            QVERIFY(chooserButton(_view, QStringLiteral("Cancel")));
        }
        _view.grabWindow().save(QStringLiteral(GRABS_DIR "/settings-under-folder-chooser.png"));
        // On the scrim beside both cards.
        const auto card = popupItemOf(settings)->mapRectToScene(popupItemOf(settings)->boundingRect());
        QTest::mouseClick(&_view, Qt::LeftButton, {}, placeNear(QStringLiteral("left edge"), card));
        QTest::qWait(400);
        QVERIFY(settings->property("visible").toBool());
        QVERIFY(settings->property("opened").toBool());
        if (auto* cancel = chooserButton(_view, QStringLiteral("Cancel"))) {
            QTest::mouseClick(&_view, Qt::LeftButton, {}, cancel->mapToScene(cancel->boundingRect().center()).toPoint());
            QTRY_VERIFY(!chooserButton(_view, QStringLiteral("Cancel")));
            QTest::qWait(300);
            QVERIFY(settings->property("visible").toBool());
        }
        QTest::mouseClick(&_view, Qt::LeftButton, {}, placeNear(QStringLiteral("left edge"), card));
        QTRY_VERIFY(!settings->property("visible").toBool());
    }

    // F11 maximises the frameless window and restores it; the title bar's button says which.
    void f11MaximisesAndRestores()
    {
        auto* maximise = controlNamed(QStringLiteral("maximise"));
        QVERIFY(maximise);
        QTest::keyClick(&_view, Qt::Key_F11);
        QTRY_COMPARE(_view.visibility(), QWindow::Maximized);
        QCOMPARE(maximise->property("tip").toString(), QStringLiteral("Restore"));
        QTest::keyClick(&_view, Qt::Key_F11);
        QTRY_COMPARE(_view.visibility(), QWindow::Windowed);
        QCOMPARE(maximise->property("tip").toString(), QStringLiteral("Maximise"));
    }

    // With a phone paired the home names the phone and how it is; its controls are named and
    // Ctrl+O opens "Choose files".
    void homeReadsAsItShows()
    {
        const auto paired = ::settle(_phone.pair(Dorvo::I().pairingCode()));
        QVERIFY2(!paired.error, paired.describe().constData());
        settle(QStringLiteral("home"));
        verifyEveryControlNamed();
        const auto nodes = shownNodes(_view);
        const auto texts = namesOf(nodes, isText);
        QVERIFY2(texts.contains(QStringLiteral("Pixel")), qPrintable(texts.join(u" | ")));
        QVERIFY(texts.contains(QStringLiteral("Not seen. Open Dorvo on your phone."))
                || std::any_of(texts.begin(), texts.end(), [](const QString& text) { return text.startsWith(u"Online at "); }));
        const auto controls = namesOf(nodes, isControlRole);
        QVERIFY2(controls.contains(QStringLiteral("Choose files")), qPrintable(controls.join(u", ")));

        QTest::keyClick(&_view, Qt::Key_O, Qt::ControlModifier);
        QTRY_VERIFY(chooserButton(_view, QStringLiteral("Cancel")));
        QTest::keyClick(&_view, Qt::Key_Escape);
        QTRY_VERIFY(!chooserButton(_view, QStringLiteral("Cancel")));
    }

    // The window's shortcuts hold still while a dialog waits for an answer: Ctrl+O opens no
    // chooser behind it, Ctrl+, no settings, F11 leaves the window as it is.
    void shortcutsHoldUnderADialog_data()
    {
        QTest::addColumn<QString>("dialog"); // what is open when the key comes, "" for nothing
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<QString>("expected"); // what the key must open, "" for nothing
        const QKeySequence open(Qt::CTRL | Qt::Key_O), settings(Qt::CTRL | Qt::Key_Comma), f11(Qt::Key_F11);
        QTest::newRow("nothing open, Ctrl+O") << "" << open << "chooser";
        QTest::newRow("nothing open, Ctrl+,") << "" << settings << "settings";
        QTest::newRow("nothing open, F11") << "" << f11 << "maximised";
        QTest::newRow("settings, Ctrl+O") << "settings" << open << "";
        QTest::newRow("settings, F11") << "settings" << f11 << "";
        QTest::newRow("devices, Ctrl+O") << "devices" << open << "";
        QTest::newRow("devices, Ctrl+,") << "devices" << settings << "";
        QTest::newRow("unpair question, Ctrl+O") << "unpair question" << open << "";
        QTest::newRow("unpair question, Ctrl+,") << "unpair question" << settings << "";
        QTest::newRow("file chooser, Ctrl+,") << "chooser" << settings << "";
        QTest::newRow("file chooser, F11") << "chooser" << f11 << "";
        QTest::newRow("folder chooser over the settings, Ctrl+O") << "folder chooser" << open << "";
    }

    void shortcutsHoldUnderADialog()
    {
        QFETCH(QString, dialog);
        QFETCH(QKeySequence, keys);
        QFETCH(QString, expected);
        auto* watch = DialogWatch::of(*_view.engine());
        QVERIFY(watch && !watch->anyOpen());
        QVERIFY(openForShortcut(dialog));
        QCOMPARE(watch->anyOpen(), !dialog.isEmpty());
        const auto choosersBefore = choosersShown();

        QTest::keyClick(&_view, keys[0].key(), keys[0].keyboardModifiers());
        auto* settings = _view.rootObject()->findChild<QObject*>(QStringLiteral("settingsDialog"));
        const auto opened = [&](const QString& what) {
            if (what == QLatin1String("chooser"))
                return choosersShown() > choosersBefore;
            if (what == QLatin1String("settings"))
                return dialog != QLatin1String("settings") && dialog != QLatin1String("folder chooser")
                       && settings->property("visible").toBool();
            return _view.visibility() == QWindow::Maximized;
        };
        if (!expected.isEmpty()) {
            QTRY_VERIFY(opened(expected));
        } else {
            QTest::qWait(400);
            for (const auto* what : {"chooser", "settings", "maximised"})
                QVERIFY2(!opened(QString::fromLatin1(what)), what);
        }

        for (int press = 0; press < 4 && watch->anyOpen(); ++press) {
            QTest::keyClick(&_view, Qt::Key_Escape);
            QTest::qWait(300);
        }
        QVERIFY(!watch->anyOpen());
        if (_view.visibility() == QWindow::Maximized) {
            QTest::keyClick(&_view, Qt::Key_F11);
            QTRY_COMPARE(_view.visibility(), QWindow::Windowed);
        }
    }

    // The unpair question over the devices dialog takes every press: one inside it changes
    // nothing, one on the scrim keeps the phone and leaves the devices dialog open under it.
    void theDevicesStayUnderTheUnpairQuestion()
    {
        auto* devices = openDialog(QStringLiteral("devicesDialog"));
        QVERIFY(devices);
        auto* unpair = focusByTab(QStringLiteral("Unpair Pixel"));
        QVERIFY(unpair);
        QTest::mouseClick(&_view, Qt::LeftButton, {}, unpair->mapToScene(unpair->boundingRect().center()).toPoint());
        auto* confirm = devices->findChild<QObject*>(QStringLiteral("unpairConfirm"));
        QVERIFY(confirm);
        QTRY_VERIFY(confirm->property("opened").toBool());
        const auto question = popupItemOf(confirm)->mapRectToScene(popupItemOf(confirm)->boundingRect());
        QTest::mouseClick(&_view, Qt::LeftButton, {}, (question.topLeft() + QPointF(8, 8)).toPoint());
        QTest::qWait(300);
        QVERIFY(confirm->property("visible").toBool());

        const auto card = popupItemOf(devices)->mapRectToScene(popupItemOf(devices)->boundingRect());
        QTest::mouseClick(&_view, Qt::LeftButton, {}, placeNear(QStringLiteral("left edge"), card));
        QTRY_VERIFY(!confirm->property("visible").toBool());
        QTest::qWait(300);
        QVERIFY(devices->property("opened").toBool());
        QCOMPARE(Dorvo::I().peers().size(), size_t(1));
        QTest::keyClick(&_view, Qt::Key_Escape);
        QTRY_VERIFY(!devices->property("visible").toBool());
    }

    // In the devices dialog, Unpair asks first: the question takes the focus, Escape keeps the
    // phone and gives the focus back to "Unpair", Enter unpairs.
    void unpairConfirmTakesTheKeyboard()
    {
        focusByTab(QStringLiteral("Devices"));
        QTest::keyClick(&_view, Qt::Key_Return);
        auto* devices = _view.rootObject()->findChild<QObject*>(QStringLiteral("devicesDialog"));
        QTRY_VERIFY(devices->property("opened").toBool());
        auto* unpair = focusByTab(QStringLiteral("Unpair Pixel"));
        QVERIFY(unpair);
        auto* confirm = devices->findChild<QObject*>(QStringLiteral("unpairConfirm"));
        QVERIFY(confirm);

        QTest::keyClick(&_view, Qt::Key_Return);
        QTRY_VERIFY(confirm->property("opened").toBool());
        QVERIFY(isUnder(_view.activeFocusItem(), popupItemOf(confirm)));
        QTest::keyClick(&_view, Qt::Key_Escape);
        QTRY_VERIFY(!confirm->property("visible").toBool());
        QCOMPARE(_view.activeFocusItem(), unpair);
        QCOMPARE(Dorvo::I().peers().size(), size_t(1));

        QTest::keyClick(&_view, Qt::Key_Space);
        QTRY_VERIFY(confirm->property("opened").toBool());
        QTest::keyClick(&_view, Qt::Key_Return);
        QTRY_COMPARE(Dorvo::I().peers().size(), size_t(0));
        QTRY_VERIFY(!devices->property("visible").toBool());
    }

    // Every switch of the settings reads as a check box named by its setting and toggles with
    // Space.
    void settingsSwitchesReadAndToggle()
    {
        settle(QStringLiteral("pairing"));
        QTest::keyClick(&_view, Qt::Key_Comma, Qt::ControlModifier);
        auto* settings = _view.rootObject()->findChild<QObject*>(QStringLiteral("settingsDialog"));
        QTRY_VERIFY(settings->property("opened").toBool());
        verifyEveryControlNamed();
        // Two controls of one name in the dialog cannot be told apart by ear.
        const auto* panel = settings->property("contentItem").value<QQuickItem*>();
        QVERIFY(panel);
        QStringList named;
        for (const auto& node : shownNodes(_view)) {
            const auto* item = qobject_cast<QQuickItem*>(node.object);
            if (isControlRole(node.role) && item && isUnder(item, panel)) {
                QVERIFY2(!named.contains(node.name), qPrintable(QStringLiteral("two controls named ") + node.name));
                named << node.name;
            }
        }
        QVERIFY(named.size() > 5);
        const auto boxes = namesOf(shownNodes(_view), [](QAccessible::Role role) { return role == QAccessible::CheckBox; });
        QVERIFY2(boxes.size() >= 3, qPrintable(boxes.join(u", ")));

        auto* toggle = focusByTab(boxes.front());
        QVERIFY(toggle);
        const bool before = toggle->property("value").toBool();
        QTest::keyClick(&_view, Qt::Key_Space);
        QTRY_COMPARE(toggle->property("value").toBool(), !before);
        QTest::keyClick(&_view, Qt::Key_Space);
        QTRY_COMPARE(toggle->property("value").toBool(), before);
        QTest::keyClick(&_view, Qt::Key_Escape);
        QTRY_VERIFY(!settings->property("visible").toBool());
    }

    // The library with the phone online, as the keyboard and a screen reader meet it: the header,
    // the places, a folder in rows and in tiles, the action bar, each named and reached by Tab.
    void libraryReadsAsItShows()
    {
        openLibrary();
        verifyEveryControlNamed();
        auto controls = namesOf(shownNodes(_view), isControlRole);
        for (const auto* name : {"Pixel: switch device", "Refresh", "Search", "Camera", "Add a folder"})
            QVERIFY2(controls.contains(QString::fromUtf8(name)), qPrintable(QString::fromUtf8(name) + QStringLiteral(" in ") + controls.join(u", ")));

        auto* camera = focusByTab(QStringLiteral("Camera"));
        QVERIFY(camera);
        QTest::keyClick(&_view, Qt::Key_Return);
        QTRY_VERIFY(phone()->hereLoaded());
        QTRY_VERIFY(cellNamed(QStringLiteral("beach.jpg")));
        for (const auto* view : {"Rows", "Tiles"}) {
            auto* button = focusByTab(QString::fromLatin1(view));
            QVERIFY2(button, view);
            QTest::keyClick(&_view, Qt::Key_Space);
            QTRY_VERIFY(cellNamed(QStringLiteral("beach.jpg")));
            verifyEveryControlNamed();
            const auto nodes = shownNodes(_view);
            const auto items = namesOf(nodes, [](QAccessible::Role role) { return role == QAccessible::ListItem; });
            for (const auto* name : {"2024", "beach.jpg", "clip.mp4", "list.txt"})
                QVERIFY2(items.contains(QString::fromLatin1(name)), qPrintable(items.join(u", ")));
            controls = namesOf(nodes, isControlRole);
            QVERIFY2(controls.contains(QStringLiteral("Go to Pixel")), qPrintable(controls.join(u", ")));
            QVERIFY(controls.contains(QStringLiteral("New folder")));
            QVERIFY(std::any_of(controls.begin(), controls.end(), [](const QString& name) { return name.startsWith(u"All "); }));
            QVERIFY(controls.contains(QStringLiteral("Order: Name, ascending")));
        }
        focusByTab(QStringLiteral("Rows"));
        QTest::keyClick(&_view, Qt::Key_Space);

        // The pane takes the keys; Down makes a current cell and selects it.
        QVERIFY(focusByTab(QStringLiteral("Pixel")));
        QVERIFY(hasShownRing(_view.activeFocusItem()));
        QTest::keyClick(&_view, Qt::Key_Down);
        QTRY_COMPARE(phone()->selectionCount(), 1);
        verifyEveryControlNamed();
        controls = namesOf(shownNodes(_view), isControlRole);
        for (const auto* name : {"Send", "Move", "Copy", "Rename", "Delete", "Clear"})
            QVERIFY2(controls.contains(QString::fromLatin1(name)), qPrintable(controls.join(u", ")));
        QTest::qWait(300);
        _view.grabWindow().save(QStringLiteral(GRABS_DIR "/focus-ring-library.png"));
    }

    // The context menu, the sort menu, the name dialog and the delete question of the library
    // each take the keys when they open and give them back where they were (the column, the sort
    // button) when they close; in each no two controls share a name, and the window's shortcuts
    // hold still under them.
    void libraryDialogsHoldAndGiveBackTheFocus_data()
    {
        QTest::addColumn<QString>("opener"); // the control Tab goes to first, "" for the column
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("popup");
        QTest::addColumn<QStringList>("controls");
        QTest::newRow("menu key") << "" << int(Qt::Key_Menu) << "entryMenu"
                                  << QStringList{QStringLiteral("Open"), QStringLiteral("Rename"), QStringLiteral("Delete")};
        QTest::newRow("f2") << "" << int(Qt::Key_F2) << "nameDialog" << QStringList{QStringLiteral("Cancel"), QStringLiteral("Save")};
        QTest::newRow("delete") << "" << int(Qt::Key_Delete) << "confirmDialog" << QStringList{QStringLiteral("Keep it")};
        QTest::newRow("sort button") << "Order: Name, ascending" << int(Qt::Key_Space) << "sortMenu"
                                     << QStringList{QStringLiteral("Name"), QStringLiteral("Date"), QStringLiteral("Size"),
                                                    QStringLiteral("Type")};
    }

    void libraryDialogsHoldAndGiveBackTheFocus()
    {
        QFETCH(QString, opener);
        QFETCH(int, key);
        QFETCH(QString, popup);
        QFETCH(QStringList, controls);
        openLibrary();
        selectInCamera(QStringLiteral("list.txt"));
        auto* column = pane(1);
        QCOMPARE(_view.activeFocusItem(), column);
        auto* focusBefore = opener.isEmpty() ? column : focusByTab(opener);
        QVERIFY2(focusBefore, qPrintable(opener));

        QTest::keyClick(&_view, Qt::Key(key));
        auto* asking = column->findChild<QObject*>(popup);
        QVERIFY(asking);
        QTRY_VERIFY(asking->property("opened").toBool());
        auto* inside = popupItemOf(asking);
        QVERIFY(isUnder(_view.activeFocusItem(), inside));
        verifyEveryControlNamed();
        QStringList named;
        for (const auto& node : shownNodes(_view)) {
            const auto* item = qobject_cast<QQuickItem*>(node.object);
            if (isControlRole(node.role) && item && isUnder(item, inside)) {
                QVERIFY2(!named.contains(node.name), qPrintable(QStringLiteral("two controls named ") + node.name));
                named << node.name;
            }
        }
        for (const auto& name : controls)
            QVERIFY2(named.contains(name), qPrintable(named.join(u", ")));
        QTest::qWait(300);
        _view.grabWindow().save(QStringLiteral(GRABS_DIR "/library-keys-%1.png").arg(popup));

        auto* settings = _view.rootObject()->findChild<QObject*>(QStringLiteral("settingsDialog"));
        QTest::keyClick(&_view, Qt::Key_Comma, Qt::ControlModifier);
        QTest::qWait(300);
        QVERIFY(!settings->property("visible").toBool());
        QVERIFY(asking->property("visible").toBool());

        QTest::keyClick(&_view, Qt::Key_Escape);
        QTRY_VERIFY(!asking->property("visible").toBool());
        QTRY_COMPARE(_view.activeFocusItem(), focusBefore);
        QVERIFY(QFile::exists(_phoneCamera + QStringLiteral("/list.txt")));
    }

    // Icon buttons are named by their tooltip's words, and a tooltip shows on keyboard focus as
    // it does on hover; Tab reaches each control of the library once, under its ring.
    void libraryTooltipsShowOnFocus()
    {
        openLibrary();
        selectInCamera(QStringLiteral("beach.jpg"));
        QList<QQuickItem*> reached;
        int tips = 0;
        for (int press = 0; press < 80; ++press) {
            QTest::keyClick(&_view, Qt::Key_Tab);
            auto* current = _view.activeFocusItem();
            QVERIFY(current);
            if (reached.contains(current))
                break;
            const auto name = QAccessible::queryAccessibleInterface(current)->text(QAccessible::Name);
            QVERIFY2(hasShownRing(current), qPrintable(name));
            reached << current;
            const auto tip = current->property("tip").toString();
            if (tip.isEmpty())
                continue;
            if (!current->property("label").isValid())
                QCOMPARE(name, tip);
            QTRY_VERIFY2(shownTooltip(current), qPrintable(name));
            const auto words = shownTooltip(current)->property("text").toString();
            QVERIFY2(words == tip || words == current->property("dimmedWhy").toString(), qPrintable(words));
            if (++tips == 1) {
                QTest::qWait(200);
                _view.grabWindow().save(QStringLiteral(GRABS_DIR "/tooltip-on-focus.png"));
            }
        }
        QVERIFY2(tips >= 8, qPrintable(QString::number(tips)));
        QVERIFY(reached.size() >= 20);
        // A click hides the ring and the tooltip that came with the focus.
        auto* focused = _view.activeFocusItem();
        QTest::mouseClick(&_view, Qt::LeftButton, {}, QPoint(_view.width() / 4, _view.height() - 150));
        QTRY_VERIFY(!shownTooltip(focused));
    }

    // While a send runs, the transfer strip reads the file and how far it is, and its cancel
    // button is named after the file and reached by Tab.
    void theTransferStripReadsAsItShows()
    {
        openLibrary();
        const auto running = Dorvo::I().send(phoneOnPc(), {SendSource{QStringLiteral("large.bin"), endlessSize, [] {
                                                               return std::unique_ptr<QIODevice>(new Zeros(endlessSize));
                                                           }}});
        QTRY_VERIFY(namesOf(shownNodes(_view), isControlRole).contains(QStringLiteral("Cancel large.bin")));
        verifyEveryControlNamed();
        const auto texts = namesOf(shownNodes(_view), isText);
        QVERIFY2(std::any_of(texts.begin(), texts.end(), [](const QString& text) { return text.startsWith(u"large.bin, "); }),
                 qPrintable(texts.join(u" | ")));
        auto* cancel = focusByTab(QStringLiteral("Cancel large.bin"));
        QVERIFY(cancel);
        QTRY_VERIFY(shownTooltip(cancel));
        QTest::qWait(200);
        _view.grabWindow().save(QStringLiteral(GRABS_DIR "/library-transfer-strip-focus.png"));
        QTest::keyClick(&_view, Qt::Key_Space);
        QTRY_COMPARE(running->state, TransferState::cancelled);
    }

private:
    // The library (Pro) with the phone paired and online, both columns at their places;
    // switched to by the keyboard.
    void openLibrary()
    {
        if (Dorvo::I().peers().empty()) {
            const auto paired = ::settle(_phone.pair(Dorvo::I().pairingCode()));
            QVERIFY2(!paired.error, paired.describe().constData());
        }
        QVERIFY(::settle(Dorvo::I().hello(phoneOnPc())).value.value_or(false));
        if (!DesktopSettings::I().proView()) {
            QVERIFY(focusByTab(QStringLiteral("Pro")));
            QTest::keyClick(&_view, Qt::Key_Space);
        }
        settle(QStringLiteral("library"));
        QTRY_VERIFY(pane(1) && phone());
        for (auto* state : {phone(), stateOf(0)}) {
            state->exitSearch();
            state->clearSelection();
            while (!state->atHome())
                state->back();
            state->setView(0);
        }
        QTRY_VERIFY(phone()->rootsLoaded() && phone()->places()->count() == 2);
    }

    // Opens the phone's camera folder and selects `name` with a click; the keys go to its column.
    void selectInCamera(const QString& name)
    {
        phone()->goPlace(1);
        QTRY_VERIFY(phone()->hereLoaded());
        QTRY_VERIFY(cellNamed(name));
        auto* cell = cellNamed(name);
        QTest::mouseClick(&_view, Qt::LeftButton, {}, cell->mapToScene(cell->boundingRect().center()).toPoint());
        QTRY_COMPARE(phone()->selectionCount(), 1);
        QTest::qWait(80);
    }

    std::shared_ptr<Peer> phoneOnPc() const
    {
        const auto found = Dorvo::I().peers().find(_phone.me().id);
        return found == Dorvo::I().peers().end() ? nullptr : found->second;
    }

    QQuickItem* pane(int column) const
    {
        auto* home = _view.rootObject()->findChild<QQuickItem*>(QStringLiteral("libraryHome"));
        if (!home)
            return nullptr;
        for (auto* item : itemsUnder(home)) {
            if (item->objectName() == QStringLiteral("pane%1").arg(column))
                return item;
        }
        return nullptr;
    }

    LibraryPaneState* stateOf(int column) const
    {
        auto* item = pane(column);
        return item ? item->findChild<LibraryPaneState*>() : nullptr;
    }

    LibraryPaneState* phone() const { return stateOf(1); }

    // The visible entry cell of that name in the phone's column, or null.
    QQuickItem* cellNamed(const QString& name) const
    {
        for (auto* item : itemsUnder(pane(1))) {
            if (item->property("peekable").isValid() && item->property("name").toString() == name && item->isVisible())
                return item;
        }
        return nullptr;
    }

    // The tooltip of `control` while it shows, or null.
    static QObject* shownTooltip(QQuickItem* control)
    {
        if (!control)
            return nullptr;
        for (auto* child : control->children()) {
            if (child->inherits("QQuickToolTip") && child->property("visible").toBool())
                return child;
        }
        return nullptr;
    }

    // How many of Qt's choosers show: each has its own "Cancel".
    int choosersShown() const
    {
        const auto all = itemsUnder(_view.contentItem());
        return int(std::count_if(all.begin(), all.end(), [](const QQuickItem* item) {
            return item->isVisible() && item->inherits("QQuickAbstractButton")
                   && item->property("text").toString() == QLatin1String("Cancel");
        }));
    }

    // Opens what a row of shortcutsHoldUnderADialog names; true when it shows.
    bool openForShortcut(const QString& dialog)
    {
        if (dialog.isEmpty())
            return true;
        if (dialog == QLatin1String("settings") || dialog == QLatin1String("devices"))
            return openDialog(dialog + QStringLiteral("Dialog")) != nullptr;
        if (dialog == QLatin1String("unpair question")) {
            auto* devices = openDialog(QStringLiteral("devicesDialog"));
            if (!devices || !focusByTab(QStringLiteral("Unpair Pixel")))
                return false;
            QTest::keyClick(&_view, Qt::Key_Space);
            auto* confirm = devices->findChild<QObject*>(QStringLiteral("unpairConfirm"));
            return confirm && QTest::qWaitFor([confirm] { return confirm->property("opened").toBool(); }, 5000);
        }
        if (dialog == QLatin1String("chooser")) {
            QTest::keyClick(&_view, Qt::Key_O, Qt::ControlModifier);
        } else {
            if (!openDialog(QStringLiteral("settingsDialog")) || !focusByTab(QStringLiteral("Add a folder")))
                return false;
            QTest::keyClick(&_view, Qt::Key_Space);
        }
        return QTest::qWaitFor([this] { return chooserButton(_view, QStringLiteral("Cancel")) != nullptr; }, 5000);
    }

    void settle(const QString& name)
    {
        auto* slot = _view.rootObject()->findChild<QQuickItem*>(name);
        QVERIFY2(slot, qPrintable(name));
        QTRY_COMPARE(slot->opacity(), 1.0);
    }

    // Every control in the tree has a name, and whatever the pointer can press (a hand over it)
    // is, or lies in, a control that the keyboard reaches.
    void verifyEveryControlNamed()
    {
        const auto nodes = shownNodes(_view);
        QSet<QObject*> controls;
        for (const auto& node : nodes) {
            // A list the keys move in (the library's columns) holds the entries a person clicks.
            if (!isControlRole(node.role) && node.role != QAccessible::List)
                continue;
            QVERIFY2(!node.name.trimmed().isEmpty(), node.object ? node.object->metaObject()->className() : "?");
            if (node.focusable)
                controls << node.object;
        }
        for (auto* item : itemsUnder(_view.contentItem())) {
            if (!isPressable(item))
                continue;
            auto* owner = item;
            while (owner && !controls.contains(owner))
                owner = owner->parentItem();
            QVERIFY2(owner, qPrintable(QStringLiteral("a pressable area in %1 is no control")
                                           .arg(QString::fromUtf8(item->parentItem()->metaObject()->className()))));
            QVERIFY(owner->activeFocusOnTab());
        }
    }

    // Whether a ring shows on `item` or in it (a list rings its current cell).
    static bool hasShownRing(QQuickItem* item)
    {
        if (!item)
            return false;
        const auto all = itemsUnder(item);
        return std::any_of(all.begin(), all.end(), [](const QQuickItem* under) {
            return under->objectName() == QLatin1String("focusRing") && under->isVisible();
        });
    }

    // Tabs until the control named `name` has the focus; null when the chain has none.
    QQuickItem* focusByTab(const QString& name)
    {
        for (int press = 0; press < 60; ++press) {
            QTest::keyClick(&_view, Qt::Key_Tab);
            auto* item = _view.activeFocusItem();
            auto* node = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
            if (node && node->text(QAccessible::Name) == name)
                return item;
        }
        return nullptr;
    }

    QQuickItem* controlNamed(const QString& objectName) const
    {
        return _view.rootObject()->findChild<QQuickItem*>(objectName);
    }

    // Opens the dialog named `name` and waits until it has come in; null when it did not.
    QObject* openDialog(const QString& name)
    {
        auto* popup = _view.rootObject()->findChild<QObject*>(name);
        if (!popup)
            return nullptr;
        QMetaObject::invokeMethod(popup, "open");
        if (!QTest::qWaitFor([popup] { return popup->property("opened").toBool(); }, 5000))
            return nullptr;
        return popup;
    }

    // A point of the window named by where it lies against a dialog's `card`.
    QPoint placeNear(const QString& place, const QRectF& card) const
    {
        const qreal width = _view.width(), height = _view.height();
        const std::map<QString, QPointF> places{
            {QStringLiteral("left edge"), {1, height / 2}},
            {QStringLiteral("right edge"), {width - 2, height / 2}},
            {QStringLiteral("bottom left"), {1, height - 2}},
            {QStringLiteral("title bar"), {card.center().x(), 16}},
            {QStringLiteral("beside"), {card.left() - 6, card.center().y()}},
            {QStringLiteral("inside"), card.topLeft() + QPointF(14, 14)},
            {QStringLiteral("inside edge"), {card.right() - 3, card.center().y()}},
        };
        return places.at(place).toPoint();
    }

    // The card of Qt's own chooser on show: the popup item that holds its "Cancel" button.
    QQuickItem* chooserCard()
    {
        auto* item = chooserButton(_view, QStringLiteral("Cancel"));
        while (item && item->parentItem() && !item->parentItem()->inherits("QQuickOverlay"))
            item = item->parentItem();
        return item;
    }

    // The item a popup shows in: its content's parent.
    static QQuickItem* popupItemOf(QObject* popup)
    {
        auto* content = popup->property("contentItem").value<QQuickItem*>();
        return content ? content->parentItem() : nullptr;
    }

    QTemporaryDir _home;
    QTemporaryDir _phoneFiles;
    QString _phoneCamera;
    QQuickView _view;
    FakePhone _phone{QStringLiteral("Pixel")};
};

QTEST_MAIN(ScreenAccessTest)
#include "screen_access_test.moc"
