/*
 * Gathers clicked points and reports, at each click after the first, the last segment's length and
 * direction and the running path length. From three points on, it also reports the area of the
 * polygon closed back to the first point. Mouse moves preview the next segment and show its length
 * and the would-be total in a tooltip without adding a point. clear empties the points and removes
 * the preview and tooltip; cancel uses it to restart, and deactivate uses it on leaving.
 */
#include "measure_tool.h"

#include "tools/tool_paths.h"

#include "core/document.h"
#include "core/units.h"

#include <QKeyEvent>
#include <QLineF>

#include <cmath>
#include <numbers>

namespace korvel {

// Shoelace formula summed over a fan of triangles from the first point. For the square
// (0,0),(1,0),(1,1),(0,1), the term at i=1 is 1 and at i=2 is 1, so twice is 2 and the area is 1.
// Fewer than three points give 0.
double polygon_area(const std::vector<QPointF>& points)
{
    // Taken from the first point, so that a drawing far from its origin loses no digits.
    double twice = 0;
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const QPointF a = points[i] - points[0], b = points[i + 1] - points[0];
        twice += a.x() * b.y() - b.x() * a.y();
    }
    // The absolute value makes clockwise and counter-clockwise click orders give the same area.
    return std::abs(twice) / 2;
}

// Sum of the segment lengths; empty or single-point lists give 0.
double path_length(const std::vector<QPointF>& points)
{
    double total = 0;
    for (std::size_t i = 1; i < points.size(); ++i) total += QLineF(points[i - 1], points[i]).length();
    return total;
}

void MeasureTool::activate()
{
    context->set_cursor(Qt::CrossCursor);
    points.clear();
    message(QString::fromUtf8("Mesure : cliquez les points à mesurer (Échap pour repartir de zéro)."));
}

void MeasureTool::clear()
{
    context->clear_preview();
    context->hide_dimension_tooltip();
    points.clear();
}

void MeasureTool::deactivate() { clear(); }

void MeasureTool::mousePressEvent(const ToolEvent& event)
{
    if (event.button != Qt::LeftButton) return;
    points.push_back(event.point);
    context->show_preview(polygon_path(points), PreviewPen::Thin);
    // A single point has no segment yet, so only the preview and a prompt follow.
    if (points.size() == 1) {
        message("Mesure : cliquez le point suivant.");
        return;
    }
    const QPointF a = points[points.size() - 2], b = points.back();
    // Direction of the last segment from the +x axis, in degrees in [-180, 180]: a=(0,0), b=(0,1)
    // gives 90, and a=(0,0), b=(-1,0) gives 180.
    const double direction = std::atan2(b.y() - a.y(), b.x() - a.x()) * 180.0 / std::numbers::pi;
    const QString separator = QString::fromUtf8("   ·   ");
    QString line = "Segment : " + context->format_length(QLineF(a, b).length()) + QString::fromUtf8("  ∠") +
                   QString::number(direction, 'f', 2) + QString::fromUtf8("°") + separator + "Cumul : " +
                   context->format_length(path_length(points));
    if (points.size() >= 3) line += separator + "Surface : " + format_area(polygon_area(points), document->units());
    message(line);
}

void MeasureTool::mouseMoveEvent(const ToolEvent& event)
{
    if (points.empty()) return;
    context->show_preview(polygon_path(points, event.point), PreviewPen::Thin);
    // The tooltip's total adds the pending segment to the stored path without storing the cursor
    // point.
    const double last = QLineF(points.back(), event.point).length();
    context->show_dimension_tooltip(event.point, context->format_length(last) + "  |  cumul " +
                                                     context->format_length(path_length(points) + last));
}

bool MeasureTool::keyPressEvent(QKeyEvent* event) { return cancel_on_escape(event); }

bool MeasureTool::cancel()
{
    if (points.empty()) return false;
    clear();
    message(QString::fromUtf8("Mesure remise à zéro."));
    return true;
}

}  // namespace korvel
