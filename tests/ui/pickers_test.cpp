// The file and folder choosers open over the window of the item that holds them, and one that
// cannot load is refused with words instead of being opened (Qt 6.4 crashes inside open()).

#include "support/screens.h"
#include "ui/common/pickers.h"

#include <QQmlEngine>
#include <QQuickView>
#include <QTest>

using namespace dorvo;
using namespace dorvo::testing;

namespace {
// The chooser is made before its sheet is in the window, as a view's content is when it is
// loaded behind a cross-fade.
const QByteArray sheet = "import QtQuick\nimport QtQuick.Dialogs\n"
                         "Item { width: 640; height: 480; FolderDialog { objectName: \"chooser\" } }\n";
} // namespace

class PickersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensOverTheWindowOfItsItem()
    {
        QQuickView view;
        auto* root = showSheet(view, sheet);
        QVERIFY(root);
        auto* chooser = root->findChild<QObject*>(QStringLiteral("chooser"));
        QVERIFY(chooser);
        Pickers pickers;
        QCOMPARE(pickers.open(chooser), QString());
        QTRY_VERIFY(chooser->property("visible").toBool());
        QCOMPARE(chooser->property("parentWindow").value<QWindow*>(), &view);
        QMetaObject::invokeMethod(chooser, "reject");
        QTRY_VERIFY(!chooser->property("visible").toBool());
    }

    void aChooserThatCannotLoadIsRefusedWithWords()
    {
        QQuickView view;
        auto* root = showSheet(view, sheet);
        QVERIFY(root);
        // From here on the engine finds no module of the system: Qt's own chooser cannot load.
        view.engine()->setImportPathList({QStringLiteral("qrc:/qt/qml")});
        auto* chooser = root->findChild<QObject*>(QStringLiteral("chooser"));
        Pickers pickers;
        QVERIFY(pickers.open(chooser).startsWith(QStringLiteral("The file chooser could not load")));
        QTest::qWait(100);
        QVERIFY(!chooser->property("visible").toBool());
    }
};

QTEST_MAIN(PickersTest)
#include "pickers_test.moc"
