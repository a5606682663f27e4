// The program's windowed start with the screens' root QML file given as its first argument; the
// rest are the program's own options. Ends with code 0 as soon as the window is shown, so a test
// can tell screens that loaded from screens that failed (the entry ends the loop with 1).

#include "desktop/entry.h"

#include <QApplication>
#include <QQuickView>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    auto arguments = QCoreApplication::arguments();
    const auto root = QUrl::fromUserInput(arguments.takeAt(1));
    QQuickView window;
    QObject::connect(&window, &QWindow::visibleChanged, &app, [](bool visible) {
        if (visible)
            QCoreApplication::exit(0);
    });
    dorvo::appMain(arguments, {&window, root});
    return app.exec();
}
