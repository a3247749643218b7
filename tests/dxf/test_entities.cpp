/*
 * Qt test suite for the entity helpers of a DXF-style drawing model. Most tests create entities
 * through the add_* functions on a fixture drawing's modelspace, then read them back through the
 * matching readers (spline_data, hatch_data, lwpolyline_vertices, mtext_plain_text and others) or
 * through raw tag lookups by group code and subclass. The remaining tests build an entity with
 * new_entity on a bare Drawing and fill in its tag list by hand, so the readers can be checked
 * against layouts the writers do not produce. The anonymous-namespace helpers convert text,
 * collect subclass markers and measure distances for those checks.
 */
#include "dxf/fixtures.h"
#include "dxf/curves.h"
#include "dxf/entities.h"

#include <QTest>

#include "test_main.h"

#include <cmath>
#include <functional>
#include <memory>

namespace test_entities {

using namespace dxf;
using fixtures::make_drawing;

namespace {

// Builds the QString from an explicit length, so the view does not need to be null-terminated.
QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Returns the text of every code-100 tag in file order, keeping duplicates, so a test can compare
// both the order and the count of subclass markers.
std::vector<std::string> markers(const Entity& e)
{
    std::vector<std::string> out;
    for (const Tag& t : e.tags())
        if (t.code == 100) out.emplace_back(t.text());
    return out;
}

double dist(Vec3 a, Vec3 b) { return (a - b).length(); }

// Distance from p to the curve, by a fine search then a ternary refinement.
double distance_to_spline(const SplineData& data, Vec3 p)
{
    const Nurbs s(data.degree, data.knots, data.control_points, data.weights);
    const double a = s.t_min(), b = s.t_max();
    // Samples the whole parameter range at 4001 evenly spaced points and keeps the index of the
    // closest sample.
    const int steps = 4000;
    int best = 0;
    double bd = 1e300;
    for (int i = 0; i <= steps; ++i) {
        const double d = dist(s.point(a + (b - a) * i / steps), p);
        if (d < bd) bd = d, best = i;
    }
    // The bracket spans one sample on each side of the best one, clamped to the range ends. For
    // example, best = 0 gives lo = a and hi = a + (b - a) / 4000.
    double lo = a + (b - a) * std::max(0, best - 1) / steps, hi = a + (b - a) * std::min(steps, best + 1) / steps;
    // Each pass keeps two thirds of the bracket, so 200 passes shrink it far below double
    // precision. This assumes the distance has a single minimum inside the bracket.
    for (int k = 0; k < 200; ++k) {
        const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
        if (dist(s.point(m1), p) < dist(s.point(m2), p)) hi = m2;
        else lo = m1;
    }
    return dist(s.point((lo + hi) / 2), p);
}

}  // namespace

// Because the class declares Q_OBJECT inside a .cpp file, the generated moc file is included at
// the end. Each slot ending in _data supplies the rows for the slot of the same name without the
// suffix.
class TestEntities : public QObject {
    Q_OBJECT
private slots:
    // For each entity kind, checks the type name, the owner handle, membership in the modelspace,
    // the default layer "0", the exact ordered list of subclass markers, and that each listed
    // group code sits inside the named subclass.
    void created_entities_have_complete_layouts()
    {
        auto d = make_drawing();
        Layout& msp = d->modelspace();
        struct Case {
            const char* type;
            std::function<Entity*()> make;
            std::vector<std::string> markers;
            std::vector<std::pair<int, const char*>> codes;   // code expected inside subclass
        };
        // The lambdas capture msp by reference and run only inside the loop, so all entities go
        // into the same modelspace one after another. TEXT expects the AcDbText marker twice, and
        // ARC expects the radius under AcDbCircle but the angles under AcDbArc.
        const std::vector<Case> cases = {
            {"LINE", [&] { return add_line(msp, {1, 2, 0}, {3, 4, 0}); }, {"AcDbEntity", "AcDbLine"}, {{10, "AcDbLine"}, {11, "AcDbLine"}}},
            {"CIRCLE", [&] { return add_circle(msp, {0, 0, 0}, 2); }, {"AcDbEntity", "AcDbCircle"}, {{40, "AcDbCircle"}}},
            {"ARC", [&] { return add_arc(msp, {0, 0, 0}, 2, 10, 80); }, {"AcDbEntity", "AcDbCircle", "AcDbArc"}, {{40, "AcDbCircle"}, {50, "AcDbArc"}, {51, "AcDbArc"}}},
            {"POINT", [&] { return add_point(msp, {5, 5, 0}); }, {"AcDbEntity", "AcDbPoint"}, {{10, "AcDbPoint"}}},
            {"TEXT", [&] { return add_text(msp, "Salut", {1, 1, 0}, 3, 30); }, {"AcDbEntity", "AcDbText", "AcDbText"}, {{1, "AcDbText"}, {40, "AcDbText"}, {50, "AcDbText"}, {7, "AcDbText"}}},
            {"MTEXT", [&] { return add_mtext(msp, "a\\Pb", {1, 1, 0}); }, {"AcDbEntity", "AcDbMText"}, {{71, "AcDbMText"}, {1, "AcDbMText"}, {40, "AcDbMText"}}},
            {"ELLIPSE", [&] { return add_ellipse(msp, {0, 0, 0}, {4, 0, 0}, 0.5); }, {"AcDbEntity", "AcDbEllipse"}, {{11, "AcDbEllipse"}, {40, "AcDbEllipse"}, {41, "AcDbEllipse"}, {42, "AcDbEllipse"}, {210, "AcDbEllipse"}}},
            {"SOLID", [&] { return add_solid(msp, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}); }, {"AcDbEntity", "AcDbTrace"}, {{13, "AcDbTrace"}}},
            {"INSERT", [&] { return add_blockref(msp, "Porte", {2, 3, 0}, 2, 2, 45); }, {"AcDbEntity", "AcDbBlockReference"}, {{2, "AcDbBlockReference"}, {41, "AcDbBlockReference"}, {50, "AcDbBlockReference"}}},
            {"LWPOLYLINE", [&] { return add_lwpolyline(msp, {{0, 0}, {1, 0}, {1, 1}}, true); }, {"AcDbEntity", "AcDbPolyline"}, {{90, "AcDbPolyline"}, {70, "AcDbPolyline"}}},
            {"SPLINE", [&] { return add_spline(msp, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}}); }, {"AcDbEntity", "AcDbSpline"}, {{71, "AcDbSpline"}, {72, "AcDbSpline"}, {73, "AcDbSpline"}, {74, "AcDbSpline"}, {11, "AcDbSpline"}}},
            {"HATCH", [&] { HatchData h; h.pattern_name = "SOLID"; h.solid = true; return add_hatch(msp, h); }, {"AcDbEntity", "AcDbHatch"}, {{91, "AcDbHatch"}, {98, "AcDbHatch"}, {75, "AcDbHatch"}}},
        };
        for (const Case& c : cases) {
            Entity* e = c.make();
            QCOMPARE(qs(e->type()), QString(c.type));
            QCOMPARE(e->owner(), msp.owner_handle());
            QVERIFY(msp.contains(e));
            QCOMPARE(e->layer(), std::string_view("0"));
            // Vector equality fails on a missing, extra or reordered marker. The entity type is
            // the failure message.
            QVERIFY2(markers(*e) == c.markers, c.type);
            // find with a subclass name matches the code only inside that subclass section. The
            // message names both the type and the code that was missing.
            for (auto [code, sub] : c.codes) QVERIFY2(e->find(code, sub), qPrintable(QString("%1 %2").arg(c.type).arg(code)));
        }
    }

    // Checks that each argument lands in its group: 1 for the string, 10 for the point, 40 for the
    // height and 50 for the rotation. The accented text must come back byte for byte.
    void text_geometry_lands_in_its_groups()
    {
        auto d = make_drawing();
        Entity* t = add_text(d->modelspace(), "Été", {1, 2, 0}, 3.5, 30);
        QCOMPARE(*t->get_str(1), std::string_view("Été"));
        QCOMPARE(t->get_point(10)->y, 2.0);
        QCOMPARE(*t->get_real(40), 3.5);
        QCOMPARE(*t->get_real(50), 30.0);
        Entity* a = add_arc(d->modelspace(), {1, 1, 0}, 2, 10, 80);
        QCOMPARE(*a->get_real(51, "AcDbArc"), 80.0);
        // The scale arguments are 2 and 3, so group 42 must hold the second one, 3.
        Entity* i = add_blockref(d->modelspace(), "Porte", {2, 3, 0}, 2, 3, 45);
        QCOMPARE(*i->get_str(2), std::string_view("Porte"));
        QCOMPARE(*i->get_real(42), 3.0);
    }

    // A ratio above 1 cannot be stored directly. The test expects the stored ratio to be inverted
    // to 0.5 and the major axis to grow to length 2.
    void ellipse_ratio_above_one_swaps_axes()
    {
        auto d = make_drawing();
        Entity* e = add_ellipse(d->modelspace(), {0, 0, 0}, {1, 0, 0}, 2.0, 0.0, 1.0);
        QCOMPARE(*e->get_real(40), 0.5);
        const Vec3 major = *e->get_point(11);
        QVERIFY(std::abs(major.length() - 2.0) < 1e-12);
        // The point at the given start parameter is unchanged: (cos 0, 2 sin 0) = (1, 0).
        const double t0 = *e->get_real(41);
        // Rebuilds the minor axis as the major axis turned +90° in the XY plane and scaled by the
        // stored ratio 0.5. For example, a stored major axis of (0, 2, 0) gives a minor axis of
        // (-1, 0, 0), and then t0 must be 3π/2 for p to equal (1, 0).
        const Vec3 minor = Vec3{-major.y, major.x, 0} * 0.5;
        const Vec3 p = major * std::cos(t0) + minor * std::sin(t0);
        QVERIFY(dist(p, {1, 0, 0}) < 1e-12);
    }

    void lwpolyline_round_trip_and_rewrite()
    {
        auto d = make_drawing();
        const std::vector<LwVertex> vs = {{0, 0, 0, 0, 0.5}, {4, 0, 1, 2, 0}, {4, 3, 0, 0, -1}};
        Entity* e = add_lwpolyline(d->modelspace(), vs, false);
        // The xdata is attached before the vertices are rewritten, so the test can confirm below
        // that the rewrite keeps it and leaves it at the end of the tag list.
        e->set_xdata("KORVEL", {Tag::make_int(1070, 1)});
        auto back = lwpolyline_vertices(*e);
        QCOMPARE(back.size(), vs.size());
        for (std::size_t i = 0; i < vs.size(); ++i) {
            QCOMPARE(back[i].x, vs[i].x);
            QCOMPARE(back[i].y, vs[i].y);
            QCOMPARE(back[i].start_width, vs[i].start_width);
            QCOMPARE(back[i].end_width, vs[i].end_width);
            QCOMPARE(back[i].bulge, vs[i].bulge);
        }
        QVERIFY(!is_closed(*e));
        set_closed(*e, true);
        QVERIFY(is_closed(*e));

        // These vertices give only x and y, so the bulge falls back to its default of 0, which is
        // checked below.
        set_lwpolyline_vertices(*e, {{9, 8}, {7, 6}});
        back = lwpolyline_vertices(*e);
        QCOMPARE(back.size(), std::size_t(2));
        QCOMPARE(back[1].x, 7.0);
        QCOMPARE(back[1].bulge, 0.0);
        // The count in group 90 must follow the new vertex count, and the closed flag set earlier
        // must survive the rewrite.
        QCOMPARE(*e->get_int(90), std::int64_t(2));
        QVERIFY(is_closed(*e));
        QCOMPARE(e->xdata("KORVEL").size(), std::size_t(1));
        QCOMPARE(e->tags().back().code, 1070);
    }

    void lwpolyline_constant_width_applies_to_vertices()
    {
        Drawing d;
        // Group 43 is a constant width of 0.5. Vertex 0 has no 40/41 of its own and must inherit
        // 0.5, while vertex 1's own 40 = 2 and 41 = 3 take precedence.
        Entity* e = d.new_entity("LWPOLYLINE");
        e->tags() = {Tag::make_str(100, "AcDbPolyline"), Tag::make_int(90, 2), Tag::make_real(43, 0.5),
                     Tag::make_real(10, 0), Tag::make_real(20, 0), Tag::make_real(10, 1), Tag::make_real(20, 0),
                     Tag::make_real(40, 2), Tag::make_real(41, 3)};
        const auto vs = lwpolyline_vertices(*e);
        QCOMPARE(vs[0].start_width, 0.5);
        QCOMPARE(vs[1].start_width, 2.0);
        QCOMPARE(vs[1].end_width, 3.0);
    }

    void fit_spline_passes_through_its_points()
    {
        auto d = make_drawing();
        const std::vector<std::vector<Vec3>> cases = {
            {{0, 0, 0}, {10, 0, 0}},
            {{0, 0, 0}, {5, 5, 0}, {10, 0, 0}},
            {{0, 0, 0}, {1, 3, 0}, {4, 4, 0}, {7, -2, 0}, {8, 0, 0}, {12, 5, 0}, {13, 5.1, 0}},
            {{0, 0, 0}, {100, 0.01, 0}, {100.5, 40, 0}, {0, 40, 2}},   // uneven spacing, 3-D
        };
        for (const auto& pts : cases) {
            Entity* e = add_spline(d->modelspace(), pts);
            const SplineData s = spline_data(*e);
            // The expected degree is at most 3 and at most one less than the point count. For
            // example, 2 points give degree 1 and 3 points give degree 2.
            const int p = std::min<int>(3, static_cast<int>(pts.size()) - 1);
            QCOMPARE(s.degree, p);
            // An interpolating spline needs one control point per fit point. The knot count is
            // then n + p + 1, so 7 points at degree 3 give 11 knots, which group 72 must also
            // report.
            QCOMPARE(s.control_points.size(), pts.size());
            QCOMPARE(s.knots.size(), s.control_points.size() + p + 1);
            QCOMPARE(*e->get_int(72), std::int64_t(s.knots.size()));
            QCOMPARE(*e->get_int(74), std::int64_t(pts.size()));
            QCOMPARE(s.fit_points.size(), pts.size());
            // The first p + 1 knots and the last p + 1 knots must be equal (a clamped vector).
            // Clamping is what makes the curve start and end on the first and last fit points,
            // checked just below.
            for (int i = 0; i <= p; ++i) {
                QCOMPARE(s.knots[i], s.knots.front());
                QCOMPARE(s.knots[s.knots.size() - 1 - i], s.knots.back());
            }
            QVERIFY(dist(s.control_points.front(), pts.front()) < 1e-12);
            QVERIFY(dist(s.control_points.back(), pts.back()) < 1e-9);
            // Every fit point must lie within 1e-7 of the curve. The failure message prints the
            // measured distance.
            for (Vec3 f : pts) QVERIFY2(distance_to_spline(s, f) < 1e-7, qPrintable(QString::number(distance_to_spline(s, f))));
        }
        // A single point is too few to build a spline, so Error is expected.
        QVERIFY_THROWS_EXCEPTION(Error, add_spline(d->modelspace(), {{1, 1, 0}}));
    }

    void spline_control_round_trip()
    {
        auto d = make_drawing();
        SplineData s;
        s.degree = 2;
        s.knots = {0, 0, 0, 1, 1, 1};
        s.control_points = {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}};
        // The middle weight differs from 1, so the spline is rational. The test then expects flag
        // bit 4, which DXF uses for rational splines, to be set on read-back.
        s.weights = {1, 0.5, 1};
        const SplineData back = spline_data(*add_spline_control(d->modelspace(), s));
        QCOMPARE(back.degree, 2);
        QVERIFY(back.flags & 4);
        QCOMPARE(back.knots, s.knots);
        QCOMPARE(back.weights, s.weights);
        QCOMPARE(back.control_points[1].y, 2.0);
        QVERIFY(back.fit_points.empty());
    }

    void hatch_round_trip()
    {
        auto d = make_drawing();
        HatchData h;
        h.pattern_name = "ANSI31";
        h.style = 1;
        h.pattern_angle = 15;
        h.pattern_scale = 2;
        HatchPath poly;
        // Only bit 1 is set here. The read-back below expects 3, meaning the polyline bit 2 is
        // added because is_polyline is true.
        poly.flags = 1;
        poly.is_polyline = true;
        poly.vertices = {{0, 0, 0, 0, 0.5}, {10, 0}, {10, 10}, {0, 10}};
        HatchPath edges;
        edges.flags = 16;
        HatchEdge line;
        line.start = {1, 1, 0};
        line.end = {2, 1, 0};
        HatchEdge arc;
        arc.type = HatchEdge::Arc;
        arc.center = {2, 2, 0};
        arc.radius = 1;
        arc.start_angle = 270;
        arc.end_angle = 360;
        // A copy of the counter-clockwise arc with its direction flipped and new angles, used to
        // check how clockwise arcs are stored.
        HatchEdge cw = arc;
        cw.ccw = false;
        cw.start_angle = 20;
        cw.end_angle = 100;
        HatchEdge ell;
        ell.type = HatchEdge::Ellipse;
        ell.center = {3, 3, 0};
        ell.major_axis = {2, 0, 0};
        ell.ratio = 0.5;
        ell.start_angle = 0;
        ell.end_angle = 180;
        HatchEdge spl;
        spl.type = HatchEdge::Spline;
        spl.spline.degree = 3;
        spl.spline.knots = {0, 0, 0, 0, 1, 1, 1, 1};
        spl.spline.control_points = {{0, 0, 0}, {1, 1, 0}, {2, 1, 0}, {3, 0, 0}};
        spl.spline.fit_points = {{0, 0, 0}, {3, 0, 0}};
        edges.edges = {line, arc, cw, ell, spl};
        h.paths = {poly, edges};
        // The first pattern line has no dash list. The second has two dashes, and both must
        // survive the round trip.
        h.pattern_lines = {{45, {0, 0, 0}, {-2.2, 2.2, 0}, {}}, {135, {1, 2, 0}, {3, 4, 0}, {5, -2.5}}};
        h.seed_points = {{5, 5, 0}};

        Entity* e = add_hatch(d->modelspace(), h);
        const HatchData b = hatch_data(*e);
        QCOMPARE(qs(b.pattern_name), QString("ANSI31"));
        QVERIFY(!b.solid);
        QCOMPARE(b.style, 1);
        QCOMPARE(b.pattern_angle, 15.0);
        QCOMPARE(b.pattern_scale, 2.0);
        QCOMPARE(b.paths.size(), std::size_t(2));
        QVERIFY(b.paths[0].is_polyline);
        QCOMPARE(b.paths[0].flags, 3);
        QCOMPARE(b.paths[0].vertices.size(), std::size_t(4));
        QCOMPARE(b.paths[0].vertices[0].bulge, 0.5);
        QCOMPARE(b.paths[0].vertices[2].y, 10.0);
        const auto& be = b.paths[1].edges;
        QCOMPARE(be.size(), std::size_t(5));
        QCOMPARE(be[0].end.x, 2.0);
        QCOMPARE(be[1].type, HatchEdge::Arc);
        QCOMPARE(be[1].end_angle, 360.0);
        QVERIFY(!be[2].ccw);
        QCOMPARE(be[2].start_angle, 20.0);
        QCOMPARE(be[2].end_angle, 100.0);
        QCOMPARE(be[3].major_axis.x, 2.0);
        QCOMPARE(be[3].ratio, 0.5);
        QCOMPARE(be[4].spline.knots, spl.spline.knots);
        QCOMPARE(be[4].spline.control_points.size(), std::size_t(4));
        QCOMPARE(be[4].spline.fit_points.size(), std::size_t(2));
        QCOMPARE(b.pattern_lines.size(), std::size_t(2));
        QCOMPARE(b.pattern_lines[1].angle, 135.0);
        QCOMPARE(b.pattern_lines[1].base.y, 2.0);
        QCOMPARE(b.pattern_lines[1].offset.x, 3.0);
        QCOMPARE(b.pattern_lines[1].dashes, (std::vector<double>{5, -2.5}));
        QCOMPARE(b.seed_points.size(), std::size_t(1));
        QCOMPARE(b.seed_points[0].x, 5.0);

        // Clockwise arcs are stored mirrored, as other readers expect.
        const auto& tags = e->tags();
        // The edges are written in order, so the code-50 tags are the start angles of the ccw arc,
        // the cw arc and the ellipse, which gives the count of 3. The second one belongs to the cw
        // arc: its 20..100 range is stored starting at 360 - 100 = 260, yet it reads back as 20.
        int arcs = 0;
        for (std::size_t i = 0; i + 1 < tags.size(); ++i)
            if (tags[i].code == 50 && ++arcs == 2) QCOMPARE(tags[i].as_real(), 260.0);
        QCOMPARE(arcs, 3);

        // Rewriting keeps the elevation and a solid fill drops the pattern.
        e->set_point(10, {0, 0, 7}, "AcDbHatch");
        HatchData solid = b;
        solid.solid = true;
        solid.pattern_name = "SOLID";
        set_hatch_data(*e, solid);
        QCOMPARE(e->get_point(10, "AcDbHatch")->z, 7.0);
        // With a solid fill, group 78 (the pattern line count) must no longer appear in AcDbHatch.
        QVERIFY(!e->find(78, "AcDbHatch"));
        QVERIFY(hatch_data(*e).solid);
        QCOMPARE(hatch_data(*e).paths.size(), std::size_t(2));
    }

    void hatch_reads_older_spline_edges_and_sources()
    {
        // An R2000 edge path: the spline edge has no fit count, so the 97 that follows is the
        // source boundary count with its handle.
        Drawing d;
        // Tag walk: 91 declares 2 paths. Path 1 has flags 1 (an edge path) and one edge of type 4
        // (spline): degree 1, 4 knots and 2 control points, then 97/330. Path 2 has flags 7, which
        // include the polyline bit, with 2 vertices and no bulges. Then come style 75, pattern
        // type 76 and one seed point.
        Entity* e = d.new_entity("HATCH");
        std::vector<Tag> t = {Tag::make_str(100, "AcDbHatch"), Tag::make_real(10, 0), Tag::make_real(20, 0),
                              Tag::make_real(30, 0), Tag::make_str(2, "SOLID"), Tag::make_int(70, 1),
                              Tag::make_int(71, 1), Tag::make_int(91, 2), Tag::make_int(92, 1), Tag::make_int(93, 1),
                              Tag::make_int(72, 4), Tag::make_int(94, 1), Tag::make_int(73, 0), Tag::make_int(74, 0),
                              Tag::make_int(95, 4), Tag::make_int(96, 2)};
        for (double k : {0.0, 0.0, 1.0, 1.0}) t.push_back(Tag::make_real(40, k));
        for (double x : {0.0, 5.0}) {
            t.push_back(Tag::make_real(10, x));
            t.push_back(Tag::make_real(20, 1));
        }
        t.push_back(Tag::make_int(97, 1));
        t.push_back(Tag::make_str(330, "2F"));
        // Second path: a polyline path with a source.
        for (Tag x : {Tag::make_int(92, 7), Tag::make_int(72, 0), Tag::make_int(73, 1), Tag::make_int(93, 2),
                      Tag::make_real(10, 1), Tag::make_real(20, 2), Tag::make_real(10, 3), Tag::make_real(20, 4),
                      Tag::make_int(97, 1), Tag::make_str(330, "30"), Tag::make_int(75, 0), Tag::make_int(76, 1),
                      Tag::make_int(98, 1), Tag::make_real(10, 9), Tag::make_real(20, 9)})
            t.push_back(x);
        e->tags() = t;
        const HatchData h = hatch_data(*e);
        QVERIFY(h.solid);
        QCOMPARE(h.paths.size(), std::size_t(2));
        QCOMPARE(h.paths[0].edges.size(), std::size_t(1));
        QCOMPARE(h.paths[0].edges[0].spline.control_points[1].x, 5.0);
        // Since 97 was read as the source count rather than a fit count, no fit points appear.
        QVERIFY(h.paths[0].edges[0].spline.fit_points.empty());
        QVERIFY(h.paths[1].is_polyline);
        QCOMPARE(h.paths[1].vertices[1].y, 4.0);
        QCOMPARE(h.seed_points.size(), std::size_t(1));
        QCOMPARE(h.seed_points[0].y, 9.0);
    }

    void plain_text_of_mtext_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("plain");
        QTest::newRow("paragraph") << "Ligne 1\\PLigne 2" << "Ligne 1\nLigne 2";
        // In C++ source "\\\\" is two backslashes, so the raw text is a\\b\{c\}: an escaped
        // backslash and escaped braces, which all come out as literal characters.
        QTest::newRow("escapes") << "a\\\\b\\{c\\}" << "a\\b{c}";
        QTest::newRow("nbsp") << "10\\~m" << "10 m";
        QTest::newRow("groups") << "{\\fArial|b1|i0|c0|p34;Gras} normal" << "Gras normal";
        QTest::newRow("height color align") << "\\A1;\\H2.5;\\C1;Rouge\\H0.7x;!" << "Rouge!";
        // A stacked fraction loses its \S and ; and its ^ becomes /. So "1\S1^2;" becomes "1" +
        // "1/2", giving "11/2".
        QTest::newRow("stacked") << "1\\S1^2; po \\S3/4;" << "11/2 po 3/4";
        QTest::newRow("toggles") << "\\Lsou\\llign\\Odessus\\o" << "souligndessus";
        QTest::newRow("paragraph format") << "\\pxi-3,l3;Puce" << "Puce";
        QTest::newRow("unicode") << "caf\\U+00E9" << "café";
        // The %%d, %%p and %%c specials become the degree, plus-minus and diameter signs.
        QTest::newRow("specials") << "45%%d %%p0.1 %%c20" << "45° ±0.1 ⌀20";
        QTest::newRow("caret tab") << "a^Ib" << "a\tb";
        QTest::newRow("trailing backslash") << "fin\\" << "fin";
    }

    void plain_text_of_mtext()
    {
        QFETCH(QString, raw);
        QFETCH(QString, plain);
        auto d = make_drawing();
        Entity* e = add_mtext(d->modelspace(), raw.toStdString(), {0, 0, 0});
        // The raw string must come back unchanged before its plain form is compared.
        QCOMPARE(qs(mtext_text(*e)), raw);
        QCOMPARE(qs(dxf::mtext_plain_text(*e)), plain);
    }

    void long_mtext_is_chunked_on_character_boundaries()
    {
        auto d = make_drawing();
        std::string text;
        // 134 'a' characters plus 266 two-byte 'é' make 666 bytes. Chunks of at most 250 bytes
        // give the 3 chunks expected below.
        for (int i = 0; i < 400; ++i) text += i % 3 ? "é" : "a";   // 2-byte characters at odd offsets
        Entity* e = add_mtext(d->modelspace(), text, {0, 0, 0});
        int chunks = 0;
        for (const Tag& t : e->tags()) {
            if (t.code != 3 && t.code != 1) continue;
            ++chunks;
            QVERIFY(t.len <= 250);
            // Decoding and re-encoding reproduces the bytes only if no 'é' was split between
            // chunks.
            QVERIFY(QString::fromUtf8(t.str, t.len).toUtf8() == QByteArray(t.str, t.len));   // valid UTF-8
        }
        QCOMPARE(chunks, 3);
        QCOMPARE(mtext_text(*e), text);
    }

    void dimension_type_ignores_flags_data()
    {
        // Each row adds some of the bits 32, 64 and 128 to the type. The expected value is the raw
        // group 70 with those bits cleared, for example 33 gives 1 and 102 gives 6.
        QTest::addColumn<int>("raw");
        QTest::addColumn<int>("type");
        QTest::newRow("rotated") << 0 << 0;
        QTest::newRow("aligned with block flag") << 33 << 1;
        QTest::newRow("radius user text") << 4 + 128 << 4;
        QTest::newRow("ordinate x") << 6 + 64 + 32 << 6;
        QTest::newRow("angular 3 points") << 5 + 32 << 5;
    }

    void dimension_type_ignores_flags()
    {
        QFETCH(int, raw);
        QFETCH(int, type);
        Drawing d;
        Entity* e = d.new_entity("DIMENSION");
        e->tags() = {Tag::make_str(100, "AcDbEntity"), Tag::make_str(100, "AcDbDimension"), Tag::make_int(70, raw)};
        QCOMPARE(dimension_type(*e), type);
    }

    void children_accessors()
    {
        Drawing d;
        Entity* pl = d.new_entity("POLYLINE");
        // The second vertex carries flag 16, so only the vertices at x = 0 and x = 2 are expected
        // in the result.
        for (auto [x, flags, bulge] : {std::tuple{0.0, 0, 0.0}, {1.0, 16, 0.0}, {2.0, 0, 1.0}}) {
            Entity* v = d.new_entity("VERTEX");
            v->tags() = {Tag::make_str(100, "AcDbVertex"), Tag::make_real(10, x), Tag::make_real(20, 1),
                         Tag::make_real(30, 0), Tag::make_real(42, bulge), Tag::make_int(70, flags)};
            pl->children().push_back(v);
        }
        const auto vs = polyline_vertices(*pl);
        QCOMPARE(vs.size(), std::size_t(2));   // the spline frame point is skipped
        QCOMPARE(vs[1].x, 2.0);
        QCOMPARE(vs[1].bulge, 1.0);

        Entity* ins = d.new_entity("INSERT");
        ins->children().push_back(d.new_entity("ATTRIB"));
        ins->children().push_back(d.new_entity("ATTRIB"));
        // The SEQEND is attached through set_seqend rather than children, and only the two ATTRIB
        // children must be counted.
        ins->set_seqend(d.new_entity("SEQEND"));
        QCOMPARE(insert_attribs(*ins).size(), std::size_t(2));

        Entity* leader = d.new_entity("LEADER");
        // Group 76 declares 2 vertices. The trailing 210/220/230 normal must not be read as a
        // third point, so the result has exactly two points.
        leader->tags() = {Tag::make_str(100, "AcDbLeader"), Tag::make_str(3, "Standard"), Tag::make_int(76, 2),
                          Tag::make_real(10, 1), Tag::make_real(20, 2), Tag::make_real(30, 0), Tag::make_real(10, 3),
                          Tag::make_real(20, 4), Tag::make_real(30, 0), Tag::make_real(210, 0), Tag::make_real(220, 0),
                          Tag::make_real(230, 1)};
        const auto lv = leader_vertices(*leader);
        QCOMPARE(lv.size(), std::size_t(2));
        QCOMPARE(lv[1].y, 4.0);
    }
};

KORVEL_TEST_APPLESS_MAIN(TestEntities)

}  // namespace test_entities

#include "test_entities.moc"
