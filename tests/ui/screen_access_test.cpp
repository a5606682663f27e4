#include "core/controller/dorvo.h"
#include "desktop/desktop_settings.h"
#include "support/fake_phone.h"
#include "support/loopback_program.h"
#include "support/pickers.h"
#include "support/screens.h"
#include "support/settle.h"
#include "ui/common/key_focus.h"
#include "ui/engine_setup.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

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

private:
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
            if (!isControlRole(node.role))
                continue;
            QVERIFY2(!node.name.trimmed().isEmpty(), node.object ? node.object->metaObject()->className() : "?");
            if (node.focusable)
                controls << node.object;
        }
        for (auto* item : itemsUnder(_view.contentItem())) {
            if (!item->isVisible() || !item->isEnabled() || !item->inherits("QQuickMouseArea")
                || item->cursor().shape() != Qt::PointingHandCursor)
                continue;
            auto* owner = item;
            while (owner && !controls.contains(owner))
                owner = owner->parentItem();
            QVERIFY2(owner, qPrintable(QStringLiteral("a pressable area in %1 is no control")
                                           .arg(QString::fromUtf8(item->parentItem()->metaObject()->className()))));
            QVERIFY(owner->activeFocusOnTab());
        }
    }

    static bool hasShownRing(QQuickItem* item)
    {
        if (!item)
            return false;
        for (auto* child : item->childItems()) {
            if (child->objectName() == QLatin1String("focusRing"))
                return child->isVisible();
        }
        return false;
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
    QQuickView _view;
    FakePhone _phone{QStringLiteral("Pixel")};
};

QTEST_MAIN(ScreenAccessTest)
#include "screen_access_test.moc"
