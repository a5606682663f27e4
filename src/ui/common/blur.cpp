/*
 * Blurs images by rendering them through a throwaway QGraphicsScene carrying a
 * QGraphicsBlurEffect. blurredFill first fills a shape on a transparent picture and then hands
 * that picture to blurred.
 */
#include "blur.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QPainter>

namespace dorvo {

QImage blurred(const QImage& picture, qreal sigma)
{
    QGraphicsScene scene;
    auto* item = scene.addPixmap(QPixmap::fromImage(picture));
    // The item takes ownership of the effect and the scene owns the item, so both go away with the
    // scene on return.
    auto* blur = new QGraphicsBlurEffect;
    blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
    blur->setBlurRadius(2 * sigma); // the effect's radius spans about two sigmas
    item->setGraphicsEffect(blur);
    QImage out(picture.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    // The null target fills the whole output, and the source is fixed to the picture's own
    // rectangle, so output pixels line up with the input and blur spilling past the edges is cut
    // off.
    scene.render(&painter, QRectF(), QRectF(QPointF(0, 0), picture.size()));
    return out;
}

QImage blurredFill(const QSize& size, const QPainterPath& shape, const QColor& color, qreal sigma)
{
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(shape, color);
    }
    return blurred(picture, sigma);
}

} // namespace dorvo
