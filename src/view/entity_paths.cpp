// Pure path builders: an entity's outline in drawing coordinates, for its item and the tools.
#include "entity_items.h"
#include "item_painting.h"

#include "core/curve_flattener.h"
#include "core/geometry.h"

#include "dxf/curves.h"
#include "dxf/entities.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace korvel {

using namespace item_detail;

// Bulge is the tangent of a quarter of the included angle, so theta is that angle,
// counterclockwise when positive. The centre lies on the chord's perpendicular bisector, at signed
// distance h along its left normal. Example: p1 (0,0), p2 (2,0), bulge 1 gives theta π, radius 1,
// h 0 and centre (1,0). alpha is then 180°, and the arc sweeps half a turn.
void bulge_arc_to(QPainterPath& path, QPointF p1, QPointF p2, double bulge)
{
    const double theta = 4.0 * std::atan(bulge);
    const QPointF d = p2 - p1;
    const double c = std::hypot(d.x(), d.y());
    // A near-zero angle or chord would divide by a vanishing sine, so such a segment is drawn
    // straight.
    if (std::abs(theta) < 1e-9 || c < 1e-12) {
        path.lineTo(p2);
        return;
    }
    const double signed_radius = c / (2.0 * std::sin(theta / 2.0));
    const QPointF u = d / c;
    const double h = signed_radius * std::cos(theta / 2.0);
    const QPointF center = (p1 + p2) / 2.0 + h * QPointF(-u.y(), u.x());
    const double r = std::abs(signed_radius);
    const double alpha = std::atan2(p1.y() - center.y(), p1.x() - center.x()) * 180.0 / std::numbers::pi;
    // Qt's arc angles grow toward −y, so both the start angle and the sweep are negated to keep
    // counterclockwise meaning toward +y in drawing coordinates.
    path.arcTo(QRectF(center.x() - r, center.y() - r, 2 * r, 2 * r), -alpha, -theta * 180.0 / std::numbers::pi);
}

QPainterPath arc_path(QPointF center, double radius, double start_angle, double end_angle)
{
    // The span is normalised into (0, 360]: start 350 and end 10 give fmod(−340) + 360 = 20. Equal
    // angles give a full circle rather than nothing.
    double span = std::fmod(end_angle - start_angle, 360.0);
    if (span < 0) span += 360.0;
    if (span == 0) span = 360.0;
    const double a = start_angle * std::numbers::pi / 180.0;
    // Starting the path at the arc's first point keeps arcTo from adding a line from the origin.
    QPainterPath path(center + radius * QPointF(std::cos(a), std::sin(a)));
    path.arcTo(QRectF(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius), -start_angle, -span);
    return path;
}

QPainterPath piece_path(const Piece& piece)
{
    QPainterPath path;
    // A segment stays open, a circle becomes a closed ellipse subpath, and anything else is read
    // as an Arc.
    if (const auto* s = std::get_if<Segment>(&piece)) {
        path.moveTo(s->a);
        path.lineTo(s->b);
    } else if (const auto* c = std::get_if<Circle>(&piece)) {
        path.addEllipse(c->center, c->radius, c->radius);
    } else {
        const Arc& a = std::get<Arc>(piece);
        path = arc_path(a.center, a.radius, a.start, a.end);
    }
    return path;
}

namespace {

// The path through the vertices, following their bulges, closed when asked.
QPainterPath vertices_path(const std::vector<dxf::LwVertex>& v, bool closed)
{
    QPainterPath path;
    if (v.empty()) return path;
    // Each vertex's bulge shapes the segment leading to the next vertex. A lone vertex yields only
    // a moveTo.
    path.moveTo(v[0].x, v[0].y);
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
        const QPointF next(v[i + 1].x, v[i + 1].y);
        if (v[i].bulge != 0) bulge_arc_to(path, {v[i].x, v[i].y}, next, v[i].bulge);
        else path.lineTo(next);
    }
    if (closed && v.size() >= 2) {
        const dxf::LwVertex& last = v.back();
        // The closing segment takes the last vertex's bulge. closeSubpath supplies it when that
        // segment is straight.
        if (last.bulge != 0) bulge_arc_to(path, {last.x, last.y}, {v[0].x, v[0].y}, last.bulge);
        path.closeSubpath();
    }
    return path;
}

