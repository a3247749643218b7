/*
 * Checks geometric operations on entities: matrix composition, transforming arcs, circles,
 * ellipses, text, polylines, splines, dimensions, block references and hatches in place, bounding
 * boxes including extrusion and nested or self-referencing blocks, copying entities and blocks
 * between drawings, and auditing. Helpers compute expected points from the DXF definitions
 * independently of the code under test, so each transform is checked against the matrix applied to
 * points taken before it. Tests that build blocks rely on new_block registering the block so that
 * add_blockref and copy_block can find it by name.
 */
#include "dxf/entities.h"
#include "dxf/operations.h"
#include "dxf/structure.h"

#include <QTest>

#include "test_main.h"

#include <cmath>
#include <functional>
#include <memory>

namespace test_operations {

using namespace dxf;

namespace {

constexpr double kPi = 3.14159265358979323846;

double dist(Vec3 a, Vec3 b) { return (a - b).length(); }
bool near(Vec3 a, Vec3 b, double tol = 1e-9) { return dist(a, b) <= tol; }
QString show(Vec3 p) { return QString("(%1, %2, %3)").arg(p.x).arg(p.y).arg(p.z); }

// Points of an ARC, CIRCLE or ELLIPSE by the DXF definitions: start, middle and end of its
// parameter range.
std::array<Vec3, 3> curve_points(const Entity& e)
{
    double t0, t1;
    // Starts from the centre; u and v are the axis vectors scaled so that c + u cos t + v sin t
    // traces the curve.
    Vec3 c = *e.get_point(10), u, v;
    if (e.type() == "ELLIPSE") {
        u = *e.get_point(11);
        // The minor axis is the major axis turned 90° counter-clockwise and scaled by the ratio in
        // code 40.
        v = Vec3{-u.y, u.x, 0} * *e.get_real(40);
        // Ellipse parameters are already in radians; arc angles are degrees and are converted
        // below.
        t0 = *e.get_real(41);
        t1 = *e.get_real(42);
    } else {
        const double r = *e.get_real(40);
        u = {r, 0, 0};
        v = {0, r, 0};
        t0 = e.type() == "ARC" ? *e.get_real(50) * kPi / 180 : 0;
        t1 = e.type() == "ARC" ? *e.get_real(51) * kPi / 180 : 2 * kPi;
    }
    while (t1 <= t0) t1 += 2 * kPi;
    auto at = [&](double t) { return c + u * std::cos(t) + v * std::sin(t); };
    return {at(t0), at((t0 + t1) / 2), at(t1)};
}

bool same_box(const std::optional<BoundingBox>& b, Vec3 mn, Vec3 mx, double tol = 1e-9)
{
    // False when there is no box at all.
    return b && near(b->min, mn, tol) && near(b->max, mx, tol);
}

}  // namespace

class TestOperations : public QObject {
    Q_OBJECT
private slots:
    void matrices()
    {
        const Matrix44 m = Matrix44::translation({10, 0, 0}) * Matrix44::rotation_z(kPi / 2);
        // The right-hand factor applies first: (1,0,0) rotates to (0,1,0), then moves to (10,1,0).
        QVERIFY(near(m.apply({1, 0, 0}), {10, 1, 0}));   // rotated first, then moved
        // Directions ignore the translation.
        QVERIFY(near(m.apply_direction({1, 0, 0}), {0, 1, 0}));
        QVERIFY(near(Matrix44::scaling(2, 3, 4).apply({1, 1, 1}), {2, 3, 4}));
    }

    void curves_follow_the_transform_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("matrix");
        QTest::addColumn<QString>("result");
        const char* curves[] = {"ARC", "CIRCLE", "ELLIPSE"};
        const char* names[] = {"translate", "rotate 90", "uniform scale", "mirror x", "scale 2,1", "scale -1,3 rotated"};
        for (const char* c : curves)
            for (int m = 0; m < 6; ++m) {
                // Translation, rotation, uniform scale and mirror (matrices 0 to 3) keep the type;
                // the two non-uniform scales turn arcs and circles into ellipses.
                const bool stays = m < 4 || QString(c) == "ELLIPSE";
                QTest::newRow(qPrintable(QString("%1 %2").arg(c).arg(names[m]))) << c << m << (stays ? c : "ELLIPSE");
            }
    }

