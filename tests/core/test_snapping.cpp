/*
 * Tests SnappingEngine::find_snap_point mostly through a table. Each Case builds its entities in a
 * fresh Document and gives the cursor, the active modes, an optional base point, and the expected
 * point and mode, or no expected point when nothing should snap. table runs every case with an
 * engine of tolerance 10 and grid step 10 bound to that document, and turns grid snapping on only
 * where the case asks. Further test functions check mode ranks and labels, that block references
 * snap only when the engine has a document, and that the engine's tolerance field decides the
 * reach.
 */
#include "core/document.h"
#include "core/snapping.h"
#include "core/support_env.h"

#include "dxf/entities.h"
#include "dxf/structure.h"

#include <QTest>

#include "test_main.h"

#include <cmath>
#include <functional>

namespace test_snapping {

using namespace korvel;

namespace {

using Entities = std::vector<dxf::Entity*>;

// A point for the dxf:: helpers, with z always 0.
dxf::Vec3 v(double x, double y) { return {x, y, 0}; }

// A chain of `levels` references: the model space refers to N<levels>, which refers to
// N<levels-1> ... down to N1, which holds the line (0, 0)-(10, 0). Each reference is placed 100
// further right, so the line is drawn from (100 * levels, 0).
dxf::Entity* nested_line(Document& d, int levels)
{
    dxf::Drawing& dwg = d.dxf_doc();
    // Blocks are made bottom up, so each Ni refers to an N(i-1) that already exists.
    dxf::add_line(dxf::new_block(dwg, "N1"), v(0, 0), v(10, 0));
    for (int i = 2; i <= levels; ++i) {
        dxf::Layout& b = dxf::new_block(dwg, "N" + std::to_string(i));
        dxf::add_blockref(b, "N" + std::to_string(i - 1), v(100, 0));
    }
    // The model space reference adds the last 100: with 4 levels the line starts at (400, 0),
    // which the table expects to find, while with 5 levels it expects nothing.
    return dxf::add_blockref(d.modelspace(), "N" + std::to_string(levels), v(100, 0));
}

// Makes the reference a grid of columns and rows.
void multiple(dxf::Entity& ref, int columns, int rows, double column_spacing, double row_spacing)
{
    // Groups 70 and 71 take the column and row counts, and 44 and 45 their spacings.
    ref.set_int(70, columns);
    ref.set_int(71, rows);
    ref.set_real(44, column_spacing);
    ref.set_real(45, row_spacing);
}

// One table row. An empty expected means find_snap_point must return nothing, grid sets the
// engine's snap_to_grid for the row, and base feeds the perpendicular and tangent modes.
struct Case {
    const char* name;
    std::function<Entities(Document&)> build;
    QPointF cursor;
    QStringList modes;
    std::optional<QPointF> base;
    std::optional<QPointF> expected;
    QString mode;
    bool grid = false;
    // Lines that stand for infinite ones reach ten million units: their points are computed
    // within a few billionths of a unit.
    double tolerance = 1e-9;
};

// The eight object snap modes. Grid is not one of them: the grid rows show it depending on
// snap_to_grid, not on this list.
const QStringList ALL = {"endpoint", "intersection", "center",  "midpoint",
                         "quadrant", "perpendicular", "tangent", "nearest"};

// The point at distance r from the origin, at an angle in degrees counterclockwise from +x.
QPointF polar(double r, double degrees)
{
    const double a = degrees * M_PI / 180.0;
    return {r * std::cos(a), r * std::sin(a)};
}

// From base (20, 0) to the circle of radius 10 about the origin, the tangent points lie at ±60°,
// since cos 60° = 10 / 20. The line y = 6 meets that circle at x = ±8, and only (8, 6) lies on the
// quarter arc.
std::vector<Case> cases()
{
    // Each helper returns a builder, so a case makes its entities in the Document that table
    // creates for it.
    auto line = [](double x1, double y1, double x2, double y2) {
        return [=](Document& d) { return Entities{d.add_line({x1, y1}, {x2, y2})}; };
    };
    // Radius 10 about the origin. A base at (2, 0) lies inside it and one at (10, 0) on it, and
    // neither gives a tangent.
    auto circle = [](Document& d) { return Entities{d.add_circle({0, 0}, 10)}; };
    // Arc from 0° to 90°: the rows expect its quadrant at 90°, none at 180°, and its midpoint at
    // 45°.
    auto quarter = [](Document& d) { return Entities{d.add_arc({0, 0}, 10, 0, 90)}; };
    // The lines y = x and y = -x, crossing at the origin.
    auto crossing = [](Document& d) {
        return Entities{d.add_line({-20, -20}, {80, 80}), d.add_line({-20, 20}, {80, -80})};
    };
    auto square = [](bool closed) {
        return [=](Document& d) { return Entities{d.add_lwpolyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, closed)}; };
    };
    auto scaled_circle = [](Document& d) {
        dxf::add_circle(dxf::new_block(d.dxf_doc(), "C"), v(0, 0), 5);
        return Entities{dxf::add_blockref(d.modelspace(), "C", v(100, 0), 2, 1)};
    };
    auto rotated_line = [](Document& d) {
        // The base point (5, 0) of the block lands on the insertion point.
        dxf::add_line(dxf::new_block(d.dxf_doc(), "R", v(5, 0)), v(5, 0), v(15, 0));
        // Turned 90° about (50, 50), the block's line (5, 0)-(15, 0) becomes (50, 50)-(50, 60).
        return Entities{dxf::add_blockref(d.modelspace(), "R", v(50, 50), 1, 1, 90)};
    };
    auto mirrored_arc = [](Document& d) {
        dxf::add_arc(dxf::new_block(d.dxf_doc(), "M"), v(0, 0), 10, 0, 90);
        // Scaling x by -1 moves the 0° to 90° arc into the upper left quarter, from (-10, 0) to
        // (0, 10), so only (-10, 0) is a quadrant.
        return Entities{dxf::add_blockref(d.modelspace(), "M", v(0, 0), -1, 1)};
    };
    // The lines cross at the origin: a cursor at (9.9, 0) is within the tolerance of 10 and snaps
    // there, while (10.1, 0) does not.
    auto cross = [](Document& d) { return Entities{d.add_line({-50, 0}, {50, 0}), d.add_line({0, -50}, {0, 50})}; };
    // Bulge 1 makes the segment (0, 0)-(10, 0) a half circle of radius 5 about (5, 0); -1 puts it
    // on the other side of the chord.
    auto half_circle = [](double bulge) {
        return [=](Document& d) {
            // XYB reads each vertex as x, y and bulge.
            return Entities{d.add_lwpolyline({{0, 0, bulge}, {10, 0, 0}}, false, VertexForm::XYB)};
        };
    };
    // Adds one line after whatever first builds, keeping first's entities in front.
    auto with_line = [](std::function<Entities(Document&)> first, double x1, double y1, double x2, double y2) {
        return [=](Document& d) {
            Entities e = first(d);
            e.push_back(d.add_line({x1, y1}, {x2, y2}));
            return e;
        };
    };
    auto grid_reference = [](Document& d) {
        dxf::add_line(dxf::new_block(d.dxf_doc(), "G"), v(0, 0), v(10, 0));
        dxf::Entity* ref = dxf::add_blockref(d.modelspace(), "G", v(100, 0), 1, 1, 90);
        multiple(*ref, 3, 2, 50, 40);
        return Entities{ref};
    };
    // Two vertical lines whose top ends (0, 0) and (2, 0) lie 2 apart, for the tie rows.
    auto two_lines = [](Document& d) {
        return Entities{d.add_line({0, 0}, {0, -100}), d.add_line({2, 0}, {2, -100})};
    };

