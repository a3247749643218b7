// The drafting edits of whole entities: every type moved, turned, mirrored on a slanted axis and
// copied lands on the exact image of its geometry, keeps its handle and its other data, and the
// inverse edit gives it back.
#include "dxf/curves.h"
#include "dxf/dimensions.h"
#include "dxf/edits.h"
#include "dxf/entities.h"
#include "dxf/structure.h"

#include <QTest>

#include "test_main.h"

#include <cmath>
#include <memory>
#include <vector>

namespace test_edits {

using namespace dxf;

namespace {

using Outline = std::vector<std::vector<Vec3>>;

constexpr double kPiQ = 3.14159265358979323846;

double segment_distance(Vec3 p, Vec3 a, Vec3 b)
{
    const Vec3 ab = b - a, ap = p - a;
    const double l2 = ab.x * ab.x + ab.y * ab.y;
    const double t = l2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / l2, 0.0, 1.0) : 0.0;
    return (a + ab * t - p).length();
}

double distance_to(Vec3 p, const Outline& o)
{
    double best = 1e300;
    for (const auto& line : o) {
        if (line.size() == 1) best = std::min(best, (line[0] - p).length());
        for (std::size_t i = 1; i < line.size(); ++i) best = std::min(best, segment_distance(p, line[i - 1], line[i]));
    }
    return best;
}

// The largest distance from a point of one outline to the other, both ways; outlines flattened
// within 1e-5 of their curves are the same curve below 2.5e-5.
double hausdorff(const Outline& a, const Outline& b)
{
    double worst = 0;
    for (const auto& line : a)
        for (Vec3 p : line) worst = std::max(worst, distance_to(p, b));
    for (const auto& line : b)
        for (Vec3 p : line) worst = std::max(worst, distance_to(p, a));
    return worst;
}

// The drawn geometry of the entity that an edit must carry exactly: curves, corners, hatch
// boundaries, the lines of a reference's block and of a dimension's block. Texts have their own
// checks.
Outline outline(const Entity& e)
{
    const std::string_view t = e.type();
    if (t == "POINT") return {{*e.get_point(10)}};
    if (t == "SOLID") return {{*e.get_point(10), *e.get_point(11), *e.get_point(12), *e.get_point(13)}};
    if (t == "HATCH") {
        Outline o;
        for (const HatchPath& p : hatch_data(e).paths) o.push_back(hatch_path_polygon(p, 1e-5));
        return o;
    }
    if (t == "INSERT") {
        Outline o;
        for (Entity* v : virtual_entities(e)) {
            for (auto& line : outline(*v)) o.push_back(line);
            e.drawing().destroy(v);
        }
        return o;
    }
    if (t == "DIMENSION") {
        Outline o;
        for (const Entity* x : e.drawing().block(*e.get_str(2))->entities())
            if (x->type() == "LINE") o.push_back(flatten_entity(*x, 1e-5));
        return o;
    }
    if (t == "TEXT" || t == "MTEXT") return {};
    return {flatten_entity(e, 1e-5)};
}

Outline mapped(const Outline& o, const Matrix44& m)
{
    Outline r = o;
    for (auto& line : r)
        for (Vec3& p : line) p = m.apply(p);
    return r;
}

// Every tag of `before` found again in `after` in order, numbers within `tol`; `after` may hold
// more (a text's alignment point written out).
bool same_tags(const Entity& before, const Entity& after, double tol, QString& why, int ignored = -1)
{
    std::size_t j = 0;
    const auto& a = before.tags();
    const auto& b = after.tags();
    for (const Tag& t : a) {
        while (j < b.size() && b[j].code != t.code) ++j;
        if (j == b.size()) {
            why = QString("code %1 missing").arg(t.code);
            return false;
        }
        const Tag& u = b[j++];
        if (kind_of(t.code) == Kind::Real) {
            double x = t.as_real(), y = u.as_real();
            // Angles may come back as 360 for 0.
            if (std::abs(x - y) > tol && std::abs(std::abs(x - y) - 360) > tol) {
                why = QString("code %1: %2 != %3").arg(t.code).arg(x, 0, 'g', 17).arg(y, 0, 'g', 17);
                return false;
            }
        } else if (kind_of(t.code) == Kind::Integer ? t.integer != u.integer : t.text() != u.text()) {
            if (t.code == ignored) continue;
            why = QString("code %1 differs").arg(t.code);
            return false;
        }
    }
    for (std::size_t i = 0; i < before.children().size(); ++i)
        if (!same_tags(*before.children()[i], *after.children()[i], tol, why, ignored)) return false;
    return true;
}

enum class Op { Move, Rotate90, Rotate, Mirror, Copy };

Matrix44 op_matrix(Op op)
{
    switch (op) {
    case Op::Move:
    case Op::Copy: return Matrix44::translation({12.5, -7, 0});
    case Op::Rotate90: return rotation_about({3, 4, 0}, 90);
    case Op::Rotate: return rotation_about({-2, 1, 0}, 37.5);
    case Op::Mirror: return reflection({1, 1, 0}, {4, 3, 0});
    }
    return {};
}

Matrix44 op_inverse(Op op)
{
    switch (op) {
    case Op::Move:
    case Op::Copy: return Matrix44::translation({-12.5, 7, 0});
    case Op::Rotate90: return rotation_about({3, 4, 0}, -90);
    case Op::Rotate: return rotation_about({-2, 1, 0}, -37.5);
    case Op::Mirror: return reflection({1, 1, 0}, {4, 3, 0});
    }
    return {};
}

Entity* make(Layout& msp, const QString& type)
{
    Drawing& d = msp.drawing();
    if (type == "LINE") return add_line(msp, {1, 2, 0}, {7, 5, 0});
    if (type == "CIRCLE") return add_circle(msp, {2, 3, 0}, 4);
    if (type == "ARC") return add_arc(msp, {2, 3, 0}, 4, 30, 200);
    if (type == "ELLIPSE") return add_ellipse(msp, {1, -1, 0}, {5, 2, 0}, 0.4, 0.3, 4.5);
    if (type == "SPLINE") return add_spline(msp, {{0, 0, 0}, {2, 3, 0}, {5, 1, 0}, {8, 4, 0}});
    if (type == "LWPOLYLINE") return add_lwpolyline(msp, {{0, 0, 0, 0, 0.5}, {6, 0, 0, 0, -0.3}, {6, 4, 0, 0, 0}}, true);
    if (type == "POINT") return add_point(msp, {3, -2, 0});
    if (type == "SOLID") return add_solid(msp, {0, 0, 0}, {3, 0, 0}, {0, 2, 0}, {3, 2, 0});
    if (type == "HATCH") {
        HatchData h;
        h.pattern_name = "ANSI31";
        h.pattern_angle = 0;
        h.pattern_scale = 1;
        h.pattern_lines = {{45, {0, 0, 0}, {-2.2450640303, 2.2450640303, 0}, {}}};
        HatchPath outer;
        outer.flags = 1 | 2;
        outer.is_polyline = true;
        outer.vertices = {{0, 0, 0, 0, 0}, {10, 0, 0, 0, 0.4}, {10, 6, 0, 0, 0}, {0, 6, 0, 0, 0}};
        HatchPath island;
        island.flags = 16;
        HatchEdge arc;
        arc.type = HatchEdge::Arc;
        arc.center = {5, 3, 0};
        arc.radius = 1.5;
        arc.start_angle = 0;
        arc.end_angle = 360;
        island.edges = {arc};
        h.paths = {outer, island};
        return add_hatch(msp, h);
    }
    if (type == "INSERT") {
        Layout& b = new_block(d, "Porte", {0, 0, 0});
        add_line(b, {0, 0, 0}, {4, 0, 0});
        add_arc(b, {0, 0, 0}, 4, 0, 90);
        return add_blockref(msp, "Porte", {5, 5, 0}, 1.5, 1.5, 30);
    }
    if (type == "DIMENSION") return add_aligned_dimension(msp, {3, 6, 0}, {0, 0, 0}, {8, 3, 0});
    if (type == "TEXT") return add_text(msp, "Plan", {2, 1, 0}, 2.5, 20);
    if (type == "MTEXT") return add_mtext(msp, "Note", {2, 1, 0}, 2.5);
    return nullptr;
}

}  // namespace

