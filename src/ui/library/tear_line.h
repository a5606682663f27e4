#pragma once

#include "ui/common/shown_painted_item.h"

#include <QColor>
#include <QtQml/qqmlregistration.h>

namespace dorvo {

// A row of short rounded dashes (4 × 2 pixels, 8 pixels apart) across the item's width, as
// many as fit. One painted item instead of one item per dash: a grid shows hundreds of them.
// The base is named in full: the QML type registrar finds base classes by their full name.
class TearLine : public dorvo::ShownPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit TearLine(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    QColor color() const { return _color; }
    void setColor(const QColor& value);

Q_SIGNALS:
    void colorChanged();

private:
    QColor _color;
};

} // namespace dorvo