    // The image of the start, middle and end of the curve are the new curve's end, middle and
    // start: a mirror reverses the direction of travel, nothing else changes them.
    void curves_follow_the_transform()
    {
        QFETCH(QString, type);
        QFETCH(int, matrix);
        QFETCH(QString, result);
        const Matrix44 ms[] = {Matrix44::translation({3, -2, 0}), Matrix44::rotation_z(kPi / 2),
                               Matrix44::scaling(2.5, 2.5, 2.5), Matrix44::scaling(-1, 1, 1), Matrix44::scaling(2, 1, 1),
                               Matrix44::rotation_z(0.3) * Matrix44::scaling(-1, 3, 1)};
        const Matrix44& m = ms[matrix];
        auto d = new_drawing();
        Layout& msp = d->modelspace();
        // All three curves are centred at (1,1); the arc has radius 2 from 20° to 110°, the
        // ellipse a major axis of (3,1), ratio 0.4 and parameters 0.5 to 4.0.
        Entity* e = type == "ARC"      ? add_arc(msp, {1, 1, 0}, 2, 20, 110)
                    : type == "CIRCLE" ? add_circle(msp, {1, 1, 0}, 2)
                                       : add_ellipse(msp, {1, 1, 0}, {3, 1, 0}, 0.4, 0.5, 4.0);
        e->set_color(3);
        const Handle h = e->handle();
        const auto before = curve_points(*e);
        // The transform works in place: it returns the same entity, which keeps its handle, colour
        // and layout.
        QCOMPARE(transform(*e, m), e);
        QCOMPARE(QString::fromUtf8(e->type().data(), e->type().size()), result);
        QCOMPARE(e->handle(), h);
        QCOMPARE(e->color(), 3);
        QVERIFY(msp.contains(e));
        const auto after = curve_points(*e);
        // Matrices 3 and 5 contain a scale of -1, which reverses orientation.
        const bool mirror = matrix == 3 || matrix == 5;
        if (type == "CIRCLE") {
            // A full curve: every image point lies on the new curve; compare the centres and one point.
            QVERIFY(near(*e->get_point(10), m.apply({1, 1, 0})));
            if (result == "ELLIPSE") {
                // Scales (2, 1) or (-1, 3) of a radius 2.
                const double major = matrix == 4 ? 4.0 : 6.0, ratio = matrix == 4 ? 0.5 : 1.0 / 3;
                QVERIFY(std::abs(e->get_point(11)->length() - major) < 1e-9);
                QVERIFY(std::abs(*e->get_real(40) - ratio) < 1e-9);
            } else {
                // Under a similarity the new radius is 2 times the length of the image of the unit
                // x direction.
                QVERIFY(std::abs(*e->get_real(40) - 2.0 * m.apply_direction({1, 0, 0}).length()) < 1e-9);
            }
            return;
        }
        // Under a mirror the image of the old start is the new end, so the indices swap.
        QVERIFY2(near(after[0], m.apply(mirror ? before[2] : before[0])), qPrintable(show(after[0])));
        QVERIFY2(near(after[1], m.apply(before[1])), qPrintable(show(after[1])));
        QVERIFY2(near(after[2], m.apply(mirror ? before[0] : before[2])), qPrintable(show(after[2])));
        // The major axis stays the longer one, so the ratio never exceeds 1.
        if (result == "ELLIPSE") QVERIFY(*e->get_real(40) <= 1.0);
    }

