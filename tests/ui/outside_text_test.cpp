// Text that comes from outside is shown as it is, never as markup: a phone named with tags and a
// picture, and file and folder names with tags in its shared folder, against the real window and
// a fake phone over HTTPS on loopback. A listener stands at the picture's address and counts
// every connection made to it.

#include "core/controller/dorvo.h"
#include "core/files/shared_roots.h"
#include "desktop/desktop_settings.h"
#include "support/fake_phone.h"
#include "support/file_tree.h"
#include "support/screens.h"
#include "support/settle.h"
#include "ui/engine_setup.h"
#include "ui/library/pane_state.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QQuickItem>
#include <QQuickView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace dorvo;
using namespace dorvo::testing;


class OutsideTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(_listener.listen(QHostAddress::LocalHost));
        connect(&_listener, &QTcpServer::newConnection, this, [this] {
            while (auto* socket = _listener.nextPendingConnection()) {
                ++_fetches;
                socket->abort();
                socket->deleteLater();
            }
        });
        _phoneName = QStringLiteral("<b>Bold</b><img src=\"http://127.0.0.1:%1/n.png\">").arg(_listener.serverPort());

        seedIdentity(_data.path());
        DesktopSettings::configureInstance(_data.path());
        Dorvo::configureInstance(testConfig(_data.path()));
        QCoro::waitFor(Dorvo::I().start());
        QVERIFY(Dorvo::I().ready);

        // The phone shares a folder whose names carry tags.
        const auto shared = _phoneFiles.filePath(QStringLiteral("Camera"));
        QVERIFY(writeFile(shared + u'/' + boldFile, "notes"));
        QVERIFY(QDir().mkpath(shared + u'/' + italicFolder));
        _phone = std::make_unique<FakePhone>(_phoneName);
        QCoro::waitFor(_phone->start());
        _phoneRoots.restore(true, QStringList{shared});
        _phone->controller().sharedRoots = &_phoneRoots;
        const auto paired = settle(_phone->pair(Dorvo::I().pairingCode()));
        QVERIFY2(!paired.error, paired.describe().constData());
        const auto found = Dorvo::I().peers().find(_phone->me().id);
        QVERIFY(found != Dorvo::I().peers().end());
        QVERIFY(settle(Dorvo::I().hello(found->second)).value.value_or(false));

        DesktopSettings::I().setProView(false);
        prepareQmlEngine(*_view.engine());
        QVERIFY(showRootView(_view));
    }

    // The home screen names the phone the files go to.
    void phoneNameOnTheHomeScreen()
    {
        QTRY_VERIFY(!shownWith(_phoneName).isEmpty());
        verifyShownAsIs(shownWith(_phoneName));
        verifyNothingFetched();
    }

    // The library names the phone, and lists its folder as the phone wrote it.
    void namesInTheLibrary()
    {
        DesktopSettings::I().setProView(true);
        QTRY_VERIFY(phonePane() && phonePane()->rootsLoaded());
        QTRY_VERIFY(!shownWith(_phoneName).isEmpty());
        phonePane()->goPlace(1); // its inbox comes first, then the shared folder
        QTRY_VERIFY(phonePane()->hereLoaded());
        QTRY_VERIFY(!shownWith(boldFile).isEmpty() && !shownWith(italicFolder).isEmpty());
        verifyShownAsIs(shownWith(_phoneName) + shownWith(boldFile) + shownWith(italicFolder));
        verifyNothingFetched();
        DesktopSettings::I().setProView(false);
    }

private:
    // A file name cannot hold "/", so these open a tag and never close it: rich text renders them all the same.
    const QString boldFile = QStringLiteral("<b>Bold notes.txt");
    const QString italicFolder = QStringLiteral("<i>Italic <u>folder");

    LibraryPaneState* phonePane() const
    {
        for (auto* item : itemsUnder(_view.contentItem())) {
            if (item->objectName() == QLatin1String("pane1"))
                return item->findChild<LibraryPaneState*>();
        }
        return nullptr;
    }

    // The visible texts of the window whose text is exactly `raw`.
    QList<QQuickItem*> shownWith(const QString& raw) const
    {
        QList<QQuickItem*> texts;
        for (auto* item : itemsUnder(_view.contentItem())) {
            if (item->inherits("QQuickText") && item->isVisible() && item->property("text").toString() == raw)
                texts << item;
        }
        return texts;
    }

    // Laid out as the characters themselves: markup would leave the width of its words alone.
    static void verifyShownAsIs(const QList<QQuickItem*>& texts)
    {
        QVERIFY(!texts.isEmpty());
        for (auto* text : texts) {
            const auto raw = text->property("text").toString();
            const auto natural = QFontMetricsF(text->property("font").value<QFont>()).horizontalAdvance(raw);
            QVERIFY2(text->implicitWidth() > natural * 0.9,
                     qPrintable(QStringLiteral("%1 is %2 wide, its characters %3").arg(raw).arg(text->implicitWidth()).arg(natural)));
        }
    }

    void verifyNothingFetched()
    {
        QTest::qWait(500); // a picture's fetch would have started by now
        QCOMPARE(_fetches, 0);
    }

    QTcpServer _listener;
    int _fetches = 0;
    QString _phoneName;
    QTemporaryDir _data;
    QTemporaryDir _phoneFiles;
    SharedRoots _phoneRoots;
    std::unique_ptr<FakePhone> _phone;
    QQuickView _view;
};

QTEST_MAIN(OutsideTextTest)
#include "outside_text_test.moc"
