/*
 * Holds a blurred rounded-box picture that is rebuilt only in updatePolish and merely copied out
 * in paint. Each property setter, and each size change, asks for a polish, so any number of
 * changes within one frame cost a single blur. Between polishes the picture stays as it is, so
 * moving the item or changing its opacity does no blurring at all.
 */
#include "soft_glow.h"

#include "assign_changed.h"
#include "blur.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

namespace dorvo {

SoftGlow::SoftGlow(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
}

void SoftGlow::paint(QPainter* painter)
{
    painter->drawImage(QPointF(0, 0), _picture);
}

// Shared by every setter: it acts only when assign reports a change, and one changed() signal
// serves all five properties.
template<typename T>
void SoftGlow::set(T& field, const T& value)
{
    if (assign(field, value)) {
        polish();
        Q_EMIT changed();
    }
}

void SoftGlow::setColor(const QColor& value)
{
    set(_color, value);
}

void SoftGlow::setRadius(qreal value)
{
    set(_radius, value);
}

void SoftGlow::setSpread(qreal value)
{
    set(_spread, value);
}

void SoftGlow::setSigma(qreal value)
{
    set(_sigma, value);
}

void SoftGlow::setTurn(qreal value)
{
    set(_turn, value);
}

void SoftGlow::updatePolish()
{
    // The box is inset by three sigmas so the blur fades out inside the picture; with sigma 10 and
    // a 200×100 item, the box is (30, 30, 140, 40).
    const qreal margin = 3 * _sigma;
    const QRectF grown(margin, margin, width() - 2 * margin, height() - 2 * margin);
    // A box or item with no area leaves a null picture, and paint then draws nothing.
    if (grown.isEmpty() || size().toSize().isEmpty()) {
        _picture = {};
    } else {
        QPainterPath shape;
        shape.addRoundedRect(grown, _radius + _spread, _radius + _spread);
        const QPointF centre = grown.center();
        // The box is turned about its own centre, so the glow stays centred in the item.
        shape = QTransform().translate(centre.x(), centre.y()).rotate(_turn).translate(-centre.x(), -centre.y()).map(shape);
        _picture = blurredFill(size().toSize(), shape, _color, _sigma);
    }
    update();
}

void SoftGlow::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Only a change of size re-blurs; a change of position alone does not.
    if (newGeometry.size() != oldGeometry.size())
        polish();
}

} // namespace dorvo
