// Offsets of lines, circles, arcs and lightweight polylines against their exact expected geometry,
// on both sides, with the corners of polylines joined and short pieces taken out.
#include "core/offset.h"

#include <QTest>

#include "test_main.h"

#include <cmath>
#include <numbers>

namespace test_offset {

using namespace korvel;

namespace {

// Offsetting the cut outward by 2 moves its line x + y = 19 out to x + y = 19 + 2·R2, which meets
// x = 12 at y = 7 + 2·R2.
const double R2 = std::sqrt(2.0);
// The bulge of a quarter circle.
const double QUARTER = std::tan(std::numbers::pi / 8);

// Points match when their Euclidean distance is under 1e-9.
bool near(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()) < 1e-9; }

// Gives a readable form of a result for failure messages; an empty optional shows as "none".
QString shown(const std::optional<OffsetShape>& shape)
{
    if (!shape) return "none";
    if (const auto* s = std::get_if<Segment>(&*shape))
        return QString("line (%1, %2) (%3, %4)").arg(s->a.x()).arg(s->a.y()).arg(s->b.x()).arg(s->b.y());
    if (const auto* c = std::get_if<Circle>(&*shape))
        return QString("circle (%1, %2) r %3").arg(c->center.x()).arg(c->center.y()).arg(c->radius);
    if (const auto* a = std::get_if<Arc>(&*shape))
        return QString("arc (%1, %2) r %3 %4..%5").arg(a->center.x()).arg(a->center.y()).arg(a->radius).arg(a->start).arg(a->end);
    // Anything else must be a Contour, the remaining alternative, so std::get does not throw here.
    QStringList out;
    for (const ContourVertex& v : std::get<Contour>(*shape).vertices)
        out << QString("(%1, %2 b %3)").arg(v.point.x()).arg(v.point.y()).arg(v.bulge);
    return (std::get<Contour>(*shape).closed ? "closed " : "open ") + out.join(' ');
}

bool same(const std::optional<OffsetShape>& got, const std::optional<OffsetShape>& expected)
{
    // Two empty results match; an empty result never matches a shape.
    if (!got || !expected) return !got && !expected;
    // The alternatives must agree before std::get is used on expected, which would throw on a
    // mismatch.
    if (got->index() != expected->index()) return false;
    if (const auto* s = std::get_if<Segment>(&*got)) {
        const auto& e = std::get<Segment>(*expected);
        return near(s->a, e.a) && near(s->b, e.b);
    }
    if (const auto* c = std::get_if<Circle>(&*got)) {
        const auto& e = std::get<Circle>(*expected);
        return near(c->center, e.center) && std::abs(c->radius - e.radius) < 1e-9;
    }
    if (const auto* a = std::get_if<Arc>(&*got)) {
        const auto& e = std::get<Arc>(*expected);
        // Angles are compared as numbers, so an arc must come back with the same start and end
        // values, not merely an equal sweep written another way.
        return near(a->center, e.center) && std::abs(a->radius - e.radius) < 1e-9 &&
               std::abs(a->start - e.start) < 1e-9 && std::abs(a->end - e.end) < 1e-9;
    }
    const auto& g = std::get<Contour>(*got);
    const auto& e = std::get<Contour>(*expected);
    // The closed flag and vertex count must match before the vertices are compared by index.
    if (g.closed != e.closed || g.vertices.size() != e.vertices.size()) return false;
    for (std::size_t i = 0; i < g.vertices.size(); ++i)
        if (!near(g.vertices[i].point, e.vertices[i].point) || std::abs(g.vertices[i].bulge - e.vertices[i].bulge) > 1e-9)
            return false;
    return true;
}

// The shape of a row, held without comparison operators, which the meta-type system would
// otherwise look for in the variant.
struct Shape {
    // A default Shape holds no value, which rows use to expect no offset at all.
    Shape() = default;
    // Not explicit, and its parameter is an OffsetShape, so a Segment, Circle, Arc or Contour can
    // be passed straight to Shape(...).
    Shape(OffsetShape s) : value(std::move(s)) {}
    std::optional<OffsetShape> value;
};

Contour closed(std::vector<ContourVertex> vertices) { return {std::move(vertices), true}; }
Contour open(std::vector<ContourVertex> vertices) { return {std::move(vertices), false}; }

// A square of side 10 whose corner at (10, 10) is cut by a segment of length sqrt(2), or
// rounded by a quarter circle of radius 1.
const Contour CUT = closed({{{0, 0}}, {{10, 0}}, {{10, 9}}, {{9, 10}}, {{0, 10}}});
// The bulge sits on the vertex the arc starts from: the arc runs counterclockwise from (10, 9) to
// (9, 10) about (9, 9), radius 1.
const Contour ROUNDED = closed({{{0, 0}}, {{10, 0}}, {{10, 9}, QUARTER}, {{9, 10}}, {{0, 10}}});

}  // namespace

}  // namespace test_offset
// Q_DECLARE_METATYPE must be used outside every namespace, hence the namespace is closed around it
// and reopened.
Q_DECLARE_METATYPE(test_offset::Shape)
namespace test_offset {

class TestOffset : public QObject {
    Q_OBJECT

private slots:
    void offsets_data()
    {
        QTest::addColumn<Shape>("source");
        QTest::addColumn<QPointF>("toward");
        QTest::addColumn<double>("distance");
        QTest::addColumn<Shape>("expected");

        // Copy-initialisation allows only one user-defined conversion, so the Segment is first
        // made an OffsetShape explicitly.
        const Shape line = OffsetShape(Segment{{0, 0}, {10, 0}});
        // The toward point picks the side: (5, 3) lies above the line, so the copy is moved up by
        // 3.
        QTest::newRow("line, left") << line << QPointF(5, 3) << 3.0 << Shape(Segment{{0, 3}, {10, 3}});
        QTest::newRow("line, right") << line << QPointF(5, -3) << 2.0 << Shape(Segment{{0, -2}, {10, -2}});
        // A segment of no length has no direction to offset along, so no shape is expected.
        QTest::newRow("line of no length") << Shape(Segment{{1, 1}, {1, 1}}) << QPointF(5, 3) << 1.0 << Shape();

        const Shape circle = OffsetShape(Circle{{0, 0}, 5});
        QTest::newRow("circle, inward") << circle << QPointF(4, 0) << 1.0 << Shape(Circle{{0, 0}, 4});
        QTest::newRow("circle, outward") << circle << QPointF(0, 8) << 3.0 << Shape(Circle{{0, 0}, 8});
        QTest::newRow("circle, inward past its centre") << circle << QPointF(1, 0) << 6.0 << Shape();
        // Inward by 5 or 6 on radius 5 leaves a radius of 0 or less, so no circle is expected.
        QTest::newRow("circle, inward onto its centre") << circle << QPointF(1, 0) << 5.0 << Shape();

        const Shape arc = OffsetShape(Arc{{0, 0}, 10, 0, 90});
        QTest::newRow("arc, outward") << arc << QPointF(20, 20) << 2.0 << Shape(Arc{{0, 0}, 12, 0, 90});
        // The side is judged on the whole circle, not the arc's sector.
        QTest::newRow("arc, inward from off its sector") << arc << QPointF(-3, -3) << 3.0
                                                          << Shape(Arc{{0, 0}, 7, 0, 90});
        // Inward by 11 on radius 10 would give radius -1, so no arc is expected.
        QTest::newRow("arc, inward past its centre") << arc << QPointF(1, 1) << 11.0 << Shape();

        const Shape square = OffsetShape(closed({{{0, 0}}, {{10, 0}}, {{10, 10}}, {{0, 10}}}));
        // Each edge moves 1 outward and neighbouring edges meet again at the new corners, such as
        // (-1, -1).
        QTest::newRow("square, outside") << square << QPointF(20, 5) << 1.0
                                         << Shape(closed({{{-1, -1}}, {{11, -1}}, {{11, 11}}, {{-1, 11}}}));
        QTest::newRow("square, inside") << square << QPointF(5, 5) << 1.0
                                        << Shape(closed({{{1, 1}}, {{9, 1}}, {{9, 9}}, {{1, 9}}}));
        // Vertex order is kept: the clockwise square's offset lists its corners clockwise too.
        const Shape clockwise = OffsetShape(closed({{{0, 0}}, {{0, 10}}, {{10, 10}}, {{10, 0}}}));
        QTest::newRow("clockwise square, outside") << clockwise << QPointF(-3, 5) << 1.0
                                                   << Shape(closed({{{-1, -1}}, {{-1, 11}}, {{11, 11}}, {{11, -1}}}));

        const Shape corner = OffsetShape(open({{{0, 0}}, {{10, 0}}, {{10, 10}}}));
        // The side is taken from the point (5, 1) above the first edge and held along the contour,
        // so the second edge moves to x = 9.
        QTest::newRow("open corner, inside: one side for the whole contour")
            << corner << QPointF(5, 1) << 1.0 << Shape(open({{{0, 1}}, {{9, 1}}, {{9, 10}}}));
        QTest::newRow("open corner, outside: the corner extended")
            << corner << QPointF(5, -1) << 1.0 << Shape(open({{{0, -1}}, {{11, -1}}, {{11, 10}}}));

        // A half circle between two straight segments: the arc stays a half circle about (10, 5).
        const Shape slot = OffsetShape(open({{{0, 0}}, {{10, 0}, 1}, {{10, 10}}, {{0, 10}}}));
        // Bulge 1 is a half circle from (10, 0) to (10, 10), radius 5; outward it becomes radius 6
        // from (10, -1) to (10, 11), inward radius 4 from (10, 1) to (10, 9).
        QTest::newRow("bulged polyline, outside") << slot << QPointF(5, -1) << 1.0
                                                  << Shape(open({{{0, -1}}, {{10, -1}, 1}, {{10, 11}}, {{0, 11}}}));
        QTest::newRow("bulged polyline, inside") << slot << QPointF(5, 1) << 1.0
                                                 << Shape(open({{{0, 1}}, {{10, 1}, 1}, {{10, 9}}, {{0, 9}}}));

        QTest::newRow("short cut corner, outside: the cut kept")
            << Shape(CUT) << QPointF(20, 20) << 2.0
            << Shape(closed({{{-2, -2}}, {{12, -2}}, {{12, 7 + 2 * R2}}, {{7 + 2 * R2, 12}}, {{-2, 12}}}));
        // Inward, the cut's line becomes x + y = 19 - 2·R2, about 16.17, which lies beyond the
        // corner (8, 8) where x + y = 16, so the trimmed cut would run backwards and is left out.
        QTest::newRow("short cut corner, inside past its length: the cut dropped, no reversed piece")
            << Shape(CUT) << QPointF(5, 5) << 2.0 << Shape(closed({{{2, 2}}, {{8, 2}}, {{8, 8}}, {{2, 8}}}));
        // The arc keeps its centre (9, 9) and its radius grows from 1 to 3, running from (12, 9)
        // to (9, 12).
        QTest::newRow("rounded corner, outside: the arc grows about its centre")
            << Shape(ROUNDED) << QPointF(20, 20) << 2.0
            << Shape(closed({{{-2, -2}}, {{12, -2}}, {{12, 9}, QUARTER}, {{9, 12}}, {{-2, 12}}}));
        // Inward by 0.5 the radius shrinks from 1 to 0.5, from (9.5, 9) to (9, 9.5).
        QTest::newRow("rounded corner, inside within its radius")
            << Shape(ROUNDED) << QPointF(5, 5) << 0.5
            << Shape(closed({{{0.5, 0.5}}, {{9.5, 0.5}}, {{9.5, 9}, QUARTER}, {{9, 9.5}}, {{0.5, 9.5}}}));
        // Inward by 2 exceeds the radius 1, so the arc vanishes and the two straight edges meet at
        // (8, 8).
        QTest::newRow("rounded corner, inside past its radius: a sharp corner")
            << Shape(ROUNDED) << QPointF(5, 5) << 2.0 << Shape(closed({{{2, 2}}, {{8, 2}}, {{8, 8}}, {{2, 8}}}));
        // Turning straight back: no mitre exists, the end is cut straight across.
        QTest::newRow("hairpin, the turn cut straight")
            << Shape(open({{{0, 0}}, {{10, 0}}, {{0, 0.0}}})) << QPointF(5, 1) << 1.0
            << Shape(open({{{0, 1}}, {{10, 1}}, {{10, -1}}, {{0, -1}}}));
        // One vertex gives no edge to offset, and a zero distance gives no new shape; both expect
        // none.
        QTest::newRow("polyline of one vertex") << Shape(open({{{0, 0}}})) << QPointF(5, 1) << 1.0 << Shape();
        QTest::newRow("zero distance") << square << QPointF(5, 5) << 0.0 << Shape();
    }

