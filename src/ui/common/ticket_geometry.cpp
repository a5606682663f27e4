/*
 * Works out a ticket's proportions from its height and cuts its outline from them. At height 60
 * the stub is 46.8 wide, the radius 12, the notch 5.4, and the ticket is compact; at height 200
 * the caps apply, giving radius 18 and notch 9.
 */
#include "ticket_geometry.h"

#include <algorithm>

namespace dorvo {

TicketMetrics ticketMetrics(qreal height)
{
    return {0.78 * height, std::min(0.2 * height, 18.0), std::min(0.09 * height, 9.0), height < 90};
}

QPainterPath ticketPath(QSizeF size, qreal stubWidth)
{
    const auto metrics = ticketMetrics(size.height());
    QPainterPath card;
    card.addRoundedRect(QRectF(QPointF(0, 0), size), metrics.radius, metrics.radius);
    QPainterPath notches;
    // The circles are centred on the top and bottom edges, so only their inner halves bite into
    // the card.
    notches.addEllipse(QPointF(stubWidth, 0), metrics.notch, metrics.notch);
    notches.addEllipse(QPointF(stubWidth, size.height()), metrics.notch, metrics.notch);
    return card.subtracted(notches);
}

} // namespace dorvo