class TestEdits : public QObject {
    Q_OBJECT

private slots:
    void matrices()
    {
        // An axis along x or y gives exact values.
        const Matrix44 m = reflection({0, 2, 0}, {5, 2, 0});
        QCOMPARE(m.apply({3, 5, 0}).y, -1.0);
        QCOMPARE(m.apply({3, 5, 0}).x, 3.0);
        const Vec3 r = rotation_about({1, 1, 0}, 90).apply({2, 1, 0});
        QVERIFY((r - Vec3{1, 2, 0}).length() < 1e-12);
        // A point on a slanted axis stays, the reflection is its own inverse.
        const Matrix44 s = reflection({1, 1, 0}, {4, 3, 0});
        QVERIFY((s.apply({7, 5, 0}) - Vec3{7, 5, 0}).length() < 1e-12);
        QVERIFY(((s * s).apply({-3, 8, 0}) - Vec3{-3, 8, 0}).length() < 1e-12);
    }

    void every_type_follows_the_edit_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("op_index");
        const char* types[] = {"LINE",  "CIRCLE", "ARC",    "ELLIPSE", "SPLINE",    "LWPOLYLINE", "POINT",
                               "SOLID", "HATCH",  "INSERT", "TEXT",    "DIMENSION", "MTEXT"};
        const char* ops[] = {"move", "rotate 90", "rotate 37.5", "mirror slanted", "copy"};
        for (const char* t : types)
            for (int op = 0; op < 5; ++op) QTest::newRow(qPrintable(QString("%1 %2").arg(t, ops[op]))) << t << op;
    }

    void every_type_follows_the_edit()
    {
        QFETCH(QString, type);
        QFETCH(int, op_index);
        const Op op = Op(op_index);
        auto d = new_drawing();
        Layout& msp = d->modelspace();
        Entity* original = make(msp, type);
        QVERIFY(original);
        original->set_lineweight(50);
        original->set_xdata("ACAD", {Tag::make_str(1000, "garde")});
        // What the entity was, kept apart for the comparisons.
        Entity* before = copy_entity(*original);
        const Outline shape = outline(*original);
        const Matrix44 m = op_matrix(op);

        Entity* e = original;
        if (op == Op::Copy) {
            e = standalone_copy(*original, *d);
            QVERIFY(e->handle() != original->handle());
            msp.attach(e);
        }
        const Handle handle = e->handle();
        edit_transform(*e, m);

        QCOMPARE(e->handle(), handle);
        QCOMPARE(QString::fromUtf8(e->type().data(), int(e->type().size())), type);
        QCOMPARE(e->lineweight(), 50);
        QCOMPARE(e->xdata("ACAD").size(), std::size_t(1));
        QCOMPARE(e->xdata("ACAD")[0].text(), std::string_view("garde"));
        const double gap = hausdorff(outline(*e), mapped(shape, m));
        QVERIFY2(gap < 2.5e-5, qPrintable(QString("geometry off by %1").arg(gap)));

        const bool mirror = op == Op::Mirror;
        if (type == "LWPOLYLINE") {
            const auto vs = lwpolyline_vertices(*e);
            QCOMPARE(vs[0].bulge, mirror ? -0.5 : 0.5);
            QCOMPARE(vs[1].bulge, mirror ? 0.3 : -0.3);
        }
        if (type == "INSERT") {
            // Under a mirror the block is drawn mirrored through a negative y scale.
            QCOMPARE(*e->get_real(42) < 0, mirror);
            QCOMPARE(std::abs(*e->get_real(41)), 1.5);
        }
        if (type == "HATCH") {
            const HatchData h = hatch_data(*e);
            QCOMPARE(h.paths.size(), std::size_t(2));
            const Vec3 dir = m.apply_direction({std::cos(kPiQ / 4), std::sin(kPiQ / 4), 0});
            const double expected = std::fmod(std::atan2(dir.y, dir.x) * 180 / kPiQ + 360, 360);
            QVERIFY2(std::abs(h.pattern_lines[0].angle - expected) < 1e-9, qPrintable(QString::number(h.pattern_lines[0].angle)));
        }
        if (type == "DIMENSION") QVERIFY(std::abs(dimension_measurement(*e) - dimension_measurement(*before)) < 1e-9);
        if (type == "TEXT" || type == "MTEXT") {
            // Readable: never backward, running along the image of its direction or its reverse.
            if (type == "TEXT") QCOMPARE(e->get_int(71).value_or(0) & 2, before->get_int(71).value_or(0) & 2);
            const double r0 = before->get_real(50).value_or(0) * kPiQ / 180, r1 = e->get_real(50).value_or(0) * kPiQ / 180;
            const Vec3 image = m.apply_direction({std::cos(r0), std::sin(r0), 0});
            const double cross = image.x * std::sin(r1) - image.y * std::cos(r1);
            QVERIFY2(std::abs(cross) < 1e-9, qPrintable(QString::number(r1)));
            if (!mirror) QVERIFY((*e->get_point(10) - m.apply(*before->get_point(10))).length() < 1e-9);
        }

        // The inverse edit gives the entity back.
        edit_transform(*e, op_inverse(op));
        QString why;
        // A copied dimension has a geometry block of its own.
        QVERIFY2(same_tags(*before, *e, 1e-9, why, op == Op::Copy ? 2 : -1), qPrintable(why));
        if (op == Op::Copy) {
            QVERIFY2(same_tags(*before, *original, 0, why), qPrintable(why));
            if (type == "DIMENSION") QVERIFY(*e->get_str(2) != *original->get_str(2));
        }
    }

    // A text mirrored on an axis across it keeps reading forward from the other side; along it,
    // it keeps its direction and hangs from the mirrored baseline. Both are undone by the same mirror.
    void a_mirrored_text_stays_readable()
    {
        auto d = new_drawing();
        Entity* t = add_text(d->modelspace(), "Plan", {2, 1, 0}, 2.5);
        edit_transform(*t, reflection({0, 0, 0}, {0, 1, 0}));
        QCOMPARE(*t->get_int(72), 2);   // now right-justified, ending where it began
        QVERIFY((*t->get_point(11) - Vec3{-2, 1, 0}).length() < 1e-12);
        QCOMPARE(t->get_real(50).value_or(0), 0.0);
        QCOMPARE(t->get_int(71).value_or(0), 0);
        edit_transform(*t, reflection({0, 0, 0}, {0, 1, 0}));
        QCOMPARE(*t->get_int(72), 0);
        QVERIFY((*t->get_point(10) - Vec3{2, 1, 0}).length() < 1e-12);

        Entity* u = add_text(d->modelspace(), "Plan", {2, 1, 0}, 2.5);
        edit_transform(*u, reflection({0, 0, 0}, {1, 0, 0}));
        // The box [1, 3.5] in y becomes [-3.5, -1]: the baseline moves down by the height.
        QVERIFY((*u->get_point(10) - Vec3{2, -3.5, 0}).length() < 1e-12);
        QCOMPARE(u->get_real(50).value_or(0), 0.0);

        Entity* m = add_mtext(d->modelspace(), "Note", {2, 1, 0}, 2.5);
        m->set_int(71, 1);   // top left
        edit_transform(*m, reflection({0, 0, 0}, {0, 1, 0}));
        QCOMPARE(*m->get_int(71), 3);   // top right
        edit_transform(*m, reflection({0, 0, 0}, {1, 0, 0}));
        QCOMPARE(*m->get_int(71), 9);   // bottom right
    }

    void untransformable_entities_are_refused_untouched()
    {
        auto d = new_drawing();
        Entity* ray = d->new_entity("RAY");
        QVERIFY(!transformable("RAY"));
        QVERIFY_THROWS_EXCEPTION(Error, edit_transform(*ray, Matrix44::translation({1, 0, 0})));
        Entity* c = add_circle(d->modelspace(), {1, 1, 0}, 2);
        c->set_point(210, {0.6, 0, 0.8});
        QVERIFY_THROWS_EXCEPTION(Error, edit_transform(*c, Matrix44::translation({1, 0, 0})));
        QCOMPARE(*c->get_point(10), (Vec3{1, 1, 0}));
    }

    // A dimension read without its geometry block moves by its points and gets none: it was drawn
    // as nothing, and making blocks for thousands of them would cost more than the move.
    void a_dimension_without_block_keeps_none()
    {
        auto d = new_drawing();
        Entity* dim = make(d->modelspace(), "DIMENSION");
        dim->set_str(2, "", "AcDbDimension");
        const std::size_t blocks = d->blocks().size();
        edit_transform(*dim, Matrix44::translation({5, 0, 0}));
        Entity* copy = standalone_copy(*dim, *d);
        QCOMPARE(d->blocks().size(), blocks);
        QCOMPARE(dim->get_point(13)->x, 5.0);
        QCOMPARE(copy->get_point(13)->x, 5.0);
    }

    // A copy taken into another drawing brings the layer, linetype and block it needs.
    void a_copy_into_another_drawing_brings_what_it_names()
    {
        auto from = new_drawing();
        auto to = new_drawing();
        Entity* ref = make(from->modelspace(), "INSERT");
        Table* layers = from->table("LAYER");
        Entity* layer = layers->add("Murs");
        layer->set_int(62, 5);
        ref->set_layer("Murs");
        Entity* copy = standalone_copy(*ref, *to);
        QCOMPARE(&copy->drawing(), to.get());
        QVERIFY(to->block("Porte"));
        QCOMPARE(to->block("Porte")->entities().size(), std::size_t(2));
        QVERIFY(to->table("LAYER")->has("Murs"));
        QCOMPARE(*to->table("LAYER")->get("Murs")->get_int(62), 5);

        Entity* dim = make(from->modelspace(), "DIMENSION");
        Entity* dcopy = standalone_copy(*dim, *to);
        QVERIFY(to->block(*dcopy->get_str(2)));
        QCOMPARE(to->block(*dcopy->get_str(2))->entities().empty(), false);
    }
};

KORVEL_TEST_APPLESS_MAIN(TestEdits)

}  // namespace test_edits

#include "test_edits.moc"
