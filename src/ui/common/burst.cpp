#include "burst.h"

#include "ui/common/theme.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGOpacityNode>
#include <QSGTransformNode>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numbers>

namespace dorvo {
namespace {
// A piece's picture is drawn once per colour and shape, for a piece of size `pictureUnit` at
// `pictureScale` pixels a pixel, and scaled to each piece's size as it flies.
constexpr qreal pictureUnit = 8;
constexpr qreal pictureScale = 2;

QImage piecePicture(const QColor& color, bool rectangular)
{
    const qreal unit = pictureUnit * pictureScale;
    const QSizeF shape = rectangular ? QSizeF(1.6 * unit, 0.8 * unit) : QSizeF(unit, unit);
    QImage picture((shape + QSizeF(2, 2)).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const QRectF box(QPointF(1, 1), shape);
    if (rectangular)
        painter.drawRoundedRect(box, 0.27 * unit, 0.27 * unit);
    else
        painter.drawEllipse(box);
    return picture;
}

// One piece: where it is and how faded, over its picture.
struct PieceNode : QSGTransformNode {
    explicit PieceNode(QSGImageNode* picture)
        : fade(new QSGOpacityNode)
        , image(picture)
    {
        image->setFiltering(QSGTexture::Linear);
        image->setOwnsTexture(false);
        fade->appendChildNode(image);
        appendChildNode(fade);
    }

    QSGOpacityNode* fade;
    QSGImageNode* image;
};

// The pieces, and the pictures they share (made on the render thread, freed with the layer).
struct BurstLayer : QSGNode {
    QSGTexture* picture(QQuickWindow& window, const QColor& color, bool rectangular)
    {
        auto& texture = pictures[{color.rgba(), rectangular}];
        if (!texture)
            texture.reset(window.createTextureFromImage(piecePicture(color, rectangular),
                                                        QQuickWindow::TextureHasAlphaChannel));
        return texture.get();
    }

    std::map<std::pair<QRgb, bool>, std::unique_ptr<QSGTexture>> pictures;
};
} // namespace

// Burst

Burst::Burst(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    setAcceptedMouseButtons(Qt::NoButton);
}

void Burst::fire(QPointF position, int count, qreal power, const QColor& color)
{
    if (!window() || width() <= 0 || height() <= 0)
        return;
    const auto origin = mapFromScene(position);
    const auto colour = color.isValid() ? color : QColor::fromRgba(palette::lime);
    if (!_clock.isValid()) {
        _clock.start();
        _reading = 0;
        _frames = connect(window(), &QQuickWindow::afterAnimating, this, &Burst::_onFrame);
        Q_EMIT runningChanged();
    }
    const auto draw = [this] { return _random.generateDouble(); };
    for (int i = 0; i < count; ++i) {
        Particle piece;
        piece.origin = origin;
        piece.angle = draw() * 2 * std::numbers::pi;
        piece.distance = (draw() * 320 + 180) * power;
        piece.size = draw() * 5 + 3;
        auto faded = colour;
        faded.setAlphaF(colour.alphaF() * 0.6f);
        const QColor choices[] = {colour, colour, QColor::fromRgba(palette::text), faded};
        piece.color = choices[std::min(3, int(draw() * 4))];
        piece.spin = (draw() - 0.5) * 12;
        piece.rectangular = draw() < 0.5;
        piece.born = _clock.elapsed();
        _particles.push_back(piece);
    }
    Q_EMIT runningChanged();
    update();
}

void Burst::_onFrame()
{
    if (!_clock.isValid())
        return;
    _reading = _clock.elapsed();
    std::erase_if(_particles, [this](const Particle& piece) { return _reading - piece.born > lifetimeMs; });
    if (_particles.empty())
        _stop();
    update();
}

void Burst::_stop()
{
    disconnect(_frames);
    _clock.invalidate();
    Q_EMIT runningChanged();
}

Burst::Pose Burst::poseAt(const Particle& piece, qint64 ageMs)
{
    const qreal t = std::clamp(qreal(ageMs) / lifetimeMs, 0.0, 1.0);
    const qreal eased = 1 - std::pow(1 - t, 3);
    const qreal travelled = piece.distance * eased * 0.55;
    return {piece.origin + QPointF(std::cos(piece.angle) * travelled, std::sin(piece.angle) * travelled + 120 * t * t),
            qRadiansToDegrees(piece.spin * t), piece.size * (1 - 0.5 * t), 1 - t};
}

QSGNode* Burst::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* layer = old ? static_cast<BurstLayer*>(old) : new BurstLayer;
    const int count = int(_particles.size());
    while (layer->childCount() > count) {
        auto* last = layer->lastChild();
        layer->removeChildNode(last);
        delete last;
    }
    auto* node = static_cast<PieceNode*>(layer->firstChild());
    for (const auto& piece : _particles) {
        const auto pose = poseAt(piece, _reading - piece.born);
        auto* texture = layer->picture(*window(), piece.color, piece.rectangular);
        // A new node gets its picture before it joins the scene, which reads it at once.
        const bool added = !node;
        if (added)
            node = new PieceNode(window()->createImageNode());
        QTransform where;
        where.translate(pose.centre.x(), pose.centre.y());
        where.rotate(pose.turn);
        where.scale(pose.size / pictureUnit, pose.size / pictureUnit);
        node->setMatrix(QMatrix4x4(where));
        node->fade->setOpacity(pose.opacity);
        node->image->setTexture(texture);
        const QSizeF size = texture->textureSize();
        node->image->setRect(QRectF(QPointF(-size.width() / 2, -size.height() / 2) / pictureScale, size / pictureScale));
        if (added)
            layer->appendChildNode(node);
        node = static_cast<PieceNode*>(node->nextSibling());
    }
    return layer;
}

} // namespace dorvo
