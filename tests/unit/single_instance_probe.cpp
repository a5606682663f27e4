// A program that claims the single-instance guard on the port given as its argument and reports
// on standard output: "claimed" when it may run, "show" each time a later copy pokes it ("show
// <token>" when that copy passed an activation token). A copy
// told by the first to end exits with code 0 without printing.

#include "core/base/detached.h"
#include "desktop/single_instance.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
void say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

QCoro::Task<> claim(dorvo::SingleInstance& guard)
{
    const auto shown = [](const QString& token) {
        say(token.isEmpty() ? "show" : qPrintable(QStringLiteral("show ") + token));
    };
    if (co_await guard.claim(shown))
        say("claimed");
    else
        QCoreApplication::exit(0);
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    dorvo::SingleInstance guard(quint16(QCoreApplication::arguments().value(1).toUShort()));
    QMetaObject::invokeMethod(&app, [&guard] { dorvo::startDetached(claim(guard)); }, Qt::QueuedConnection);
    return app.exec();
}
