#pragma once

#include <QColor>
#include <QImage>

#include <cstdlib>

namespace dorvo::testing {

// How many pixels of the image are close to `argb` (opacity aside).
inline int pixelsLike(const QImage& image, quint32 argb)
{
    const QColor wanted = QColor::fromRgba(argb);
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (std::abs(pixel.red() - wanted.red()) + std::abs(pixel.green() - wanted.green())
                    + std::abs(pixel.blue() - wanted.blue())
                < 24)
                ++count;
        }
    }
    return count;
}

} // namespace dorvo::testing
