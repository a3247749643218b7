/*
 * Two straight-line tools, and two helpers they share with the other tools. LineTool chains LINE
 * entities: each click after the first records a segment from start_point and makes the click the
 * new start, until Escape or a switch of tool clears it. PolylineTool collects vertices in points,
 * previews them with a rubber segment, and turns them into one LWPOLYLINE on C, Return, Enter,
 * Space or finish(). Both pass each click through constrain against the previous point, and both
 * record every new entity as one undo step.
 */
#include "draw_tools.h"

#include "tools/tool_paths.h"

#include "core/document.h"
#include "core/history.h"

#include <QKeyEvent>
#include <QPainterPath>

#include <cmath>
#include <memory>
#include <numbers>

namespace korvel {

namespace {

QPainterPath segment(QPointF a, QPointF b)
{
    QPainterPath path(a);
    path.lineTo(b);
    return path;
}

double distance(QPointF a, QPointF b) { return std::hypot(b.x() - a.x(), b.y() - a.y()); }

}  // namespace

void record_new_entity(ToolContext& context, dxf::Entity* entity, const QString& label)
{
    // The unique_ptr hands the command to the context, which owns it from then on.
    context.add_command(std::make_unique<AddEntityCommand>(context.document, entity, label));
}

QString length_and_direction(const ToolContext& context, QPointF from, QPointF to)
{
    // atan2 gives a direction between -180 and 180 degrees. From (0, 0) to (3, 4), the text is the
    // length 5 followed by ∠53.1°.
    const double degrees = std::atan2(to.y() - from.y(), to.x() - from.x()) * 180.0 / std::numbers::pi;
    return context.format_length(distance(from, to)) + QString::fromUtf8("  ∠") + QString::number(degrees, 'f', 1) +
           QString::fromUtf8("°");
}

// ---- Line

void LineTool::activate()
{
    start_point.reset();
    context->set_cursor(Qt::CrossCursor);
    message("Ligne : cliquez le point de départ (Maj = ortho, Échap = fin).");
}

void LineTool::clear()
{
    context->clear_preview();
    context->hide_dimension_tooltip();
    start_point.reset();
}

void LineTool::deactivate() { clear(); }

void LineTool::mousePressEvent(const ToolEvent& event)
{
    if (event.button != Qt::LeftButton) return;
    const QPointF p = constrain(start_point, event.point, event);
    if (start_point) record_new_entity(*context, document->add_line(*start_point, p), "Ligne");
    else message("Ligne : cliquez le point suivant.");
    start_point = p;
    // A zero-length segment at the new start keeps a preview up until the cursor moves.
    context->show_preview(segment(p, p));
}

void LineTool::mouseMoveEvent(const ToolEvent& event)
{
    if (!start_point) return;
    const QPointF p = constrain(start_point, event.point, event);
    context->show_preview(segment(*start_point, p));
    // The tooltip sits at the midpoint of the segment.
    context->show_dimension_tooltip((*start_point + p) / 2, length_and_direction(*context, *start_point, p));
}

bool LineTool::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) return cancel();
    return false;
}

bool LineTool::cancel()
{
    // With no chain under way, Escape is not consumed.
    if (!start_point) return false;
    clear();
    message("Ligne terminée.");
    return true;
}

// ---- Polyline

void PolylineTool::activate()
{
    points.clear();
    context->set_cursor(Qt::CrossCursor);
    message("Polyligne : cliquez pour ajouter des points. C=Fermer, Entrée=Terminer, Échap=Annuler.");
}

void PolylineTool::clear()
{
    context->clear_preview();
    context->hide_dimension_tooltip();
    points.clear();
}

void PolylineTool::deactivate() { clear(); }

void PolylineTool::show_path(const std::optional<QPointF>& rubber)
{
    if (points.empty()) {
        context->clear_preview();
        return;
    }
    context->show_preview(polygon_path(points, rubber));
}

void PolylineTool::mousePressEvent(const ToolEvent& event)
{
    if (event.button != Qt::LeftButton) return;
    // Each vertex is constrained against the previous one, the same way the rubber segment is in
    // mouseMoveEvent.
    points.push_back(constrain(get_last_point(), event.point, event));
    show_path();
    message(QString("Point %1 ajouté. C=Fermer, Entrée=Terminer.").arg(points.size()));
}

void PolylineTool::mouseMoveEvent(const ToolEvent& event)
{
    if (points.empty()) return;
    const QPointF p = constrain(points.back(), event.point, event);
    show_path(p);
    context->show_dimension_tooltip(p, context->format_length(distance(points.back(), p)));
}

void PolylineTool::finish_polyline(bool closed)
{
    // One point or none, as when C is pressed at once, ends in this message and the points are
    // cleared with nothing created.
    if (points.size() < 2) {
        message("Polyligne : au moins 2 points requis.");
        clear();
        return;
    }
    // The vertices are copied because clear() empties points.
    const std::vector<QPointF> vertices = points;
    clear();
    std::vector<std::vector<double>> xy;
    xy.reserve(vertices.size());
    for (const QPointF& v : vertices) xy.push_back({v.x(), v.y()});
    record_new_entity(*context, document->add_lwpolyline(xy, closed), "Polyligne");
    message(QString("Polyligne %1 créée (%2 points).").arg(closed ? "fermée" : "ouverte").arg(vertices.size()));
}

bool PolylineTool::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool other = event->modifiers() & (Qt::AltModifier | Qt::MetaModifier);
    switch (event->key()) {
    case Qt::Key_C:
        // Ctrl, Alt or Meta with C leaves the key to other shortcuts; C with Shift still closes
        // the polyline.
        if (ctrl || other) return false;
        finish_polyline(true);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        // With no vertex, Return, Enter and Space are left unhandled.
        if (points.empty()) return false;
        finish_polyline(false);
        return true;
    case Qt::Key_Z:
        // With no vertex, Ctrl+Z is the window's undo.
        if (!ctrl || points.empty()) return false;
        [[fallthrough]];
    case Qt::Key_Backspace:
        if (!points.empty()) {
            points.pop_back();
            show_path();
            // No vertex is left to measure from.
            if (points.empty()) context->hide_dimension_tooltip();
            message(QString("Dernier point retiré. %1 point(s) restant(s).").arg(points.size()));
        }
        // Backspace is consumed even when there is no vertex to remove.
        return true;
    default:
        return false;
    }
}

bool PolylineTool::finish()
{
    if (points.empty()) return false;
    finish_polyline(false);
    return true;
}

bool PolylineTool::cancel()
{
    if (points.empty()) return false;
    clear();
    message("Polyligne annulée.");
    return true;
}

}  // namespace korvel
