#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QRandomGenerator>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace dorvo {

// The confetti layer. `fire` adds pieces that fly out, fall and fade over 1100 ms; the frame clock
// runs only while pieces live.
class Burst : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(int pieces READ pieces NOTIFY runningChanged)

public:
    static constexpr qint64 lifetimeMs = 1100;

    struct Particle {
        QPointF origin;
        qreal angle = 0;
        qreal distance = 0;
        qreal size = 0;
        QColor color;
        qreal spin = 0;
        qint64 born = 0;
        bool rectangular = false;
    };

    explicit Burst(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    // `position` in window coordinates; `color` defaults to lime.
    Q_INVOKABLE void fire(QPointF position, int count, qreal power, const QColor& color = QColor());

    bool running() const { return _clock.isValid(); }
    int pieces() const { return int(_particles.size()); }

Q_SIGNALS:
    void runningChanged();

private:
    void _onFrame();
    void _stop();

    std::vector<Particle> _particles;
    QElapsedTimer _clock;
    qint64 _reading = 0;
    QRandomGenerator _random{QRandomGenerator::securelySeeded()};
    QMetaObject::Connection _frames;
};

} // namespace dorvo
