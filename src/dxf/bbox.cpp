// Bounding boxes of entities, computed under a matrix so that block references need no copies.
#include "operations.h"

#include "bspline.h"
#include "conic.h"
#include "entities.h"
#include "entity_util.h"

#include <algorithm>
#include <cmath>

namespace dxf {

namespace detail {
// The matrix of one cell of an INSERT's column-and-row grid, and that grid's column and row
// counts.
Matrix44 insert_cell_matrix(const Entity& ins, int column, int row);
std::pair<int, int> insert_grid(const Entity& ins);
}  // namespace detail

using namespace detail;

void BoundingBox::extend(Vec3 p)
{
    // Grows the box component by component to include p.
    min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
    max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
}

void BoundingBox::extend(const BoundingBox& b)
{
    // Adding both corners is enough because a box's min and max corners bound all of its points.
    extend(b.min);
    extend(b.max);
}

namespace {

constexpr int kMaxDepth = 16;   // nested block references; deeper (or recursive) ones are ignored

struct Extent {
    // Starts inverted at ±1e300 so the first point sets both corners; any records whether that
    // happened, since the inverted box alone means nothing.
    BoundingBox box{{1e300, 1e300, 1e300}, {-1e300, -1e300, -1e300}};
    bool any = false;
    // Entities visited; a hostile nesting of block references and grids stops here.
    long budget = 1'000'000;
    void add(Vec3 p)
    {
        box.extend(p);
        any = true;
    }
    void add(const EllipseArc& a)
    {
        a.extend(box);
        any = true;
    }
};

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx): "é", stored in two bytes,
// counts as 1.
std::size_t utf8_length(std::string_view s)
{
    std::size_t n = 0;
    for (char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Codes missing from the entity are skipped.
void add_points(Extent& x, const Entity& e, std::initializer_list<int> codes, const Matrix44& m)
{
    for (int c : codes)
        if (auto p = e.get_point(c)) x.add(m.apply(*p));
}

// bulges needs at least as many entries as pts. bulges[i] bends the segment from vertex i to the
// next one, and the last bulge bends the closing segment when closed. Open with 3 vertices: arcs
// 0→1 and 1→2 only.
void add_polyline(Extent& x, const std::vector<Vec3>& pts, const std::vector<double>& bulges, bool closed,
                  const Matrix44& m)
{
    const std::size_t n = pts.size();
    for (std::size_t i = 0; i < n; ++i) {
        x.add(m.apply(pts[i]));
        if (i + 1 == n && !closed) break;
        // Straight segments are already covered by their two vertices; only a bulge arc can reach
        // beyond them, so only arcs are added.
        if (auto a = bulge_arc(pts[i], pts[(i + 1) % n], bulges[i])) x.add(a->transformed(m));
    }
}

// Takes the spline by value and transforms its points before sampling, so the samples already lie
// in the target space. With no samples, the control and fit points bound it instead.
void add_spline(Extent& x, SplineData s, const Matrix44& m)
{
    for (Vec3& p : s.control_points) p = m.apply(p);
    for (Vec3& p : s.fit_points) p = m.apply(p);
    const auto pts = spline_samples(s);
    if (!pts.empty())
        for (Vec3 p : pts) x.add(p);
    else
        for (const auto* v : {&s.control_points, &s.fit_points})
            for (Vec3 p : *v) x.add(p);
}

// Text as a box of 0.7 × height per character, placed by its alignment.
void add_text(Extent& x, const Entity& e, const Matrix44& m)
{
    const std::string_view sc = subclass_or_all(e, "AcDbText");
    const Vec3 p10 = e.get_point(10, sc).value_or(Vec3{});
    const auto p11 = e.get_point(11, sc);
    const double h = e.get_real(40, sc).value_or(2.5);
    double rot = rad(e.get_real(50, sc).value_or(0));
    const int ha = static_cast<int>(e.get_int(72, sc).value_or(0));
    // Vertical alignment is 73 for TEXT and 74 for ATTRIB and ATTDEF, read without a subclass
    // scope.
    const int va = static_cast<int>(e.get_int(e.type() == "TEXT" ? 73 : 74).value_or(0));
    // Estimated width = characters × height × 0.7 × width factor: "ABC" at height 2.5 gives 3 ×
    // 2.5 × 0.7 = 5.25.
    double w = static_cast<double>(utf8_length(e.get_str(1, sc).value_or(""))) * h * 0.7 * e.get_real(41, sc).value_or(1.0);
    Vec3 origin = p10;
    double dx = 0, dy = 0;
    // Aligned (3) and fit (5) text runs from point 10 to point 11, which gives its width and
    // angle; the angle is kept when the two points coincide.
    if ((ha == 3 || ha == 5) && p11) {
        const Vec3 d = *p11 - p10;
        w = std::hypot(d.x, d.y);
        if (w > 0) rot = std::atan2(d.y, d.x);
    } else if ((ha != 0 || va != 0) && p11) {
        origin = *p11;
        dx = ha == 1 || ha == 4 ? -w / 2 : ha == 2 ? -w : 0;
        dy = ha == 4 || va == 2 ? -h / 2 : va == 3 ? -h : 0;
    }
    const Vec3 ax{std::cos(rot), std::sin(rot), 0}, ay = rot90(ax);
    // Adds the four corners of the rotated box through the matrix.
    for (double u : {dx, dx + w})
        for (double v : {dy, dy + h}) x.add(m.apply(origin + ax * u + ay * v));
}

void add_mtext(Extent& x, const Entity& e, const Matrix44& m)
{
    const std::string_view sc = subclass_or_all(e, "AcDbMText");
    const Vec3 p = e.get_point(10, sc).value_or(Vec3{});
    const double h = e.get_real(40, sc).value_or(2.5);
    const std::string plain = mtext_plain_text(e);
    // Counts lines by '\n' and measures the longest line in code points. cur counts bytes, which
    // is what substr needs to cut the line.
    std::size_t lines = 1, longest = 0, cur = 0;
    for (std::size_t i = 0; i <= plain.size(); ++i) {
        if (i == plain.size() || plain[i] == '\n') {
            longest = std::max(longest, utf8_length(std::string_view(plain).substr(i - cur, cur)));
            if (i < plain.size()) ++lines;
            cur = 0;
        } else {
            ++cur;
        }
    }
    const double ref = e.get_real(41, sc).value_or(0);
    // A positive reference width (code 41) wins; otherwise the longest line × height × 0.7 is
    // used.
    const double w = ref > 0 ? ref : static_cast<double>(longest) * h * 0.7;
    // Line pitch is 5/3 of the height times the spacing factor: 3 lines at height 2 give H = 2 + 2
    // × 2 × 5/3 ≈ 8.67.
    const double H = h + static_cast<double>(lines - 1) * h * 5.0 / 3.0 * e.get_real(44, sc).value_or(1.0);
    const int ap = static_cast<int>(std::clamp<std::int64_t>(e.get_int(71, sc).value_or(1), 1, 9));
    // Attachment point 1 to 9 (clamped) gives a column and row: 5 gives column 1 and row 1, so the
    // box is centered at x0 = -w/2, y0 = -H/2. Row 0 (top) hangs the whole box below the insertion
    // point.
    const int col = (ap - 1) % 3, row = (ap - 1) / 3;
    const double x0 = -col * w / 2, y0 = row == 0 ? -H : row == 1 ? -H / 2 : 0;
    Vec3 ax{1, 0, 0};
    // The direction vector (code 11) sets the text's x axis when it has any XY part; otherwise the
    // rotation angle (code 50) does.
    if (auto d = e.get_point(11, sc); d && (d->x != 0 || d->y != 0)) ax = *d * (1.0 / d->length());
    else {
        const double r = rad(e.get_real(50, sc).value_or(0));
        ax = {std::cos(r), std::sin(r), 0};
    }
    const Vec3 ay = rot90(ax);
    for (double u : {x0, x0 + w})
        for (double v : {y0, y0 + H}) x.add(m.apply(p + ax * u + ay * v));
}

// Boundary vertex paths lie at z 0 in the hatch's own plane; each edge adds its endpoints, its
// arc, or its spline samples.
void add_hatch(Extent& x, const Entity& e, const Matrix44& m)
{
    const HatchData h = hatch_data(e);
    for (const HatchPath& p : h.paths) {
        std::vector<Vec3> pts;
        std::vector<double> bulges;
        for (const LwVertex& v : p.vertices) {
            pts.push_back({v.x, v.y, 0});
            bulges.push_back(v.bulge);
        }
        add_polyline(x, pts, bulges, p.closed, m);
        for (const HatchEdge& ed : p.edges) {
            // Edge angles are taken as degrees for both arc and ellipse edges, then put in order
            // by normalize_range.
            double t0 = rad(ed.start_angle), t1 = rad(ed.end_angle);
            normalize_range(t0, t1);
            switch (ed.type) {
            case HatchEdge::Line:
                x.add(m.apply(ed.start));
                x.add(m.apply(ed.end));
                break;
            case HatchEdge::Arc:
                x.add(EllipseArc{ed.center, {ed.radius, 0, 0}, {0, ed.radius, 0}, t0, t1}.transformed(m));
                break;
            case HatchEdge::Ellipse:
                x.add(EllipseArc{ed.center, ed.major_axis, rot90(ed.major_axis) * ed.ratio, t0, t1}.transformed(m));
                break;
            case HatchEdge::Spline:
                add_spline(x, ed.spline, m);
                break;
            }
        }
    }
}

// extent handles the OCS and limits; extent_wcs dispatches by type and recurses into blocks
// through add_block.
void extent(Extent& x, const Entity& e, const Matrix44& m, int depth);
void extent_wcs(Extent& x, const Entity& e, const Matrix44& m, int depth);

void add_block(Extent& x, const Layout& block, const Matrix44& m, int depth)
{
    // ATTDEF entries in a block definition are not measured, and the walk stops once the shared
    // budget is spent.
    for (const Entity* c : block.entities()) {
        if (x.budget <= 0) return;
        if (c->type() != "ATTDEF") extent(x, *c, m, depth + 1);
    }
}

void extent(Extent& x, const Entity& e, const Matrix44& m, int depth)
{
    // Each call spends one unit of the shared budget; nesting deeper than kMaxDepth, including a
    // block that references itself, adds nothing more.
    if (--x.budget < 0 || depth > kMaxDepth) return;
    if (auto o = ocs_to_wcs(e)) {
        // Composes so that the entity's own coordinates go first to world space, then through the
        // caller's matrix.
        const Matrix44 mo = m * *o;
        return extent_wcs(x, e, mo, depth);
    }
    extent_wcs(x, e, m, depth);
}

// Entity types not named below add nothing, so an entity made only of them has no box.
void extent_wcs(Extent& x, const Entity& e, const Matrix44& m, int depth)
{
    const std::string_view t = e.type();
    if (t == "LINE") add_points(x, e, {10, 11}, m);
    else if (t == "POINT") add_points(x, e, {10}, m);
    else if (t == "SOLID" || t == "TRACE" || t == "3DFACE") add_points(x, e, {10, 11, 12, 13}, m);
    else if (t == "CIRCLE" || t == "ARC") {
        const std::string_view sc = subclass_or_all(e, "AcDbCircle");
        const Vec3 c = e.get_point(10, sc).value_or(Vec3{});
        const double r = e.get_real(40, sc).value_or(0);
        // A circle covers the full 0 to 2π; an ARC reads its angles in degrees, without a subclass
        // scope.
        double t0 = 0, t1 = 2 * kPi;
        if (t == "ARC") {
            t0 = rad(e.get_real(50).value_or(0));
            t1 = rad(e.get_real(51).value_or(360));
            normalize_range(t0, t1);
        }
        x.add(EllipseArc{c, {r, 0, 0}, {0, r, 0}, t0, t1}.transformed(m));
    } else if (t == "ELLIPSE") {
        const std::string_view sc = subclass_or_all(e, "AcDbEllipse");
        const Vec3 c = e.get_point(10, sc).value_or(Vec3{});
        const Vec3 major = e.get_point(11, sc).value_or(Vec3{1, 0, 0});
        // Ellipse parameters are already in radians, unlike arc angles.
        double t0 = e.get_real(41, sc).value_or(0), t1 = e.get_real(42, sc).value_or(2 * kPi);
        normalize_range(t0, t1);
        // The minor axis is the major axis turned 90° and scaled by the ratio (code 40).
        x.add(EllipseArc{c, major, rot90(major) * e.get_real(40, sc).value_or(1), t0, t1}.transformed(m));
    } else if (t == "LWPOLYLINE") {
        // LWPOLYLINE vertices are 2D; the elevation (code 38) supplies their z.
        const double z = e.get_real(38).value_or(0);
        std::vector<Vec3> pts;
        std::vector<double> bulges;
        for (const LwVertex& v : lwpolyline_vertices(e)) {
            pts.push_back({v.x, v.y, z});
            bulges.push_back(v.bulge);
        }
        add_polyline(x, pts, bulges, is_closed(e), m);
    } else if (t == "POLYLINE") {
        std::vector<Vec3> pts;
        std::vector<double> bulges;
        for (const Entity* v : e.children()) {
            if (v->type() != "VERTEX") continue;
            const auto f = v->get_int(70).value_or(0);
            // Skips spline frame control points (flag 16) and polyface face records (128 without
            // 64), whose points are not vertex positions.
            if ((f & 16) || ((f & 128) && !(f & 64))) continue;
            pts.push_back(v->get_point(10).value_or(Vec3{}));
            bulges.push_back(v->get_real(42).value_or(0));
        }
        add_polyline(x, pts, bulges, is_closed(e), m);
    } else if (t == "SPLINE") add_spline(x, spline_data(e), m);
    else if (t == "LEADER") {
        for (Vec3 p : leader_vertices(e)) x.add(m.apply(p));
    } else if (t == "TEXT" || t == "ATTRIB" || t == "ATTDEF") add_text(x, e, m);
    else if (t == "MTEXT") add_mtext(x, e, m);
    else if (t == "HATCH") add_hatch(x, e, m);
    else if (t == "INSERT") {
        // An insert's ATTRIB children are measured under the caller's matrix, not a grid cell's,
        // one level deeper.
        for (const Entity* a : e.children())
            if (a->type() == "ATTRIB") extent(x, *a, m, depth + 1);
        const auto name = e.get_str(2, subclass_or_all(e, "AcDbBlockReference"));
        const Layout* block = name ? e.drawing().block(*name) : nullptr;
        // A reference to an unknown block contributes only its insertion point.
        if (!block) {
            add_points(x, e, {10}, m);
            return;
        }
        const auto [cols, rows] = insert_grid(e);
        // Each grid cell also spends budget, so a huge row-by-column array stops when the budget
        // runs out.
        for (int r = 0; r < rows && x.budget > 0; ++r)
            for (int c = 0; c < cols && --x.budget > 0; ++c) add_block(x, *block, m * insert_cell_matrix(e, c, r), depth);
    } else if (t == "DIMENSION") {
        const auto name = e.get_str(2, subclass_or_all(e, "AcDbDimension"));
        const Layout* block = name ? e.drawing().block(*name) : nullptr;
        // A dimension is measured by its geometry block, moved by code 12; with no block, or an
        // empty one, its defpoints are used instead.
        if (block && !block->entities().empty()) {
            const Vec3 at = e.get_point(12, subclass_or_all(e, "AcDbDimension")).value_or(Vec3{});
            add_block(x, *block, m * Matrix44::translation(at), depth);
        } else {
            add_points(x, e, {10, 11, 13, 14, 15, 16}, m);
        }
    }
}

}  // namespace

// Starts with the identity matrix at depth 0; nullopt when nothing measurable was found, such as
// an unknown type or a reference to an empty block.
std::optional<BoundingBox> bounding_box(const Entity& e)
{
    Extent x;
    extent(x, e, Matrix44{}, 0);
    if (!x.any) return std::nullopt;
    return x.box;
}

}  // namespace dxf
