#include "desktop/terminal_qr.h"

#include "desktop/qr_symbol.h"

namespace dorvo {

QString terminalQr(const QString& text, int quietZone)
{
    const QrSymbol code(text);
    const int side = code.size() + 2 * quietZone;
    // Outside the symbol (quiet zone, and the half row below an odd height) counts as light.
    const auto dark = [&](int x, int y) { return code.dark(x - quietZone, y - quietZone); };

    QString out;
    out.reserve((side + 1) * (side / 2 + 1));
    for (int y = 0; y < side; y += 2) {
        for (int x = 0; x < side; ++x) {
            const bool topLight = !dark(x, y);
            const bool bottomLight = !dark(x, y + 1);
            if (topLight && bottomLight)
                out += QChar(0x2588); // █
            else if (topLight)
                out += QChar(0x2580); // ▀
            else if (bottomLight)
                out += QChar(0x2584); // ▄
            else
                out += u' ';
        }
        out += u'\n';
    }
    return out;
}

} // namespace dorvo
