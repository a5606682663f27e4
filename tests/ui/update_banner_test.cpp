/*
 * Checks the update banner end to end against a local scripted feed. The feed answers one version
 * path with a version document and counts every other request as a package request, answering 404.
 * The updater is configured with that feed and an openPage hook that records URLs, then checked
 * until it reaches the available phase. An inline QML sheet then shows the UpdateBanner, whose
 * button is read, grabbed and clicked, and the test asserts that the page was opened, the phase
 * stayed available and no package was requested.
 */
#include "desktop/site.h"
#include "desktop/updater.h"
#include "support/feed_server.h"
#include "support/screens.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

using namespace dorvo;
using namespace dorvo::testing;

// The update banner of a build without a package key: it cannot verify a download, so it offers
// the download page instead, and nothing is downloaded. The state is kept in grabs/.
class UpdateBannerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutKeyOffersTheDownloadPage()
    {
        // QImage::save does not create folders, so the grabs folder must exist before the picture
        // is saved.
        QVERIFY(QDir().mkpath(QStringLiteral(GRABS_DIR)));
        int packageRequests = 0;
        // The handler runs for each request the server sees; packageRequests is captured by
        // reference so the count can be read after the click.
        auto feed = makeFeedServer([&packageRequests](const SeenRequest& request) -> std::optional<ScriptedReply> {
            if (request.target == "/ostrel/dorvo/version.json")
                return ScriptedReply{200, "{\"version\": \"9.4.0\", \"notes\": [\"Pairing is faster\"],"
                                          " \"windows\": {\"url\": \"https://example.invalid/setup.exe\"},"
                                          " \"linux\": {\"url\": \"https://example.invalid/dorvo.deb\"}}"};
            // Any path other than the version document counts as a package fetch, which the final
            // check expects never to happen.
            ++packageRequests;
            return ScriptedReply{404, "{}"};
        });
        QTemporaryDir dir;
        QStringList opened;
        Updater::Config config;
        config.feed = feedUrl(*feed, QStringLiteral("/ostrel/dorvo/version.json"));
        config.downloadDir = dir.path();
        config.downloadKey = QStringLiteral("linux");
        config.downloadPage = downloadPageUrl();
        // Records each URL the updater asks to open and reports success, so the click's effect can
        // be compared as a plain list.
        config.openPage = [&opened](const QString& url) {
            opened << url;
            return true;
        };
        Updater::configureInstance(config);
        // waitFor blocks until the check's task finishes, so the feed has been read before the
        // phase is compared.
        QCoro::waitFor(Updater::I().check(true));
        QCOMPARE(Updater::I().phase(), UpdatePhase::available);

        QQuickView view;
        // The banner is loaded from an inline QML document importing the Dorvo module; its
        // objectName lets the height check below find it.
        auto* sheet = showSheet(view, "import QtQuick\nimport Dorvo\nItem { width: 900; height: 120\n"
                                      "  UpdateBanner { objectName: \"banner\"; width: parent.width } }");
        QVERIFY(sheet);
        auto* button = sheet->findChild<QQuickItem*>(QStringLiteral("updateNow"));
        QVERIFY(button);
        // Polled, because the button's visibility and the banner's height settle over time rather
        // than at load.
        QTRY_VERIFY(button->isVisible() && sheet->findChild<QQuickItem*>(QStringLiteral("banner"))->height() > 40);
        QCOMPARE(button->property("label").toString(), QStringLiteral("Get it"));
        // A short pause before the picture is taken.
        QTest::qWait(400);
        view.grabWindow().save(QStringLiteral(GRABS_DIR "/banner-download-page.png"));

        // The button's centre in scene coordinates, which are the view's window coordinates for
        // the click.
        const auto centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre);
        QTRY_COMPARE(opened, QStringList{downloadPageUrl()});
        QCOMPARE(Updater::I().phase(), UpdatePhase::available);
        QCOMPARE(packageRequests, 0);
    }
};

QTEST_MAIN(UpdateBannerTest)
#include "update_banner_test.moc"