    // Where several modes reach the cursor, rank wins over distance: in "endpoint beats a nearer
    // nearest" the cursor (50, 0) lies on the first line, yet the end (58, 0), 8 away, is chosen.
    // Among equal modes the nearer point wins, and on equal distances the entity offered first
    // wins. An arc whose start and end angles are equal is whole, so 30° to 30° has its midpoint
    // at 210°.
    return {
        {"endpoint", line(0, 0, 100, 0), {3, 2}, ALL, {}, QPointF(0, 0), "endpoint"},
        {"endpoint beats a nearer nearest",
         [](Document& d) { return Entities{d.add_line({0, 0}, {100, 0}), d.add_line({58, 0}, {58, 100})}; },
         {50, 0}, {"endpoint", "nearest"}, {}, QPointF(58, 0), "endpoint"},
        {"midpoint beats nearest", line(0, 0, 100, 0), {52, 3}, ALL, {}, QPointF(50, 0), "midpoint"},
        {"nearest", line(0, 0, 100, 0), {30, 4}, ALL, {}, QPointF(30, 0), "nearest"},
        {"nearest clamped to the end", line(0, 0, 100, 0), {104, 1}, {"nearest"}, {}, QPointF(100, 0), "nearest"},
        {"centre", circle, {1, 1}, ALL, {}, QPointF(0, 0), "center"},
        {"quadrant beats nearest", circle, {1, 9}, {"quadrant", "nearest"}, {}, QPointF(0, 10), "quadrant"},
        {"nearest on a circle", circle, {7, -7.5}, {"nearest"}, {}, polar(10, -std::atan2(7.5, 7) * 180 / M_PI),
         "nearest"},
        {"intersection", crossing, {3, 1}, ALL, {}, QPointF(0, 0), "intersection"},
        {"crossing at the edge of the tolerance", cross, {9.9, 0}, {"intersection"}, {}, QPointF(0, 0), "intersection"},
        {"crossing just beyond the tolerance", cross, {10.1, 0}, {"intersection"}, {}, {}, {}},
        {"line crossing a circle",
         [](Document& d) { return Entities{d.add_line({-50, 0}, {50, 0}), d.add_circle({0, 0}, 20)}; },
         {21, 1}, {"intersection"}, {}, QPointF(20, 0), "intersection"},
        {"line crossing an arc", with_line(quarter, -20, 6, 20, 6), {9, 5}, {"intersection"}, {}, QPointF(8, 6),
         "intersection"},
        {"line crossing an arc's circle off the arc", with_line(quarter, -20, 6, 20, 6), {-8, 5}, {"intersection"}, {},
         {}, {}},
        {"two circles",
         [](Document& d) { return Entities{d.add_circle({0, 0}, 10), d.add_circle({12, 0}, 10)}; },
         {6, 7}, {"intersection"}, {}, QPointF(6, 8), "intersection"},
        {"perpendicular foot", line(0, 0, 100, 0), {31, 2}, {"perpendicular"}, QPointF(30, 50), QPointF(30, 0),
         "perpendicular"},
        {"perpendicular beyond the end", line(0, 0, 100, 0), {97, 3}, {"perpendicular"}, QPointF(130, 50),
         QPointF(100, 0), "perpendicular"},
        {"perpendicular needs a base point", line(0, 0, 100, 0), {31, 2}, {"perpendicular"}, {}, {}, {}},
        {"perpendicular on a circle", circle, {-9, 1}, {"perpendicular"}, QPointF(30, 0), QPointF(-10, 0),
         "perpendicular"},
        {"tangent", circle, {6, 8}, {"tangent"}, QPointF(20, 0), polar(10, 60), "tangent"},
        {"second tangent", circle, {6, -8}, {"tangent"}, QPointF(20, 0), polar(10, -60), "tangent"},
        {"no tangent from inside", circle, {6, 8}, {"tangent"}, QPointF(2, 0), {}, {}},
        {"no tangent from the circle", circle, {10, 1}, {"tangent"}, QPointF(10, 0), {}, {}},
        {"arc quadrant at 90", quarter, {1, 9}, {"quadrant"}, {}, QPointF(0, 10), "quadrant"},
        {"arc has no quadrant at 180", quarter, {-9, 1}, {"quadrant"}, {}, {}, {}},
        {"arc midpoint at 45", quarter, {7, 7}, {"midpoint"}, {}, polar(10, 45), "midpoint"},
        {"arc endpoint", quarter, {9, -1}, {"endpoint", "nearest"}, {}, QPointF(10, 0), "endpoint"},
        {"arc nearest off the arc", quarter, {-9, -3}, {"nearest"}, {}, {}, {}},
        {"arc with equal angles is whole", [](Document& d) { return Entities{d.add_arc({0, 0}, 10, 30, 30)}; },
         polar(10, 210) + QPointF(1, 1), {"midpoint"}, {}, polar(10, 210), "midpoint"},
        {"point", [](Document& d) { return Entities{d.add_point({5, 5})}; }, {6, 6}, ALL, {}, QPointF(5, 5),
         "endpoint"},
        {"point needs endpoint", [](Document& d) { return Entities{d.add_point({5, 5})}; }, {6, 6},
         {"nearest", "center"}, {}, {}, {}},
        {"text insertion", [](Document& d) { return Entities{d.add_text("A", {5, 5})}; }, {6, 4}, ALL, {},
         QPointF(5, 5), "endpoint"},
        {"closing segment of a closed polyline", square(true), {1, 50}, {"midpoint"}, {}, QPointF(0, 50), "midpoint"},
        {"open polyline has no closing segment", square(false), {1, 50}, {"midpoint"}, {}, {}, {}},
        {"polyline vertex is an intersection", square(false), {99, 1}, {"intersection"}, {}, QPointF(100, 0),
         "intersection"},
        // The half circle below the chord (0, 0)-(10, 0), around (5, 0); the chord's middle and
        // the crossing of the chord with a line are not on it.
        {"bulged segment: middle of the arc, not of the chord", half_circle(1), {5, 1}, {"midpoint", "nearest"}, {},
         QPointF(5, -5), "midpoint"},
        {"clockwise bulge: middle of the arc", half_circle(-1), {5, 1}, {"midpoint"}, {}, QPointF(5, 5), "midpoint"},
        {"bulged segment: centre", half_circle(1), {5.5, 0.5}, {"center"}, {}, QPointF(5, 0), "center"},
        {"bulged segment: nearest on the arc", half_circle(1), polar(5.5, -60) + QPointF(5, 0), {"nearest"}, {},
         polar(5, -60) + QPointF(5, 0), "nearest"},
        {"bulged segment: nothing nearest off the arc", half_circle(1), {5, 1}, {"nearest"}, {}, {}, {}},
        {"bulged segment: perpendicular foot on the arc", half_circle(1), {5.5, -4.5}, {"perpendicular"},
         QPointF(5, 20), QPointF(5, -5), "perpendicular"},
        {"bulged segment: tangent", half_circle(1), {2, -4}, {"tangent"}, QPointF(-5, 0),
         polar(5, 240) + QPointF(5, 0), "tangent"},
        {"bulged segment: no tangent off the arc", half_circle(1), {1, 8}, {"tangent"}, QPointF(-5, 0), {}, {}},
        {"bulged segment crossed by a line", with_line(half_circle(1), 5, -10, 5, 10), {5, 1}, {"intersection"}, {},
         QPointF(5, -5), "intersection"},
        {"nearer endpoint wins", two_lines, {1.5, 0}, {"endpoint"}, {}, QPointF(2, 0), "endpoint"},
        {"equal distances: first offered wins", two_lines, {1, 0}, {"endpoint"}, {}, QPointF(0, 0), "endpoint"},
        {"equal distances, other order",
         [](Document& d) { return Entities{d.add_line({2, 0}, {2, -100}), d.add_line({0, 0}, {0, -100})}; },
         {1, 0}, {"endpoint"}, {}, QPointF(2, 0), "endpoint"},
        {"beyond the tolerance", line(0, 0, 100, 0), {50, 11}, ALL, {}, {}, {}},
        {"grid node, halves to even", [](Document&) { return Entities{}; }, {25, 35}, ALL, {}, QPointF(20, 40),
         "grid", true},
        {"grid node with no active mode", line(20, 40, 100, 40), {25, 35}, {}, {}, QPointF(20, 40), "grid", true},
        {"object snap beats the grid", line(21, 41, 100, 100), {25, 35}, ALL, {}, QPointF(21, 41), "endpoint", true},
        {"grid snap off", [](Document&) { return Entities{}; }, {25, 35}, ALL, {}, {}, {}},
        {"block circle scaled (2, 1)", scaled_circle, {101, 9}, {"quadrant"}, {}, QPointF(100, 10), "quadrant"},
        {"block line rotated about its base point", rotated_line, {51, 59}, {"endpoint"}, {}, QPointF(50, 60),
         "endpoint"},
        {"mirrored block arc keeps its drawn range", mirrored_arc, {-9, 1}, {"quadrant"}, {}, QPointF(-10, 0),
         "quadrant"},
        {"mirrored block arc, former quadrant", mirrored_arc, {9, 1}, {"quadrant"}, {}, {}, {}},
        // Columns step along the rotated x axis, rows along the rotated y axis: cell (1, 1)
        // starts at (100 - 40, 50).
        {"multiple insertion, last cell", grid_reference, {61, 61}, {"endpoint"}, {}, QPointF(60, 60), "endpoint"},
        {"multiple insertion, first cell", grid_reference, {101, 9}, {"endpoint"}, {}, QPointF(100, 10), "endpoint"},
        {"line four levels deep", [](Document& d) { return Entities{nested_line(d, 4)}; }, {401, 1}, {"endpoint"},
         {}, QPointF(400, 0), "endpoint"},
        {"line five levels deep", [](Document& d) { return Entities{nested_line(d, 5)}; }, {501, 1}, {"endpoint"},
         {}, {}, {}},
        {"ellipse centre", [](Document& d) { return Entities{d.add_ellipse({0, 0}, {20, 0}, 0.5)}; }, {1, 1},
         {"center"}, {}, QPointF(0, 0), "center"},
        {"ellipse: end of its minor axis", [](Document& d) { return Entities{d.add_ellipse({0, 0}, {40, 0}, 0.5)}; },
         {1, 19}, ALL, {}, QPointF(0, 20), "quadrant"},
        {"half ellipse: no axis end outside its range",
         [](Document& d) { return Entities{d.add_ellipse({0, 0}, {20, 0}, 0.5, 0, M_PI)}; }, {1, -9}, {"quadrant"},
         {}, {}, {}},
        {"half ellipse: its ends", [](Document& d) { return Entities{d.add_ellipse({0, 0}, {20, 0}, 0.5, 0, M_PI)}; },
         {-19, 1}, {"endpoint"}, {}, QPointF(-20, 0), "endpoint"},
        {"curve through points: its ends",
         [](Document& d) { return Entities{d.add_spline({{0, 0}, {10, 10}, {20, 0}})}; }, {19, 1}, ALL, {},
         QPointF(20, 0), "endpoint"},
        {"construction line: nearest far from its base",
         [](Document& d) { return Entities{dxf::add_xline(d.modelspace(), v(0, 0), v(1, 1))}; }, {-5003, -4998},
         {"nearest", "endpoint"}, {}, QPointF(-5000.5, -5000.5), "nearest", false, 1e-6},
        {"construction line: its base is its middle",
         [](Document& d) { return Entities{dxf::add_xline(d.modelspace(), v(7, 3), v(0, 1))}; }, {8, 4},
         {"midpoint", "endpoint"}, {}, QPointF(7, 3), "midpoint"},
        {"ray: its base is its end",
         [](Document& d) { return Entities{dxf::add_ray(d.modelspace(), v(7, 3), v(0, 1))}; }, {8, 4}, ALL, {},
         QPointF(7, 3), "endpoint"},
        {"ray: nothing behind its base",
         [](Document& d) { return Entities{dxf::add_ray(d.modelspace(), v(7, 3), v(0, 1))}; }, {7, -20}, ALL, {},
         {}, {}},
        {"ray crossing a line far away",
         [](Document& d) {
             // The ray runs along +x from the origin and meets the line at x = 90000, far from its
             // base, hence this row's looser tolerance of 1e-6.
             return Entities{dxf::add_ray(d.modelspace(), v(0, 0), v(1, 0)), d.add_line({90000, -5}, {90000, 5})};
         },
         {90002, 1}, {"intersection"}, {}, QPointF(90000, 0), "intersection", false, 1e-6},
        {"perpendicular to a construction line",
         [](Document& d) { return Entities{dxf::add_xline(d.modelspace(), v(0, 0), v(1, 0))}; }, {-3001, 2},
         {"perpendicular"}, QPointF(-3000, 500), QPointF(-3000, 0), "perpendicular", false, 1e-6},
        {"unreadable entity is skipped",
         [](Document& d) {
             dxf::Entity* broken = d.add_line({0, 0}, {100, 0});
             // Group 11, the line's end, is removed. The row expects this line to be skipped
             // whole: its intact start (0, 0), nearer the cursor (1, 1) than (5, 5), is not
             // chosen.
             broken->remove(11, "AcDbLine");
             return Entities{broken, d.add_line({5, 5}, {50, 50})};
         },
         {1, 1}, {"endpoint"}, {}, QPointF(5, 5), "endpoint"},
    };
}

}  // namespace

