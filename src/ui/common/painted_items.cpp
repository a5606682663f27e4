/*
 * Paints the ticket-shaped cards and a set of decorative items, all QQuickPaintedItem subclasses
 * drawn with QPainter. The ticket pieces (card, shadow, shape, slot frame) take their outline from
 * ticketPath and ticketMetrics, so they line up for the same stub width. TicketShadow renders and
 * blurs its picture in updatePolish, scheduled by size or property changes, and its paint only
 * copies that cached image. The other items draw directly in paint. Setters store through assign
 * and repaint and notify only when the value really changes. This Glyph draws five names inline.
 */
#include "painted_items.h"

#include "ui/common/theme.h"
#include "ticket_geometry.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QQuickWindow>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dorvo {
namespace {
// Returns true only when the stored value differed, which tells each setter whether to repaint and
// emit.
template<typename T>
bool assign(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// Replaces the palette colour's alpha outright rather than scaling it.
QColor withOpacity(quint32 argb, qreal opacity)
{
    auto color = QColor::fromRgba(argb);
    color.setAlphaF(float(opacity));
    return color;
}

// Round caps add half the 2-pixel width at each end, so a 3-pixel dash shows about 5 pixels long.
QPen dashPen(QColor color)
{
    QPen pen(color, 2);
    pen.setCapStyle(Qt::RoundCap);
    return pen;
}

// The tear line down x, from below the top notch to above the bottom one.
void paintPerforation(QPainter* painter, qreal x, qreal height)
{
    painter->setPen(dashPen(withOpacity(palette::background, 0.55)));
    const qreal notch = ticketMetrics(height).notch;
    // Dashes start 6 below the top notch, every 8 pixels, and stop 4 above the bottom notch. With
    // height 100 and a notch of 10, dashes start at 16, 24, … 80, which makes nine of them.
    for (qreal y = 6 + notch; y < height - notch - 4; y += 8)
        painter->drawLine(QPointF(x, y), QPointF(x, y + 3));
}

// A Gaussian-like blur of the picture by Qt's own blur effect.
QImage blurred(const QImage& picture, qreal sigma)
{
    QGraphicsScene scene;
    auto* item = scene.addPixmap(QPixmap::fromImage(picture));
    // The item takes ownership of the effect and the scene owns the item, so all are freed with
    // the scene.
    auto* blur = new QGraphicsBlurEffect;
    blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
    blur->setBlurRadius(2 * sigma); // the effect's radius spans about two sigmas
    item->setGraphicsEffect(blur);
    QImage out(picture.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    // The source rectangle pins the render to the picture's own area, so output pixels line up
    // with the input.
    scene.render(&painter, QRectF(), QRectF(QPointF(0, 0), picture.size()));
    return out;
}
} // namespace

// TicketCard

TicketCard::TicketCard(QQuickItem* parent)
    : QQuickPaintedItem(parent)
    , _bodyColor(QColor::fromRgba(palette::raised))
{
    setAntialiasing(true);
}

void TicketCard::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    // Clipping to the ticket outline gives the two rectangular fills below the notched shape.
    painter->setClipPath(ticketPath(size(), _stubWidth));
    painter->fillRect(QRectF(0, 0, _stubWidth, height()), _stubColor);
    painter->fillRect(QRectF(_stubWidth, 0, width() - _stubWidth, height()), _bodyColor);
    // A progress of 0 or less, including the -1 stored for NaN, hides the bar; values above 1 show
    // it full.
    if (_progress > 0) {
        const qreal fraction = std::min(_progress, 1.0);
        // With width 300, stub 80 and progress 0.5, the bar starts at x 80, is 110 pixels wide and
        // sits in the bottom 3 pixels, in the stub's colour.
        painter->fillRect(QRectF(_stubWidth, height() - 3, (width() - _stubWidth) * fraction, 3), _stubColor);
    }
    // Painted last, so the tear line lies on top of the boundary between stub and body.
    paintPerforation(painter, _stubWidth, height());
}

void TicketCard::setStubWidth(qreal value)
{
    if (assign(_stubWidth, value)) {
        update();
        // All four setters share the one changed signal.
        Q_EMIT changed();
    }
}

void TicketCard::setStubColor(const QColor& value)
{
    if (assign(_stubColor, value)) {
        update();
        Q_EMIT changed();
    }
}

void TicketCard::setBodyColor(const QColor& value)
{
    if (assign(_bodyColor, value)) {
        update();
        Q_EMIT changed();
    }
}

void TicketCard::setProgress(qreal value)
{
    // NaN never equals itself, so assign would report a change on every set. Storing -1 instead
    // makes repeats compare equal, and it also hides the bar.
    if (std::isnan(value))
        value = -1;
    if (assign(_progress, value)) {
        update();
        Q_EMIT changed();
    }
}

// TicketShadow

TicketShadow::TicketShadow(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
}

void TicketShadow::paint(QPainter* painter)
{
    // The costly rendering and blur happen in updatePolish; painting only copies the result.
    painter->drawImage(QPointF(0, 0), _picture);
}

void TicketShadow::updatePolish()
{
    // The item is larger than the ticket by reach on every side, and that margin is the
    // transparent room the blur spreads into.
    const QSizeF ticket(width() - 2 * reach(), height() - 2 * reach());
    // When the margins leave no ticket, the picture is cleared so the item paints nothing.
    if (ticket.width() <= 0 || ticket.height() <= 0) {
        _picture = {};
        update();
        return;
    }
    QImage picture(size().toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        // A lifted ticket casts a shadow that is lower (14 pixels rather than 6), darker (0.55
        // rather than 0.35) and softer (sigma 18 rather than 8).
        painter.translate(reach(), reach() + (_lifted ? 14 : 6));
        painter.fillPath(ticketPath(ticket, _stubWidth), withOpacity(0xFF000000, _lifted ? 0.55 : 0.35));
    }
    _picture = blurred(picture, _lifted ? 18 : 8);
    update();
}

void TicketShadow::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    // The base class handles the geometry first. The picture is rebuilt only when the size
    // changes, because a move alone does not alter it.
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        polish();
}

