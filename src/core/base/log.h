#pragma once

#include <QString>

#include <exception>

namespace dorvo {

// Writes one diagnostic line to the debug console (standard error).
void logLine(const QString& line);

// The calling thread's stack, one frame a line.
QString stackTrace();

// The text form of an exception: a DorvoException's message, otherwise what() says.
QString errorText(const std::exception_ptr& error);

// Logs "UNCAUGHT: " with the error and the stack; the program goes on.
void logUncaught(const std::exception_ptr& error);

} // namespace dorvo
