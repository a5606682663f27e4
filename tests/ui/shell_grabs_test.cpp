#include "core/controller/dorvo.h"
#include "ui/common/theme.h"
#include "desktop/desktop_settings.h"
#include "support/pixels.h"
#include "support/screens.h"
#include "ui/engine_setup.h"

#include <QDir>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

using namespace dorvo;
using namespace dorvo::testing;

// Shows the screens in each state, checks the essentials, and keeps each picture in the build
// folder for a person to look at.
class ShellGrabsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(QStringLiteral(GRABS_DIR)));
        DesktopSettings::configureInstance(_home.path());
        Dorvo::Config config;
        config.dataDir = _home.path();
        Dorvo::configureInstance(std::move(config));
        QVERIFY(showRootView(_view));
    }

    void splash()
    {
        settle(QStringLiteral("starting"));
        const auto image = grab(QStringLiteral("splash.png"));
        QVERIFY(pixelsLike(image, palette::lime) > 20); // the wordmark's bar, the glow, the bar
        QCOMPARE(pixelsLike(image, palette::flame), 0);
    }

    void failureSplash()
    {
        Dorvo::I().error = QStringLiteral("Could not open a port: The address is already in use");
        Q_EMIT Dorvo::I().changed();
        settle(QStringLiteral("failed"));
        const auto image = grab(QStringLiteral("splash-failure.png"));
        QVERIFY(pixelsLike(image, palette::flame) > 20);
    }

    void shellViews()
    {
        Dorvo::I().error.reset();
        Dorvo::I().ready = true;
        Q_EMIT Dorvo::I().changed();
        settle(QStringLiteral("ready"));
        settle(QStringLiteral("pairing"));
        grab(QStringLiteral("shell.png"));

        DesktopSettings::I().setProView(true);
        settle(QStringLiteral("library"));
        grab(QStringLiteral("shell-library.png"));

        showHomeWithAPhone();
        grab(QStringLiteral("shell-home.png"));
    }

    // The smallest window, 900 × 600, half of a 1920-pixel screen with room for the frame:
    // every view is laid out whole within it. The pictures are for a person to look at.
    void smallestWindow()
    {
        _view.resize(900, 600);
        QTRY_COMPARE(_view.rootObject()->size(), QSizeF(900, 600));
        const QRectF window(0, 0, 900, 600);

        Dorvo::I().peerBook().clear();
        Q_EMIT Dorvo::I().changed();
        settle(QStringLiteral("pairing"));
        grab(QStringLiteral("small-pairing.png"));
        auto* card = shown(QStringLiteral("qrCard"));
        QVERIFY(card);
        QVERIFY(window.contains(sceneRect(card)));
        QVERIFY(sceneRect(shown(QStringLiteral("pairHeading"))).right() < sceneRect(card).left());

        DesktopSettings::I().setProView(true);
        settle(QStringLiteral("library"));
        grab(QStringLiteral("small-library.png"));
        const auto left = sceneRect(shown(QStringLiteral("column0")));
        const auto right = sceneRect(shown(QStringLiteral("column1")));
        QVERIFY(left.width() >= 400 && right.width() >= 400);
        QVERIFY(window.contains(left.united(right)));

        showHomeWithAPhone();
        grab(QStringLiteral("small-home.png"));
        const auto panel = sceneRect(shown(QStringLiteral("panel")));
        const auto figure = sceneRect(shown(QStringLiteral("figureSlot")));
        QVERIFY(window.contains(panel));
        QVERIFY(figure.right() < panel.left());
        QVERIFY(figure.left() >= 0);
        _view.resize(1240, 780);
    }

    // A double click on the title bar maximises the window and another restores it, as on
    // every desktop; a single click leaves it as it is.
    void doubleClickOnTheTitleBar()
    {
        auto* handle = shown(QStringLiteral("dragHandle"));
        QVERIFY(handle);
        const auto at = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        const auto before = _view.geometry();
        QTest::mouseClick(&_view, Qt::LeftButton, {}, at);
        QTest::qWait(600); // longer than a double click
        QCOMPARE(_view.visibility(), QWindow::Windowed);

        QTest::mouseDClick(&_view, Qt::LeftButton, {}, at);
        QTRY_COMPARE(_view.visibility(), QWindow::Maximized);
        QTest::qWait(600);
        QTest::mouseDClick(&_view, Qt::LeftButton, {}, at);
        QTRY_COMPARE(_view.visibility(), QWindow::Windowed);
        QTRY_COMPARE(_view.geometry(), before);
    }

    void visualKit()
    {
        QQuickView sheet;
        prepareQmlEngine(*sheet.engine());
        sheet.setSource(QUrl::fromLocalFile(QStringLiteral(KIT_SHEET)));
        QCOMPARE(sheet.status(), QQuickView::Ready);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        // The entrance and the switches settle within a second.
        QTest::qWait(1200);
        const auto image = sheet.grabWindow();
        image.save(QStringLiteral(GRABS_DIR "/kit.png"));
        QVERIFY(pixelsLike(image, kindColor(FileKind::image)) > 500); // the photo ticket's stub
    }

private:
    // The home screen with a paired phone, as a person sees it once one is paired.
    void showHomeWithAPhone()
    {
        DesktopSettings::I().setProView(false);
        auto peer = std::make_shared<Peer>();
        peer->id = QStringLiteral("phone");
        peer->name = QStringLiteral("Pixel");
        Dorvo::I().peerBook().put(peer);
        Q_EMIT Dorvo::I().changed();
        settle(QStringLiteral("home"));
    }

    // Waits until the named view has faded fully in.
    void settle(const QString& name)
    {
        auto* slot = _view.rootObject()->findChild<QQuickItem*>(name);
        QVERIFY2(slot, qPrintable(name));
        QTRY_COMPARE(slot->opacity(), 1.0);
        // And every other view of the same set has faded out.
        for (auto* sibling : slot->parentItem()->childItems()) {
            if (sibling != slot && !sibling->objectName().isEmpty())
                QTRY_COMPARE(sibling->opacity(), 0.0);
        }
    }

    // The one shown item named `name`, or null.
    QQuickItem* shown(const QString& name, QQuickItem* under = nullptr) const
    {
        under = under ? under : _view.contentItem();
        if (under->objectName() == name && under->isVisible())
            return under;
        QQuickItem* found = nullptr;
        for (auto* child : under->childItems()) {
            if (auto* item = shown(name, child))
                found = item;
        }
        return found;
    }

    static QRectF sceneRect(QQuickItem* item)
    {
        return item ? item->mapRectToScene(item->boundingRect()) : QRectF();
    }

    QImage grab(const QString& fileName)
    {
        const auto image = _view.grabWindow();
        image.save(QStringLiteral(GRABS_DIR "/") + fileName);
        return image;
    }

    QTemporaryDir _home;
    QQuickView _view;
};

QTEST_MAIN(ShellGrabsTest)
#include "shell_grabs_test.moc"