void TicketShadow::setStubWidth(qreal value)
{
    if (assign(_stubWidth, value)) {
        // polish rather than update: the picture has to be rebuilt before the next paint can use
        // it.
        polish();
        Q_EMIT changed();
    }
}

void TicketShadow::setLifted(bool value)
{
    if (assign(_lifted, value)) {
        polish();
        Q_EMIT changed();
    }
}

// TicketShape

TicketShape::TicketShape(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void TicketShape::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(ticketPath(size(), _stubWidth), _color);
}

void TicketShape::setStubWidth(qreal value)
{
    if (assign(_stubWidth, value)) {
        update();
        Q_EMIT stubWidthChanged();
    }
}

void TicketShape::setColor(const QColor& value)
{
    if (assign(_color, value)) {
        update();
        Q_EMIT colorChanged();
    }
}

// TicketSlotFrame

TicketSlotFrame::TicketSlotFrame(QQuickItem* parent)
    : QQuickPaintedItem(parent)
    , _color(QColor::fromRgba(palette::line))
{
    setAntialiasing(true);
}

void TicketSlotFrame::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(_color, 2);
    pen.setCapStyle(Qt::FlatCap);
    // With a 2-pixel pen this pattern makes 9-pixel dashes with 7-pixel gaps.
    pen.setDashPattern({9.0 / 2, 7.0 / 2}); // in pen widths: 9 drawn, 7 left out; restarts on each contour
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The stroke sits inside the box, so nothing of it is cut off at the edges.
    const QSizeF inner(width() - 2, height() - 2);
    // Insetting by half the pen width keeps the whole stroke inside the item's box.
    painter->translate(1, 1);
    // Tying the stub width to 0.78 of the height keeps the frame's shape proportional to its
    // height.
    painter->drawPath(ticketPath(inner, 0.78 * height()));
}

void TicketSlotFrame::setColor(const QColor& value)
{
    if (assign(_color, value)) {
        update();
        Q_EMIT colorChanged();
    }
}

// Perforation

Perforation::Perforation(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void Perforation::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    // The tear line is drawn at the x set through setPosition, over the item's full height.
    paintPerforation(painter, _x, height());
}

void Perforation::setPosition(qreal value)
{
    if (assign(_x, value)) {
        update();
        Q_EMIT positionChanged();
    }
}

// Perf

Perf::Perf(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void Perf::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(dashPen(withOpacity(palette::background, 0.35)));
    // Horizontal dashes along the item's top edge: a 40-wide item gets dashes starting at x 6, 14,
    // 22 and 30.
    for (qreal x = 6; x < width() - 6; x += 8)
        painter->drawLine(QPointF(x, 0), QPointF(x + 3, 0));
}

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
    painter->setBrush(QColor::fromRgba(palette::dotGrid));
    // Rows and columns start at 11, half the 22-pixel step, so the dots sit centred in their
    // cells.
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
    // Maps the -1..1 alignment to pixels: (0, 0) on a 200×100 item lands at (100, 50).
    const QPointF centre((_center.x() + 1) / 2 * width(), (_center.y() + 1) / 2 * height());
    QRadialGradient gradient(centre, 0.9 * std::min(width(), height()));
    auto inner = _color;
    // The clamped strength scales the colour's own alpha rather than replacing it.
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

