#pragma once

// The painted pieces of the window's backdrop: the dot grid and the glow.

#include <QColor>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace dorvo {

// Dots of radius 0.9 on a 22-pixel lattice starting at (11, 11).
class DotGrid : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit DotGrid(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
};

// A radial glow: `color` at `strength` opacity in the centre, transparent at 0.9 of the shorter
// side. `center` is an alignment, -1..1 on each axis.
class Glow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QPointF center READ center WRITE setCenter NOTIFY centerChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal strength READ strength WRITE setStrength NOTIFY strengthChanged)

public:
    explicit Glow(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    QPointF center() const { return _center; }
    void setCenter(QPointF value);
    QColor color() const { return _color; }
    void setColor(const QColor& value);
    qreal strength() const { return _strength; }
    void setStrength(qreal value);

Q_SIGNALS:
    void centerChanged();
    void colorChanged();
    void strengthChanged();

private:
    QPointF _center;
    QColor _color;
    qreal _strength = 0;
};

} // namespace dorvo
