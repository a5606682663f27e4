/*
 * Paints the dashed line in one pass: a whole number of dashes from the left edge, and any
 * leftover width shorter than one step is left blank.
 */
#include "tear_line.h"

#include "ui/common/assign_changed.h"

#include <QPainter>

namespace dorvo {
namespace {
constexpr qreal dashWidth = 4;
constexpr qreal dashHeight = 2;
constexpr qreal dashStep = 8;
} // namespace

TearLine::TearLine(QQuickItem* parent) : ShownPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitHeight(dashHeight);
}

void TearLine::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(_color);
    // For a 100-pixel width that is 12 dashes, the last running from pixel 88 to 92.
    const int dashes = int(width() / dashStep);
    for (int i = 0; i < dashes; ++i)
        painter->drawRoundedRect(QRectF(i * dashStep, 0, dashWidth, dashHeight), 1, 1);
}

void TearLine::setColor(const QColor& value)
{
    if (assign(_color, value)) {
        update();
        Q_EMIT colorChanged();
    }
}

} // namespace dorvo
