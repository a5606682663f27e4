#pragma once

#include "desktop/qr_symbol.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace dorvo {

// A QR code of `text` filling the item's square, its modules drawn as round dots (the three
// finder patterns as rounded squares) in `dotColor` on
// nothing (the item's parent gives the light ground and the quiet zone). Painted at the size the
// item has on screen, scales of its ancestors included, so it stays sharp however large it is
// shown. A text that does not fit a QR code draws nothing and leaves `valid` false.
class QrCode : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QColor dotColor READ dotColor WRITE setDotColor NOTIFY dotColorChanged)
    Q_PROPERTY(bool valid READ valid NOTIFY textChanged)
    Q_PROPERTY(int modules READ modules NOTIFY textChanged)

public:
    explicit QrCode(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    QString text() const { return _text; }
    void setText(const QString& value);
    QColor dotColor() const { return _dotColor; }
    void setDotColor(const QColor& value);
    bool valid() const { return _symbol.has_value(); }
    // Modules per side; 0 without a code.
    int modules() const { return _symbol ? _symbol->size() : 0; }

Q_SIGNALS:
    void textChanged();
    void dotColorChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* node, UpdatePaintNodeData* data) override;

private:
    QString _text;
    QColor _dotColor = Qt::black;
    std::optional<QrSymbol> _symbol;
};

} // namespace dorvo
