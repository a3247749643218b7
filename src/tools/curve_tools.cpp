/*
 * Three drawing tools that turn clicks into new entities, each recorded as one undo step through
 * record_new_entity. EllipseTool moves through stages held in its optionals: first the centre,
 * then the major-axis vector, then the minor half-axis, given by a third click or a typed number.
 * clear() resets both stages together with the preview and tooltip. SplineTool gathers clicked
 * points, previews them as a polygon with a rubber segment to the cursor, and builds the curve on
 * Return, Enter or finish(). PointTool adds one point per left click and keeps no state.
 */
#include "curve_tools.h"

#include "tools/draw_tools.h"
#include "tools/tool_paths.h"

#include "core/document.h"

#include <QKeyEvent>
#include <QLineF>

#include <algorithm>
#include <cmath>

namespace korvel {

namespace {

double length(QPointF v) { return std::hypot(v.x(), v.y()); }

}  // namespace

// ---- Ellipse

void EllipseTool::activate()
{
    context->set_cursor(Qt::CrossCursor);
    center.reset();
    major.reset();
    message("Ellipse : cliquez le centre.");
}

void EllipseTool::clear()
{
    context->clear_preview();
    context->hide_dimension_tooltip();
    center.reset();
    major.reset();
}

void EllipseTool::deactivate() { clear(); }

double EllipseTool::ratio_for(double minor_half_axis) const
{
    // Without a major axis, or with a zero one, the ratio falls to its floor of 0.001. Otherwise a
    // major half-axis of 10 and a minor one of 4 give 0.4, and a minor one of 15 is held to 1, so
    // the minor axis never exceeds the major.
    const double l = major ? length(*major) : 0.0;
    if (l < 1e-9) return 0.001;
    return std::clamp(minor_half_axis / l, 0.001, 1.0);
}

double EllipseTool::minor_half_axis(QPointF point) const
{
    const double l = length(*major);
    if (l < 1e-9) return 0.0;
    // The cross product with the unit axis gives the perpendicular distance: with axis (10, 0) and
    // the point at centre + (3, 4), the result is |0·3 + 1·4| = 4.
    const QPointF u = *major / l;
    const QPointF d = point - *center;
    return std::abs(-u.y() * d.x() + u.x() * d.y());
}

void EllipseTool::mousePressEvent(const ToolEvent& event)
{
    if (event.button != Qt::LeftButton) return;
    if (!center) {
        center = event.point;
        message(QString::fromUtf8("Ellipse : cliquez l'extrémité du grand axe."));
    } else if (!major) {
        // A second click on the centre would leave no axis direction, so the whole ellipse is
        // dropped.
        if (length(event.point - *center) < 1e-9) {
            clear();
            message(QString::fromUtf8("Ellipse : grand axe nul, rien n'a été créé."));
            return;
        }
        major = event.point - *center;
        context->show_preview(QPainterPath(), PreviewPen::Thin);
        message(QString::fromUtf8("Ellipse : réglez le petit axe."));
    } else {
        create(ratio_for(minor_half_axis(event.point)));
    }
}

void EllipseTool::create(double ratio)
{
    // Both values are copied first because clear() resets the optionals they come from.
    const QPointF c = *center, axis = *major;
    clear();
    record_new_entity(*context, document->add_ellipse(c, axis, ratio), "Ellipse");
    message(QString::fromUtf8("Ellipse créée. Cliquez le centre de la suivante."));
}

void EllipseTool::mouseMoveEvent(const ToolEvent& event)
{
    if (!center) return;
    if (!major) {
        context->show_dimension_tooltip(event.point,
                                        "Grand axe : " + context->format_length(length(event.point - *center)));
        return;
    }
    const double ratio = ratio_for(minor_half_axis(event.point));
    const double l = length(*major);
    context->show_preview(ellipse_path(*center, *major, ratio), PreviewPen::Thin);
    // The minor size shown is the major size times the clamped ratio, so it is what a click here
    // would create.
    context->show_dimension_tooltip(event.point, context->format_length(l) + QString::fromUtf8(" × ") +
                                                     context->format_length(l * ratio));
}

bool EllipseTool::handle_command(const QString& text)
{
    // Before the major axis exists, no number is taken and the text goes to the base handling.
    const std::optional<double> minor = major ? parse_value(text) : std::nullopt;
    if (!minor) return BaseTool::handle_command(text);
    create(ratio_for(*minor));
    return true;
}

bool EllipseTool::keyPressEvent(QKeyEvent* event) { return cancel_on_escape(event); }

bool EllipseTool::cancel()
{
    // Returning false with nothing pending tells the caller that the cancel had no effect.
    if (!center) return false;
    clear();
    message(QString::fromUtf8("Ellipse annulée."));
    return true;
}

// ---- Curve through points

void SplineTool::activate()
{
    context->set_cursor(Qt::CrossCursor);
    points.clear();
    message(QString::fromUtf8("Courbe : cliquez les points de passage, Entrée pour terminer."));
}

void SplineTool::clear()
{
    context->clear_preview();
    points.clear();
}

void SplineTool::deactivate() { clear(); }

void SplineTool::mousePressEvent(const ToolEvent& event)
{
    if (event.button != Qt::LeftButton) return;
    points.push_back(event.point);
    context->show_preview(polygon_path(points), PreviewPen::Thin);
    message(QString::fromUtf8("Point %1 ajouté. Entrée pour terminer.").arg(points.size()));
}

void SplineTool::mouseMoveEvent(const ToolEvent& event)
{
    if (points.empty()) return;
    context->show_preview(polygon_path(points, event.point), PreviewPen::Thin);
}

void SplineTool::create()
{
    // A point clicked twice in a row would give the curve a knot of no length.
    std::vector<QPointF> fit;
    for (QPointF p : points)
        if (fit.empty() || QLineF(fit.back(), p).length() > 1e-9) fit.push_back(p);
    clear();
    // Fewer than two distinct points, for example three clicks on one spot, leave nothing to
    // create; the points are already cleared.
    if (fit.size() < 2) {
        message(QString::fromUtf8("Courbe : au moins 2 points distincts requis, rien n'a été créé."));
        return;
    }
    record_new_entity(*context, document->add_spline(fit), "Courbe");
    message(QString::fromUtf8("Courbe créée (%1 points).").arg(fit.size()));
}

bool SplineTool::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape: return cancel();
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // With fewer than two points, Return and Enter go unhandled and the points stay.
        if (points.size() < 2) return false;
        create();
        return true;
    default: return false;
    }
}

bool SplineTool::finish()
{
    // With one point, cancel() discards it; with none, cancel() returns false.
    if (points.size() < 2) return cancel();
    create();
    return true;
}

bool SplineTool::cancel()
{
    if (points.empty()) return false;
    clear();
    message(QString::fromUtf8("Courbe annulée."));
    return true;
}

// ---- Point

void PointTool::activate()
{
    context->set_cursor(Qt::CrossCursor);
    message(QString::fromUtf8("Point : cliquez pour poser un point de repère."));
}

void PointTool::mousePressEvent(const ToolEvent& event)
{
    if (event.button != Qt::LeftButton) return;
    // Each click makes its own entity and its own undo step.
    record_new_entity(*context, document->add_point(event.point), "Point");
}

}  // namespace korvel
