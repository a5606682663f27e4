#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QPointF>
#include <QQuickItem>
#include <QRandomGenerator>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace dorvo {

// The confetti layer. `fire` adds pieces that fly out, fall and fade over 1100 ms; the frame clock
// runs only while pieces live. Each piece is a small picture of its own in the scene, so a frame
// repaints the few pixels the pieces cover and not the whole layer, which fills the window.
class Burst : public QQuickItem {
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

    // Where a piece is `ageMs` after it was fired: its centre, turn in degrees, size and opacity.
    struct Pose {
        QPointF centre;
        qreal turn = 0;
        qreal size = 0;
        qreal opacity = 1;
    };
    static Pose poseAt(const Particle& piece, qint64 ageMs);

    explicit Burst(QQuickItem* parent = nullptr);

    // `position` in window coordinates; `color` defaults to lime.
    Q_INVOKABLE void fire(QPointF position, int count, qreal power, const QColor& color = QColor());

    bool running() const { return _clock.isValid(); }
    int pieces() const { return int(_particles.size()); }

Q_SIGNALS:
    void runningChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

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
