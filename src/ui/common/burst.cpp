/*
 * Runs a confetti effect. fire spawns randomised particles at a window position. While any
 * particle lives, the item listens to the window's afterAnimating signal; each frame it reads its
 * clock, drops particles older than lifetimeMs and repaints. paint derives each particle's
 * position, size, rotation and opacity from its age alone, so the only per-frame state is the
 * clock reading. The clock's validity is the running flag, and _stop disconnects the frame signal
 * and invalidates the clock when the last particle expires.
 */
#include "burst.h"

#include "ui/common/theme.h"

#include <QPainter>
#include <QQuickWindow>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dorvo {

// Burst

Burst::Burst(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // With no mouse buttons accepted, clicks pass through the layer to the items beneath it.
    setAcceptedMouseButtons(Qt::NoButton);
}

void Burst::fire(QPointF position, int count, qreal power, const QColor& color)
{
    // Without a window there is no frame signal to drive the animation, and an empty item has
    // nothing to paint into.
    if (!window() || width() <= 0 || height() <= 0)
        return;
    const auto origin = mapFromScene(position);
    const auto colour = color.isValid() ? color : QColor::fromRgba(palette::lime);
    // Only the first fire of a run starts the clock and connects the frame signal. Later fires
    // during the same run stamp their pieces with the running clock.
    if (!_clock.isValid()) {
        _clock.start();
        _reading = 0;
        _frames = connect(window(), &QQuickWindow::afterAnimating, this, &Burst::_onFrame);
        Q_EMIT runningChanged();
    }
    const auto draw = [this] { return _random.generateDouble(); };
    for (int i = 0; i < count; ++i) {
        Particle piece;
        piece.origin = origin;
        piece.angle = draw() * 2 * std::numbers::pi;
        // With power 1, a draw of 0.5 gives 340 pixels; paint moves the piece only 0.55 of that.
        piece.distance = (draw() * 320 + 180) * power;
        piece.size = draw() * 5 + 3;
        auto faded = colour;
        faded.setAlphaF(colour.alphaF() * 0.6f);
        const QColor choices[] = {colour, colour, QColor::fromRgba(palette::text), faded};
        // Two of the four slots hold the plain colour, so it comes up about half the time; min
        // keeps the index at 3 or below.
        piece.color = choices[std::min(3, int(draw() * 4))];
        piece.spin = (draw() - 0.5) * 12;
        piece.rectangular = draw() < 0.5;
        piece.born = _clock.elapsed();
        _particles.push_back(piece);
    }
    Q_EMIT runningChanged();
    update();
}

void Burst::_onFrame()
{
    if (!_clock.isValid())
        return;
    _reading = _clock.elapsed();
    // A piece is removed once its age passes lifetimeMs, measured against the same reading paint
    // will use.
    std::erase_if(_particles, [this](const Particle& piece) { return _reading - piece.born > lifetimeMs; });
    if (_particles.empty())
        _stop();
    update();
}

void Burst::_stop()
{
    disconnect(_frames);
    _clock.invalidate();
    Q_EMIT runningChanged();
}

void Burst::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    for (const auto& piece : _particles) {
        // For example, a piece 550 ms old has t = 0.5 and eased = 0.875. It has covered 0.48 of
        // its distance, dropped 120 × 0.25 = 30 pixels, and is drawn at 75% size and half its
        // alpha.
        const qreal t = std::clamp(qreal(_reading - piece.born) / lifetimeMs, 0.0, 1.0);
        const qreal eased = 1 - std::pow(1 - t, 3);
        const qreal travelled = piece.distance * eased * 0.55;
        const QPointF centre = piece.origin
                               + QPointF(std::cos(piece.angle) * travelled,
                                         std::sin(piece.angle) * travelled + 120 * t * t);
        const qreal size = piece.size * (1 - 0.5 * t);
        auto color = piece.color;
        color.setAlphaF(float(piece.color.alphaF() * (1 - t)));
        painter->save();
        painter->translate(centre);
        // spin is the total turn in radians over the whole lifetime, at most 6 either way.
        painter->rotate(qRadiansToDegrees(piece.spin * t));
        painter->setBrush(color);
        if (piece.rectangular)
            painter->drawRoundedRect(QRectF(-0.8 * size, -0.4 * size, 1.6 * size, 0.8 * size), 1.5, 1.5);
        else
            painter->drawEllipse(QPointF(0, 0), 0.5 * size, 0.5 * size);
        painter->restore();
    }
}

} // namespace dorvo