class TestSnapping : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::use_private_settings(); }

    // endpoint ranks 0 and grid 8, and an unknown name ranks 9, after every known mode. Labels are
    // French words, and an unknown key is returned unchanged as its own label.
    void modes_ranks_and_labels()
    {
        QCOMPARE(snap_priority(u"endpoint"), 0);
        QCOMPARE(snap_priority(u"grid"), 8);
        QCOMPARE(snap_priority(u"inconnu"), 9);
        QCOMPARE(snap_label(u"endpoint"), QString::fromUtf8("Extrémité"));
        QCOMPARE(snap_label(u"nearest"), QStringLiteral("Proche"));
        QCOMPARE(snap_label(u"inconnu"), QStringLiteral("inconnu"));
        // SNAP_MODES must be listed in strictly increasing rank.
        for (std::size_t i = 1; i < SNAP_MODES.size(); ++i) QVERIFY(SNAP_MODES[i - 1].rank < SNAP_MODES[i].rank);
    }

    void table()
    {
        // Every case gets its own Document and engine, so no row sees another's entities.
        for (const Case& c : cases()) {
            Document document;
            const Entities entities = c.build(document);
            // The first argument is the tolerance; the second is the grid step that the grid rows
            // round to.
            SnappingEngine engine(10.0, 10.0, &document);
            // With a step of 10, the cursor (25, 35) lies 2.5 and 3.5 steps out, which round half
            // to even to 2 and 4, giving the node (20, 40).
            engine.snap_to_grid = c.grid;
            const auto snap = engine.find_snap_point(c.cursor, entities, c.modes, c.base);
            QVERIFY2(snap.has_value() == c.expected.has_value(), c.name);
            if (!snap) continue;
            // Rows far from the origin loosen this to 1e-6. On the construction line through (0,
            // 0) along (1, 1), the cursor (-5003, -4998) projects to t = (-5003 - 4998) / 2 =
            // -5000.5.
            QVERIFY2(std::hypot(snap->x - c.expected->x(), snap->y - c.expected->y()) < c.tolerance,
                     qPrintable(QString("%1: (%2, %3)").arg(c.name).arg(snap->x).arg(snap->y)));
            QVERIFY2(snap->mode == c.mode, qPrintable(QString("%1: %2").arg(c.name, snap->mode)));
        }
    }

    void references_need_the_document()
    {
        Document document;
        // One level places N1's line (0, 0)-(10, 0) at (100, 0), so the cursor (101, 1) is about
        // 1.4 from its start.
        const Entities entities{nested_line(document, 1)};
        // With no document the engine finds nothing for the reference; once the document is set,
        // it does.
        SnappingEngine engine(10.0, 10.0, nullptr);
        engine.snap_to_grid = false;
        QVERIFY(!engine.find_snap_point({101, 1}, entities, ALL));
        engine.document = &document;
        QVERIFY(engine.find_snap_point({101, 1}, entities, ALL));
    }

    void tolerance_is_the_engines()
    {
        Document document;
        const Entities entities{document.add_line({0, 0}, {100, 0})};
        SnappingEngine engine(2.0, 10.0, &document);
        engine.snap_to_grid = false;
        // (3, 2) is about 3.6 from (0, 0): beyond a tolerance of 2, but within 4 once the same
        // engine's field is changed.
        QVERIFY(!engine.find_snap_point({3, 2}, entities, {"endpoint"}));
        engine.tolerance = 4.0;
        const auto snap = engine.find_snap_point({3, 2}, entities, {"endpoint"});
        QVERIFY(snap);
        // tolist gives x then y.
        QCOMPARE(snap->tolist(), (std::array<double, 2>{0, 0}));
    }
};

KORVEL_TEST_GUILESS_MAIN(TestSnapping)

}  // namespace test_snapping

#include "test_snapping.moc"
