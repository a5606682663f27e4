/*
 * Draws named icons. A static table maps each name to a list of QPainterPath strokes on a 16-unit
 * grid, built once from small path helpers. Glyph::paint scales that grid to the item and strokes
 * every path of the chosen name, in order, with a round-capped 1.5-unit pen and no fill. Shapes
 * that look solid, such as the moon, are therefore drawn as outlines. setName and setColor repaint
 * and notify only on a real change.
 */
#include "glyph.h"

#include "assign_changed.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace dorvo {
namespace {
// One glyph: its strokes on a 16-pixel grid, drawn in order.
using Strokes = QList<QPainterPath>;

QPainterPath line(QPointF from, QPointF to)
{
    // Constructing the path at `from` makes that point the start of the stroke, with no line from
    // the origin.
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
    // An inner hub and a rim of radius 4.6; each tooth runs 2 units outward from the rim.
    Strokes strokes{circle(centre, 2.1), circle(centre, 4.6)};
    for (int tooth = 0; tooth < 8; ++tooth) {
        // The eight teeth are 45 degrees apart: tooth 2 has direction (0, 1), so it runs from (8,
        // 12.6) to (8, 14.6).
        const qreal angle = tooth * std::numbers::pi / 4;
        const QPointF direction(std::cos(angle), std::sin(angle));
        strokes << line(centre + 4.6 * direction, centre + 6.6 * direction);
    }
    return strokes;
}

QPainterPath polyline(std::initializer_list<QPointF> points)
{
    // Requires at least one point; with {a, b, c} the path starts at a and draws two segments.
    QPainterPath path(*points.begin());
    for (auto point = points.begin() + 1; point != points.end(); ++point)
        path.lineTo(*point);
    return path;
}

QPainterPath closed(std::initializer_list<QPointF> points)
{
    auto path = polyline(points);
    // closeSubpath draws back to the first point, so the closing corner gets a round join rather
    // than two separate caps.
    path.closeSubpath();
    return path;
}

// Part of a circle: `sweep` degrees from `start`, counter-clockwise as seen (0 = three o'clock).
QPainterPath arc(QPointF centre, qreal radius, qreal start, qreal sweep)
{
    // Qt arcs are given by their bounding box, so the circle becomes a square of side 2r around
    // the centre.
    const QRectF box(centre - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
    QPainterPath path;
    // arcMoveTo jumps to the arc's start; without it, arcTo would draw a line there from (0, 0).
    path.arcMoveTo(box, start);
    path.arcTo(box, start, sweep);
    return path;
}

// The two short strokes of an arrow's head at `tip`, pointing along `direction` (degrees as seen).
QPainterPath arrowHead(QPointF tip, qreal direction, qreal length = 4)
{
    QPainterPath path;
    for (const qreal side : {-40.0, 40.0}) {
        // The two strokes point back from the tip, 40 degrees either side of the reverse
        // direction: for direction 0 (pointing right) they go out at 140 and 220 degrees, up-left
        // and down-left.
        const qreal back = (direction + 180 + side) * std::numbers::pi / 180;
        path.moveTo(tip);
        // Negating the sine flips the screen's downward y, so angles count counter-clockwise as
        // seen.
        path.lineTo(tip + length * QPointF(std::cos(back), -std::sin(back)));
    }
    return path;
}

QPainterPath folderOutline()
{
    // A tab runs along the top left from x 1.75 to 7.5, and the body spans y 5.25 to 13.
    return closed({{1.75, 3.75}, {6, 3.75}, {7.5, 5.25}, {14.25, 5.25}, {14.25, 13}, {1.75, 13}});
}

Strokes refresh()
{
    const QPointF centre(8, 8);
    const qreal radius = 5.25;
    const qreal end = -30; // the arc runs counter-clockwise from 30 degrees to here
    const qreal rad = end * std::numbers::pi / 180;
    // The tip sits at -30 degrees on the circle, at about (12.55, 10.63). The head points along
    // end + 90 = 60 degrees, the tangent of counter-clockwise travel there.
    const QPointF tip = centre + radius * QPointF(std::cos(rad), -std::sin(rad));
    return {arc(centre, radius, 30, 300), arrowHead(tip, end + 90, 3.5)};
}

Strokes cloudOff()
{
    QPainterPath cloud;
    cloud.moveTo(4.5, 12.5);
    // A negative sweep turns clockwise as seen. Each arc starts where the previous one ended: the
    // left bump from (4.5, 12.5) up to (4.5, 7.5), the top bump from (5, 8) over to (12, 8), and
    // the right bump from (12, 8) down to (12, 12.5). closeSubpath then draws the flat base back
    // to the start.
    cloud.arcTo(QRectF(2, 7.5, 5, 5), 270, -180);
    cloud.arcTo(QRectF(5, 4.5, 7, 7), 180, -180);
    cloud.arcTo(QRectF(9.75, 8, 4.5, 4.5), 90, -180);
    cloud.closeSubpath();
    // The diagonal slash from top left to bottom right marks the cloud as off.
    return {cloud, line({2.5, 2.5}, {13.5, 13.5})};
}

Strokes moon()
{
    QPainterPath disc;
    disc.addEllipse(QPointF(8, 8), 5.75, 5.75);
    QPainterPath bite;
    bite.addEllipse(QPointF(11.25, 5.25), 4.75, 4.75);
    // Subtracting the offset disc leaves a crescent, which is stroked as an outline since the
    // brush is off.
    return {disc.subtracted(bite)};
}

Strokes cross()
{
    return {line({4, 4}, {12, 12}), line({12, 4}, {4, 12})};
}

// A ticket with a notch on each side and a perforation down the middle.
Strokes ticket()
{
    QPainterPath outline;
    outline.moveTo(2, 4);
    outline.lineTo(14, 4);
    outline.lineTo(14, 6.5);
    // This half-circle of radius 1.5 around (14, 8) turns counter-clockwise from its top (14, 6.5)
    // through (12.5, 8) to its bottom (14, 9.5), biting into the right edge. The left notch below
    // mirrors it around (2, 8).
    outline.arcTo(QRectF(12.5, 6.5, 3, 3), 90, 180);
    outline.lineTo(14, 12);
    outline.lineTo(2, 12);
    outline.lineTo(2, 9.5);
    outline.arcTo(QRectF(0.5, 6.5, 3, 3), 270, 180);
    outline.closeSubpath();
    // Three one-unit dashes at x 10 make the perforation, each separated by a one-unit gap.
    return {outline, line({10, 5.5}, {10, 6.5}), line({10, 7.5}, {10, 8.5}), line({10, 9.5}, {10, 10.5})};
}

// A screen with a downward arrow: a system update.
Strokes systemUpdate()
{
    // A head direction of -90 points down on screen, because angles count counter-clockwise as
    // seen.
    return {roundedRect({4.25, 1.5, 7.5, 13}, 1.8), line({8, 4.5}, {8, 10.5}), arrowHead({8, 10.5}, -90, 3)};
}

Strokes power()
{
    // The arc runs from 125 to 415 (= 55) degrees, leaving a 70-degree gap centred on the top,
    // where the vertical stroke enters.
    return {arc({8, 8.75}, 5.5, 125, 290), line({8, 2}, {8, 7.5})};
}

Strokes apps()
{
    Strokes strokes;
    // A 3×3 grid of small dots, 5 units apart.
    for (const qreal x : {3.0, 8.0, 13.0})
        for (const qreal y : {3.0, 8.0, 13.0})
            strokes << circle({x, y}, 1.1);
    return strokes;
}

// Every glyph by name.
const QHash<QString, Strokes>& glyphs()
{
    // A function-local static is built once on first use, with initialisation made safe across
    // threads by C++. "cross" and "close" both come from cross() and draw the same strokes.
    static const QHash<QString, Strokes> table{
        {QStringLiteral("minus"), {line({3.5, 8}, {12.5, 8})}},
        {QStringLiteral("plus"), {line({8, 3}, {8, 13}), line({3, 8}, {13, 8})}},
        {QStringLiteral("square"), {roundedRect({3.5, 3.5, 9, 9}, 1.5)}},
        {QStringLiteral("cross"), cross()},
        {QStringLiteral("close"), cross()},
        {QStringLiteral("devices"),
         {roundedRect({1.25, 2.5, 9.5, 7}, 1.2), line({3.5, 12.75}, {8, 12.75}), roundedRect({11.25, 5.5, 3.75, 8}, 1)}},
        {QStringLiteral("gear"), gear()},
        {QStringLiteral("wifi"),
         {arc({8, 12.5}, 3.25, 45, 90), arc({8, 12.5}, 6.5, 45, 90), arc({8, 12.5}, 9.75, 50, 80),
          circle({8, 12.5}, 0.4)}},
        {QStringLiteral("lock"), {roundedRect({3.25, 7.25, 9.5, 7}, 1.6), polyline({{5.5, 7.25}, {5.5, 5}}),
                                  arc({8, 5}, 2.5, 180, -180), polyline({{10.5, 5}, {10.5, 7.25}})}},
        {QStringLiteral("cloud-off"), cloudOff()},
        {QStringLiteral("phone"), {roundedRect({4.25, 1.5, 7.5, 13}, 1.8), line({7, 12}, {9, 12})}},
        {QStringLiteral("arrow"), {line({2.5, 8}, {13, 8}), arrowHead({13, 8}, 0)}},
        {QStringLiteral("arrow-down"), {line({8, 2.5}, {8, 13}), arrowHead({8, 13}, -90)}},
        {QStringLiteral("refresh"), refresh()},
        {QStringLiteral("check"), {polyline({{3, 8.5}, {6.5, 12}, {13, 4.5}})}},
        {QStringLiteral("moon"), moon()},
        {QStringLiteral("folder"), {folderOutline()}},
        {QStringLiteral("move-to-folder"),
         {folderOutline(), line({5, 9.25}, {10.5, 9.25}), arrowHead({10.5, 9.25}, 0, 2.75)}},
        {QStringLiteral("ticket"), ticket()},
        {QStringLiteral("update"), systemUpdate()},
        {QStringLiteral("power"), power()},
        {QStringLiteral("apps"), apps()},
        {QStringLiteral("arrow-ne"), {line({4, 12}, {12, 4}), arrowHead({12, 4}, 45)}},
        {QStringLiteral("download"), {line({8, 2.5}, {8, 10}), arrowHead({8, 10}, -90), line({3, 13.5}, {13, 13.5})}},
        {QStringLiteral("computer"),
         {roundedRect({1.75, 2.75, 12.5, 8.5}, 1.2), line({5.5, 13.75}, {10.5, 13.75}), line({8, 11.25}, {8, 13.75})}},
        {QStringLiteral("swap"),
         {line({3, 5.5}, {13, 5.5}), arrowHead({13, 5.5}, 0, 3), line({13, 10.5}, {3, 10.5}), arrowHead({3, 10.5}, 180, 3)}},
        {QStringLiteral("search"), {circle({7, 7}, 4.25), line({10.25, 10.25}, {13.75, 13.75})}},
        {QStringLiteral("rows"), {roundedRect({2, 2.75, 12, 4}, 1), roundedRect({2, 9.25, 12, 4}, 1)}},
        {QStringLiteral("tiles"),
         {roundedRect({2, 2, 5, 5}, 1), roundedRect({9, 2, 5, 5}, 1), roundedRect({2, 9, 5, 5}, 1), roundedRect({9, 9, 5, 5}, 1)}},
        {QStringLiteral("icons"),
         {circle({4, 4}, 1.5), circle({8, 4}, 1.5), circle({12, 4}, 1.5), circle({4, 8}, 1.5), circle({8, 8}, 1.5),
          circle({12, 8}, 1.5), circle({4, 12}, 1.5), circle({8, 12}, 1.5), circle({12, 12}, 1.5)}},
        {QStringLiteral("bin"),
         {line({2.5, 4.25}, {13.5, 4.25}), polyline({{6, 4.25}, {6.5, 2.25}, {9.5, 2.25}, {10, 4.25}}),
          polyline({{3.75, 4.25}, {4.75, 14}, {11.25, 14}, {12.25, 4.25}}), line({6.75, 7}, {7, 11.5}), line({9.25, 7}, {9, 11.5})}},
        {QStringLiteral("back"), {line({13, 8}, {3, 8}), arrowHead({3, 8}, 180)}},
        {QStringLiteral("arrow-up"), {line({8, 13.5}, {8, 3}), arrowHead({8, 3}, 90)}},
        {QStringLiteral("play"), {closed({{5, 3}, {13, 8}, {5, 13}})}},
        {QStringLiteral("sweep"),
         {line({13, 2.5}, {9.25, 8}), closed({{6.5, 7}, {11.75, 9.75}, {9.25, 14}, {2.25, 12.25}}),
          line({5.5, 12.9}, {7.5, 9.5})}},
    };
    return table;
}
} // namespace

Glyph::Glyph(QQuickItem* parent)
    : ShownPaintedItem(parent)
{
    setAntialiasing(true);
}

void Glyph::paint(QPainter* painter)
{
    // An unknown or empty name returns before the painter is touched, leaving the item blank.
    const auto found = glyphs().constFind(_name);
    if (found == glyphs().cend())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    // A 24×24 item scales by 1.5, which also widens the 1.5-unit pen to 2.25 pixels; a non-square
    // item stretches the glyph.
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
