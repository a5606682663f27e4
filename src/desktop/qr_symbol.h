#pragma once

#include <QString>

#include <vector>

namespace dorvo {

// The modules of a QR code (error correction level M, the text as UTF-8 bytes), without a quiet
// zone. The one encoder behind the terminal's code and the screens' codes.
class QrSymbol {
public:
    // Throws std::invalid_argument when the text holds a NUL or does not fit a QR code.
    explicit QrSymbol(const QString& text);

    // Modules per side.
    int size() const { return _size; }
    // Whether the module at column x, row y is dark; false outside the symbol.
    bool dark(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < _size && y < _size && _dark[size_t(y * _size + x)];
    }

private:
    int _size = 0;
    std::vector<bool> _dark;
};

} // namespace dorvo