// Points along the segment from a to b with the bulge of a, both ends included.
std::vector<QPointF> segment_points(QPointF a, QPointF b, double bulge)
{
    const Piece piece = bulge_piece(a, b, bulge);
    const auto* arc = std::get_if<Arc>(&piece);
    if (!arc) return {a, b};
    const double theta = 4 * std::atan(bulge);
    // Steps are at most π/32 of turn and never fewer than 2: bulge 1 (theta π) gives 32 steps and
    // 33 points.
    const int n = std::max(2, int(std::ceil(std::abs(theta) / (std::numbers::pi / 32))));
    const double from = std::atan2(a.y() - arc->center.y(), a.x() - arc->center.x());
    std::vector<QPointF> out;
    out.reserve(std::size_t(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double t = from + theta * i / n;
        out.push_back(arc->center + arc->radius * QPointF(std::cos(t), std::sin(t)));
    }
    // The end is set to b exactly, so rounding leaves no gap between neighbouring bands.
    out.back() = b;
    return out;
}

// The filled outline of a polyline with widths: each segment a band whose width goes from the
// start width of its vertex to its end width. None when every width is zero.
std::optional<QPainterPath> wide_outline(const std::vector<dxf::LwVertex>& v, bool closed)
{
    const bool wide = std::any_of(v.begin(), v.end(), [](const dxf::LwVertex& x) {
        return x.start_width > 0 || x.end_width > 0;
    });
    if (!wide || v.size() < 2) return std::nullopt;
    QPainterPath outline;
    outline.setFillRule(Qt::WindingFill);
    // A closed polyline adds the band from the last vertex back to the first.
    const std::size_t segments = closed ? v.size() : v.size() - 1;
    for (std::size_t i = 0; i < segments; ++i) {
        const dxf::LwVertex& from = v[i];
        const dxf::LwVertex& to = v[(i + 1) % v.size()];
        const std::vector<QPointF> points = segment_points({from.x, from.y}, {to.x, to.y}, from.bulge);
        const std::size_t n = points.size();
        std::vector<QPointF> left(n), right(n);
        for (std::size_t k = 0; k < n; ++k) {
            // The tangent is a central difference inside the run and one-sided at its two ends.
            const QPointF d = points[std::min(k + 1, n - 1)] - points[k > 0 ? k - 1 : 0];
            const double length = std::hypot(d.x(), d.y());
            // Coincident points leave no direction for a normal, so the whole outline is given up.
            if (length < 1e-12) return std::nullopt;
            const QPointF normal(-d.y() / length, d.x() / length);
            // The half width runs linearly over the point index, since n is at least 2. Example:
            // widths 0 to 2 over 3 points give halves 0, 0.5 and 1.
            const double half = (from.start_width + (from.end_width - from.start_width) * double(k) / double(n - 1)) / 2;
            left[k] = points[k] + normal * half;
            right[k] = points[k] - normal * half;
        }
        QPolygonF band;
        // The band is the left edge forward, then the right edge backward, forming one closed
        // ring.
        for (const QPointF& p : left) band << p;
        for (auto it = right.rbegin(); it != right.rend(); ++it) band << *it;
        // One orientation for every band, so that the winding rule joins them.
        QPainterPath piece;
        piece.addPolygon(band);
        piece.closeSubpath();
        outline.addPath(piece);
    }
    return outline;
}

}  // namespace

namespace {

QPainterPath in_drawing_plane(const dxf::Entity& entity, const QPainterPath& path)
{
    if (const auto ocs = ocs_transform(entity)) return ocs->map(path);
    return path;
}

}  // namespace

std::optional<QPainterPath> wide_polyline_outline(const dxf::Entity& entity)
{
    const bool light = kind_of(entity) == EntityKind::LwPolyline;
    std::vector<dxf::LwVertex> vertices = light ? dxf::lwpolyline_vertices(entity) : dxf::polyline_vertices(entity);
    // A heavy polyline's vertices without widths of their own take the polyline's default widths.
    if (!light && std::all_of(vertices.begin(), vertices.end(),
                              [](const dxf::LwVertex& v) { return v.start_width == 0 && v.end_width == 0; })) {
        // Groups 40 and 41 are applied only when no vertex has a width. One vertex with a width
        // keeps all the others at theirs.
        const double start = entity.get_real(40).value_or(0.0), end = entity.get_real(41).value_or(0.0);
        for (dxf::LwVertex& v : vertices) {
            v.start_width = start;
            v.end_width = end;
        }
    }
    const auto outline = wide_outline(vertices, dxf::is_closed(entity));
    if (!outline) return std::nullopt;
    return in_drawing_plane(entity, *outline);
}

QPainterPath lwpolyline_path(const dxf::Entity& entity)
{
    // Both the light and the heavy polyline build the same bulge path, mapped by the entity's OCS
    // transform when there is one.
    return in_drawing_plane(entity, vertices_path(dxf::lwpolyline_vertices(entity), dxf::is_closed(entity)));
}

QPainterPath polyline_path(const dxf::Entity& entity)
{
    return in_drawing_plane(entity, vertices_path(dxf::polyline_vertices(entity), dxf::is_closed(entity)));
}

