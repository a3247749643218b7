// Matrices and the geometric transformation of every entity type the library knows.
#include "operations.h"

#include "conic.h"
#include "entities.h"
#include "entity_util.h"

#include <algorithm>
#include <cmath>

namespace dxf {

using namespace detail;

// The translation goes into the last column (m[3], m[7], m[11]) of a default-constructed matrix,
// where apply adds it to each point.
Matrix44 Matrix44::translation(Vec3 t)
{
    Matrix44 r;
    r.m[3] = t.x;
    r.m[7] = t.y;
    r.m[11] = t.z;
    return r;
}

Matrix44 Matrix44::scaling(double sx, double sy, double sz)
{
    Matrix44 r;
    r.m[0] = sx;
    r.m[5] = sy;
    r.m[10] = sz;
    return r;
}

// Counter-clockwise by a radians: (1, 0, 0) maps to (cos a, sin a, 0), so a = π/2 sends it to (0,
// 1, 0).
Matrix44 Matrix44::rotation_z(double a)
{
    Matrix44 r;
    const double c = std::cos(a), s = std::sin(a);
    r.m[0] = c;
    r.m[1] = -s;
    r.m[4] = s;
    r.m[5] = c;
    return r;
}

// Row-by-column product, so (A * B).apply(p) equals A.apply(B.apply(p)): B acts first.
Matrix44 Matrix44::operator*(const Matrix44& o) const
{
    Matrix44 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += m[i * 4 + k] * o.m[k * 4 + j];
            r.m[i * 4 + j] = s;
        }
    return r;
}

// The bottom row is never read, so there is no perspective divide.
Vec3 Matrix44::apply(Vec3 p) const
{
    return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
            m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}

// Omits the translation column, which suits directions, axes and offsets.
Vec3 Matrix44::apply_direction(Vec3 v) const
{
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
            m[8] * v.x + m[9] * v.y + m[10] * v.z};
}

void translate(Entity& e, Vec3 delta) { transform(e, Matrix44::translation(delta)); }

namespace {

// What the linear part of a matrix does in the xy plane.
struct Linear {
    Vec3 ex, ey;
    bool similar;     // rotation, uniform scale, possibly a mirror
    bool mirror;
    double scale;     // uniform scale, or the square root of the area factor
    double rot;       // radians, angle of the image of +x

