#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace dorvo {

// A soft glow or shadow under a rounded box: the box grown by `spread` on every side, filled with
// `color` and blurred with `sigma`. The item is larger than the box by `reach` on every side
// (place it at -reach); its opacity sets the strength. The blurred picture is made once and
// made again only when the size or an input changes, so moving, turning or fading the glow
// costs no blurring: decorations that move every frame stay cheap. `turn` tilts the box (in
// degrees, about the item's centre) inside the picture: a glow under a tilted card that moves
// need not be turned as an item, which the software renderer pays for on every frame.
class SoftGlow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY changed)
    Q_PROPERTY(qreal spread READ spread WRITE setSpread NOTIFY changed)
    Q_PROPERTY(qreal sigma READ sigma WRITE setSigma NOTIFY changed)
    Q_PROPERTY(qreal turn READ turn WRITE setTurn NOTIFY changed)
    Q_PROPERTY(qreal reach READ reach NOTIFY changed)

public:
    explicit SoftGlow(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    QColor color() const { return _color; }
    void setColor(const QColor& value);
    qreal radius() const { return _radius; }
    void setRadius(qreal value);
    qreal spread() const { return _spread; }
    void setSpread(qreal value);
    qreal sigma() const { return _sigma; }
    void setSigma(qreal value);
    qreal turn() const { return _turn; }
    void setTurn(qreal value);
    // The growth and three sigmas: where the glow has faded out.
    qreal reach() const { return _spread + 3 * _sigma; }

Q_SIGNALS:
    void changed();

protected:
    void updatePolish() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    template<typename T>
    void set(T& field, const T& value);

    QColor _color;
    qreal _radius = 0;
    qreal _spread = 0;
    qreal _sigma = 10;
    qreal _turn = 0;
    QImage _picture;
};

} // namespace dorvo
