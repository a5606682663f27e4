/*
 * Checks how ticket card sizes follow from a height, and that the outline has its notches and
 * rounded corners. Data rows fix what ticketMetrics returns: stub width, radius, notch and the
 * compact flag. A second test probes the path ticketPath draws for a 300 × 74 card.
 */
#include "ui/common/ticket_geometry.h"

#include <QTest>

using namespace dorvo;

class TicketGeometryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void metrics_data()
    {
        QTest::addColumn<qreal>("height");
        QTest::addColumn<qreal>("stub");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("notch");
        QTest::addColumn<bool>("compact");
        // The rows fit stub = 0.78 × height, radius = 0.2 × height capped at 18, notch = 0.09 ×
        // height capped at 9, and compact below 90. At 74 that gives 57.72, 14.8 and 6.66. At 120
        // the caps replace 24 and 10.8.
        QTest::newRow("74 px: compact") << 74.0 << 57.72 << 14.8 << 6.66 << true;
        QTest::newRow("120 px: both caps apply") << 120.0 << 93.6 << 18.0 << 9.0 << false;
        // Here 0.2 × 89.9 is 17.98, just under the radius cap.
        QTest::newRow("just under 90") << 89.9 << 0.78 * 89.9 << 17.98 << 0.09 * 89.9 << true;
        QTest::newRow("90 is full size") << 90.0 << 70.2 << 18.0 << 8.1 << false;
    }

    void metrics()
    {
        QFETCH(qreal, height);
        const auto metrics = ticketMetrics(height);
        QTEST(metrics.stubWidth, "stub");
        QTEST(metrics.radius, "radius");
        QTEST(metrics.notch, "notch");
        QTEST(metrics.compact, "compact");
    }

    // The notches are cut out of the card where stub and body meet, on both edges.
    void outlineHasNotches()
    {
        const QSizeF size(300, 74);
        const auto metrics = ticketMetrics(size.height());
        const auto path = ticketPath(size, metrics.stubWidth);
        // Points one pixel inside the top and bottom edges at the seam fall in a notch.
        // Mid-height, and just past the notch's reach, the card is solid.
        QVERIFY(!path.contains(QPointF(metrics.stubWidth, 1)));
        QVERIFY(!path.contains(QPointF(metrics.stubWidth, size.height() - 1)));
        QVERIFY(path.contains(QPointF(metrics.stubWidth, size.height() / 2)));
        QVERIFY(path.contains(QPointF(metrics.stubWidth + metrics.notch + 1, 1)));
        // The rounded corners.
        QVERIFY(!path.contains(QPointF(1, 1)));
        QVERIFY(!path.contains(QPointF(size.width() - 1, size.height() - 1)));
        QVERIFY(path.contains(QPointF(metrics.radius, metrics.radius)));
    }
};

QTEST_GUILESS_MAIN(TicketGeometryTest)
#include "ticket_geometry_test.moc"
