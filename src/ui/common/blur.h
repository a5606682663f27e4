#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QSize>
#include <QtGlobal>

namespace dorvo {

// The picture blurred by Qt's own blur effect, close to a Gaussian of this sigma; the picture
// should have transparent room of about three sigmas around what it shows.
QImage blurred(const QImage& picture, qreal sigma);

// A soft shape: `shape` filled with `color` on a transparent picture of `size`, then blurred.
QImage blurredFill(const QSize& size, const QPainterPath& shape, const QColor& color, qreal sigma);

} // namespace dorvo
