// Fillets and chamfers of two lines against their exact geometry: lines meeting, stopping short,
// crossing (each kept on its clicked side), at 45 degrees, and the refusals.
#include "core/corners.h"

#include <QTest>

#include "test_main.h"

#include <cmath>

namespace test_corners {

using namespace korvel;

namespace {

// Picks whether a row runs fillet or chamfer.
enum class Make { Fillet, Chamfer };

// The expected result of a row: the two lines and the joint, or a refusal.
struct Expected {
    // An absent cut means a refusal is expected. refusal defaults to NoCorner, so Expected{}
    // describes the rows where the lines make no corner.
    std::optional<CornerCut> cut;
    CornerRefusal refusal = CornerRefusal::NoCorner;
};

// Points match when they are less than 1e-9 apart.
bool near(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()) < 1e-9; }
// Segments compare end by end in order, so a reversed segment does not match.
bool near(const Segment& a, const Segment& b) { return near(a.a, b.a) && near(a.b, b.b); }

// Two absent joints match. A segment matches only a segment. Arcs must agree on centre, radius,
// start and end, each within 1e-9, so an angle of 0 does not match 360.
bool same(const std::optional<Piece>& a, const std::optional<Piece>& b)
{
    if (!a || !b) return !a && !b;
    if (const auto* s = std::get_if<Segment>(&*a)) return std::holds_alternative<Segment>(*b) && near(*s, std::get<Segment>(*b));
    const auto* x = std::get_if<Arc>(&*a);
    const auto* y = std::get_if<Arc>(&*b);
    return x && y && near(x->center, y->center) && std::abs(x->radius - y->radius) < 1e-9 &&
           std::abs(x->start - y->start) < 1e-9 && std::abs(x->end - y->end) < 1e-9;
}

// Renders a result as text for the failure messages: the two segments, then an arc or a cut
// segment if there is a joint.
QString shown(const CornerResult& r)
{
    if (!r.cut) return r.refusal == CornerRefusal::TooLarge ? "too large" : "no corner";
    const auto seg = [](const Segment& s) {
        return QString("(%1, %2)-(%3, %4)").arg(s.a.x()).arg(s.a.y()).arg(s.b.x()).arg(s.b.y());
    };
    QString out = seg(r.cut->first) + " " + seg(r.cut->second);
    if (r.cut->joint) {
        if (const auto* a = std::get_if<Arc>(&*r.cut->joint))
            out += QString(" arc (%1, %2) r %3 %4..%5").arg(a->center.x()).arg(a->center.y()).arg(a->radius).arg(a->start).arg(a->end);
        else out += " cut " + seg(std::get<Segment>(*r.cut->joint));
    }
    return out;
}

const Segment X{{0, 0}, {10, 0}};
const Segment Y{{0, 0}, {0, 10}};
// Used by the 45-degree row: the fillet of radius 1 touches each line T45 (about 2.414) from the
// corner.
const double T45 = 1 / std::tan(M_PI / 8);   // the tangent length of radius 1 at 45 degrees

}  // namespace

}  // namespace test_corners
// QTest columns need their types registered at global scope, which is why the namespace is closed
// around these three lines.
Q_DECLARE_METATYPE(test_corners::Make)
Q_DECLARE_METATYPE(test_corners::Segment)
Q_DECLARE_METATYPE(test_corners::Expected)
namespace test_corners {

class TestCorners : public QObject {
    Q_OBJECT

private slots:
    void corners_data()
    {
        QTest::addColumn<Make>("make");
        QTest::addColumn<Segment>("line1");
        QTest::addColumn<QPointF>("click1");
        QTest::addColumn<Segment>("line2");
        QTest::addColumn<QPointF>("click2");
        QTest::addColumn<double>("value");
        QTest::addColumn<Expected>("expected");

        // Centre (2, 2), radius 2, from 180 to 270 degrees: the arc touches X at (2, 0) and Y at
        // (0, 2), which are where the trimmed lines begin.
        const Arc quarter{{2, 2}, 2, 180, 270};
        QTest::newRow("fillet, perpendicular lines meeting")
            << Make::Fillet << X << QPointF(5, 0) << Y << QPointF(0, 5) << 2.0
            << Expected{CornerCut{{{2, 0}, {10, 0}}, {{0, 2}, {0, 10}}, Piece(quarter)}};
        // With radius 0, the lines are extended to the point where they cross and no joint is
        // made. The second segment keeps its direction, so it runs from (0, 10) to (0, 0).
        QTest::newRow("fillet of zero, lines stopping short: extended to meet")
            << Make::Fillet << Segment{{1, 0}, {10, 0}} << QPointF(5, 0) << Segment{{0, 10}, {0, 3}} << QPointF(0, 5)
            << 0.0 << Expected{CornerCut{{{0, 0}, {10, 0}}, {{0, 10}, {0, 0}}, std::nullopt}};
        // The clicks fall on the positive halves, so the parts from -5 to 0 are cut away.
        QTest::newRow("fillet, crossing lines kept on their clicked parts")
            << Make::Fillet << Segment{{-5, 0}, {10, 0}} << QPointF(5, 0) << Segment{{0, -5}, {0, 10}}
            << QPointF(0, 5) << 2.0 << Expected{CornerCut{{{2, 0}, {10, 0}}, {{0, 2}, {0, 10}}, Piece(quarter)}};
        // The click at (-3, 0) keeps the negative half of X, so the fillet centre moves to (-1, 1)
        // and the arc runs from 270 to 0 degrees.
        QTest::newRow("fillet, crossing lines kept on their other parts")
            << Make::Fillet << Segment{{-5, 0}, {10, 0}} << QPointF(-3, 0) << Segment{{0, -5}, {0, 10}}
            << QPointF(0, 5) << 1.0
            << Expected{CornerCut{{{-5, 0}, {-1, 0}}, {{0, 1}, {0, 10}}, Piece(Arc{{-1, 1}, 1, 270, 0})}};
        // The arc centre sits 1 above X's tangent point (T45, 0). The diagonal's tangent point
        // lies T45 along it, at (T45/√2, T45/√2).
        QTest::newRow("fillet at 45 degrees")
            << Make::Fillet << X << QPointF(5, 0) << Segment{{0, 0}, {10, 10}} << QPointF(5, 5) << 1.0
            << Expected{CornerCut{{{T45, 0}, {10, 0}},
                                  {{T45 / std::sqrt(2.0), T45 / std::sqrt(2.0)}, {10, 10}},
                                  Piece(Arc{{T45, 1}, 1, 135, 270})}};
        // A chamfer distance of 3 along each line gives the cut (3, 0)-(0, 3).
        QTest::newRow("chamfer, perpendicular lines")
            << Make::Chamfer << X << QPointF(5, 0) << Y << QPointF(0, 5) << 3.0
            << Expected{CornerCut{{{3, 0}, {10, 0}}, {{0, 3}, {0, 10}}, Piece(Segment{{3, 0}, {0, 3}})}};
        // The first segment runs toward the corner, (10, 0) to (2, 0). It keeps that direction and
        // is extended to the chamfer point (1, 0).
        QTest::newRow("chamfer, lines stopping short")
            << Make::Chamfer << Segment{{10, 0}, {2, 0}} << QPointF(5, 0) << Segment{{0, 1}, {0, 10}} << QPointF(0, 5)
            << 1.0 << Expected{CornerCut{{{10, 0}, {1, 0}}, {{0, 1}, {0, 10}}, Piece(Segment{{1, 0}, {0, 1}})}};
        // Parallel lines never meet, so Expected{} asks for no cut and the NoCorner refusal.
        QTest::newRow("fillet, parallel lines") << Make::Fillet << X << QPointF(5, 0) << Segment{{0, 3}, {10, 3}}
                                                << QPointF(5, 3) << 1.0 << Expected{};
        QTest::newRow("chamfer, collinear lines") << Make::Chamfer << X << QPointF(5, 0) << Segment{{12, 0}, {20, 0}}
                                                  << QPointF(15, 0) << 1.0 << Expected{};
        // Radius 11 would need tangent points 11 from the corner on lines only 10 long.
        QTest::newRow("fillet, radius past the lines")
            << Make::Fillet << X << QPointF(5, 0) << Y << QPointF(0, 5) << 11.0
            << Expected{std::nullopt, CornerRefusal::TooLarge};
        // Distance 5 runs past the second line, which is only 4 long.
        QTest::newRow("chamfer, distance past a line")
            << Make::Chamfer << X << QPointF(5, 0) << Segment{{0, 0}, {0, 4}} << QPointF(0, 2) << 5.0
            << Expected{std::nullopt, CornerRefusal::TooLarge};
    }

    void corners()
    {
        QFETCH(Make, make);
        QFETCH(Segment, line1);
        QFETCH(QPointF, click1);
        QFETCH(Segment, line2);
        QFETCH(QPointF, click2);
        QFETCH(double, value);
        QFETCH(Expected, expected);
        const CornerResult got = make == Make::Fillet ? fillet(line1, click1, line2, click2, value)
                                                      : chamfer(line1, click1, line2, click2, value);
        // Presence is compared first, so the comparisons below dereference expected.cut only when
        // both results have a cut.
        QVERIFY2(got.cut.has_value() == expected.cut.has_value(), qPrintable(shown(got)));
        if (!got.cut) {
            QCOMPARE(got.refusal, expected.refusal);
            return;
        }
        QVERIFY2(near(got.cut->first, expected.cut->first) && near(got.cut->second, expected.cut->second) &&
                     same(got.cut->joint, expected.cut->joint),
                 qPrintable(shown(got)));
    }
};

KORVEL_TEST_GUILESS_MAIN(TestCorners)

}  // namespace test_corners

#include "test_corners.moc"
