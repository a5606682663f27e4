#include "desktop/terminal_qr.h"

#include <qrencode.h>

#include <memory>
#include <stdexcept>

namespace dorvo {
namespace {
struct QrFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};
} // namespace

QString terminalQr(const QString& text, int quietZone)
{
    const auto bytes = text.toUtf8();
    if (bytes.contains('\0'))
        throw std::invalid_argument("A QR code text cannot hold a NUL character");
    std::unique_ptr<QRcode, QrFree> code(QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1));
    if (!code)
        throw std::invalid_argument("The text is too long for a QR code");

    const int modules = code->width;
    const int side = modules + 2 * quietZone;
    // Outside the symbol (quiet zone, and the half row below an odd height) counts as light.
    const auto dark = [&](int x, int y) {
        const int mx = x - quietZone;
        const int my = y - quietZone;
        if (mx < 0 || my < 0 || mx >= modules || my >= modules)
            return false;
        return (code->data[my * modules + mx] & 1) != 0;
    };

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
