#pragma once

#include <QPainterPath>
#include <QSizeF>

namespace dorvo {

// The proportions of a ticket of a given height.
struct TicketMetrics {
    qreal stubWidth = 0; // 0.78 × height
    qreal radius = 0;    // corner radius: 0.2 × height, at most 18
    qreal notch = 0;     // notch radius: 0.09 × height, at most 9
    bool compact = false; // under 90 pixels high
};

TicketMetrics ticketMetrics(qreal height);

// The ticket outline for a box: a rounded rectangle minus two half-round notches on the top and
// bottom edges at x = stubWidth.
QPainterPath ticketPath(QSizeF size, qreal stubWidth);

} // namespace dorvo
