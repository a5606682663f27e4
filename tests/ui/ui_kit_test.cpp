#include "ui/engine_setup.h"

#include <QApplication>
#include <QQmlEngine>
#include <QtQuickTest>

class Setup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine) { dorvo::prepareQmlEngine(*engine); }
};

// The kit runs under the program's own application type: its soft glows are blurred by Qt
// Widgets' blur effect, which needs a QApplication.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Setup setup;
    QTEST_SET_MAIN_SOURCE_PATH
    return quick_test_main_with_setup(argc, argv, "ui_kit", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "ui_kit_test.moc"
