/*
 * Checks the plane geometry used to snap and intersect. It covers angles on arcs, crossings
 * between segments, arcs and circles with or without extension, and the pieces an entity breaks
 * into (bulged polyline edges, text snap points, block placements). It also checks xlines and rays
 * clipped to a rectangle or stretched to RAY_LENGTH. Data-driven slots carry Piece values through
 * QTest columns, so Piece is registered as a metatype. Found points are compared with same_points
 * and printed with shown when they differ. initTestCase runs once before any other slot and
 * switches to private settings.
 */
#include "core/document.h"
#include "core/geometry.h"
#include "core/support_entities.h"
#include "core/support_env.h"

#include "dxf/entities.h"
#include "dxf/operations.h"
#include "dxf/structure.h"

#include <QTest>

#include "test_main.h"

#include <cmath>
#include <functional>

namespace test_geometry {

using namespace korvel;
using test::same_points;
using test::shown;

namespace {

using Points = std::vector<QPointF>;
using Make = std::function<Piece()>;

// (H, H) is where the diagonal y = x meets the circle of radius 10, since H² + H² = 100.
const double H = std::sqrt(50.0);   // 10 / sqrt(2)

}  // namespace

}  // namespace test_geometry
Q_DECLARE_METATYPE(test_geometry::Piece)
namespace test_geometry {

class TestGeometry : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::use_private_settings(); }

    void angles_data()
    {
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("end");
        QTest::addColumn<double>("angle");
        QTest::addColumn<bool>("inside");
        // 350 to 10 wraps through 0, so 5 is inside. Equal angles mean the whole circle. 1e-7
        // before the start is outside, while 9e-7 past the end still counts as inside. −45 is
        // taken as 315, within 270 to 0.
        QTest::newRow("across zero") << 350.0 << 10.0 << 5.0 << true;
        QTest::newRow("equal angles: whole circle") << 30.0 << 30.0 << 200.0 << true;
        QTest::newRow("a hair before the start") << 30.0 << 90.0 << 29.9999999 << false;
        QTest::newRow("a hair past the end") << 30.0 << 90.0 << 90.0000009 << true;
        QTest::newRow("outside") << 30.0 << 90.0 << 180.0 << false;
        QTest::newRow("negative angle") << 270.0 << 0.0 << -45.0 << true;
    }

    void angles()
    {
        QFETCH(double, start);
        QFETCH(double, end);
        QFETCH(double, angle);
        QFETCH(bool, inside);
        QCOMPARE(angle_in_arc(start, end, angle), inside);
    }

    void directions()
    {
        // Directions are measured in degrees counter-clockwise from +x: straight down is 270,
        // leftward 180.
        QCOMPARE(angle_of({0, 0}, {0, -1}), 270.0);
        QCOMPARE(angle_of({1, 1}, {0, 1}), 180.0);
        QCOMPARE(normalized_degrees(-30), 330.0);
        QCOMPARE(normalized_degrees(720), 0.0);
        // Adding 360 to −1e-20 rounds to exactly 360 in doubles, so the result is checked against
        // the half-open range.
        const double tiny = normalized_degrees(-1e-20);
        QVERIFY(tiny >= 0 && tiny < 360);
    }

    void segments_data()
    {
        QTest::addColumn<QPointF>("a1");
        QTest::addColumn<QPointF>("a2");
        QTest::addColumn<QPointF>("b1");
        QTest::addColumn<QPointF>("b2");
        QTest::addColumn<Points>("bounded");
        QTest::addColumn<Points>("extended");
        // The first segment stops at x = 1, short of the second at x = 2. Only the extended form
        // finds (2, 0).
        QTest::newRow("crossing outside the first")
            << QPointF(0, 0) << QPointF(1, 0) << QPointF(2, -1) << QPointF(2, 1) << Points{} << Points{{2, 0}};
        QTest::newRow("parallel") << QPointF(0, 0) << QPointF(1, 0) << QPointF(0, 1) << QPointF(1, 1) << Points{}
                                  << Points{};
        QTest::newRow("crossing") << QPointF(0, 0) << QPointF(2, 2) << QPointF(0, 2) << QPointF(2, 0)
                                  << Points{{1, 1}} << Points{{1, 1}};
        QTest::newRow("touching at an end") << QPointF(0, 0) << QPointF(1, 0) << QPointF(1, 0) << QPointF(1, 5)
                                            << Points{{1, 0}} << Points{{1, 0}};
    }

    void segments()
    {
        QFETCH(QPointF, a1);
        QFETCH(QPointF, a2);
        QFETCH(QPointF, b1);
        QFETCH(QPointF, b2);
        QFETCH(Points, bounded);
        QFETCH(Points, extended);
        QVERIFY2(same_points(intersect_segments(a1, a2, b1, b2), bounded), qPrintable(shown(intersect_segments(a1, a2, b1, b2))));
        QVERIFY(same_points(intersect_segments(a1, a2, b1, b2, true), extended));
        // In these rows a line intersection exists exactly when the bounded segments meet.
        QCOMPARE(line_intersection(a1, a2, b1, b2).has_value(), !bounded.empty());
    }

    void pieces_data()
    {
        QTest::addColumn<Piece>("a");
        QTest::addColumn<Piece>("b");
        QTest::addColumn<bool>("extended");
        QTest::addColumn<Points>("expected");
        const Piece circle = Circle{{0, 0}, 10};
        const Piece quarter = Arc{{0, 0}, 10, 0, 90};
        const Piece base = Segment{{0, 0}, {10, 0}};
        QTest::newRow("crossing segments") << Piece(Segment{{0, 0}, {10, 10}}) << Piece(Segment{{0, 10}, {10, 0}})
                                           << false << Points{{5, 5}};
        QTest::newRow("touching at an end") << base << Piece(Segment{{10, 0}, {10, 5}}) << false << Points{{10, 0}};
        QTest::newRow("parallel") << base << Piece(Segment{{0, 1}, {10, 1}}) << false << Points{};
        QTest::newRow("parallel, extended") << base << Piece(Segment{{0, 1}, {10, 1}}) << true << Points{};
        // Collinear segments share a whole stretch, so no single crossing point is reported.
        QTest::newRow("collinear overlap: no single point") << base << Piece(Segment{{5, 0}, {15, 0}}) << false
                                                            << Points{};
        QTest::newRow("short of each other") << Piece(Segment{{0, 0}, {1, 0}}) << Piece(Segment{{2, -1}, {2, 1}})
                                             << false << Points{};
        QTest::newRow("virtual extension") << Piece(Segment{{0, 0}, {1, 0}}) << Piece(Segment{{2, -1}, {2, 1}})
                                           << true << Points{{2, 0}};
        QTest::newRow("tangent circles") << Piece(Circle{{0, 0}, 10}) << Piece(Circle{{20, 0}, 10}) << false
                                         << Points{{10, 0}};
        // The line y = −5 meets the circle only below the axis, outside the quarter's 0 to 90
        // sweep.
        QTest::newRow("arc outside its sweep") << Piece(Arc{{0, 0}, 10, 0, 90}) << Piece(Segment{{-20, -5}, {20, -5}})
                                               << false << Points{};
        QTest::newRow("line through a circle") << Piece(Segment{{-20, 0}, {20, 0}}) << circle << false
                                               << Points{{-10, 0}, {10, 0}};
        // Swapping the two pieces gives the same points.
        QTest::newRow("circle first, same points") << circle << Piece(Segment{{-20, 0}, {20, 0}}) << false
                                                   << Points{{-10, 0}, {10, 0}};
        // The line starts at the centre, so it leaves the circle once, at (10, 0).
        QTest::newRow("line ending inside a circle") << Piece(Segment{{0, 0}, {20, 0}}) << circle << false
                                                     << Points{{10, 0}};
        QTest::newRow("short line, bounded") << Piece(Segment{{0, 0}, {5, 0}}) << circle << false << Points{};
        // Extended, the short segment acts as the whole line y = 0 and meets the circle on both
        // sides.
        QTest::newRow("short line, extended") << Piece(Segment{{0, 0}, {5, 0}}) << circle << true
                                              << Points{{-10, 0}, {10, 0}};
        QTest::newRow("tangent line") << Piece(Segment{{-20, 10}, {20, 10}}) << circle << false << Points{{0, 10}};
        // The diagonal crosses the circle at (H, H) and (−H, −H). Only the first lies in the
        // quarter.
        QTest::newRow("line through an arc's centre: only the quarter's crossing")
            << Piece(Segment{{-20, -20}, {20, 20}}) << quarter << false << Points{{H, H}};
        // Extension lengthens the segment but not the arc, so only the crossing inside the sweep
        // is kept.
        QTest::newRow("extended line still within the arc")
            << Piece(Segment{{-2, -2}, {1, 1}}) << quarter << true << Points{{H, H}};
        // Circles of radius 10 centred 12 apart meet at x = 6 and y = ±8, since 36 + 64 = 100.
        QTest::newRow("two circles") << circle << Piece(Circle{{12, 0}, 10}) << false << Points{{6, 8}, {6, -8}};
        QTest::newRow("arc and circle: the arc's side only") << quarter << Piece(Circle{{12, 0}, 10}) << false
                                                              << Points{{6, 8}};
        // Seen from (12, 0), (6, 8) lies at about 127 degrees, within 90 to 180, while (6, −8)
        // does not. The quarter also keeps only (6, 8).
        QTest::newRow("two arcs sharing one crossing")
            << quarter << Piece(Arc{{12, 0}, 10, 90, 180}) << false << Points{{6, 8}};
        // This arc runs from 270 through 0 to 90 on the right of (12, 0). Both crossings lie to
        // its left, at about 127 and 233 degrees.
        QTest::newRow("two arcs whose circles cross off the arcs")
            << quarter << Piece(Arc{{12, 0}, 10, 270, 90}) << false << Points{};
        QTest::newRow("concentric circles") << circle << Piece(Circle{{0, 0}, 5}) << false << Points{};
        QTest::newRow("bulged segment and a line")
            << bulge_piece({0, 0}, {10, 0}, 1) << Piece(Segment{{5, -10}, {5, 10}}) << false << Points{{5, -5}};
    }

    void pieces()
    {
        QFETCH(Piece, a);
        QFETCH(Piece, b);
        QFETCH(bool, extended);
        QFETCH(Points, expected);
        const Points got = intersect(a, b, extended);
        QVERIFY2(same_points(got, expected), qPrintable(shown(got)));
    }

    // The point a text is snapped by is the one it stands on.
    void text_location_data()
    {
        QTest::addColumn<int>("horizontal");
        QTest::addColumn<int>("vertical");
        QTest::addColumn<QPointF>("location");
        // Groups 72 and 73 give the horizontal and vertical justification and group 11 the
        // alignment point. Only left-baseline and fit snap to the first point, (1, 2).
        QTest::newRow("left baseline: the first point") << 0 << 0 << QPointF(1, 2);
        QTest::newRow("right: the alignment point") << 2 << 0 << QPointF(30, 40);
        QTest::newRow("left top: the alignment point") << 0 << 3 << QPointF(30, 40);
        QTest::newRow("fit: the first point") << 5 << 0 << QPointF(1, 2);
    }
    void text_location()
    {
        QFETCH(int, horizontal);
        QFETCH(int, vertical);
        QFETCH(QPointF, location);
        Document d;
        dxf::Entity* t = dxf::add_text(d.modelspace(), "Cote", {1, 2, 0});
        t->set_int(72, horizontal);
        t->set_int(73, vertical);
        t->set_point(11, {30, 40, 0});
        Geometry g;
        QVERIFY(read_geometry(*t, g));
        QCOMPARE(g.location, std::optional<QPointF>(location));
    }

    void bulges()
    {
        // A quarter circle counter-clockwise from (10, 0) to (0, 10) around the origin.
        const Piece ccw = bulge_piece({10, 0}, {0, 10}, std::tan(M_PI / 8));
        const auto* a = std::get_if<Arc>(&ccw);
        QVERIFY(a);
        QVERIFY(std::hypot(a->center.x(), a->center.y()) < 1e-9);
        QVERIFY(std::fabs(a->radius - 10) < 1e-9);
        QVERIFY(std::fabs(a->start) < 1e-9 && std::fabs(a->end - 90) < 1e-9);
        // Clockwise the other way: the same quarter, still counter-clockwise from 0 to 90.
        const Piece cw = bulge_piece({0, 10}, {10, 0}, -std::tan(M_PI / 8));
        const auto* b = std::get_if<Arc>(&cw);
        QVERIFY(b);
        QVERIFY(std::fabs(b->start) < 1e-9 && std::fabs(b->end - 90) < 1e-9);
        // A zero bulge, or two equal ends whatever the bulge, gives a straight segment.
        QVERIFY(std::holds_alternative<Segment>(bulge_piece({0, 0}, {10, 0}, 0)));
        QVERIFY(std::holds_alternative<Segment>(bulge_piece({1, 1}, {1, 1}, 1)));
    }

    void mapped_arcs()
    {
        const Piece quarter = Arc{{0, 0}, 10, 0, 90};
        // Mirroring in x reverses the direction of the sweep. The quarter from 0 to 90 comes out
        // as 90 to 180, still counter-clockwise.
        const auto mirrored = std::get<Arc>(mapped(quarter, QTransform::fromScale(-2, 1)));
        QCOMPARE(mirrored.radius, 20.0);
        QVERIFY(std::fabs(mirrored.start - 90) < 1e-9 && std::fabs(mirrored.end - 180) < 1e-9);
        // A quarter turn adds 90 to both angles.
        const auto turned = std::get<Arc>(mapped(quarter, QTransform().rotate(90)));
        QVERIFY(std::fabs(turned.start - 90) < 1e-9 && std::fabs(turned.end - 180) < 1e-9);
    }

    void entities()
    {
        Document d;
        const auto closed = d.add_lwpolyline({{0, 0}, {10, 0}, {10, 10}}, true);
        const auto open = d.add_lwpolyline({{0, 0}, {10, 0}, {10, 10}}, false);
        const auto single = d.add_lwpolyline({{0, 0}}, false);
        const auto bulged = d.add_lwpolyline({{0, 0, 1}, {10, 0, 0}, {10, 10, 0}}, false, VertexForm::XYB);
        // The closed triangle counts its closing edge, the open one does not, and one vertex gives
        // none. In the bulged polyline the first edge is an arc, so segments_of counts one
        // straight segment while the geometry has two pieces.
        QCOMPARE(segments_of(*closed).size(), std::size_t(3));
        QCOMPARE(segments_of(*open).size(), std::size_t(2));
        QCOMPARE(segments_of(*single).size(), std::size_t(0));
        QCOMPARE(segments_of(*bulged).size(), std::size_t(1));
        QCOMPARE(geometry_of(*bulged)->pieces.size(), std::size_t(2));

        const auto circle = d.add_circle({0, 0}, 10);
        const auto arc = d.add_arc({0, 0}, 10, 0, 90);
        const auto line = d.add_line({-20, 0}, {20, 0});
        // Only circles and arcs yield a curve. A line yields none, and a circle has no straight
        // segments.
        QVERIFY(curve_of(*circle) && std::holds_alternative<Circle>(*curve_of(*circle)));
        QVERIFY(curve_of(*arc) && std::holds_alternative<Arc>(*curve_of(*arc)));
        QVERIFY(!curve_of(*line));
        QVERIFY(segments_of(*circle).empty());

        QVERIFY(same_points(intersect_entities(*line, *circle), {{-10, 0}, {10, 0}}));
        QVERIFY(same_points(intersect_entities(*line, *arc), {{10, 0}}));
        // The half circle's ends, then the straight segment's touching end again: duplicates stay.
        QVERIFY(same_points(intersect_entities(*line, *bulged), {{0, 0}, {10, 0}, {10, 0}}));
        // A text has no pieces to cross.
        QVERIFY(intersect_entities(*line, *d.add_text("A", {0, 0})).empty());

        // With group 11 removed the line lacks its end point. It then has no geometry and meets
        // nothing.
        line->remove(11, "AcDbLine");
        QVERIFY(!geometry_of(*line));
        QVERIFY(intersect_entities(*line, *circle).empty());
    }

    void rays()
    {
        Document d;
        const auto circle = d.add_circle({0, 0}, 10);
        // From a point on the circle toward its centre: the origin is not ahead of itself.
        QVERIFY(same_points(intersect_ray({10, 0}, {-3, 0}, *circle), {{-10, 0}}));
        // From the centre upward, only (0, 10) is ahead. (0, −10) lies behind.
        QVERIFY(same_points(intersect_ray({0, 0}, {0, 1}, *circle), {{0, 10}}));
        QVERIFY(intersect_ray({20, 0}, {1, 0}, *circle).empty());
        // A zero direction gives no ray and so no points.
        QVERIFY(intersect_ray({0, 0}, {0, 0}, *circle).empty());
        const auto line = d.add_line({5, -5}, {5, 5});
        QVERIFY(same_points(intersect_ray({0, 0}, {1, 0}, *line), {{5, 0}}));
    }

    void visible_parts_data()
    {
        QTest::addColumn<QPointF>("base");
        QTest::addColumn<QPointF>("direction");
        QTest::addColumn<bool>("ray");
        QTest::addColumn<Points>("expected");
        const double d = std::sqrt(0.5);
        // The area is the 100 by 100 square at the origin. Ends come in the order of the
        // direction, so the backward row starts at (100, 50).
        QTest::newRow("across") << QPointF(50, 50) << QPointF(1, 0) << false << Points{{0, 50}, {100, 50}};
        // Without the ray flag the base's position does not matter; only the line through it is
        // clipped.
        QTest::newRow("base far outside") << QPointF(-1000, -1000) << QPointF(d, d) << false << Points{{0, 0}, {100, 100}};
        QTest::newRow("backwards direction") << QPointF(50, 50) << QPointF(-1, 0) << false << Points{{100, 50}, {0, 50}};
        QTest::newRow("on an edge") << QPointF(0, -500) << QPointF(0, 1) << false << Points{{0, 0}, {0, 100}};
        QTest::newRow("missing the area") << QPointF(0, 200) << QPointF(1, 0) << false << Points{};
        // A ray starts at its base when the base is inside.
        QTest::newRow("ray from inside") << QPointF(50, 50) << QPointF(1, 0) << true << Points{{50, 50}, {100, 50}};
        QTest::newRow("ray toward the area") << QPointF(150, 50) << QPointF(-1, 0) << true << Points{{100, 50}, {0, 50}};
        QTest::newRow("ray away from the area") << QPointF(150, 50) << QPointF(1, 0) << true << Points{};
        // Heading down and right from (150, 50), the ray passes the corner (100, 0) by and never
        // enters.
        QTest::newRow("ray passing a corner by") << QPointF(150, 50) << QPointF(d, -d) << true << Points{};
    }

    void visible_parts()
    {
        QFETCH(QPointF, base);
        QFETCH(QPointF, direction);
        QFETCH(bool, ray);
        QFETCH(Points, expected);
        const auto part = visible_part(InfiniteLine{base, direction, ray}, QRectF(0, 0, 100, 100));
        QCOMPARE(part.has_value(), !expected.empty());
        if (part) QVERIFY2(same_points({part->a, part->b}, expected), qPrintable(shown({part->a, part->b})));
    }

    void infinite_lines()
    {
        Document d;
        dxf::Entity* xline = dxf::add_xline(d.modelspace(), {10, 0, 0}, {0, 3, 0});
        dxf::Entity* ray = dxf::add_ray(d.modelspace(), {0, 5, 0}, {2, 0, 0});
        const auto line = infinite_line_of(*xline);
        QVERIFY(line && !line->ray);
        // The xline's direction (0, 3) comes back normalized to (0, 1).
        QCOMPARE(line->direction, QPointF(0, 1));
        QVERIFY(infinite_line_of(*ray) && infinite_line_of(*ray)->ray);
        QVERIFY(!infinite_line_of(*d.add_line({0, 0}, {1, 0})));
        // Far beyond any drawing both ways, but from its base only for a ray.
        const auto g = geometry_of(*xline);
        QVERIFY(g && g->pieces.size() == 1);
        const auto& s = std::get<Segment>(g->pieces.front());
        // The xline through (10, 0) is stretched RAY_LENGTH both ways, while the ray's segment
        // starts at its base (0, 5).
        QCOMPARE(s.a, QPointF(10, -RAY_LENGTH));
        QCOMPARE(s.b, QPointF(10, RAY_LENGTH));
        QCOMPARE(std::get<Segment>(geometry_of(*ray)->pieces.front()).a, QPointF(0, 5));
        // The vertical xline x = 10 and the ray along y = 5 from x = 0 meet at (10, 5).
        QVERIFY(same_points(intersect_entities(*xline, *ray), {{10, 5}}));
        // A ray meets nothing behind its base.
        QVERIFY(intersect_entities(*ray, *d.add_line({-10, 0}, {-10, 10})).empty());
        // A circle far along the xline, centred (10, 100) with radius 5, is still crossed at y =
        // 95 and y = 105.
        QVERIFY(same_points(intersect_entities(*xline, *d.add_circle({10, 100}, 5)), {{10, 95}, {10, 105}}));
        // A direction along z leaves nothing in the plane.
        QVERIFY(!infinite_line_of(*dxf::add_xline(d.modelspace(), {0, 0, 0}, {0, 0, 1})));
    }

    void placements()
    {
        Document d;
        // Block B has its base point at (5, 0) and holds a line from (5, 0) to (15, 0).
        dxf::add_line(dxf::new_block(d.dxf_doc(), "B", {5, 0, 0}), {5, 0, 0}, {15, 0, 0});
        // Inserted at (50, 50), scaled by 2 and turned 90 degrees, the base (5, 0) lands on the
        // insertion point. (15, 0), 10 from the base, becomes 20 straight up: (50, 70).
        dxf::Entity* single = dxf::add_blockref(d.modelspace(), "B", {50, 50, 0}, 2, 2, 90);
        const auto one = block_placements(*single);
        QCOMPARE(one.size(), std::size_t(1));
        QCOMPARE(one[0].map(QPointF(5, 0)), QPointF(50, 50));
        QVERIFY((one[0].map(QPointF(15, 0)) - QPointF(50, 70)).manhattanLength() < 1e-9);
        QCOMPARE(referenced_block(*single), d.dxf_doc().block("B"));

        dxf::Entity* grid = dxf::add_blockref(d.modelspace(), "B", {0, 0, 0});
        // An insert array: 3 columns (70) and 2 rows (71), spaced 100 (44) and 30 (45) apart,
        // which makes six placements.
        grid->set_int(70, 3);
        grid->set_int(71, 2);
        grid->set_real(44, 100);
        grid->set_real(45, 30);
        const auto cells = block_placements(*grid);
        QCOMPARE(cells.size(), std::size_t(6));
        // Columns first, then rows.
        QCOMPARE(cells[1].map(QPointF(5, 0)), QPointF(100, 0));
        // Cell 5 is column 2 of row 1, so the base lands at (2·100, 30).
        QCOMPARE(cells[5].map(QPointF(5, 0)), QPointF(200, 30));
    }
};

KORVEL_TEST_GUILESS_MAIN(TestGeometry)

}  // namespace test_geometry

#include "test_geometry.moc"