    void offsets()
    {
        QFETCH(Shape, source);
        QFETCH(QPointF, toward);
        QFETCH(double, distance);
        QFETCH(Shape, expected);
        // The source is built from the row's shape and asked for its offset on the side of the
        // toward point.
        const auto got = OffsetSource(*source.value).toward(toward, distance);
        QVERIFY2(same(got, expected.value), qPrintable(shown(got)));
    }

    void distances_data()
    {
        QTest::addColumn<Shape>("shape");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<double>("expected");
        // Past the segment's end the distance is to the end point: (13, 4) to (10, 0) is 5.
        QTest::newRow("line, beyond its end") << Shape(Segment{{0, 0}, {10, 0}}) << QPointF(13, 4) << 5.0;
        QTest::newRow("circle, inside") << Shape(Circle{{0, 0}, 5}) << QPointF(0, 1) << 4.0;
        // The point lies outside the arc's sector, yet its distance is to the whole circle: 12 -
        // 10 = 2.
        QTest::newRow("arc, its whole circle") << Shape(Arc{{0, 0}, 10, 0, 90}) << QPointF(0, -12) << 2.0;
        // The point is 3 from the arc's centre (9, 9) along the diagonal, so 3 - 1 = 2 from the
        // arc.
        QTest::newRow("polyline, nearest to its arc")
            << Shape(ROUNDED) << QPointF(9 + 3 / R2, 9 + 3 / R2) << 2.0;
        QTest::newRow("polyline, nearest to a vertex") << Shape(CUT) << QPointF(-3, -4) << 5.0;
        // With one vertex the expected distance is 0, not the 5 from (3, 4) to that vertex.
        QTest::newRow("polyline of one vertex") << Shape(open({{{0, 0}}})) << QPointF(3, 4) << 0.0;
    }

    void distances()
    {
        QFETCH(Shape, shape);
        QFETCH(QPointF, point);
        QFETCH(double, expected);
        QVERIFY(std::abs(OffsetSource(*shape.value).distance(point) - expected) < 1e-9);
    }
};

KORVEL_TEST_GUILESS_MAIN(TestOffset)

}  // namespace test_offset

#include "test_offset.moc"
