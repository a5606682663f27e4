/*
 * Encodes text with libqrencode and copies its module grid into a flat row-major bit vector, so
 * the library's buffer is freed before the constructor returns.
 */
#include "desktop/qr_symbol.h"

#include <qrencode.h>

#include <memory>
#include <stdexcept>

namespace dorvo {
namespace {
struct QrFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};
} // namespace

QrSymbol::QrSymbol(const QString& text)
{
    const auto bytes = text.toUtf8();
    // The encoder takes a C string, so any bytes after a NUL would be dropped without notice.
    if (bytes.contains('\0'))
        throw std::invalid_argument("A QR code text cannot hold a NUL character");
    std::unique_ptr<QRcode, QrFree> code(QRcode_encodeString(bytes.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1));
    if (!code)
        throw std::invalid_argument("The text is too long for a QR code");
    _size = code->width;
    _dark.resize(size_t(_size) * size_t(_size));
    for (size_t at = 0; at < _dark.size(); ++at)
        _dark[at] = (code->data[at] & 1) != 0;
}

} // namespace dorvo
