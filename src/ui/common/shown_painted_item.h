#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace dorvo {

// A painted item that paints only while it is shown. Qt Quick updates the paint node of every
// item with contents, shown or not, and a painted item paints into an image of its size each
// time: the cells of a folder view carry icons only some of them show, and painting the hidden
// ones made the first frame of a large folder half as long again.
class ShownPaintedItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ANONYMOUS

public:
    using QQuickPaintedItem::QQuickPaintedItem;

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override
    {
        // A hidden item keeps its node (or none) as it is; it is painted when it shows.
        return isVisible() ? QQuickPaintedItem::updatePaintNode(old, data) : old;
    }

    void itemChange(ItemChange change, const ItemChangeData& value) override
    {
        QQuickPaintedItem::itemChange(change, value);
        if (change == ItemVisibleHasChanged && value.boolValue)
            update();
    }
};

} // namespace dorvo
