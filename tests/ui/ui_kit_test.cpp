#include "ui/engine_setup.h"

#include <QQmlEngine>
#include <QtQuickTest>

class Setup : public QObject {
    Q_OBJECT

public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine) { dorvo::prepareQmlEngine(*engine); }
};

QUICK_TEST_MAIN_WITH_SETUP(ui_kit, Setup)
#include "ui_kit_test.moc"
