#include "ticket_pieces.h"

#include "assign_changed.h"
#include "blur.h"
#include "ui/common/theme.h"
#include "ticket_geometry.h"

#include <QCache>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace dorvo {
namespace {
QColor withOpacity(quint32 argb, qreal opacity)
{
    auto color = QColor::fromRgba(argb);
    color.setAlphaF(float(opacity));
    return color;
}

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
    for (qreal y = 6 + notch; y < height - notch - 4; y += 8)
        painter->drawLine(QPointF(x, y), QPointF(x, y + 3));
}
// The blurred shadow of a ticket `size` less the reach on each side. Tickets of one size cast the
// same shadow, so the pictures are kept by their inputs: a flyer taking off or a row landing costs
// no blurring on the frame it first shows. Window thread only (polish).
QImage shadowPicture(const QSize& size, qreal stubWidth, bool lifted)
{
    static QCache<QString, QImage> made(8 << 20); // cost in bytes
    const auto key = QStringLiteral("%1x%2/%3/%4").arg(size.width()).arg(size.height()).arg(stubWidth).arg(lifted);
    if (const auto* picture = made.object(key))
        return *picture;
    const qreal reach = TicketShadow::reachOf(lifted);
    const QSizeF ticket(size.width() - 2 * reach, size.height() - 2 * reach);
    const auto outline = ticketPath(ticket, stubWidth).translated(reach, reach + (lifted ? 14 : 6));
    auto* picture = new QImage(blurredFill(size, outline, withOpacity(0xFF000000, lifted ? 0.55 : 0.35), lifted ? 18 : 8));
    const QImage shown = *picture;
    made.insert(key, picture, qMax<qsizetype>(1, picture->sizeInBytes()));
    return shown;
}
} // namespace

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
    painter->setClipPath(ticketPath(size(), _stubWidth));
    painter->fillRect(QRectF(0, 0, _stubWidth, height()), _stubColor);
    painter->fillRect(QRectF(_stubWidth, 0, width() - _stubWidth, height()), _bodyColor);
    if (_progress > 0) {
        const qreal fraction = std::min(_progress, 1.0);
        painter->fillRect(QRectF(_stubWidth, height() - 3, (width() - _stubWidth) * fraction, 3), _stubColor);
    }
    paintPerforation(painter, _stubWidth, height());
}

void TicketCard::setStubWidth(qreal value)
{
    if (assign(_stubWidth, value)) {
        update();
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
    painter->drawImage(QPointF(0, 0), _picture);
}

void TicketShadow::updatePolish()
{
    const QSizeF ticket(width() - 2 * reach(), height() - 2 * reach());
    _picture = ticket.width() > 0 && ticket.height() > 0 ? shadowPicture(size().toSize(), _stubWidth, _lifted) : QImage();
    update();
}

void TicketShadow::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        polish();
}

void TicketShadow::setStubWidth(qreal value)
{
    if (assign(_stubWidth, value)) {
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
    pen.setDashPattern({9.0 / 2, 7.0 / 2}); // in pen widths: 9 drawn, 7 left out; restarts on each contour
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The stroke sits inside the box, so nothing of it is cut off at the edges.
    const QSizeF inner(width() - 2, height() - 2);
    painter->translate(1, 1);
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
    : ShownPaintedItem(parent)
{
    setAntialiasing(true);
}

void Perf::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(dashPen(withOpacity(palette::background, 0.35)));
    // Along the middle, so the 2-pixel stroke stays whole inside a strip of that height.
    const qreal y = height() / 2;
    for (qreal x = 6; x < width() - 6; x += 8)
        painter->drawLine(QPointF(x, y), QPointF(x + 3, y));
}

} // namespace dorvo
