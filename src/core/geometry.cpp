/*
 * Turns DXF entities into plane geometry. read_geometry sorts an entity with kind_of and fills a
 * Geometry with Segment, Circle or Arc pieces or a single location, then maps them through the
 * entity's OCS transform. intersect and its helpers reduce any pair of pieces to segment–segment,
 * segment–circle or circle–circle tests and filter the results by segment extent and arc sector.
 * Arcs run counter-clockwise from start to end in degrees within [0, 360), and mapped and
 * bulge_piece keep that order under mirrors and negative bulges. Splines and ellipses become
 * flatteners called with a deviation, and RAY and XLINE become InfiniteLine values that are
 * clipped to a rectangle or stood in for by long segments.
 */
#include "geometry.h"
#include "wireframe.h"
#include "mline.h"
#include "raster.h"
#include "proxy_graphics.h"
#include "curve_flattener.h"

#include "dxf/construction.h"
#include "dxf/curves.h"
#include "dxf/drawing.h"
#include "dxf/entities.h"
#include "dxf/ocs.h"
#include "dxf/operations.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string_view>
#include <utility>

namespace korvel {

namespace {

constexpr double DEG = std::numbers::pi / 180.0;

QPointF xy(dxf::Vec3 p) { return {p.x, p.y}; }
dxf::Vec3 v3(QPointF p) { return {p.x(), p.y(), 0}; }

// Reads a point by DXF group code and drops its z.
std::optional<QPointF> point(const dxf::Entity& e, int code)
{
    const auto p = e.get_point(code);
    if (!p) return std::nullopt;
    return xy(*p);
}

// One piece per consecutive pair of vertices, bulging by the first vertex's bulge, plus a closing
// piece from last to first when closed; two vertices closed give a piece there and back.
void polyline_pieces(const std::vector<dxf::LwVertex>& vertices, bool closed, std::vector<Piece>& out)
{
    const std::size_t n = vertices.size();
    out.reserve(n);
    auto piece = [&](const dxf::LwVertex& a, const dxf::LwVertex& b) {
        out.push_back(bulge_piece({a.x, a.y}, {b.x, b.y}, a.bulge));
    };
    for (std::size_t i = 1; i < n; ++i) piece(vertices[i - 1], vertices[i]);
    if (closed && n >= 2) piece(vertices.back(), vertices.front());
}

// The direction of angle `degrees` of the block seen through the placement, in degrees.
double mapped_angle(const QTransform& m, double degrees)
{
    // Maps the unit direction through the linear part only, in Qt's convention x' = m11·x + m21·y,
    // y' = m12·x + m22·y; a 90° rotation maps 0° to 90°.
    const double x = std::cos(degrees * DEG), y = std::sin(degrees * DEG);
    return std::atan2(m.m12() * x + m.m22() * y, m.m11() * x + m.m21() * y) / DEG;
}

QTransform to_qt(const dxf::Matrix44& m)
{
    const auto& a = m.m;
    // Keeps only the entries that act on x and y, and their translation; z is dropped.
    return QTransform(a[0], a[4], a[1], a[5], a[3], a[7]);
}

// The circle a circular piece lies on, and its sector when it is an arc.
struct Round {
    QPointF center;
    double radius;
    // Start and end in degrees; absent for a full circle, which every angle lies in.
    std::optional<std::pair<double, double>> sector;
};

std::optional<Round> round_of(const Piece& p)
{
    if (const auto* c = std::get_if<Circle>(&p)) return Round{c->center, c->radius, std::nullopt};
    if (const auto* a = std::get_if<Arc>(&p)) return Round{a->center, a->radius, std::pair{a->start, a->end}};
    return std::nullopt;
}

bool in_sector(const Round& r, QPointF p)
{
    return !r.sector || angle_in_arc(r.sector->first, r.sector->second, angle_of(r.center, p));
}

bool on_segment(const Segment& s, QPointF p)
{
    const QPointF d = s.b - s.a;
    const double length2 = QPointF::dotProduct(d, d);
    // A point-like segment holds only points within 1e-6 of its end.
    if (length2 < 1e-18) return std::hypot(p.x() - s.a.x(), p.y() - s.a.y()) <= 1e-6;
    // The point is taken to lie on the segment's line already, as line–circle results do, so only
    // its position along the segment is tested, with 1e-6 of slack at each end.
    const double t = QPointF::dotProduct(p - s.a, d) / length2;
    return t >= -1e-6 && t <= 1 + 1e-6;
}

std::vector<QPointF> segment_round(const Segment& s, const Round& r, bool extended)
{
    std::vector<QPointF> out;
    const QPointF d = s.b - s.a;
    // A degenerate segment defines no line to intersect with.
    if (QPointF::dotProduct(d, d) < 1e-24) return out;
    for (const dxf::Vec3& p : dxf::intersect_line_circle(v3(s.a), v3(s.b), v3(r.center), r.radius)) {
        const QPointF q = xy(p);
        // `extended` lifts only the segment's bounds; an arc's sector still applies.
        if ((extended || on_segment(s, q)) && in_sector(r, q)) out.push_back(q);
    }
    return out;
}

std::vector<QPointF> round_round(const Round& a, const Round& b)
{
    std::vector<QPointF> out;
    for (const dxf::Vec3& p : dxf::intersect_circles(v3(a.center), a.radius, v3(b.center), b.radius)) {
        const QPointF q = xy(p);
        if (in_sector(a, q) && in_sector(b, q)) out.push_back(q);
    }
    return out;
}

void polylines_pieces(const std::vector<std::vector<QPointF>>& lines, std::vector<Piece>& out)
{
    for (const std::vector<QPointF>& line : lines)
        for (std::size_t i = 1; i < line.size(); ++i) out.push_back(Segment{line[i - 1], line[i]});
}

}  // namespace

// Asked for every entity near the cursor on each mouse move: the first letter leaves one or two
// names to compare.
EntityKind kind_of(const dxf::Entity& e)
{
    using K = EntityKind;
    const std::string_view t = e.type();
    if (t.empty()) return K::Other;
    switch (t.front()) {
    case 'L': return t == "LINE" ? K::Line : t == "LWPOLYLINE" ? K::LwPolyline : t == "LEADER" ? K::Leader : K::Other;
    case 'C': return t == "CIRCLE" ? K::Circle : K::Other;
    case 'A': return t == "ARC" ? K::Arc : K::Other;
    case 'P': return t == "POLYLINE" ? K::Polyline : t == "POINT" ? K::Point : K::Other;
    case 'T': return t == "TEXT" ? K::Text : t == "TRACE" ? K::Solid : K::Other;
    case 'M': return t == "MTEXT" ? K::MText : K::Other;
    case 'E': return t == "ELLIPSE" ? K::Ellipse : K::Other;
    case 'S': return t == "SPLINE" ? K::Spline : t == "SOLID" ? K::Solid : K::Other;
    case 'I': return t == "INSERT" ? K::BlockReference : K::Other;
    case 'D': return t == "DIMENSION" ? K::Dimension : K::Other;
    case 'H': return t == "HATCH" ? K::Hatch : K::Other;
    default: return K::Other;
    }
}

bool read_geometry(const dxf::Entity& e, Geometry& g)
{
    // Cleared first, so a Geometry reused across calls keeps nothing of the previous entity.
    g.pieces.clear();
    g.location.reset();
    const EntityKind kind = kind_of(e);
    switch (kind) {
    case EntityKind::Line: {
        const auto a = point(e, 10), b = point(e, 11);
        // A LINE without both end points has no geometry, and the caller gets false.
        if (!a || !b) return false;
        g.pieces.push_back(Segment{*a, *b});
        break;
    }
    case EntityKind::Circle:
    case EntityKind::Arc: {
        const auto c = point(e, 10);
        const auto r = e.get_real(40);
        if (!c || !r) return false;
        if (kind == EntityKind::Circle)
            g.pieces.push_back(Circle{*c, *r});
        else
            g.pieces.push_back(Arc{*c, *r, normalized_degrees(e.get_real(50).value_or(0.0)),
                                   normalized_degrees(e.get_real(51).value_or(0.0))});
        break;
    }
    case EntityKind::LwPolyline:
        polyline_pieces(dxf::lwpolyline_vertices(e), dxf::is_closed(e), g.pieces);
        break;
    case EntityKind::Polyline:
        // wire_edges is tried first; when it gives nothing, the vertices with their bulges are
        // used as for LWPOLYLINE.
        if (const auto edges = wire_edges(e)) g.pieces.assign(edges->begin(), edges->end());
        else polyline_pieces(dxf::polyline_vertices(e), dxf::is_closed(e), g.pieces);
        break;
    case EntityKind::Text: {
        // A justified text stands on its alignment point; aligned and fit ones start at the first.
        const auto horizontal = e.get_int(72).value_or(0), vertical = e.get_int(73).value_or(0);
        // DXF horizontal justification 3 is aligned and 5 is fit; (0, 0) is the plain
        // left-baseline text, which stands on group 10.
        const bool justified = (horizontal != 0 || vertical != 0) && horizontal != 3 && horizontal != 5;
        // A justified text lacking its alignment point falls back to group 10.
        g.location = justified && e.get_point(11) ? point(e, 11) : point(e, 10);
        if (!g.location) return false;
        break;
    }
    case EntityKind::Point:
    case EntityKind::MText:
        g.location = point(e, 10);
        if (!g.location) return false;
        break;
    case EntityKind::Other:
        // The helpers are tried in order and the first that recognises the entity wins; one that
        // none recognise is still read, with no pieces.
        if (const auto line = infinite_line_of(e)) g.pieces.push_back(standing_segment(*line));
        else if (const auto edges = wire_edges(e)) g.pieces.assign(edges->begin(), edges->end());
        else if (auto lines = multileader_lines(e)) polylines_pieces(*lines, g.pieces);
        else if (auto lines = mline_lines(e)) polylines_pieces(*lines, g.pieces);
        else if (const auto place = raster_place(e)) {
            std::vector<QPointF> frame = place->boundary;
            // The raster's boundary is closed by repeating its first point.
            frame.push_back(frame.front());
            polylines_pieces({frame}, g.pieces);
        } else if (auto pieces = proxy_pieces(e)) {
            g.pieces = std::move(*pieces);
        }
        // Returns before the OCS mapping below, so these pieces are used as the helpers give them.
        return true;
    default:
        // Ellipse, Spline, Solid, BlockReference, Dimension, Hatch and Leader are read with no
        // pieces; ellipses and splines have curve_flattener instead.
        return true;
    }
    // Pieces and location are read in the entity's OCS and brought to world here.
    if (const auto ocs = ocs_transform(e)) {
        for (Piece& p : g.pieces) p = mapped(p, *ocs);
        if (g.location) g.location = ocs->map(*g.location);
    }
    return true;
}

std::optional<QTransform> ocs_transform(const dxf::Entity& e)
{
    const auto m = dxf::ocs_to_world(e);
    if (!m) return std::nullopt;
    return to_qt(*m);
}

std::optional<Geometry> geometry_of(const dxf::Entity& e)
{
    Geometry g;
    if (!read_geometry(e, g)) return std::nullopt;
    return g;
}

namespace {

std::vector<QPointF> plane_points(const std::vector<dxf::Vec3>& points)
{
    std::vector<QPointF> out;
    out.reserve(points.size());
    for (const dxf::Vec3& p : points) out.push_back(xy(p));
    return out;
}

}  // namespace

std::optional<CurveFlattener> curve_flattener(const dxf::Entity& e)
{
    const EntityKind kind = kind_of(e);
    if (kind == EntityKind::Spline) {
        // The spline data is read once when the flattener is made; each call flattens it anew at
        // the given deviation.
        return [data = dxf::spline_data(e)](double deviation) {
            return plane_points(dxf::flatten_spline(data, deviation));
        };
    }
    if (kind != EntityKind::Ellipse) return std::nullopt;
    // Defaults: centre at the origin, major axis (1, 0, 0), ratio 1 and parameters 0 to 2π, a full
    // unit circle.
    const dxf::Vec3 c = e.get_point(10).value_or(dxf::Vec3{});
    const dxf::Vec3 m = e.get_point(11).value_or(dxf::Vec3{1, 0, 0});
    const double ratio = e.get_real(40).value_or(1.0), from = e.get_real(41).value_or(0.0),
                 to = e.get_real(42).value_or(2 * std::numbers::pi);
    // An ellipse of the mirrored extrusion runs clockwise: its minor axis lies on the other side.
    const auto normal = e.get_point(210);
    const bool mirrored = normal && normal->z < 0;
    return [=](double deviation) {
        std::vector<QPointF> out = plane_points(dxf::flatten_ellipse(c, m, ratio, from, to, deviation));
        const double length2 = m.x * m.x + m.y * m.y;
        // length2 > 0 guards the division by the major axis's squared length.
        if (mirrored && length2 > 0)
            for (QPointF& p : out) {
                const QPointF d = p - xy(c);
                const QPointF along = xy(m) * ((d.x() * m.x + d.y() * m.y) / length2);
                // Reflects the point across the major axis: with c at the origin, m = (2, 0) and p
                // = (1, 1), along is (1, 0) and p becomes (1, −1).
                p = xy(c) + along - (d - along);
            }
        return out;
    };
}

std::optional<std::vector<QPointF>> flattened_curve(const dxf::Entity& e, double deviation)
{
    try {
        const std::optional<CurveFlattener> flatten = curve_flattener(e);
        // Only splines and ellipses have a flattener.
        if (!flatten) return std::nullopt;
        return (*flatten)(deviation);
    } catch (const std::exception&) {
        // The library's verdict on data that makes no curve; here it is simply no curve.
        return std::nullopt;
    }
}

const dxf::Layout* referenced_block(const dxf::Entity& insert)
{
    const auto name = insert.get_str(2);
    // Without a group 2 name there is no block; otherwise the drawing's lookup by that name
    // decides.
    return name ? insert.drawing().block(*name) : nullptr;
}

std::vector<QTransform> block_placements(const dxf::Entity& insert)
{
    std::vector<QTransform> out;
    const std::vector<dxf::Matrix44> cells = dxf::insert_cell_matrices(insert);
    out.reserve(cells.size());
    const std::optional<QTransform> ocs = ocs_transform(insert);
    // In Qt, a * b applies a first, so each cell's matrix acts in the OCS and the OCS transform
    // then brings the result to world.
    for (const dxf::Matrix44& m : cells) out.push_back(ocs ? to_qt(m) * *ocs : to_qt(m));
    return out;
}

double uniform_scale(const QTransform& m)
{
    // The longer image of the two unit axes: scaling x by 2 and y by 3 gives 3, so under an
    // unequal scale a circle takes the larger radius.
    return std::max(std::hypot(m.m11(), m.m12()), std::hypot(m.m21(), m.m22()));
}

Piece mapped(const Piece& piece, const QTransform& m)
{
    if (const auto* s = std::get_if<Segment>(&piece)) return Segment{m.map(s->a), m.map(s->b)};
    if (const auto* c = std::get_if<Circle>(&piece)) return Circle{m.map(c->center), c->radius * uniform_scale(m)};
    const Arc& a = std::get<Arc>(piece);
    Arc out{m.map(a.center), a.radius * uniform_scale(m), a.start, a.end};
    // A pure translation keeps the angles; anything more maps the direction of each end.
    if (m.type() > QTransform::TxTranslate) {
        out.start = normalized_degrees(mapped_angle(m, a.start));
        out.end = normalized_degrees(mapped_angle(m, a.end));
        // A mirror reverses the direction of travel.
        if (m.determinant() < 0) std::swap(out.start, out.end);
    }
    return out;
}

Piece bulge_piece(QPointF a, QPointF b, double bulge)
{
    const QPointF d = b - a;
    const double chord = std::hypot(d.x(), d.y());
    // A negligible bulge or a zero-length chord is drawn straight.
    if (std::fabs(bulge) < 1e-12 || chord < 1e-12) return Segment{a, b};
    // The centre lies off the chord's middle along its left normal (right for a clockwise bulge).
    const QPointF normal(-d.y() / chord, d.x() / chord);
    // With bulge 1 from (0, 0) to (2, 0) the offset is 2·0/4 = 0, giving centre (1, 0) and radius
    // 1.
    const QPointF center = (a + b) / 2 + normal * (chord * (1 - bulge * bulge) / (4 * bulge));
    const double radius = chord * (1 + bulge * bulge) / (4 * std::fabs(bulge));
    const double from = angle_of(center, a), to = angle_of(center, b);
    // A positive bulge runs counter-clockwise from a to b and a negative one is stored from b to
    // a; the example above gives 180° to 0°, the lower half.
    return bulge > 0 ? Arc{center, radius, from, to} : Arc{center, radius, to, from};
}

double normalized_degrees(double degrees)
{
    const double a = std::fmod(degrees, 360.0);
    // fmod keeps the sign, so −30 gives 330; a tiny negative such as −1e-17 would round to 360
    // after adding 360, so it becomes 0 and the result stays below 360.
    return a < 0 ? (a + 360.0 < 360.0 ? a + 360.0 : 0.0) : a;
}

double angle_of(QPointF center, QPointF point)
{
    return normalized_degrees(std::atan2(point.y() - center.y(), point.x() - center.x()) / DEG);
}

double arc_span(double start_deg, double end_deg)
{
    const double span = normalized_degrees(end_deg - start_deg);
    // Equal start and end mean a full circle; 350° to 10° spans 20°.
    return span == 0 ? 360.0 : span;
}

bool angle_in_arc(double start_deg, double end_deg, double angle_deg, double tol)
{
    // The angle's counter-clockwise offset from the start must not exceed the span: 350° to 10°
    // holds 5°, whose offset is 15°.
    return normalized_degrees(angle_deg - start_deg) <= arc_span(start_deg, end_deg) + tol;
}

QPointF point_at(QPointF center, double radius, double degrees)
{
    return center + radius * QPointF(std::cos(degrees * DEG), std::sin(degrees * DEG));
}

std::vector<Segment> segments_of(const dxf::Entity& e)
{
    std::vector<Segment> out;
    // Only straight pieces are kept; arcs and circles are left out.
    if (const auto g = geometry_of(e))
        for (const Piece& p : g->pieces)
            if (const auto* s = std::get_if<Segment>(&p)) out.push_back(*s);
    return out;
}

std::optional<Piece> curve_of(const dxf::Entity& e)
{
    const EntityKind kind = kind_of(e);
    if (kind != EntityKind::Circle && kind != EntityKind::Arc) return std::nullopt;
    const auto g = geometry_of(e);
    // The circle or arc after the OCS mapping of read_geometry.
    if (!g || g->pieces.empty()) return std::nullopt;
    return g->pieces.front();
}

std::vector<QPointF> intersect_segments(QPointF a1, QPointF a2, QPointF b1, QPointF b2, bool extended)
{
    // At most one point; `extended` is passed on to dxf::intersect_lines.
    if (const auto p = dxf::intersect_lines(v3(a1), v3(a2), v3(b1), v3(b2), extended)) return {xy(*p)};
    return {};
}

std::optional<QPointF> line_intersection(QPointF p1, QPointF p2, QPointF p3, QPointF p4)
{
    const auto points = intersect_segments(p1, p2, p3, p4);
    if (points.empty()) return std::nullopt;
    return points.front();
}

std::vector<QPointF> intersect(const Piece& a, const Piece& b, bool extended)
{
    const auto ra = round_of(a), rb = round_of(b);
    // Two round pieces are filtered by both sectors; `extended` does not apply to them.
    if (ra && rb) return round_round(*ra, *rb);
    // A piece that is not round is a Segment.
    if (ra) return segment_round(std::get<Segment>(b), *ra, extended);
    if (rb) return segment_round(std::get<Segment>(a), *rb, extended);
    const auto& sa = std::get<Segment>(a);
    const auto& sb = std::get<Segment>(b);
    return intersect_segments(sa.a, sa.b, sb.a, sb.b, extended);
}

std::vector<QPointF> intersect_entities(const dxf::Entity& a, const dxf::Entity& b)
{
    std::vector<QPointF> out;
    const auto ga = geometry_of(a), gb = geometry_of(b);
    if (!ga || !gb) return out;
    // Every pair of pieces is tested, so a point where two pieces of one entity meet can be listed
    // once per piece.
    for (const Piece& pa : ga->pieces)
        for (const Piece& pb : gb->pieces)
            for (const QPointF& p : intersect(pa, pb)) out.push_back(p);
    return out;
}

std::vector<QPointF> intersect_ray(QPointF origin, QPointF direction, const dxf::Entity& e)
{
    std::vector<QPointF> out;
    const double length = std::hypot(direction.x(), direction.y());
    const auto g = geometry_of(e);
    // !(length > 0) also rejects a NaN direction.
    if (!(length > 0) || !g) return out;
    const QPointF unit = direction / length;
    // The ray is stood in for by a segment RAY_LENGTH long.
    const Piece ray = Segment{origin, origin + unit * RAY_LENGTH};
    for (const Piece& p : g->pieces)
        for (const QPointF& q : intersect(ray, p))
            if (QPointF::dotProduct(q - origin, unit) > 1e-9) out.push_back(q);
    return out;
}

std::optional<InfiniteLine> infinite_line_of(const dxf::Entity& e)
{
    const std::string_view t = e.type();
    const bool ray = t == "RAY";
    if (!ray && t != "XLINE") return std::nullopt;
    const auto base = point(e, 10), direction = point(e, 11);
    if (!base || !direction) return std::nullopt;
    const double length = std::hypot(direction->x(), direction->y());
    // A line seen end-on (a direction along z) has no extent in the plane.
    if (!(length > 1e-12)) return std::nullopt;
    // The direction is normalised; `ray` is set for a RAY and cleared for an XLINE.
    return InfiniteLine{*base, *direction / length, ray};
}

Segment standing_segment(const InfiniteLine& line)
{
    const QPointF reach = line.direction * RAY_LENGTH;
    // A RAY reaches RAY_LENGTH ahead of its base, an XLINE that far on both sides.
    return {line.ray ? line.base : line.base - reach, line.base + reach};
}

std::optional<Segment> visible_part(const InfiniteLine& line, const QRectF& rect)
{
    const QRectF r = rect.normalized();
    // A rectangle of zero width and height gives nothing.
    if (r.isNull()) return std::nullopt;
    // Liang-Barsky: the parameters where the line enters and leaves each slab of the rectangle.
    double t0 = line.ray ? 0.0 : -std::numeric_limits<double>::infinity();
    double t1 = std::numeric_limits<double>::infinity();
    const auto slab = [&](double origin, double d, double low, double high) {
        // A direction parallel to the slab leaves the line wholly inside it or wholly outside.
        if (std::fabs(d) < 1e-15) return origin >= low && origin <= high;
        double a = (low - origin) / d, b = (high - origin) / d;
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        // The visible interval is empty once the entering parameter passes the leaving one.
        return t0 <= t1;
    };
    if (!slab(line.base.x(), line.direction.x(), r.left(), r.right())) return std::nullopt;
    if (!slab(line.base.y(), line.direction.y(), r.top(), r.bottom())) return std::nullopt;
    // The direction is a unit vector, so at least one slab is crossed and an XLINE's t0 is finite
    // by now.
    return Segment{line.base + line.direction * t0, line.base + line.direction * t1};
}

}  // namespace korvel
