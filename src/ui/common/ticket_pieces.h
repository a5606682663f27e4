#pragma once

// The painted pieces of a ticket: its outline, card, shadow, empty-place frame and tear lines.

#include "ui/common/shown_painted_item.h"

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace dorvo {

// The ticket outline filled with one colour; the mask of TicketClipper and the body of a shadow.
class TicketShape : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal stubWidth READ stubWidth WRITE setStubWidth NOTIFY stubWidthChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit TicketShape(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    qreal stubWidth() const { return _stubWidth; }
    void setStubWidth(qreal value);
    QColor color() const { return _color; }
    void setColor(const QColor& value);

Q_SIGNALS:
    void stubWidthChanged();
    void colorChanged();

private:
    qreal _stubWidth = 0;
    QColor _color = Qt::black;
};

// The painted part of a ticket, clipped to its outline: the stub in its colour, the body, the
// progress bar along the body's bottom edge and the tear line. Drawn without shader effects, so
// tickets show on every scene-graph backend.
class TicketCard : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal stubWidth READ stubWidth WRITE setStubWidth NOTIFY changed)
    Q_PROPERTY(QColor stubColor READ stubColor WRITE setStubColor NOTIFY changed)
    Q_PROPERTY(QColor bodyColor READ bodyColor WRITE setBodyColor NOTIFY changed)
    // Below 0 or NaN: no bar.
    Q_PROPERTY(qreal progress READ progress WRITE setProgress NOTIFY changed)

public:
    explicit TicketCard(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    qreal stubWidth() const { return _stubWidth; }
    void setStubWidth(qreal value);
    QColor stubColor() const { return _stubColor; }
    void setStubColor(const QColor& value);
    QColor bodyColor() const { return _bodyColor; }
    void setBodyColor(const QColor& value);
    qreal progress() const { return _progress; }
    void setProgress(qreal value);

Q_SIGNALS:
    void changed();

private:
    qreal _stubWidth = 0;
    QColor _stubColor;
    QColor _bodyColor;
    qreal _progress = -1;
};

// The ticket's soft shadow: the outline shifted down by 6 pixels (14 when lifted), black at 35 %
// (55 %), blurred with sigma 8 (18). The item is larger than the ticket by `reach` on each side,
// so the blur has room; the blurred picture is made again only when an input changes.
class TicketShadow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal stubWidth READ stubWidth WRITE setStubWidth NOTIFY changed)
    Q_PROPERTY(bool lifted READ lifted WRITE setLifted NOTIFY changed)
    Q_PROPERTY(qreal reach READ reach NOTIFY changed)

public:
    explicit TicketShadow(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    qreal stubWidth() const { return _stubWidth; }
    void setStubWidth(qreal value);
    bool lifted() const { return _lifted; }
    void setLifted(bool value);
    qreal reach() const { return reachOf(_lifted); }
    static constexpr qreal reachOf(bool lifted) { return lifted ? 54 : 24; } // three sigmas

Q_SIGNALS:
    void changed();

protected:
    void updatePolish() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    qreal _stubWidth = 0;
    bool _lifted = false;
    QImage _picture;
};

// The ticket outline as a dashed stroke: 2 pixels wide, dashes 9 pixels long every 16 along each
// contour. The frame of an empty ticket place.
class TicketSlotFrame : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit TicketSlotFrame(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    QColor color() const { return _color; }
    void setColor(const QColor& value);

Q_SIGNALS:
    void colorChanged();

private:
    QColor _color;
};

// The tear line between a ticket's stub and body: round dashes down the line at x.
class Perforation : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal position READ position WRITE setPosition NOTIFY positionChanged)

public:
    explicit Perforation(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    qreal position() const { return _x; }
    void setPosition(qreal value);

Q_SIGNALS:
    void positionChanged();

private:
    qreal _x = 0;
};

// A horizontal tear line along the middle of the item (kind tiles): round dashes 2 pixels wide
// and 3 long, one every 8 pixels. Kind tiles hide it for folders, so it paints only while shown.
// The base is named in full: the QML type registrar finds base classes by their full name.
class Perf : public dorvo::ShownPaintedItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit Perf(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
};

} // namespace dorvo
