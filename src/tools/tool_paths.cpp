/*
 * Builds the preview outlines the drawing tools show, as QPainterPath objects. Circles use Qt's
 * own ellipse. Arcs and ellipses are sampled as short straight segments, so their direction
 * follows the sampling order. Polygons are open chains of points with an optional trailing
 * rubber-band point.
 */
#include "tool_paths.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvel {

namespace {

constexpr double DEGREE = std::numbers::pi / 180.0;

}  // namespace

QPainterPath circle_path(QPointF center, double radius)
{
    QPainterPath path;
    path.addEllipse(center, radius, radius);
    return path;
}

QPainterPath swept_arc_path(QPointF center, double radius, double start_deg, double span_deg)
{
    // One segment per started 5 degrees, and at least one: a span of 90 gives 18 segments (19
    // points), and a span of 2 or 0 gives one. A negative span steps the angle downward, so the
    // arc turns the other way.
    const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(span_deg) / 5.0)));
    QPainterPath path;
    for (int i = 0; i <= steps; ++i) {
        const double a = (start_deg + span_deg * i / steps) * DEGREE;
        const QPointF p = center + radius * QPointF(std::cos(a), std::sin(a));
        if (i == 0) path.moveTo(p);
        else path.lineTo(p);
    }
    return path;
}

QPainterPath ellipse_path(QPointF center, QPointF major_axis, double ratio)
{
    const double length = std::hypot(major_axis.x(), major_axis.y());
    QPainterPath path;
    // A zero-length major axis would be a divisor for `u`, so it yields an empty path instead.
    if (length < 1e-9) return path;
    const QPointF u = major_axis / length;
    // `v` is `u` turned a quarter turn, the minor axis direction, and `ratio` scales its length
    // against the major semi-axis.
    const QPointF v(-u.y(), u.x());
    // 72 steps of 5 degrees reach 360, so the last point lands on the first before the subpath is
    // closed.
    for (int i = 0; i <= 72; ++i) {
        const double t = i * 5 * DEGREE;
        const QPointF p = center + u * (length * std::cos(t)) + v * (length * ratio * std::sin(t));
        if (i == 0) path.moveTo(p);
        else path.lineTo(p);
    }
    path.closeSubpath();
    return path;
}

QPainterPath polygon_path(const std::vector<QPointF>& points, const std::optional<QPointF>& rubber)
{
    QPainterPath path;
    if (points.empty()) return path;
    path.moveTo(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    if (rubber) path.lineTo(*rubber);
    return path;
}

}  // namespace korvel
