#pragma once

#include <QImage>
#include <QtGlobal>

namespace dorvo {

// The picture blurred by Qt's own blur effect, close to a Gaussian of this sigma; the picture
// should have transparent room of about three sigmas around what it shows.
QImage blurred(const QImage& picture, qreal sigma);

} // namespace dorvo
