/*
 * Paints two backdrop layers with QPainter: a fixed lattice of small dots, and a radial glow whose
 * centre, colour and strength are QML properties. Each Glow setter stores its value through
 * assign. Only when the value really changes does it schedule a repaint and emit its notify
 * signal, so bindings that set the same value again cost nothing.
 */
#include "backdrop_pieces.h"

#include "assign_changed.h"
#include "ui/common/theme.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

namespace dorvo {

// DotGrid

DotGrid::DotGrid(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void DotGrid::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // The dot colour comes from the theme palette rather than a property, and with no pen only the
    // fill shows.
    painter->setBrush(QColor::fromRgba(palette::dotGrid));
    // Rows and columns start at half the 22-pixel step: a 100-wide item gets dots at x 11, 33, 55,
    // 77 and 99.
    for (qreal y = 11; y < height(); y += 22) {
        for (qreal x = 11; x < width(); x += 22)
            painter->drawEllipse(QPointF(x, y), 0.9, 0.9);
    }
}

// Glow

Glow::Glow(QQuickItem* parent)
    : QQuickPaintedItem(parent)
    , _color(QColor::fromRgba(palette::lime))
{
}

void Glow::paint(QPainter* painter)
{
    // Maps the -1..1 alignment to pixels: (0, 0) on a 200×100 item lands at (100, 50), and (-1, 1)
    // at the bottom-left corner (0, 100).
    const QPointF centre((_center.x() + 1) / 2 * width(), (_center.y() + 1) / 2 * height());
    QRadialGradient gradient(centre, 0.9 * std::min(width(), height()));
    auto inner = _color;
    // The strength, clamped to 0..1, scales the colour's own alpha, so a half-transparent colour
    // at strength 1 stays half transparent.
    inner.setAlphaF(float(std::clamp(_strength, 0.0, 1.0) * _color.alphaF()));
    auto outer = _color;
    outer.setAlpha(0);
    gradient.setColorAt(0, inner);
    gradient.setColorAt(1, outer);
    painter->fillRect(QRectF(0, 0, width(), height()), gradient);
}

void Glow::setCenter(QPointF value)
{
    if (assign(_center, value)) {
        update();
        Q_EMIT centerChanged();
    }
}

void Glow::setColor(const QColor& value)
{
    if (assign(_color, value)) {
        update();
        Q_EMIT colorChanged();
    }
}

void Glow::setStrength(qreal value)
{
    if (assign(_strength, value)) {
        update();
        Q_EMIT strengthChanged();
    }
}

} // namespace dorvo
