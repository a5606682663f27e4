/*
 * Swaps in a Qt message handler that appends every message, of any type, to one static list and
 * puts the former handler back on destruction; has() matches a line by its start.
 */
#pragma once

#include <QStringList>
#include <QtGlobal>

namespace dorvo::testing {

// Collects the program's log lines while it lives (one at a time).
class LogCapture {
public:
    LogCapture()
    {
        lines().clear();
        // The lambda captures nothing, so it converts to Qt's plain function pointer; that is why
        // the list is static.
        _previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& line) {
            lines() << line;
        });
    }
    ~LogCapture() { qInstallMessageHandler(_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    static QStringList& lines()
    {
        static QStringList captured;
        return captured;
    }

    bool has(const QString& start) const
    {
        for (const auto& line : lines())
            if (line.startsWith(start))
                return true;
        return false;
    }

private:
    QtMessageHandler _previous;
};

} // namespace dorvo::testing