    void other_types_follow_the_transform()
    {
        auto d = new_drawing();
        Layout& msp = d->modelspace();
        // Scale 2, then a quarter turn, then a shift of 10 along x.
        const Matrix44 rot = Matrix44::translation({10, 0, 0}) * Matrix44::rotation_z(kPi / 2) * Matrix44::scaling(2, 2, 2);
        const Matrix44 mirror = Matrix44::scaling(-1, 1, 1);

        Entity* line = add_line(msp, {1, 0, 0}, {2, 0, 0});
        transform(*line, rot);
        // (1,0) scales to (2,0), turns to (0,2) and moves to (10,2); (2,0) likewise goes to
        // (10,4).
        QVERIFY(near(*line->get_point(10), {10, 2, 0}));
        QVERIFY(near(*line->get_point(11), {10, 4, 0}));

        Entity* text = add_text(msp, "Nord", {1, 0, 0}, 2.5, 0);
        transform(*text, rot);
        QVERIFY(near(*text->get_point(10), {10, 2, 0}));
        // The height doubles from 2.5 to 5 and the rotation becomes 90°.
        QCOMPARE(*text->get_real(40), 5.0);
        QVERIFY(std::abs(*text->get_real(50) - 90) < 1e-9);
        Entity* mirrored = add_text(msp, "Sud", {1, 0, 0}, 2.5, 0);
        transform(*mirrored, mirror);
        QVERIFY(near(*mirrored->get_point(10), {-1, 0, 0}));
        QVERIFY(*mirrored->get_int(71) & 2);   // backward: the glyphs are mirrored, not turned over
        // The angle may come back as 0 or as 360.
        QVERIFY(std::abs(*mirrored->get_real(50)) < 1e-9 || std::abs(*mirrored->get_real(50) - 360) < 1e-9);

        Entity* mt = add_mtext(msp, "Note", {1, 0, 0}, 2.0);
        transform(*mt, rot);
        QVERIFY(near(*mt->get_point(10), {10, 2, 0}));
        QCOMPARE(*mt->get_real(40), 4.0);
        QVERIFY(std::abs(*mt->get_real(50) - 90) < 1e-9);

        // The first vertex has widths 0.5 and bulge 1; the last has bulge -0.5.
        Entity* lw = add_lwpolyline(msp, {{0, 0, 0.5, 0.5, 1}, {2, 0, 0, 0, 0}, {2, 2, 0, 0, -0.5}});
        transform(*lw, Matrix44::scaling(-2, 2, 1));
        const auto vs = lwpolyline_vertices(*lw);
        QCOMPARE(vs[1].x, -4.0);
        QCOMPARE(vs[2].y, 4.0);
        // The x scale of -2 reverses orientation, so each bulge changes sign, and the widths
        // double: 0.5 becomes 1.
        QCOMPARE(vs[0].bulge, -1.0);
        QCOMPARE(vs[2].bulge, 0.5);
        QCOMPARE(vs[0].start_width, 1.0);

        Entity* solid = add_solid(msp, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0});
        translate(*solid, {5, 5, 0});
        // Corner 13 at (1,1) moves by (5,5).
        QVERIFY(near(*solid->get_point(13), {6, 6, 0}));

        Entity* pt = add_point(msp, {1, 1, 0});
        transform(*pt, rot);
        // (1,1) scales to (2,2), turns to (-2,2) and moves to (8,2).
        QVERIFY(near(*pt->get_point(10), {8, 2, 0}));

        Entity* spl = add_spline(msp, {{0, 0, 0}, {1, 2, 0}, {3, 1, 0}, {4, 4, 0}});
        const SplineData sb = spline_data(*spl);
        transform(*spl, rot);
        const SplineData sa = spline_data(*spl);
        // Control points map one by one through the matrix, while the knot vector does not change.
        for (std::size_t i = 0; i < sb.control_points.size(); ++i) QVERIFY(near(sa.control_points[i], rot.apply(sb.control_points[i])));
        QVERIFY(near(sa.fit_points[3], rot.apply({4, 4, 0})));
        QCOMPARE(sa.knots, sb.knots);