double curve_size(const dxf::Entity& entity)
{
    std::vector<dxf::Vec3> points;
    if (kind_of(entity) == EntityKind::Ellipse) {
        const dxf::Vec3 c = entity.get_point(10).value_or(dxf::Vec3{});
        const dxf::Vec3 m = entity.get_point(11).value_or(dxf::Vec3{});
        const double ratio = entity.get_real(40).value_or(1.0);
        // n is m turned a quarter and scaled by the ratio. The points c ± m ± n are the corners of
        // the rectangle around the ellipse.
        const dxf::Vec3 n{-m.y * ratio, m.x * ratio, 0};
        for (int sx : {-1, 1})
            for (int sy : {-1, 1}) points.push_back(c + m * double(sx) + n * double(sy));
    } else {
        const dxf::SplineData data = dxf::spline_data(entity);
        // A spline is measured by its control points, or by its fit points when it has none.
        points = data.control_points.empty() ? data.fit_points : data.control_points;
    }
    if (points.empty()) return 1.0;
    double x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    for (const dxf::Vec3& p : points) {
        x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    // The floor of 1e-6 keeps the step derived from the size above zero. No points at all give
    // 1.0.
    return std::max({x1 - x0, y1 - y0, 1e-6});
}

namespace {

QPointF as_point(QPointF p) { return p; }
QPointF as_point(const dxf::Vec3& p) { return xy(p); }

template <class Point>
QPainterPath path_through(const std::vector<Point>& points)
{
    QPainterPath path;
    if (points.empty()) return path;
    path.moveTo(as_point(points[0]));
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(as_point(points[i]));
    return path;
}

}  // namespace

QPainterPath flattened_path(const dxf::Entity& entity, int segments)
{
    // The step passed is the extent over the segment count: extent 100 and 50 segments give 2. A
    // count of 0 or less counts as 1.
    const auto points = flattened_curve(entity, curve_size(entity) / std::max(segments, 1));
    return points ? path_through(*points) : QPainterPath();
}

QPainterPath pieces_path(const std::vector<Piece>& pieces)
{
    QPainterPath path;
    for (const Piece& piece : pieces) path.addPath(piece_path(piece));
    return path;
}

QPainterPath polylines_path(const std::vector<std::vector<QPointF>>& lines)
{
    QPainterPath path;
    // Each line becomes its own unclosed subpath.
    for (const std::vector<QPointF>& line : lines) path.addPolygon(QPolygonF(QList<QPointF>(line.begin(), line.end())));
    return path;
}

QPainterPath edges_path(const std::vector<Segment>& edges)
{
    QPainterPath path;
    for (const Segment& s : edges) {
        // Edges that continue from the previous end chain into one subpath, and a gap starts a new
        // one. An empty path reports (0,0) as its position, so the first edge still needs its
        // moveTo.
        if (path.currentPosition() != s.a || path.elementCount() == 0) path.moveTo(s.a);
        path.lineTo(s.b);
    }
    return path;
}

QPainterPath point_path(const dxf::Entity& entity)
{
    QPainterPath path;
    const std::optional<Geometry> g = geometry_of(entity);
    if (!g || !g->location) return path;
    const QPointF p = *g->location;
    // A lone moveTo strokes nothing, so the point is a segment 2e-9 long that a stroke shows as a
    // dot.
    path.moveTo(p.x() - 1e-9, p.y());
    path.lineTo(p.x() + 1e-9, p.y());
    return path;
}

QPainterPath leader_path(const dxf::Entity& entity)
{
    // An exception from reading the vertices yields an empty path instead of failing the item.
    try {
        return path_through(dxf::leader_vertices(entity));
    } catch (const std::exception&) {
        return {};
    }
}

QPainterPath solid_path(const dxf::Entity& entity)
{
    // Coordinates are rounded to 1e-9 so that nearly equal corners compare equal.
    auto round9 = [](double v) { return std::round(v * 1e9) / 1e9; };
    std::vector<QPointF> corners;
    // Groups 12 and 13 are taken swapped, so the corners follow the outline.
    for (int code : {10, 11, 13, 12}) {
        const auto p = entity.get_point(code);
        if (!p) continue;
        const QPointF q(round9(p->x), round9(p->y));
        // Repeated corners are dropped: 10 (0,0), 11 (1,0), 13 (0,1) and 12 (0,1) leave a
        // triangle.
        if (!corners.empty() && corners.back() == q) continue;
        corners.push_back(q);
    }
    if (corners.size() > 2 && corners.front() == corners.back()) corners.pop_back();
    QPainterPath path;
    // Fewer than three distinct corners enclose nothing, so the path stays empty.
    if (corners.size() < 3) return path;
    path.moveTo(corners[0]);
    for (std::size_t i = 1; i < corners.size(); ++i) path.lineTo(corners[i]);
    path.closeSubpath();
    return in_drawing_plane(entity, path);
}

}  // namespace korvel
