/*
 * Turns captured exceptions and the current stack into console lines for diagnostics.
 */
#include "core/base/log.h"

#include "core/base/dorvo_exception.h"

#include <boost/stacktrace.hpp>

#include <QDebug>

namespace dorvo {

void logLine(const QString& line)
{
    qInfo().noquote() << line;
}

QString stackTrace()
{
    return QString::fromStdString(boost::stacktrace::to_string(boost::stacktrace::stacktrace()));
}

QString errorText(const std::exception_ptr& error)
{
    // Rethrowing is the only way to learn the type held by an exception_ptr; a DorvoException is
    // caught first, so it yields message() rather than what().
    try {
        std::rethrow_exception(error);
    } catch (const DorvoException& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

void logUncaught(const std::exception_ptr& error)
{
    logLine(QStringLiteral("UNCAUGHT: ") + errorText(error) + QLatin1Char('\n') + stackTrace());
}

} // namespace dorvo