        Entity* dim = d->new_entity("DIMENSION");
        // A rotated dimension built by hand, with definition point 14 at (4,0) and rotation 0.
        dim->tags() = {Tag::make_str(100, "AcDbEntity"), Tag::make_str(100, "AcDbDimension"), Tag::make_real(10, 1),
                       Tag::make_real(20, 0), Tag::make_real(30, 0), Tag::make_real(11, 2), Tag::make_real(21, 0),
                       Tag::make_real(31, 0), Tag::make_int(70, 32), Tag::make_str(100, "AcDbAlignedDimension"),
                       Tag::make_real(13, 3), Tag::make_real(23, 0), Tag::make_real(33, 0), Tag::make_real(14, 4),
                       Tag::make_real(24, 0), Tag::make_real(34, 0), Tag::make_real(50, 0),
                       Tag::make_str(100, "AcDbRotatedDimension")};
        transform(*dim, rot);
        QVERIFY(near(*dim->get_point(10), {10, 2, 0}));
        // (4,0) scales to (8,0), turns to (0,8) and moves to (10,8).
        QVERIFY(near(*dim->get_point(14), {10, 8, 0}));
        QVERIFY(std::abs(*dim->get_real(50) - 90) < 1e-9);
    }

    void insert_matrix_composes_with_the_transform()
    {
        auto d = new_drawing();
        new_block(*d, "B", {1, 2, 0});
        // The three matrices include a mirror.
        const Matrix44 ms[] = {Matrix44::rotation_z(kPi / 2) * Matrix44::scaling(2, 2, 2), Matrix44::scaling(-1, 1, 1),
                               Matrix44::translation({4, 5, 0}) * Matrix44::scaling(3, 3, 1) * Matrix44::rotation_z(1.0)};
        for (const Matrix44& m : ms) {
            Entity* ins = add_blockref(d->modelspace(), "B", {7, 3, 0}, 2, -1.5, 30);
            const Matrix44 before = insert_matrix(*ins);
            transform(*ins, m);
            const Matrix44 after = insert_matrix(*ins);
            // The new insert matrix must equal m applied after the old one on every sample point,
            // so the block appears exactly where m puts its old image.
            for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{3, -2, 0}})
                QVERIFY2(near(after.apply(p), (m * before).apply(p)), qPrintable(show(after.apply(p))));
        }
    }

    void hatch_follows_the_transform()
    {
        auto d = new_drawing();
        HatchData h;
        h.pattern_name = "ANSI31";
        h.pattern_angle = 0;
        h.pattern_scale = 1;
        HatchPath poly;
        poly.is_polyline = true;
        // Only the first vertex carries a bulge, 1, making a half circle from (0,0) to (2,0).
        poly.vertices = {{0, 0, 0, 0, 1}, {2, 0}, {2, 2}};
        HatchPath edges;
        HatchEdge arc;
        arc.type = HatchEdge::Arc;
        arc.center = {0, 0, 0};
        arc.radius = 1;
        arc.start_angle = 0;
        arc.end_angle = 90;
        HatchEdge line;
        line.start = {0, 1, 0};
        line.end = {0, 0, 0};
        edges.edges = {arc, line};
        h.paths = {poly, edges};
        // One pattern line at 45° with offset (-1,1) and dashes 1 and -1.
        h.pattern_lines = {{45, {0, 0, 0}, {-1, 1, 0}, {1, -1}}};
        h.seed_points = {{1, 0.5, 0}};
        Entity* e = add_hatch(d->modelspace(), h);
        transform(*e, Matrix44::translation({10, 0, 0}) * Matrix44::rotation_z(kPi / 2) * Matrix44::scaling(2, 2, 2));
        HatchData a = hatch_data(*e);
        // (2,0) scales to (4,0), turns to (0,4) and moves to (10,4); the bulge keeps its sign
        // because a rotation does not reverse orientation.
        QVERIFY(near(Vec3{a.paths[0].vertices[1].x, a.paths[0].vertices[1].y, 0}, {10, 4, 0}));
        QCOMPARE(a.paths[0].vertices[0].bulge, 1.0);
        const HatchEdge& ra = a.paths[1].edges[0];
        QCOMPARE(ra.type, HatchEdge::Arc);
        QVERIFY(near(ra.center, {10, 0, 0}));
        QCOMPARE(ra.radius, 2.0);
        // Centre (0,0) goes to (10,0), radius 1 doubles, and the quarter turn shifts 0..90 to
        // 90..180.
        QVERIFY(std::abs(ra.start_angle - 90) < 1e-9 && std::abs(ra.end_angle - 180) < 1e-9);
        // (1,0.5) scales to (2,1), turns to (-1,2) and moves to (9,2).
        QVERIFY(near(a.seed_points[0], {9, 2, 0}));
        QVERIFY(std::abs(a.pattern_angle - 90) < 1e-9);
        QCOMPARE(a.pattern_scale, 2.0);
        QVERIFY(std::abs(a.pattern_lines[0].angle - 135) < 1e-9);
        // The angle gains the quarter turn, 45 + 90 = 135; the offset (-1,1) scales to (-2,2) and
        // turns to (-2,-2); the dash length -1 becomes -2.
        QVERIFY(near(a.pattern_lines[0].offset, {-2, -2, 0}));
        QCOMPARE(a.pattern_lines[0].dashes[1], -2.0);

        // A non-uniform scale turns the arc edge into an elliptic edge with the same end points.
        transform(*e, Matrix44::scaling(1, 3, 1));
        a = hatch_data(*e);
        const HatchEdge& el = a.paths[1].edges[0];
        QCOMPARE(el.type, HatchEdge::Ellipse);
        const Vec3 minor = Vec3{-el.major_axis.y, el.major_axis.x, 0} * el.ratio;
        auto at = [&](double deg) { return el.center + el.major_axis * std::cos(deg * kPi / 180) + minor * std::sin(deg * kPi / 180); };
        // The arc ran from (10, 2) to (8, 0) before; now from (10, 6) to (8, 0).
        QVERIFY(near(at(el.start_angle), {10, 6, 0}) || near(at(el.end_angle), {10, 6, 0}));
        QVERIFY(near(at(el.start_angle), {8, 0, 0}) || near(at(el.end_angle), {8, 0, 0}));
    }

    void bounding_boxes()
    {
        auto d = new_drawing();
        Layout& msp = d->modelspace();
        QVERIFY(same_box(bounding_box(*add_arc(msp, {0, 0, 0}, 1, 0, 90)), {0, 0, 0}, {1, 1, 0}));
        const double c45 = std::sqrt(0.5);
        QVERIFY(same_box(bounding_box(*add_arc(msp, {0, 0, 0}, 1, 45, 315)), {-1, -1, 0}, {c45, 1, 0}));
        // The arc from 315° to 45° crosses 0°, so it reaches x = 1 but never the left side.
        QVERIFY(same_box(bounding_box(*add_arc(msp, {0, 0, 0}, 1, 315, 45)), {c45, -c45, 0}, {1, c45, 0}));
        QVERIFY(same_box(bounding_box(*add_circle(msp, {1, 1, 0}, 2)), {-1, -1, 0}, {3, 3, 0}));
        // The major axis of length 2 lies along y; a ratio of 0.5 gives a minor half-width of 1
        // along x.
        QVERIFY(same_box(bounding_box(*add_ellipse(msp, {0, 0, 0}, {0, 2, 0}, 0.5)), {-1, -2, 0}, {1, 2, 0}));
        // Parameters 0 to π/2 give the quarter from (2,0) to (0,1).
        QVERIFY(same_box(bounding_box(*add_ellipse(msp, {0, 0, 0}, {2, 0, 0}, 0.5, 0, kPi / 2)), {0, 0, 0}, {2, 1, 0}));
        // A bulge of 1 is a half circle, clockwise side down for a left-to-right chord.
        QVERIFY(same_box(bounding_box(*add_lwpolyline(msp, {{0, 0, 0, 0, 1}, {2, 0}})), {0, -1, 0}, {2, 0, 0}));
        // A bulge of -1 puts the half circle on the other side, above the chord.
        QVERIFY(same_box(bounding_box(*add_lwpolyline(msp, {{0, 0, 0, 0, -1}, {2, 0}})), {0, 0, 0}, {2, 1, 0}));
        QVERIFY(same_box(bounding_box(*add_line(msp, {3, 1, 0}, {-1, 4, 0})), {-1, 1, 0}, {3, 4, 0}));

        // Rotated 90°, a text of height 1 spreads into negative x and runs along +y; only loose
        // bounds are checked for the width of four characters.
        const auto text = bounding_box(*add_text(msp, "abcd", {0, 0, 0}, 1, 90));
        QVERIFY(text && std::abs(text->min.x + 1) < 1e-9 && std::abs(text->max.x) < 1e-9);
        QVERIFY(text->max.y > 2 && text->max.y < 4);

        Entity* spl = add_spline(msp, {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}});
        const auto sb = bounding_box(*spl);
        QVERIFY(sb && std::abs(sb->max.y - 1) < 1e-6 && std::abs(sb->min.x) < 1e-9 && std::abs(sb->max.x - 2) < 1e-9);

        // An XLINE is infinite and gets no box.
        QVERIFY(!bounding_box(*d->new_entity("XLINE")));

        // A -z extrusion mirrors the object coordinates: x and the direction of angles flip.
        Entity* flipped = add_arc(msp, {1, 0, 0}, 1, 0, 90);
        flipped->set_point(210, {0, 0, -1}, "AcDbCircle");
        // With a -z extrusion the object x flips: the centre (1,0) lies at (-1,0), and the quarter
        // arc spans x from -2 to -1.
        QVERIFY(same_box(bounding_box(*flipped), {-2, 0, 0}, {-1, 1, 0}));
        // A zero translation still rewrites the arc with a +z extrusion and the same shape: x
        // flips, so each angle θ becomes 180 − θ and the arc 0..90 becomes 90..180.
        translate(*flipped, {0, 0, 0});
        QVERIFY(near(*flipped->get_point(10), {-1, 0, 0}));
        QVERIFY(near(*flipped->get_point(210), {0, 0, 1}));
        QCOMPARE(*flipped->get_real(50), 90.0);
        QCOMPARE(*flipped->get_real(51), 180.0);
        Entity* lw = add_lwpolyline(msp, {{0, 0, 0, 0, 1}, {2, 0}});
        lw->set_point(210, {0, 0, -1}, "AcDbPolyline");
        QVERIFY(same_box(bounding_box(*lw), {-2, -1, 0}, {0, 0, 0}));
        translate(*lw, {1, 0, 0});
        // Rewriting with a +z extrusion reverses orientation, so the bulge becomes -1 while the
        // box just shifts by 1.
        QCOMPARE(lwpolyline_vertices(*lw)[0].bulge, -1.0);
        QVERIFY(same_box(bounding_box(*lw), {-1, -1, 0}, {1, 0, 0}));
    }

    void insert_bounding_box_and_virtual_entities()
    {
        auto d = new_drawing();
        Layout& c = new_block(*d, "C");
        add_circle(c, {0, 0, 0}, 1);
        Layout& b = new_block(*d, "B", {1, 0, 0});
        // Relative to base (1,0), the line runs from (0,0) to (1,0); the reference scales it by 2
        // and turns it 90° about (10,10).
        add_line(b, {1, 0, 0}, {2, 0, 0});
        add_blockref(b, "C", {0, 0, 0});
        Entity* attdef = d->new_entity("ATTDEF");
        attdef->tags() = {Tag::make_str(100, "AcDbEntity"), Tag::make_str(100, "AcDbText"), Tag::make_real(10, 50),
                          Tag::make_real(20, 50), Tag::make_real(30, 0), Tag::make_real(40, 1), Tag::make_str(1, "x")};
        b.attach(attdef);
        Entity* ins = add_blockref(d->modelspace(), "B", {10, 10, 0}, 2, 2, 90);

        // Line (1,0)-(2,0) -> (10,10)-(10,12); circle -> centre (10,8) radius 2.
        QVERIFY(same_box(bounding_box(*ins), {8, 6, 0}, {12, 12, 0}));

        const auto ve = virtual_entities(*ins);
        QCOMPARE(ve.size(), std::size_t(2));   // the ATTDEF is not part of it
        QCOMPARE(ve[0]->type(), std::string_view("LINE"));
        QVERIFY(near(*ve[0]->get_point(10), {10, 10, 0}));
        QVERIFY(near(*ve[0]->get_point(11), {10, 12, 0}));
        QCOMPARE(ve[1]->type(), std::string_view("INSERT"));
        // Virtual entities belong to no owner and get handles of their own.
        QCOMPARE(ve[1]->owner(), Handle(0));
        QVERIFY(ve[1]->handle() != b.entities()[1]->handle());
        QVERIFY(near(*ve[1]->get_point(10), {10, 8, 0}));
        QVERIFY(std::abs(*ve[1]->get_real(50) - 90) < 1e-9);
        QCOMPARE(*ve[1]->get_real(41), 2.0);
        // Expanding the virtual INSERT again reaches C's circle with both scales applied: radius 1
        // × 2.
        const auto nested = virtual_entities(*ve[1]);
        QCOMPARE(nested.size(), std::size_t(1));
        QVERIFY(near(*nested[0]->get_point(10), {10, 8, 0}));
        QCOMPARE(*nested[0]->get_real(40), 2.0);
        QVERIFY(b.entities().size() == 3 && near(*b.entities()[0]->get_point(10), {1, 0, 0}));   // the block is untouched

        // A block that contains itself ends at the depth cap.
        Layout& r = new_block(*d, "R");
        add_line(r, {0, 0, 0}, {1, 0, 0});
        // R references itself one unit to the right, so each level adds a line further along x; a
        // box beyond x = 10 shows more than ten levels were expanded.
        add_blockref(r, "R", {1, 0, 0});
        const auto rb = bounding_box(*add_blockref(d->modelspace(), "R", {0, 0, 0}));
        QVERIFY(rb && rb->min.x == 0 && rb->max.x > 10);
    }

    void hostile_values_end()
    {
        auto d = new_drawing();
        Layout& msp = d->modelspace();
        // Extreme angles must still give a box and allow a transform.
        Entity* arc = add_arc(msp, {0, 0, 0}, 1, 1e300, -1e300);
        QVERIFY(bounding_box(*arc));
        transform(*arc, Matrix44::scaling(2, 1, 1));
        Entity* ell = add_ellipse(msp, {0, 0, 0}, {1, 0, 0}, 0.5, std::nan(""), 1e308);
        QVERIFY(bounding_box(*ell));
        transform(*ell, Matrix44::rotation_z(1));
        // A block holding a huge grid of references to itself.
        Layout& r = new_block(*d, "Grille");
        add_line(r, {0, 0, 0}, {1, 0, 0});
        Entity* grid = add_blockref(r, "Grille", {1, 0, 0});
        // Codes 70 and 71 are the column and row counts of a block reference and 44 the column
        // spacing, asking for 10^18 cells.
        grid->set_int(70, 1'000'000'000, "AcDbBlockReference");
        grid->set_int(71, 1'000'000'000, "AcDbBlockReference");
        grid->set_real(44, 1, "AcDbBlockReference");
        QVERIFY(bounding_box(*add_blockref(msp, "Grille", {0, 0, 0})));
        const auto cells = virtual_entities(*grid);
        QVERIFY(cells.size() <= 200'000);
        // The cells are destroyed once counted.
        for (Entity* c : cells) d->destroy(c);
    }

    void copy_entity_between_drawings()
    {
        auto src = new_drawing();
        auto dst = new_drawing();
        // Forty points used in dst give it different handles from src.
        for (int i = 0; i < 40; ++i) dst->new_entity("POINT");   // different handle ranges
        Entity* l = add_line(src->modelspace(), {1, 2, 0}, {3, 4, 0});
        l->set_layer("Murs");
        // A reactors group at the front, which the copy is expected to leave out.
        l->tags().insert(l->tags().begin(), {Tag::make_str(102, "{ACAD_REACTORS"), Tag::make_str(330, "1F"),
                                             Tag::make_str(102, "}")});
        l->set_xdata("KORVEL", {Tag::make_str(1000, "trace"), Tag::make_int(1070, 3)});
        Entity* pl = src->new_entity("POLYLINE");
        pl->tags() = {Tag::make_str(100, "AcDbEntity"), Tag::make_str(8, "0"), Tag::make_str(100, "AcDb2dPolyline")};
        for (int i = 0; i < 2; ++i) {
            Entity* v = src->new_entity("VERTEX");
            v->tags() = {Tag::make_real(10, i), Tag::make_real(20, 0), Tag::make_real(30, 0)};
            v->set_owner(pl->handle());
            pl->children().push_back(v);
        }
        pl->set_seqend(src->new_entity("SEQEND"));

        Entity* lc = copy_entity(*l, dst.get());
        Entity* pc = copy_entity(*pl, dst.get());
        // Without a target drawing the copy stays in src under a new handle.
        Entity* same = copy_entity(*l);
        QVERIFY(same->handle() != l->handle() && &same->drawing() == src.get());
        // Everything checked below is read after the source drawing is gone.
        src.reset();   // the copies own their strings

        QCOMPARE(&lc->drawing(), dst.get());
        QCOMPARE(dst->get(lc->handle()), lc);
        // The copy has no owner and belongs to no layout until attached.
        QCOMPARE(lc->owner(), Handle(0));
        QVERIFY(!dst->layout_of(*lc));
        QCOMPARE(lc->layer(), std::string_view("Murs"));
        QVERIFY(near(*lc->get_point(11), {3, 4, 0}));
        QVERIFY(!lc->find(102) && lc->tags().front().code == 100);
        const auto xd = lc->xdata("KORVEL");
        QCOMPARE(xd.size(), std::size_t(2));
        QCOMPARE(xd[0].text(), std::string_view("trace"));
        QCOMPARE(pc->children().size(), std::size_t(2));
        // Copied vertices are re-owned by the copied polyline and registered in dst.
        QCOMPARE(pc->children()[1]->owner(), pc->handle());
        QCOMPARE(dst->get(pc->children()[1]->handle()), pc->children()[1]);
        QVERIFY(pc->seqend() && pc->seqend()->owner() == pc->handle());
        QCOMPARE(polyline_vertices(*pc)[1].x, 1.0);
    }

    void copy_block_brings_what_it_uses()
    {
        auto src = new_drawing();
        auto dst = new_drawing();
        Entity* lt = src->table("LTYPE")->add("TIRETS");
        lt->set_str(3, "Tirets __ __", "AcDbLinetypeTableRecord");
        Entity* layer = src->layers()->add("Portes");
        layer->set_int(62, 3, "AcDbLayerTableRecord");
        layer->set_str(6, "TIRETS", "AcDbLayerTableRecord");
        Entity* style = src->table("STYLE")->add("Titre");
        style->set_str(3, "arial.ttf", "AcDbTextStyleTableRecord");
        Layout& knob = new_block(*src, "Poignee");
        add_circle(knob, {0, 0, 0}, 0.1)->set_layer("Portes");
        Layout& door = new_block(*src, "Porte", {1, 0, 0});
        add_line(door, {0, 0, 0}, {1, 0, 0})->set_layer("Portes");
        add_blockref(door, "Poignee", {0.9, 0, 0});
        add_text(door, "P1", {0, 0, 0})->set_str(7, "Titre", "AcDbText");
        // The block refers to itself, so copying must stop at blocks already on the way.
        add_blockref(door, "Porte", {5, 0, 0});   // a block that names itself must not loop
        dst->layers()->add("Existant");

        Layout& copied = copy_block(*src, "Porte", *dst);
        QCOMPARE(&copied, dst->block("Porte"));
        // The line, the reference to Poignee, the text and the reference to Porte.
        QCOMPARE(copied.entities().size(), std::size_t(4));
        QVERIFY(std::abs(copied.base_point().x - 1) < 1e-12);
        for (const Entity* e : copied.entities()) {
            QCOMPARE(&e->drawing(), dst.get());
            QCOMPARE(e->owner(), copied.owner_handle());
        }
        const Entity* l2 = dst->layers()->get("Portes");
        QVERIFY(l2);
        QCOMPARE(*l2->get_int(62), std::int64_t(3));
        QVERIFY(dst->table("LTYPE")->get("TIRETS"));
        QCOMPARE(*dst->table("LTYPE")->get("TIRETS")->get_str(3), std::string_view("Tirets __ __"));
        QCOMPARE(*dst->table("STYLE")->get("Titre")->get_str(3), std::string_view("arial.ttf"));
        QVERIFY(dst->block("Poignee"));
        QCOMPARE(dst->block("Poignee")->entities().size(), std::size_t(1));
        QVERIFY(dst->layers()->get("Existant"));
        // An empty audit shows that every layer, linetype, style and block the copy uses came
        // along.
        QVERIFY(audit(*dst).empty());
        // A block the target already has is kept as it is.
        const std::size_t blocks = dst->blocks().size();
        // A second copy returns the block already there and adds none.
        QCOMPARE(&copy_block(*src, "Porte", *dst), &copied);
        QCOMPARE(dst->blocks().size(), blocks);
        QVERIFY_THROWS_EXCEPTION(Error, copy_block(*src, "Absent", *dst));
    }

    void audit_reports_structural_problems()
    {
        auto d = new_drawing();
        Layout& msp = d->modelspace();
        add_line(msp, {0, 0, 0}, {1, 1, 0});
        QVERIFY(audit(*d).empty());

        Layout& other = new_block(*d, "Autre");
        Entity* wrong_owner = add_line(msp, {0, 0, 0}, {1, 0, 0});
        // The line stays in model space while its owner names another block.
        wrong_owner->set_owner(other.owner_handle());
        Entity* ghost_layer = add_circle(msp, {0, 0, 0}, 1);
        ghost_layer->set_layer("Fantome");
        Entity* bad_ref = add_blockref(msp, "Inconnu", {0, 0, 0});
        Entity* bad_lt = add_point(msp, {0, 0, 0});
        bad_lt->set_linetype("TIRETS");
        Entity* bad_style = add_text(msp, "x", {0, 0, 0});
        bad_style->set_str(7, "Gothique", "AcDbText");
        Entity* orphan = d->new_entity("LINE");
        // An owner handle that matches no entity.
        orphan->set_owner(0xABCDEF);
        // A block record with no block behind it.
        Entity* lonely = d->table("BLOCK_RECORD")->add("Seul");

        const auto issues = audit(*d);
        // An issue matches only if its error flag, the handle text and the phrase all agree.
        auto has = [&](Handle h, const char* words, bool error) {
            for (const AuditIssue& i : issues)
                if (i.error == error && i.text.find(handle_to_string(h)) != std::string::npos &&
                    i.text.find(words) != std::string::npos)
                    return true;
            return false;
        };
        QVERIFY(has(wrong_owner->handle(), "propriétaire", true));
        // An undefined layer is reported as a warning, not an error.
        QVERIFY(has(ghost_layer->handle(), "calque non défini « Fantome »", false));
        QVERIFY(has(bad_ref->handle(), "bloc non défini « Inconnu »", true));
        QVERIFY(has(bad_lt->handle(), "type de ligne non défini « TIRETS »", true));
        QVERIFY(has(bad_style->handle(), "style de texte non défini « Gothique »", true));
        QVERIFY(has(orphan->handle(), "ABCDEF", true));
        QVERIFY(has(lonely->handle(), "n'a pas de bloc", true));
        // Exactly seven: the first valid line adds none.
        QCOMPARE(issues.size(), std::size_t(7));
    }
};

KORVEL_TEST_APPLESS_MAIN(TestOperations)

}  // namespace test_operations

#include "test_operations.moc"