    // similar holds when the images of the x and y unit axes have equal length and are
    // perpendicular within a relative 1e-9. scaling(2, 2, 1) is similar with scale 2; scaling(2,
    // 1, 1) is not, and its scale is √2.
    explicit Linear(const Matrix44& m)
        : ex(m.apply_direction({1, 0, 0})), ey(m.apply_direction({0, 1, 0}))
    {
        const double lx = ex.length(), ly = ey.length();
        similar = std::abs(lx - ly) <= 1e-9 * std::max(lx, ly) && std::abs(dot(ex, ey)) <= 1e-9 * lx * ly;
        mirror = cross2(ex, ey) < 0;
        scale = similar ? lx : std::sqrt(std::abs(cross2(ex, ey)));
        // Taken from the image of +x alone, so under a mirror it does not describe the image of
        // +y.
        rot = std::atan2(ex.y, ex.x);
    }
};

// The image of a direction given as an angle in degrees.
double map_angle(const Matrix44& m, double degrees)
{
    // Maps the unit vector at that angle and measures the image, so a non-uniform scale bends
    // angles: 45° under scaling(2, 1, 1) becomes about 26.57°. The result lies in (-180, 180].
    const Vec3 d = m.apply_direction({std::cos(rad(degrees)), std::sin(rad(degrees)), 0});
    return deg(std::atan2(d.y, d.x));
}

double norm360(double a)
{
    // fmod keeps the sign of its argument, so -90 becomes 270 and 720 becomes 0.
    a = std::fmod(a, 360.0);
    return a < 0 ? a + 360.0 : a;
}

// Transforms every point (code, code+10[, code+20]) in [b, end) whose first code is in `codes`;
// `direction` applies the linear part only.
void map_points(Entity& e, std::size_t b, std::size_t end, std::initializer_list<int> codes, const Matrix44& m,
                bool direction = false)
{
    auto& t = e.tags();
    // A point is a listed code directly followed by code+10, optionally followed by code+20. An x
    // not followed by its y stays as it is, and 2D points are mapped with z = 0 and keep only x
    // and y.
    for (std::size_t i = b; i + 1 < end; ++i) {
        bool wanted = false;
        for (int c : codes) wanted = wanted || t[i].code == c;
        if (!wanted || t[i + 1].code != t[i].code + 10) continue;
        const bool z = i + 2 < end && t[i + 2].code == t[i].code + 20;
        const Vec3 p{t[i].as_real(), t[i + 1].as_real(), z ? t[i + 2].as_real() : 0.0};
        const Vec3 q = direction ? m.apply_direction(p) : m.apply(p);
        const int c = t[i].code;
        t[i] = Tag::make_real(c, q.x);
        t[i + 1] = Tag::make_real(c + 10, q.y);
        if (z) t[i + 2] = Tag::make_real(c + 20, q.z);
        // Skips the consumed y (and z) so they are not taken as the start of another point.
        i += z ? 2 : 1;
    }
}

void map_all_points(Entity& e, std::initializer_list<int> codes, const Matrix44& m, bool direction = false)
{
    // Stops at xdata_start, so points in the extended data are left as they are.
    map_points(e, 0, e.xdata_start(), codes, m, direction);
}

void scale_real(Entity& e, int code, double f, std::string_view sc = {})
{
    // An absent value stays absent rather than being added.
    if (auto v = e.get_real(code, sc)) e.set_real(code, *v * f, sc);
}

// Rewrites a CIRCLE or ARC as the ELLIPSE `f`: the common data and extended data stay.
void become_ellipse(Entity& e, const EllipseForm& f, bool full)
{
    auto& tags = e.tags();
    std::vector<Tag> common, xdata(tags.begin() + static_cast<std::ptrdiff_t>(e.xdata_start()), tags.end());
    // With an AcDbEntity subclass, every tag up to the end of its range is kept as it stands.
    // Otherwise only the listed codes are gathered, behind a new AcDbEntity marker.
    if (auto r = e.subclass_range("AcDbEntity")) {
        common.assign(tags.begin(), tags.begin() + static_cast<std::ptrdiff_t>(r->second));
    } else {
        for (std::size_t i = 0; i < e.xdata_start(); ++i) {
            const int c = tags[i].code;
            if (c == 8 || c == 6 || c == 62 || c == 370 || c == 48 || c == 60 || c == 420 || c == 440 || c == 67)
                common.push_back(tags[i]);
        }
        common.insert(common.begin(), Tag::make_str(100, "AcDbEntity"));
    }
    TagList t{e.drawing(), std::move(common)};
    // A full ellipse is written from 0 to 2π. An arc's end is reduced modulo 2π, so an end of 7
    // becomes about 0.717.
    double start = full ? 0.0 : f.start, end = full ? 2 * kPi : std::fmod(f.end, 2 * kPi);
    // The result is always written with a +z normal in 210.
    t.lit(100, "AcDbEllipse").point(10, f.center).point(11, f.major).point(210, {0, 0, 1});
    t.real(40, f.ratio).real(41, start).real(42, end);
    t.v.insert(t.v.end(), xdata.begin(), xdata.end());
    tags = std::move(t.v);
    // The type changes last, once the tag list has been replaced.
    e.set_type("ELLIPSE");
}

void transform_circle_arc(Entity& e, const Matrix44& m, const Linear& lin)
{
    const bool arc = e.type() == "ARC";
    const std::string_view sc = subclass_or_all(e, "AcDbCircle");
    const Vec3 c = e.get_point(10, sc).value_or(Vec3{});
    const double r = e.get_real(40, sc).value_or(0);
    // A circle is handled as the arc from 0 to 360.
    double a0 = 0, a1 = 360;
    const std::string_view asc = subclass_or_all(e, "AcDbArc");
    if (arc) {
        a0 = e.get_real(50, asc).value_or(0);
        a1 = e.get_real(51, asc).value_or(360);
    }
    // Under a similarity the image is still a circle or arc: the centre is mapped, the radius
    // scaled (5 becomes 10 at scale 2) and the angles mapped.
    if (lin.similar) {
        e.set_point(10, m.apply(c), sc);
        e.set_real(40, r * lin.scale, sc);
        if (arc) {
            // A mirror reverses the direction of travel: the image of the end starts the arc.
            const double n0 = lin.mirror ? map_angle(m, a1) : map_angle(m, a0);
            const double n1 = lin.mirror ? map_angle(m, a0) : map_angle(m, a1);
            e.set_real(50, norm360(n0), asc);
            e.set_real(51, norm360(n1), asc);
        }
        return;
    }
    double t0 = rad(a0), t1 = rad(a1);
    normalize_range(t0, t1);
    // Otherwise the circle is an ellipse arc with both axes of length r. Its image is brought to
    // principal axes and rewritten as an ELLIPSE, which changes the entity's type.
    const EllipseArc ea{c, {r, 0, 0}, {0, r, 0}, arc ? t0 : 0, arc ? t1 : 2 * kPi};
    become_ellipse(e, principal(ea.transformed(m), !arc), !arc);
}

void transform_ellipse(Entity& e, const Matrix44& m)
{
    const std::string_view sc = subclass_or_all(e, "AcDbEllipse");
    const Vec3 c = e.get_point(10, sc).value_or(Vec3{});
    const Vec3 major = e.get_point(11, sc).value_or(Vec3{1, 0, 0});
    const double ratio = e.get_real(40, sc).value_or(1);
    double t0 = e.get_real(41, sc).value_or(0), t1 = e.get_real(42, sc).value_or(2 * kPi);
    // Full when the parameters differ by 2π within 1e-12 or are equal; a full ellipse keeps its 41
    // and 42 as they were.
    const bool full = std::abs(std::abs(t1 - t0) - 2 * kPi) < 1e-12 || t1 == t0;
    normalize_range(t0, t1);
    // The minor axis is rot90 of the major axis, scaled by the ratio.
    const EllipseArc ea{c, major, rot90(major) * ratio, t0, t1};
    const EllipseForm f = principal(ea.transformed(m), full);
    e.set_point(10, f.center, sc);
    e.set_point(11, f.major, sc);
    e.set_real(40, f.ratio, sc);
    if (!full) {
        e.set_real(41, f.start, sc);
        // The end is reduced modulo 2π, as in become_ellipse.
        e.set_real(42, std::fmod(f.end, 2 * kPi), sc);
    }
}

Vec3 unit(Vec3 v)
{
    const double l = v.length();
    // A zero vector comes back unchanged instead of dividing by zero.
    return l > 0 ? v * (1.0 / l) : v;
}

// Under a mirror, whether a readable text runs along the image of its direction (true) or the
// reverse of it. The tolerance keeps the choice the same both ways at exactly 45° to the axis.
bool keeps_image_direction(Vec3 direction, Vec3 image) { return dot(unit(image), direction) >= -1e-9; }

// The vertical place of the alignment point in the text box: -1 at the bottom (baseline or
// bottom), 0 in the middle, 1 at the top.
int vertical_place(std::int64_t horizontal, std::int64_t vertical)
{
    if (horizontal == 4) return 0;                       // "middle" centres both ways
    if (horizontal == 3 || horizontal == 5) return -1;   // aligned and fit sit on the baseline
    return vertical == 3 ? 1 : vertical == 2 ? 0 : -1;
}

// A readable TEXT, ATTRIB or ATTDEF under a mirror (see MirroredText).
void mirror_text_readable(Entity& e, const Matrix44& m, Vec3 dir, Vec3 d, Vec3 up)
{
    const std::string_view sc = subclass_or_all(e, "AcDbText");
    // TEXT keeps its vertical justification in 73, ATTRIB and ATTDEF in 74.
    const int vcode = e.type() == "TEXT" ? 73 : 74;
    const std::int64_t h = e.get_int(72).value_or(0), v = e.get_int(vcode).value_or(0);
    const bool along = keeps_image_direction(dir, d);
    const Vec3 new_dir = along ? unit(d) : unit(d) * -1.0;
    // The height scales by the length of the image of the up vector, and defaults to 2.5 when 40
    // is absent.
    const double height = e.get_real(40, sc).value_or(2.5) * up.length();
    const auto p10 = e.get_point(10, sc);
    const auto p11 = e.get_point(11, sc);
    // The alignment point of a left-justified baseline text is its insertion point.
    const Vec3 anchor = (h == 0 && v == 0) || !p11 ? p10.value_or(Vec3{}) : *p11;
    Vec3 n10 = m.apply(p10.value_or(Vec3{})), n11 = m.apply(anchor);
    if (along) {
        // Flipped across its baseline: the box now lies on the other side of the alignment point.
        const Vec3 shift = rot90(new_dir) * (-vertical_place(h, v) * height);
        n10 = n10 - shift;
        n11 = n11 - shift;
        e.set_point(10, n10, sc);
        if (p11) e.set_point(11, n11, sc);
    } else if (h == 3 || h == 5) {
        e.set_point(10, m.apply(anchor), sc);
        e.set_point(11, n10, sc);
    } else {
        // Reversed text swaps left (0) and right (2); other horizontal values stay.
        if (h == 0 || h == 2) e.set_int(72, 2 - h);
        // A left-justified baseline text takes its alignment point from 10, the others from 11.
        e.set_point(10, (2 - h == 0 && v == 0) ? n11 : n10, sc);
        e.set_point(11, n11, sc);
    }
    e.set_real(40, height, sc);
    // The rotation is read from the chosen direction, so a reversed text turns 180° from the
    // image.
    e.set_real(50, norm360(deg(std::atan2(new_dir.y, new_dir.x))), sc);
}

// TEXT, ATTRIB and ATTDEF.
void transform_text(Entity& e, const Matrix44& m, const Linear& lin, MirroredText mode)
{
    const std::string_view sc = subclass_or_all(e, "AcDbText");
    const double r = rad(e.get_real(50, sc).value_or(0));
    const Vec3 dir{std::cos(r), std::sin(r), 0};
    const Vec3 d = m.apply_direction(dir);
    const Vec3 up = m.apply_direction(rot90(dir));
    if (lin.mirror && mode == MirroredText::readable) {
        mirror_text_readable(e, m, dir, d, up);
        return;
    }
    map_points(e, 0, e.xdata_start(), {10, 11}, m);
    const double h = e.get_real(40, sc).value_or(2.5);
    const double dl = d.length(), ul = up.length();
    e.set_real(40, h * ul, sc);
    // The width factor takes the ratio of the stretches along and across the text: under
    // scaling(2, 1, 1), unrotated text keeps its height and doubles 41. It is written only when
    // the two stretches differ beyond a relative 1e-12.
    if (ul > 0 && std::abs(dl - ul) > 1e-12 * ul) e.set_real(41, e.get_real(41, sc).value_or(1.0) * dl / ul, sc);
    double rotation = deg(std::atan2(d.y, d.x));
    if (lin.mirror) {
        // The exact image reads backward (generation flag 2).
        rotation = deg(std::atan2(-d.y, -d.x));
        // XOR toggles the flag, so mirroring twice restores it.
        e.set_int(71, e.get_int(71, sc).value_or(0) ^ 2, sc);
    }
    e.set_real(50, norm360(rotation), sc);
}

void transform_mtext(Entity& e, const Matrix44& m, const Linear& lin, MirroredText mode)
{
    const std::string_view sc = subclass_or_all(e, "AcDbMText");
    Vec3 dir;
    const auto x_axis = e.get_point(11, sc);
    // A nonzero x-axis direction in 11 takes precedence over the rotation in 50; a zero or absent
    // one falls back to 50.
    if (x_axis && (x_axis->x != 0 || x_axis->y != 0)) {
        dir = *x_axis * (1.0 / x_axis->length());
    } else {
        const double r = rad(e.get_real(50, sc).value_or(0));
        dir = {std::cos(r), std::sin(r), 0};
    }
    const Vec3 d = m.apply_direction(dir), up = m.apply_direction(rot90(dir));
    Vec3 new_dir = unit(d);
    if (lin.mirror && mode == MirroredText::readable) {
        // The attachment point moves to the other row (flipped across the baseline) or the other
        // column (reversed) of the box, so the text fills the image of its box.
        const bool along = keeps_image_direction(dir, d);
        // Attachments 1 to 9 form a 3×3 grid, with row (a-1)/3 and column (a-1)%3. Flipping swaps
        // rows and reversing swaps columns: 1 becomes 7 when along, 3 when reversed. Missing or
        // out-of-range values are clamped into 1 to 9 first.
        const std::int64_t a = std::clamp<std::int64_t>(e.get_int(71, sc).value_or(1), 1, 9) - 1;
        const std::int64_t row = a / 3, column = a % 3;
        e.set_int(71, along ? (2 - row) * 3 + column + 1 : row * 3 + (2 - column) + 1, sc);
        if (!along) new_dir = new_dir * -1.0;
    }
    if (auto p = e.get_point(10, sc)) e.set_point(10, m.apply(*p), sc);
    // The height scales with the up direction and the reference width with the text direction;
    // absent values stay absent.
    scale_real(e, 40, up.length(), sc);
    scale_real(e, 41, d.length(), sc);
    const double rotation = norm360(deg(std::atan2(new_dir.y, new_dir.x)));
    // 11 is written only if it existed, and 50 only if there was no 11 or 50 was present, so the
    // entity keeps the form it came with.
    if (x_axis) e.set_point(11, new_dir, sc);
    if (!x_axis || e.find(50, sc)) e.set_real(50, rotation, sc);
}

void transform_insert(Entity& e, const Matrix44& m)
{
    const std::string_view sc = subclass_or_all(e, "AcDbBlockReference");
    const double r = rad(e.get_real(50, sc).value_or(0));
    const double xs = e.get_real(41, sc).value_or(1), ys = e.get_real(42, sc).value_or(1);
    const double zs = e.get_real(43, sc).value_or(1);
    // The scale factors are folded into the mapped axes, so their lengths become the new scales:
    // an xs of 2 under scaling(3, 3, 3) gives 6.
    const Vec3 xa = m.apply_direction(Vec3{std::cos(r), std::sin(r), 0} * xs);
    const Vec3 ya = m.apply_direction(Vec3{-std::sin(r), std::cos(r), 0} * ys);
    const double zf = m.apply_direction({0, 0, 1}).length();
    if (auto p = e.get_point(10, sc)) e.set_point(10, m.apply(*p), sc);
    e.set_real(50, norm360(deg(std::atan2(xa.y, xa.x))), sc);
    e.set_real(41, xa.length(), sc);
    // A mirror shows as a negative y scale, while the x axis keeps setting the rotation.
    e.set_real(42, cross2(xa, ya) < 0 ? -ya.length() : ya.length(), sc);
    // 43 is written only when the z factor is not exactly 1 or 43 already exists.
    if (zf != 1.0 || e.find(43, sc)) e.set_real(43, zs * zf, sc);
}

void transform_lwpolyline(Entity& e, const Matrix44& m, const Linear& lin)
{
    auto vs = lwpolyline_vertices(e);
    const double elevation = e.get_real(38).value_or(0);
    for (LwVertex& v : vs) {
        // Vertices are mapped at the elevation, but only x and y are kept; the new z goes to 38
        // below.
        const Vec3 p = m.apply({v.x, v.y, elevation});
        v.x = p.x;
        v.y = p.y;
        // Widths scale by lin.scale, which is the square root of the area factor when the map is
        // not similar.
        v.start_width *= lin.scale;
        v.end_width *= lin.scale;
        // A mirror reverses the turning direction, so each bulge changes sign.
        if (lin.mirror) v.bulge = -v.bulge;
    }
    set_lwpolyline_vertices(e, vs);
    scale_real(e, 43, lin.scale);
    // A changed elevation is stored only if the entity already had 38.
    if (e.find(38)) e.set_real(38, m.apply({0, 0, elevation}).z);
}

void transform_polyline(Entity& e, const Matrix44& m, const Linear& lin)
{
    scale_real(e, 40, lin.scale);
    scale_real(e, 41, lin.scale);
    for (Entity* v : e.children()) {
        if (v->type() != "VERTEX") continue;
        if (auto p = v->get_point(10)) v->set_point(10, m.apply(*p));
        scale_real(*v, 40, lin.scale);
        scale_real(*v, 41, lin.scale);
        // Mirrored vertices negate 42, as bulges are negated for LWPOLYLINE.
        if (lin.mirror) scale_real(*v, 42, -1);
    }
}

HatchEdge arc_edge_image(const HatchEdge& in, const Matrix44& m, const Linear& lin)
{
    HatchEdge out = in;
    // A similarity keeps an arc edge an arc with its sweep. From 30 to 120 under scaling(1, -1, 1)
    // it starts at 240, the image of 120, ends at 330, and flips ccw.
    if (in.type == HatchEdge::Arc && lin.similar) {
        out.center = m.apply(in.center);
        out.radius = in.radius * lin.scale;
        out.start_angle = norm360(lin.mirror ? map_angle(m, in.end_angle) : map_angle(m, in.start_angle));
        out.end_angle = out.start_angle + (in.end_angle - in.start_angle);
        // An end past 360 wraps back, except when the sweep is itself a full turn.
        if (out.end_angle > 360.0 + 1e-9 && in.end_angle - in.start_angle < 360.0) out.end_angle -= 360.0;
        if (lin.mirror) out.ccw = !in.ccw;
        return out;
    }
    EllipseArc ea;
    double t0 = rad(in.start_angle), t1 = rad(in.end_angle);
    normalize_range(t0, t1);
    if (in.type == HatchEdge::Arc) ea = {in.center, {in.radius, 0, 0}, {0, in.radius, 0}, t0, t1};
    else ea = {in.center, in.major_axis, rot90(in.major_axis) * in.ratio, t0, t1};
    // Otherwise, and for every ellipse edge, the image is brought to principal axes and the edge
    // becomes an ellipse with angles in degrees.
    const EllipseForm f = principal(ea.transformed(m), false);
    out.type = HatchEdge::Ellipse;
    out.center = f.center;
    out.major_axis = f.major;
    out.ratio = f.ratio;
    out.start_angle = deg(f.start);
    out.end_angle = deg(f.end);
    if (out.end_angle > 360.0 + 1e-9) out.end_angle -= 360.0;
    // Orientation flips whenever principal reports that the image was flipped.
    out.ccw = f.flipped ? !in.ccw : in.ccw;
    return out;
}

void transform_hatch(Entity& e, const Matrix44& m, const Linear& lin)
{
    HatchData h = hatch_data(e);
    // Hatch geometry is planar: the image's z is dropped.
    auto pt2 = [&](Vec3 p) {
        const Vec3 q = m.apply({p.x, p.y, 0});
        return Vec3{q.x, q.y, 0};
    };
    for (HatchPath& p : h.paths) {
        for (LwVertex& v : p.vertices) {
            const Vec3 q = pt2({v.x, v.y, 0});
            v.x = q.x;
            v.y = q.y;
            if (lin.mirror) v.bulge = -v.bulge;
        }
        for (HatchEdge& ed : p.edges) {
            switch (ed.type) {
            case HatchEdge::Line:
                ed.start = pt2(ed.start);
                ed.end = pt2(ed.end);
                break;
            case HatchEdge::Arc:
            case HatchEdge::Ellipse:
                ed = arc_edge_image(ed, m, lin);
                break;
            case HatchEdge::Spline:
                for (Vec3& c : ed.spline.control_points) c = pt2(c);
                for (Vec3& c : ed.spline.fit_points) c = pt2(c);
                break;
            }
        }
    }
    for (Vec3& s : h.seed_points) s = pt2(s);
    // Pattern angles are mapped as directions, offsets as vectors with z cleared, and dash lengths
    // and the pattern scale by lin.scale.
    h.pattern_angle = norm360(map_angle(m, h.pattern_angle));
    h.pattern_scale *= lin.scale;
    for (PatternLine& l : h.pattern_lines) {
        l.angle = norm360(map_angle(m, l.angle));
        l.base = pt2(l.base);
        l.offset = m.apply_direction(l.offset);
        l.offset.z = 0;
        for (double& d : l.dashes) d *= lin.scale;
    }
    set_hatch_data(e, h);
}

void transform_dimension(Entity& e, const Matrix44& m, const Linear& lin)
{
    map_all_points(e, {10, 11, 12, 13, 14, 15, 16}, m);
    for (int code : {50, 53, 51}) {
        // 50 is mapped whenever present; 53 and 51 only when nonzero.
        if (auto a = e.get_real(code); a && (code == 50 || *a != 0)) e.set_real(code, norm360(map_angle(m, *a)));
    }
    scale_real(e, 40, lin.scale);
    scale_real(e, 42, lin.scale);
}

}  // namespace

