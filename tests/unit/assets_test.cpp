#include "desktop/assets.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Which asset folder a program uses, from where it sits: a Windows folder, an installed prefix
// (which may have been moved), or the build tree.
class AssetsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void folderFromProgramLocation_data()
    {
        QTest::addColumn<QStringList>("folders"); // made under the prefix; the program is in bin
        QTest::addColumn<QString>("expected");    // relative to the prefix; empty: the source tree's
        QTest::newRow("installed prefix") << QStringList{QStringLiteral("bin"), QStringLiteral("share/dorvo")}
                                          << QStringLiteral("share/dorvo");
        QTest::newRow("beside the program first")
            << QStringList{QStringLiteral("bin/assets"), QStringLiteral("share/dorvo")} << QStringLiteral("bin/assets");
        QTest::newRow("build tree") << QStringList{QStringLiteral("bin"), QStringLiteral("share/other")} << QString();
    }

    void folderFromProgramLocation()
    {
        QFETCH(QStringList, folders);
        QFETCH(QString, expected);
        QTemporaryDir prefix;
        for (const auto& folder : folders)
            QVERIFY(QDir(prefix.path()).mkpath(folder));
        const auto found = dorvo::assetsDirFor(prefix.filePath(QStringLiteral("bin")));
        QCOMPARE(found, expected.isEmpty() ? QStringLiteral(DORVO_SOURCE_ASSETS) : prefix.filePath(expected));
    }
};

QTEST_GUILESS_MAIN(AssetsTest)
#include "assets_test.moc"
