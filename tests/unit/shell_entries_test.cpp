/*
 * Checks the registry values that contextMenuValues produces for a program path, and that
 * contextMenuKeys covers every one of them. Each data row names one expected value. The test
 * requires that value to appear exactly once among six values, three for files and three for
 * folders.
 */
#include "platform/shell_entries.h"

#include <QTest>

using namespace dorvo::platform;

// What the Windows installer writes for Explorer's "Send to Phone", checked on any system.
class ShellEntriesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void contextMenuValues_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("data");
        const QString files = QStringLiteral("Software\\Classes\\*\\shell\\Dorvo");
        const QString folders = QStringLiteral("Software\\Classes\\Directory\\shell\\Dorvo");
        const QString program = QStringLiteral("\"C:\\Program Files\\Dorvo\\dorvo.exe\"");
        // Each of the two shell keys gets the same three values: the label, the icon taken from
        // the program's icon index 0, and a command subkey whose default value has an empty name.
        for (const auto& [row, key] : {std::pair{"files", files}, {"folders", folders}}) {
            QTest::addRow("%s label", row) << key << QStringLiteral("MUIVerb") << QStringLiteral("Send to Phone");
            QTest::addRow("%s icon", row) << key << QStringLiteral("Icon") << program + QStringLiteral(",0");
            // The path is quoted whole, and "--" keeps a name that starts with "-" a path.
            QTest::addRow("%s command", row) << key + QStringLiteral("\\command") << QString() << program + QStringLiteral(" send -- \"%1\"");
        }
    }

    void contextMenuValues()
    {
        QFETCH(QString, key);
        QFETCH(QString, name);
        QFETCH(QString, data);
        // A path with a space checks that the program stays quoted in both the icon and the
        // command.
        const auto values = dorvo::platform::contextMenuValues("C:\\Program Files\\Dorvo\\dorvo.exe");
        const RegistryValue wanted{key.toStdString(), name.toStdString(), data.toStdString()};
        // Counting exactly one rules out duplicates, and six is two keys times three values.
        QCOMPARE(std::count(values.begin(), values.end(), wanted), 1);
        QCOMPARE(values.size(), size_t(6));
    }

    void everyValueIsUnderAKeyThatRemovalDeletes()
    {
        const auto keys = contextMenuKeys();
        for (const auto& value : dorvo::platform::contextMenuValues("C:\\dorvo.exe"))
            QVERIFY(std::any_of(keys.begin(), keys.end(), [&](const std::string& key) {
                // rfind(prefix, 0) == 0 is a starts-with check. The added backslash keeps a
                // sibling key such as Dorvo2 from counting as under Dorvo.
                return value.key == key || value.key.rfind(key + "\\", 0) == 0;
            }));
    }
};

QTEST_GUILESS_MAIN(ShellEntriesTest)
#include "shell_entries_test.moc"
