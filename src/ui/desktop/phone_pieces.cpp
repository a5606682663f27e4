/*
 * Paints the phone figure. PhoneBody's setters store an input and ask for a repaint. paint then
 * draws, inside the item shrunk by bleed, the outline and rim, then the screen, then the liquid
 * clipped to the screen, and the notch last so it sits above the liquid. The free functions build
 * the same paths for any size.
 */
#include "phone_pieces.h"

#include "assign_changed.h"
#include "ui/common/theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace dorvo {
namespace {
constexpr qreal cornerRadius = 44;
constexpr qreal screenInset = 10;
constexpr qreal screenRadius = 35;
constexpr qreal waveAmplitude = 7;
constexpr qreal wavePeriods = 1.3;

QColor color(quint32 argb)
{
    return QColor::fromRgba(argb);
}

QPainterPath roundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}
} // namespace

QPainterPath phoneOutline(const QSizeF& box)
{
    return roundedRect(QRectF(QPointF(0, 0), box), cornerRadius);
}

QPainterPath liquidPath(const QSizeF& box, qreal fill, qreal phase)
{
    const qreal bottom = box.height() - screenInset;
    const qreal right = box.width() - screenInset;
    // The level runs from the screen's bottom edge at fill 0 to its top edge at fill 1; for a
    // 400-high box, bottom is 390 and fill 0.5 gives 390 - 380 × 0.5 = 200.
    const qreal level = bottom - (bottom - screenInset) * fill;
    // At a full screen a wave dipping below the top edge would leave uncovered background, so the
    // surface is flat.
    const qreal amplitude = fill >= 0.999 ? 0 : waveAmplitude;
    constexpr qreal tau = 2 * std::numbers::pi;

    QPainterPath path(QPointF(screenInset, bottom));
    path.lineTo(screenInset, level);
    // Samples every 4 px across the screen; the +1 lets the last sample land on the right edge
    // when the width steps evenly, and the closing lineTo covers the rest.
    for (qreal x = screenInset; x <= right + 1; x += 4) {
        // 1.3 periods span the screen's width, and phase shifts the wave by that fraction of a
        // full cycle.
        const qreal wave = std::sin(tau * wavePeriods * x / (right - screenInset) + tau * phase);
        path.lineTo(x, level + amplitude * wave);
    }
    path.lineTo(right, bottom);
    path.closeSubpath();
    return path;
}

// PhoneBody

PhoneBody::PhoneBody(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

template<typename T>
void PhoneBody::set(T& field, const T& value)
{
    // Repaints and notifies only when assign reports a change, so setting the same value again
    // does nothing.
    if (assign(field, value)) {
        update();
        Q_EMIT changed();
    }
}

void PhoneBody::setFill(qreal value) { set(_fill, value); }
void PhoneBody::setPhase(qreal value) { set(_phase, value); }
void PhoneBody::setAccent(const QColor& value) { set(_accent, value); }
void PhoneBody::setLit(bool value) { set(_lit, value); }
void PhoneBody::setAsleep(bool value) { set(_asleep, value); }

void PhoneBody::paint(QPainter* painter)
{
    const QSizeF box(width() - 2 * bleed(), height() - 2 * bleed());
    // An item no bigger than twice the bleed has nothing to paint.
    if (box.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(bleed(), bleed());

    const auto outline = phoneOutline(box);
    painter->fillPath(outline, color(palette::surface));
    // A lit rim takes the accent even when asleep is also set.
    const QColor rim = _lit ? _accent : _asleep ? color(palette::line) : color(palette::rim);
    painter->strokePath(outline, QPen(rim, 2.5));

    const QRectF screen(screenInset, screenInset, box.width() - 2 * screenInset, box.height() - 2 * screenInset);
    const auto screenPath = roundedRect(screen, screenRadius);
    painter->fillPath(screenPath, color(palette::background));
    if (_fill > 0)
        paintLiquid(painter, box);

    const QRectF notch(box.width() / 2 - 31, 26 - 9, 62, 18);
    painter->fillPath(roundedRect(notch, 9), color(_fill > 0.93 ? palette::background : palette::surface));
}

void PhoneBody::paintLiquid(QPainter* painter, const QSizeF& box) const
{
    const QRectF screen(screenInset, screenInset, box.width() - 2 * screenInset, box.height() - 2 * screenInset);
    // save and restore keep the clip from reaching the notch drawn after this.
    painter->save();
    painter->setClipPath(roundedRect(screen, screenRadius));
    painter->fillPath(liquidPath(box, _fill, _phase), _accent);
    painter->restore();
}

} // namespace dorvo
