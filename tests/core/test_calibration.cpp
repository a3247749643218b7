/*
 * Tests calibration_transform, which takes two clicked points and the real distance between them
 * and returns an optional QTransform, or nothing when the input cannot calibrate. The data-driven
 * case maps both points and requires them to end up the real distance apart, with the first point
 * fixed, one scale on both axes, zero shear terms and an unchanged direction. A worked case pins
 * the scale factor to a number. A second data-driven case lists the inputs that must be refused.
 */
#include "core/calibration.h"

#include <QLineF>
#include <QTest>

#include "test_main.h"

#include <cmath>
#include <limits>

namespace test_calibration {

using namespace korvel;

class TestCalibration : public QObject {
    Q_OBJECT

private slots:
    void the_two_points_end_up_the_real_distance_apart_data()
    {
        QTest::addColumn<QPointF>("a");
        QTest::addColumn<QPointF>("b");
        QTest::addColumn<double>("real");
        QTest::newRow("shrink along x") << QPointF(0, 0) << QPointF(200, 0) << 5.0;
        QTest::newRow("grow, slanted") << QPointF(10, 20) << QPointF(13, 24) << 1000.0;
        // The second point lies before the first on both axes, so the measured direction points
        // down and to the left.
        QTest::newRow("b before a") << QPointF(500, 400) << QPointF(-300, -200) << 2.5;
        // A scan placed far from the origin loses no digits at the points themselves.
        QTest::newRow("far from the origin") << QPointF(1e6, 2e6) << QPointF(1e6 + 3.5, 2e6) << 7.0;
        // Points 1e-6 apart are still accepted; compare the refused row 5e-10 apart.
        QTest::newRow("tiny measured") << QPointF(1, 1) << QPointF(1, 1 + 1e-6) << 1.0;
    }

    void the_two_points_end_up_the_real_distance_apart()
    {
        QFETCH(QPointF, a);
        QFETCH(QPointF, b);
        QFETCH(double, real);
        const std::optional<QTransform> t = calibration_transform(a, b, real);
        QVERIFY(t);
        const QPointF a2 = t->map(a), b2 = t->map(b);
        // The tolerance is relative: 1e-9 times the real distance. On failure, the message prints
        // the length with 17 significant digits.
        QVERIFY2(std::abs(QLineF(a2, b2).length() - real) <= 1e-9 * real, qPrintable(QString::number(QLineF(a2, b2).length(), 'g', 17)));
        // The first point stays where it was clicked, and nothing turns.
        QVERIFY(std::abs(a2.x() - a.x()) <= 1e-9 * std::max(1.0, std::abs(a.x())));
        // max(1, |coordinate|) makes the tolerance absolute near zero and relative for the row
        // about 1e6 from the origin.
        QVERIFY(std::abs(a2.y() - a.y()) <= 1e-9 * std::max(1.0, std::abs(a.y())));
        // Zero off-diagonal terms and equal diagonal terms allow only a uniform scale plus a
        // translation.
        QCOMPARE(t->m12(), 0.0);
        QCOMPARE(t->m21(), 0.0);
        QCOMPARE(t->m11(), t->m22());
        QVERIFY(std::abs(QLineF(a2, b2).angle() - QLineF(a, b).angle()) < 1e-9);
    }

    void two_clicks_200_apart_and_5_scale_by_0_025()
    {
        // Worked: clicks 200 apart with a real distance of 5 give 5 / 200 = 0.025. With (100, 100)
        // fixed, (300, 100) goes to 100 + 200 × 0.025 = 105.
        const auto t = calibration_transform({100, 100}, {300, 100}, 5);
        QVERIFY(t);
        QCOMPARE(t->m11(), 0.025);
        QCOMPARE(t->map(QPointF(300, 100)), QPointF(105, 100));
    }

    void what_cannot_calibrate_is_refused_data()
    {
        QTest::addColumn<QPointF>("b");
        QTest::addColumn<double>("real");
        const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
        QTest::newRow("same point") << QPointF(10, 10) << 5.0;
        // Points 5e-10 apart are refused while 1e-6 is accepted, so the cutoff lies between these
        // two gaps.
        QTest::newRow("closer than 1e-9") << QPointF(10 + 5e-10, 10) << 5.0;
        QTest::newRow("zero distance") << QPointF(20, 10) << 0.0;
        QTest::newRow("negative distance") << QPointF(20, 10) << -3.0;
        QTest::newRow("not a number") << QPointF(20, 10) << nan;
        QTest::newRow("infinite") << QPointF(20, 10) << inf;
        // A NaN coordinate in a point is refused just as a NaN distance is.
        QTest::newRow("point not a number") << QPointF(nan, 10) << 5.0;
    }

    void what_cannot_calibrate_is_refused()
    {
        QFETCH(QPointF, b);
        QFETCH(double, real);
        // Every row keeps the first point at (10, 10) and varies only the second point and the
        // distance.
        QVERIFY(!calibration_transform({10, 10}, b, real));
    }
};

KORVEL_TEST_GUILESS_MAIN(TestCalibration)

}  // namespace test_calibration

#include "test_calibration.moc"
