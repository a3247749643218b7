// The typed-coordinate grammar and the angular constraint, as pure functions.
#include "tools/base_tool.h"

#include <QTest>

#include "test_main.h"

#include <cmath>
#include <optional>

namespace test_typed_input {

using namespace korvel;

}  // namespace test_typed_input
// Registers std::optional<QPointF> with Qt's meta-type system so QTest data columns can hold it;
// the macro has to sit at global scope, which is why the namespace is closed around it.
Q_DECLARE_METATYPE(std::optional<QPointF>)
namespace test_typed_input {

namespace {

// Compares each coordinate on its own, and a difference equal to `tol` still counts as near. Polar
// results such as polar(10, 90) come out as (6e-16, 10), not exactly (0, 10).
bool near(QPointF a, QPointF b, double tol = 1e-9)
{
    return std::abs(a.x() - b.x()) <= tol && std::abs(a.y() - b.y()) <= tol;
}

// Converts degrees to radians and measures the angle counterclockwise from +x, so polar(5, 90) is
// about (0, 5) and polar(5, -90) is about (0, -5).
QPointF polar(double r, double degrees)
{
    const double a = degrees * M_PI / 180.0;
    return {r * std::cos(a), r * std::sin(a)};
}

// The empty optional serves both as "no last point" in the inputs and as "not taken" in the
// expected results.
const std::optional<QPointF> none;

}  // namespace

class TestTypedInput : public QObject {
    Q_OBJECT

private slots:
    // Rows that are not taken leave `value` at 0, and `numbers` never reads it. The accepted forms
    // are an optional sign, digits with a point on either side, an optional exponent, and blanks
    // only around the number. A decimal comma, an inner blank, inf, nan and an out-of-range 1e999
    // are all refused.
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<double>("value");
        QTest::newRow("integer") << "12" << true << 12.0;
        QTest::newRow("signs and blanks") << "  -3.5 " << true << -3.5;
        QTest::newRow("plus") << "+2" << true << 2.0;
        QTest::newRow("exponent") << "1.5e2" << true << 150.0;
        QTest::newRow("negative exponent") << "-2E-1" << true << -0.2;
        QTest::newRow("leading point") << ".25" << true << 0.25;
        QTest::newRow("trailing point") << "4." << true << 4.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("blank") << "   " << false << 0.0;
        QTest::newRow("comma") << "1,5" << false << 0.0;
        QTest::newRow("two points") << "1.2.3" << false << 0.0;
        QTest::newRow("letters") << "abc" << false << 0.0;
        QTest::newRow("inner blank") << "1 2" << false << 0.0;
        QTest::newRow("infinity") << "inf" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("overflow") << "1e999" << false << 0.0;
        QTest::newRow("bare exponent") << "e5" << false << 0.0;
        QTest::newRow("sign only") << "-" << false << 0.0;
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, taken);
        QFETCH(double, value);
        const auto v = parse_number(text);
        QCOMPARE(v.has_value(), taken);
        // The value is only dereferenced when a number was taken. QCOMPARE on doubles is fuzzy, so
        // -0.2 parsed from "-2E-1" matches the literal.
        if (taken) QCOMPARE(*v, value);
    }

    // The rows pick the form from the text. Text with '<' is polar, where a comma is a decimal
    // separator. Otherwise text with a comma is Cartesian. Anything else is a bare distance from
    // the last point toward the cursor. A leading '@' makes the Cartesian and polar forms relative
    // to the last point.
    void typed_points_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QPointF>>("last");
        QTest::addColumn<QPointF>("cursor");
        QTest::addColumn<std::optional<QPointF>>("expected");

        const std::optional<QPointF> last = QPointF(10, 20);
        const QPointF right(110, 20);   // the cursor straight to the right of the last point
        // The offset (3, 4) has length 5, so the unit direction is (0.6, 0.8) and whole distances
        // land on exact points.
        const QPointF up_right(13, 24); // 3-4-5 from the last point

        // Cartesian: the comma separates, the point is the decimal separator.
        QTest::newRow("x,y") << "1,5" << none << right << std::optional<QPointF>(QPointF(1, 5));
        QTest::newRow("x,y ignores last point") << "1,5" << last << right << std::optional<QPointF>(QPointF(1, 5));
        QTest::newRow("decimals and blanks") << "  2.5 , -3.25 " << none << right
                                             << std::optional<QPointF>(QPointF(2.5, -3.25));
        QTest::newRow("exponents") << "1e1,-2E0" << none << right << std::optional<QPointF>(QPointF(10, -2));
        // Only the first two comma pieces are read, so (3, 4) is taken. "5," fails because its
        // second piece is empty, while "1,5,x" succeeds because "x" is never parsed.
        QTest::newRow("third piece ignored") << "3,4,5" << none << right << std::optional<QPointF>(QPointF(3, 4));
        // Relative to the last point: (10 + 1, 20 + 5) = (11, 25).
        QTest::newRow("@dx,dy") << "@1,5" << last << right << std::optional<QPointF>(QPointF(11, 25));
        // Blanks are allowed after '@' and around each piece: (10 - 10, 20 + 0) = (0, 20).
        QTest::newRow("@ with blanks") << "  @  -10 , 0 " << last << right << std::optional<QPointF>(QPointF(0, 20));
        // With no last point, '@' resolves against the origin instead of failing.
        QTest::newRow("@ without last point is absolute") << "@1,5" << none << right
                                                           << std::optional<QPointF>(QPointF(1, 5));

        // Polar: the comma is a decimal separator.
        QTest::newRow("10<90") << "10<90" << none << right << std::optional<QPointF>(QPointF(0, 10));
        // A polar form without '@' is measured from the origin even when a last point exists.
        QTest::newRow("10<90 seen from the origin") << "10<90" << last << right
                                                    << std::optional<QPointF>(QPointF(0, 10));
        // (10, 20) + polar(10, 90) = (10, 30).
        QTest::newRow("@10<90") << "@10<90" << last << right << std::optional<QPointF>(QPointF(10, 30));
        QTest::newRow("decimal comma") << "2,5<45" << none << right << std::optional<QPointF>(polar(2.5, 45));
        QTest::newRow("decimal comma in angle") << "@4 < 22,5" << last << right
                                                << std::optional<QPointF>(QPointF(10, 20) + polar(4, 22.5));
        // A negative angle turns clockwise, giving (0, -5).
        QTest::newRow("negative angle") << "5<-90" << none << right << std::optional<QPointF>(QPointF(0, -5));
        QTest::newRow("@polar without last point") << "@10<180" << none << right
                                                   << std::optional<QPointF>(QPointF(-10, 0));

        // Bare distance toward the cursor.
        QTest::newRow("distance") << "5" << last << up_right << std::optional<QPointF>(QPointF(13, 24));
        QTest::newRow("decimal distance") << "1.5" << last << right << std::optional<QPointF>(QPointF(11.5, 20));
        // A negative distance goes away from the cursor: (10 - 3, 20 - 4) = (7, 16).
        QTest::newRow("negative distance") << "-5" << last << up_right << std::optional<QPointF>(QPointF(7, 16));
        // '@' changes nothing for a distance: (10 + 0.6·10, 20 + 0.8·10) = (16, 28).
        QTest::newRow("@ makes no difference") << "@10" << last << up_right
                                               << std::optional<QPointF>(QPointF(16, 28));
        // Zero is still taken and yields the last point itself.
        QTest::newRow("zero distance") << "0" << last << right << last;

        // Not taken.
        QTest::newRow("distance without last point") << "5" << none << right << none;
        // With the cursor on the last point there is no direction, so nothing is taken. An offset
        // of 1e-10 is treated the same way.
        QTest::newRow("cursor on the last point") << "5" << last << QPointF(10, 20) << none;
        QTest::newRow("cursor within 1e-9") << "5" << last << QPointF(10 + 1e-10, 20) << none;
        QTest::newRow("@ alone") << "@" << last << right << none;
        QTest::newRow("empty") << "" << last << right << none;
        // More than one '<', an empty angle, or a piece that is not a number all refuse the polar
        // form.
        QTest::newRow("two <") << "1<2<3" << none << right << none;
        QTest::newRow("< without angle") << "10<" << none << right << none;
        QTest::newRow("polar with letters") << "a<45" << none << right << none;
        // With two decimal commas, "1,2,3" is not a number.
        QTest::newRow("polar with two decimal commas") << "1,2,3<45" << none << right << none;
        QTest::newRow("single piece") << "5," << none << right << none;
        QTest::newRow("extra pieces not read") << "1,5,x" << none << right
                                                         << std::optional<QPointF>(QPointF(1, 5));
        QTest::newRow("letters in x,y") << "a,5" << none << right << none;
        QTest::newRow("word") << "LIGNE" << last << right << none;
        // The bare distance accepts less than parse_number does: "+2", "1.5e2" and ".25" parse as
        // numbers above, but "+5", "1e2" and ".5" are refused here.
        QTest::newRow("plus sign in distance") << "+5" << last << right << none;
        QTest::newRow("exponent in distance") << "1e2" << last << right << none;
        // A trailing unit is refused in both the Cartesian and the distance form.
        QTest::newRow("unit after y") << "1,5 m" << last << right << none;
        QTest::newRow("distance with unit") << "5m" << last << right << none;
        QTest::newRow("leading point in distance") << ".5" << last << right << none;
    }
    void typed_points()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QPointF>, last);
        QFETCH(QPointF, cursor);
        QFETCH(std::optional<QPointF>, expected);
        const auto got = parse_typed_point(text, last, cursor);
        // Presence must match first; a position is only compared when one came back. The message
        // prints 17 significant digits so a near miss shows in full.
        QCOMPARE(got.has_value(), expected.has_value());
        if (got)
            QVERIFY2(near(*got, *expected),
                     qPrintable(QString("(%1, %2)").arg(got->x(), 0, 'g', 17).arg(got->y(), 0, 'g', 17)));
    }

    // The rows expect rounding to the nearest multiple of `step`, with halfway cases going to the
    // even multiple. For example, 22.5/45 = 0.5 gives 0, 67.5/45 = 1.5 gives 2·45 = 90, 112.5/45 =
    // 2.5 gives 90, and with step 15, 37.5/15 = 2.5 gives 30.
    void directions_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<double>("step");
        QTest::addColumn<double>("expected");
        QTest::newRow("22.5 -> 0") << 22.5 << 45.0 << 0.0;
        QTest::newRow("67.5 -> 90") << 67.5 << 45.0 << 90.0;
        QTest::newRow("112.5 -> 90") << 112.5 << 45.0 << 90.0;
        QTest::newRow("157.5 -> 180") << 157.5 << 45.0 << 180.0;
        QTest::newRow("-22.5 -> 0") << -22.5 << 45.0 << 0.0;
        QTest::newRow("-67.5 -> -90") << -67.5 << 45.0 << -90.0;
        QTest::newRow("30 -> 45") << 30.0 << 45.0 << 45.0;
        QTest::newRow("22.4 -> 0") << 22.4 << 45.0 << 0.0;
        QTest::newRow("22.6 -> 45") << 22.6 << 45.0 << 45.0;
        // There is no wrap into (-180, 180]: -170/45 ≈ -3.78 rounds to -4, giving -180 and not
        // 180.
        QTest::newRow("-170 -> -180") << -170.0 << 45.0 << -180.0;
        QTest::newRow("step 90: 44 -> 0") << 44.0 << 90.0 << 0.0;
        QTest::newRow("step 90: 46 -> 90") << 46.0 << 90.0 << 90.0;
        QTest::newRow("step 90: 45 -> 0") << 45.0 << 90.0 << 0.0;
        QTest::newRow("step 90: 135 -> 180") << 135.0 << 90.0 << 180.0;
        // A step of 0 behaves as 45, so 30 goes to 45 and the tie 22.5 still goes to 0.
        QTest::newRow("step 0 counts as 45") << 30.0 << 0.0 << 45.0;
        QTest::newRow("step 0: 22.5 -> 0") << 22.5 << 0.0 << 0.0;
        QTest::newRow("step 15: 37.5 -> 30") << 37.5 << 15.0 << 30.0;
        QTest::newRow("step 15: 52.5 -> 60") << 52.5 << 15.0 << 60.0;
        QTest::newRow("step 1: 10.5 -> 10") << 10.5 << 1.0 << 10.0;
    }
    void directions()
    {
        QFETCH(double, degrees);
        QFETCH(double, step);
        QFETCH(double, expected);
        QCOMPARE(constrained_direction(degrees, step), expected);
    }

    // The constrained point keeps its distance from `base` and only turns to the rounded
    // direction.
    void constrained_points_data()
    {
        QTest::addColumn<QPointF>("base");
        QTest::addColumn<QPointF>("position");
        QTest::addColumn<double>("step");
        QTest::addColumn<QPointF>("expected");
        const QPointF b(10, 10);
        QTest::newRow("30 deg -> 45 deg, same distance") << b << b + polar(8, 30) << 45.0 << b + polar(8, 45);
        // The offset (10, 1) is at about 5.7°, which rounds to 0°, so the result is the length
        // hypot(10, 1) along +x.
        QTest::newRow("near horizontal") << b << QPointF(20, 11) << 45.0 << b + QPointF(std::hypot(10, 1), 0);
        QTest::newRow("@10,3 length sqrt 109 along 0") << QPointF(0, 0) << QPointF(10, 3) << 45.0
                                                       << QPointF(std::sqrt(109.0), 0);
        // With step 90, 50° rounds to 90°, giving (0, 5) from the base, which is up in drawing
        // coordinates.
        QTest::newRow("step 90 keeps axes only") << b << b + polar(5, 50) << 90.0 << b + QPointF(0, 5);
        QTest::newRow("step 90 to the left") << b << b + polar(5, 170) << 90.0 << b + QPointF(-5, 0);
        QTest::newRow("step 0 as 45") << b << b + polar(5, 35) << 0.0 << b + polar(5, 45);
        // The offset (1, -9) is at about -83.7°, which rounds to -90°, with length hypot(1, 9).
        QTest::newRow("downwards") << b << b + QPointF(1, -9) << 45.0 << b + QPointF(0, -std::hypot(1, 9));
        // Zero length, or a length under 1e-12 such as 1.4e-13 here, has no direction, so
        // `position` comes back unchanged.
        QTest::newRow("zero length unchanged") << b << b << 45.0 << b;
        QTest::newRow("below 1e-12 unchanged") << b << b + QPointF(1e-13, 1e-13) << 45.0 << b + QPointF(1e-13, 1e-13);
    }
    void constrained_points()
    {
        QFETCH(QPointF, base);
        QFETCH(QPointF, position);
        QFETCH(double, step);
        QFETCH(QPointF, expected);
        const QPointF got = constrain_to_step(base, position, step);
        QVERIFY2(near(got, expected, 1e-9),
                 qPrintable(QString("(%1, %2)").arg(got.x(), 0, 'g', 17).arg(got.y(), 0, 'g', 17)));
    }
};

KORVEL_TEST_GUILESS_MAIN(TestTypedInput)

}  // namespace test_typed_input

#include "test_typed_input.moc"
