// The outlines the drawing tools preview, as paths in drawing coordinates (y up), sampled so
// that they turn the way the entity will.
#pragma once

#include <QPainterPath>
#include <QPointF>

#include <optional>
#include <vector>

namespace korvel {

QPainterPath circle_path(QPointF center, double radius);
// From `start_deg`, counter-clockwise over `span_deg`.
QPainterPath swept_arc_path(QPointF center, double radius, double start_deg, double span_deg);
// A full ellipse sampled every 5 degrees of its parameter; empty for a major axis of no length.
QPainterPath ellipse_path(QPointF center, QPointF major_axis, double ratio);
// Straight segments through the points, and on to `rubber` when given; empty without points.
QPainterPath polygon_path(const std::vector<QPointF>& points, const std::optional<QPointF>& rubber = std::nullopt);

}  // namespace korvel
