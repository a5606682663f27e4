#pragma once

// The painted piece of the phone figure: its body with the liquid.

#include <QColor>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace dorvo {

// The phone's body: the outline filled `surface`, the rim, the screen, the liquid at level
// `fill` (0..1) with its wave at `phase` (0..1), and the notch. The body is the item's rectangle
// shrunk by `bleed` on every side, so the rim's outer half is not cut off.
class PhoneBody : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal fill READ fill WRITE setFill NOTIFY changed)
    Q_PROPERTY(qreal phase READ phase WRITE setPhase NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY changed)
    Q_PROPERTY(bool lit READ lit WRITE setLit NOTIFY changed)
    Q_PROPERTY(bool asleep READ asleep WRITE setAsleep NOTIFY changed)
    Q_PROPERTY(qreal bleed READ bleed CONSTANT)

public:
    explicit PhoneBody(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    qreal fill() const { return _fill; }
    void setFill(qreal value);
    qreal phase() const { return _phase; }
    void setPhase(qreal value);
    QColor accent() const { return _accent; }
    void setAccent(const QColor& value);
    bool lit() const { return _lit; }
    void setLit(bool value);
    bool asleep() const { return _asleep; }
    void setAsleep(bool value);
    static constexpr qreal bleed() { return 2; }

Q_SIGNALS:
    void changed();

private:
    // Stores a changed input and repaints.
    template<typename T>
    void set(T& field, const T& value);
    void paintLiquid(QPainter* painter, const QSizeF& box) const;

    qreal _fill = 0;
    qreal _phase = 0;
    QColor _accent;
    bool _lit = false;
    bool _asleep = false;
};

// The phone's outline for a body of this size: a rounded rectangle with corner radius 44.
QPainterPath phoneOutline(const QSizeF& box);

// The liquid's closed outline on the screen of a body of this size, at level `fill` (0..1) and
// wave `phase`; the wave is flat from a fill of 0.999 on.
QPainterPath liquidPath(const QSizeF& box, qreal fill, qreal phase);

} // namespace dorvo