// Burst

Burst::Burst(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // With no buttons accepted, clicks pass through the confetti to the items beneath.
    setAcceptedMouseButtons(Qt::NoButton);
}

void Burst::fire(QPointF position, int count, qreal power, const QColor& color)
{
    if (!window() || width() <= 0 || height() <= 0)
        return;
    const auto origin = mapFromScene(position);
    const auto colour = color.isValid() ? color : QColor::fromRgba(palette::lime);
    // The first fire of a run starts the clock and hooks the window's frames; later fires join the
    // same run.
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
        piece.distance = (draw() * 320 + 180) * power;
        piece.size = draw() * 5 + 3;
        auto faded = colour;
        faded.setAlphaF(colour.alphaF() * 0.6f);
        const QColor choices[] = {colour, colour, QColor::fromRgba(palette::text), faded};
        // Two of the four slots hold the plain colour, so it is picked about half the time.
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
    // Drops the pieces older than lifetimeMs; when none remain, the run stops on this same frame.
    std::erase_if(_particles, [this](const Particle& piece) { return _reading - piece.born > lifetimeMs; });
    if (_particles.empty())
        _stop();
    update();
}

void Burst::_stop()
{
    // Disconnecting and invalidating the clock ends the run, so running reads false from here on.
    disconnect(_frames);
    _clock.invalidate();
    Q_EMIT runningChanged();
}

void Burst::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    for (const auto& piece : _particles) {
        // A piece 550 ms old has t = 0.5, has covered 0.48 of its distance and has dropped 30
        // pixels.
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
        painter->rotate(qRadiansToDegrees(piece.spin * t));
        painter->setBrush(color);
        if (piece.rectangular)
            painter->drawRoundedRect(QRectF(-0.8 * size, -0.4 * size, 1.6 * size, 0.8 * size), 1.5, 1.5);
        else
            painter->drawEllipse(QPointF(0, 0), 0.5 * size, 0.5 * size);
        painter->restore();
    }
}

// Glyph

Glyph::Glyph(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void Glyph::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    // A 24-pixel item scales by 1.5, and the 1.5-unit pen then draws 2.25 pixels wide.
    painter->scale(width() / 16, height() / 16); // drawn on a 16-pixel grid
    QPen pen(_color, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // Only five names are drawn here; any other name leaves the item blank.
    if (_name == QLatin1String("minus")) {
        painter->drawLine(QPointF(3.5, 8), QPointF(12.5, 8));
    } else if (_name == QLatin1String("square")) {
        painter->drawRoundedRect(QRectF(3.5, 3.5, 9, 9), 1.5, 1.5);
    } else if (_name == QLatin1String("cross")) {
        painter->drawLine(QPointF(4, 4), QPointF(12, 12));
        painter->drawLine(QPointF(12, 4), QPointF(4, 12));
    } else if (_name == QLatin1String("devices")) {
        painter->drawRoundedRect(QRectF(1.25, 2.5, 9.5, 7), 1.2, 1.2);
        painter->drawLine(QPointF(3.5, 12.75), QPointF(8, 12.75));
        painter->drawRoundedRect(QRectF(11.25, 5.5, 3.75, 8), 1, 1);
    } else if (_name == QLatin1String("gear")) {
        const QPointF centre(8, 8);
        painter->drawEllipse(centre, 2.1, 2.1);
        painter->drawEllipse(centre, 4.6, 4.6);
        // Eight teeth 45 degrees apart, each running 2 units outward from the rim of radius 4.6.
        for (int tooth = 0; tooth < 8; ++tooth) {
            const qreal angle = tooth * std::numbers::pi / 4;
            const QPointF direction(std::cos(angle), std::sin(angle));
            painter->drawLine(centre + 4.6 * direction, centre + 6.6 * direction);
        }
    }
}

void Glyph::setName(const QString& value)
{
    if (assign(_name, value)) {
        update();
        Q_EMIT nameChanged();
    }
}

void Glyph::setColor(const QColor& value)
{
    if (assign(_color, value)) {
        update();
        Q_EMIT colorChanged();
    }
}

} // namespace dorvo
