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

        DesktopSettings::I().setProView(false);
        auto peer = std::make_shared<Peer>();
        peer->id = QStringLiteral("phone");
        peer->name = QStringLiteral("Pixel");
        Dorvo::I().peerBook().put(peer);
        Q_EMIT Dorvo::I().changed();
        settle(QStringLiteral("home"));
        grab(QStringLiteral("shell-home.png"));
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
