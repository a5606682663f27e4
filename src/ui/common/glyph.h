#pragma once

#include "ui/common/shown_painted_item.h"

#include <QColor>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace dorvo {

// The screens' icons, drawn as strokes on a 16-pixel grid scaled to the item: "devices", "gear",
// "minus", "plus", "square", "cross" (also "close"), "wifi", "lock", "cloud-off", "phone", "arrow",
// "arrow-down", "refresh", "check", "moon", "folder", "move-to-folder", "sweep", "ticket", "update",
// "power", "apps", "arrow-ne", "download", "computer", "swap", "search", "rows", "tiles", "icons",
// "bin", "back", "arrow-up", "play".
// The base is named in full: the QML type registrar finds base classes by their full name.
class Glyph : public dorvo::ShownPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit Glyph(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    QString name() const { return _name; }
    void setName(const QString& value);
    QColor color() const { return _color; }
    void setColor(const QColor& value);

Q_SIGNALS:
    void nameChanged();
    void colorChanged();

private:
    QString _name;
    QColor _color;
};

} // namespace dorvo