Entity* transform(Entity& e, const Matrix44& m_in, MirroredText text)
{
    Matrix44 m = m_in;
    // Entities mirrored by a -z extrusion (common in files from other programs) are brought to
    // +z first, so the planar transforms below apply; other tilted planes are left as they are.
    if (auto o = ocs_to_wcs(e)) {
        const Vec3 n = *e.get_point(210);
        if (std::abs(n.x) < 1e-12 && std::abs(n.y) < 1e-12 && n.z < 0) {
            e.set_point(210, {0, 0, 1});
            // m * o applies the OCS conversion first, then the requested transform, to coordinates
            // still given in the old plane.
            m = m * *o;
        }
    }
    // Built after the OCS fold, so the mirror of a -z extrusion counts in lin.mirror.
    const Linear lin(m);
    const std::string_view type = e.type();
    if (type == "LINE") map_all_points(e, {10, 11}, m);
    else if (type == "POINT") map_all_points(e, {10}, m);
    else if (type == "SOLID" || type == "TRACE" || type == "3DFACE") map_all_points(e, {10, 11, 12, 13}, m);
    else if (type == "CIRCLE" || type == "ARC") transform_circle_arc(e, m, lin);
    else if (type == "ELLIPSE") transform_ellipse(e, m);
    else if (type == "TEXT" || type == "ATTRIB" || type == "ATTDEF") transform_text(e, m, lin, text);
    else if (type == "MTEXT") transform_mtext(e, m, lin, text);
    else if (type == "INSERT") {
        transform_insert(e, m);
        // Attributes have their own plane.
        for (Entity* a : e.children())
            if (a->type() == "ATTRIB") transform(*a, m_in, text);
    }
    else if (type == "LWPOLYLINE") transform_lwpolyline(e, m, lin);
    else if (type == "POLYLINE") transform_polyline(e, m, lin);
    else if (type == "SPLINE") {
        const auto [b, end] = data_range(e, "AcDbSpline");
        map_points(e, b, end, {10, 11}, m);
        // 12 and 13 receive only the linear part, as directions.
        map_points(e, b, end, {12, 13}, m, true);
    } else if (type == "LEADER") {
        const auto [b, end] = data_range(e, "AcDbLeader");
        map_points(e, b, end, {10}, m);
        // 211 to 213 are mapped as directions, without the translation.
        map_points(e, b, end, {211, 212, 213}, m, true);
    } else if (type == "HATCH") transform_hatch(e, m, lin);
    else if (type == "DIMENSION") transform_dimension(e, m, lin);
    // Returns the same entity even when a CIRCLE or ARC became an ELLIPSE; unlisted types come
    // back unchanged.
    return &e;
}

}  // namespace dxf
