#include "qr_code.h"

#include "assign_changed.h"

#include <QLineF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <stdexcept>

namespace dorvo {
namespace {
// Modules per side of a finder pattern.
constexpr int finderSize = 7;
} // namespace

QrCode::QrCode(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void QrCode::paint(QPainter* painter)
{
    if (!_symbol)
        return;
    const int count = _symbol->size();
    const qreal side = std::min(width(), height());
    const qreal module = side / count;
    const QPointF origin((width() - side) / 2, (height() - side) / 2);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(_dotColor);

    // The three finder patterns are drawn whole, as rounded squares: readers find a code by
    // the unbroken runs of those squares, which separate dots would break up.
    const QPoint finders[] = {{0, 0}, {count - finderSize, 0}, {0, count - finderSize}};
    const auto inFinder = [&](int x, int y) {
        for (const auto& corner : finders) {
            if (x >= corner.x() && x < corner.x() + finderSize && y >= corner.y() && y < corner.y() + finderSize)
                return true;
        }
        return false;
    };
    for (const auto& corner : finders) {
        const QRectF outer(origin + QPointF(corner) * module, QSizeF(finderSize, finderSize) * module);
        QPainterPath ring;
        ring.addRoundedRect(outer, 2 * module, 2 * module);
        ring.addRoundedRect(outer.adjusted(module, module, -module, -module), 1.2 * module, 1.2 * module);
        painter->drawPath(ring);
        const QRectF eye = outer.adjusted(2 * module, 2 * module, -2 * module, -2 * module);
        painter->drawRoundedRect(eye, module, module);
    }

    // Dots a little smaller than their module, so neighbours read as separate dots.
    const qreal radius = module * 0.47;
    for (int y = 0; y < count; ++y) {
        for (int x = 0; x < count; ++x) {
            if (_symbol->dark(x, y) && !inFinder(x, y))
                painter->drawEllipse(origin + QPointF((x + 0.5) * module, (y + 0.5) * module), radius, radius);
        }
    }
}

QSGNode* QrCode::updatePaintNode(QSGNode* node, UpdatePaintNodeData* data)
{
    // The scale the item is shown at, from the length its top edge has in the window.
    const QLineF top(mapToScene(QPointF(0, 0)), mapToScene(QPointF(width(), 0)));
    const qreal scale = width() > 0 ? top.length() / width() : 1;
    const QSize pixels = (size() * std::max(scale, 0.01)).toSize();
    if (!pixels.isEmpty() && pixels != textureSize())
        setTextureSize(pixels);
    return QQuickPaintedItem::updatePaintNode(node, data);
}

void QrCode::setText(const QString& value)
{
    if (!assign(_text, value))
        return;
    try {
        _symbol.emplace(value);
    } catch (const std::invalid_argument&) {
        _symbol.reset();
    }
    update();
    Q_EMIT textChanged();
}

void QrCode::setDotColor(const QColor& value)
{
    if (assign(_dotColor, value)) {
        update();
        Q_EMIT dotColorChanged();
    }
}

} // namespace dorvo
