#pragma once

#include <QString>

namespace dorvo {

// The QR code of `text` for a terminal: one character per module column and two module rows per
// line, drawn with half blocks, and a quiet zone of `quietZone` modules. Light modules are the
// drawn ones, so the code reads on the usual light-on-dark terminal. Lines end with "\n".
// Throws std::invalid_argument when the text does not fit a QR code.
QString terminalQr(const QString& text, int quietZone = 2);

} // namespace dorvo
