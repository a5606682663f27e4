#include "glyph.h"

#include "assign_changed.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace dorvo {
namespace {
// One glyph: its strokes on a 16-pixel grid, drawn in order.
using Strokes = QList<QPainterPath>;

QPainterPath line(QPointF from, QPointF to)
{
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

QPainterPath roundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath circle(QPointF centre, qreal radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return path;
}

Strokes gear()
{
    const QPointF centre(8, 8);
    Strokes strokes{circle(centre, 2.1), circle(centre, 4.6)};
    for (int tooth = 0; tooth < 8; ++tooth) {
        const qreal angle = tooth * std::numbers::pi / 4;
        const QPointF direction(std::cos(angle), std::sin(angle));
        strokes << line(centre + 4.6 * direction, centre + 6.6 * direction);
    }
    return strokes;
}

// Every glyph by name.
const QHash<QString, Strokes>& glyphs()
{
    static const QHash<QString, Strokes> table{
        {QStringLiteral("minus"), {line({3.5, 8}, {12.5, 8})}},
        {QStringLiteral("square"), {roundedRect({3.5, 3.5, 9, 9}, 1.5)}},
        {QStringLiteral("cross"), {line({4, 4}, {12, 12}), line({12, 4}, {4, 12})}},
        {QStringLiteral("devices"),
         {roundedRect({1.25, 2.5, 9.5, 7}, 1.2), line({3.5, 12.75}, {8, 12.75}), roundedRect({11.25, 5.5, 3.75, 8}, 1)}},
        {QStringLiteral("gear"), gear()},
    };
    return table;
}
} // namespace

Glyph::Glyph(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void Glyph::paint(QPainter* painter)
{
    const auto found = glyphs().constFind(_name);
    if (found == glyphs().cend())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->scale(width() / 16, height() / 16);
    QPen pen(_color, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    for (const auto& stroke : *found)
        painter->drawPath(stroke);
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
