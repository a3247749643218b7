/*
 * A press starts a trace of raw, unsnapped cursor points, and each move adds a point once the
 * cursor has gone far enough. On release the trace is reduced, smoothed and stored as an
 * LWPOLYLINE, recorded in one undo step. While drawing, the preview is cut into pieces of at most
 * PREVIEW_CHUNK points, so each move redraws only the newest piece. The created entity is
 * remembered in last_trace_, which a typed smoothing level later reaches through a
 * SetFreehandSmoothingCommand.
 */
#include "freehand_tool.h"

#include "core/document.h"
#include "core/edit_commands.h"
#include "core/freehand.h"
#include "core/settings.h"
#include "dxf/entities.h"
#include "tools/draw_tools.h"

#include <QKeyEvent>
#include <QLineF>
#include <QPainterPath>

#include <cmath>

namespace korvel {

FreehandTool::FreehandTool(ToolContext* context) : BaseTool(context)
{
    // Snapping is off for this tool; its handlers read event.raw.
    SNAPS = false;
}

int FreehandTool::level() { return freehand::clamp_level(settings::get("draw/freehand_smoothing")); }

void FreehandTool::activate()
{
    context->set_cursor(Qt::CrossCursor);
    clear();
    message(QString("Dessin libre : gardez le bouton gauche enfoncé et tracez (lissage %1).")
                .arg(freehand::level_label(level())));
}

void FreehandTool::deactivate() { clear(); }

void FreehandTool::clear()
{
    context->clear_trace();
    points.clear();
    drawing = false;
    pieces = 0;
    chunk_start_ = 0;
}

void FreehandTool::mousePressEvent(const ToolEvent& event)
{
    if (event.button != Qt::LeftButton) return;
    // A new press discards any earlier unfinished trace.
    clear();
    points.push_back(event.raw);
    drawing = true;
    pieces = 1;
    update_preview();
}

void FreehandTool::mouseMoveEvent(const ToolEvent& event)
{
    if (!drawing) return;
    const double scale = context->view_scale();
    // The step is 2 pixels converted to drawing units: at a view scale of 4 it is 0.5, and with no
    // scale the 2 is used as it stands.
    const double min_step = scale > 0 ? MIN_STEP_PX / scale : MIN_STEP_PX;
    if (QLineF(points.back(), event.raw).length() < min_step) return;
    points.push_back(event.raw);
    update_preview();
}

void FreehandTool::update_preview()
{
    // Consecutive pieces share a segment, so that they join without a gap.
    if (points.size() - chunk_start_ > PREVIEW_CHUNK) {
        // With chunk_start_ at 0, the 121st point makes 121 exceed 120, so piece 2 starts at index
        // 119, the last point that piece 1 drew.
        chunk_start_ = points.size() - 2;
        ++pieces;
    }
    QPainterPath path(points[chunk_start_]);
    for (std::size_t i = chunk_start_ + 1; i < points.size(); ++i) path.lineTo(points[i]);
    // pieces counts from 1, so the newest piece has index pieces - 1.
    context->show_trace_piece(pieces - 1, path);
}

void FreehandTool::mouseReleaseEvent(const ToolEvent& event)
{
    if (event.button != Qt::LeftButton || !drawing) return;
    // The trace is reduced before clear() empties points.
    const freehand::Points raw = freehand::reduce_raw(points);
    clear();
    if (raw.size() < 2) {
        message("Dessin libre : tracé trop court, rien n'a été créé.");
        return;
    }
    const int smoothing = level();
    const freehand::Points vertices = freehand::smooth(raw, smoothing);
    std::vector<std::vector<double>> xy;
    xy.reserve(vertices.size());
    for (const QPointF& v : vertices) xy.push_back({v.x(), v.y()});
    dxf::Entity* trace = document->add_lwpolyline(xy);
    // The raw points and the level are kept on the entity, so the smoothing can be redone from
    // them later.
    freehand::store(*trace, raw, smoothing);
    record_new_entity(*context, trace, "Dessin libre");
    last_trace_ = document->entity_ref(trace);
    message(QString("Dessin libre créé (%1 sommets, lissage %2) — réglable dans les Propriétés.")
                .arg(vertices.size())
                .arg(freehand::level_label(smoothing)));
}

bool FreehandTool::handle_command(const QString& text)
{
    // Only a whole level: "10,10" is a point.
    const std::optional<double> value = parse_number(text);
    if (drawing || !value || *value != std::floor(*value) || *value < freehand::MIN_LEVEL ||
        *value > freehand::MAX_LEVEL)
        return BaseTool::handle_command(text);
    const int smoothing = freehand::clamp_level(*value);
    settings::set_value("draw/freehand_smoothing", smoothing);
    // The remembered trace is used only while it still resolves, is alive, sits in model space and
    // is still a freehand trace; otherwise the level applies to later traces alone.
    dxf::Entity* last = document->resolve(last_trace_);
    if (!last || !last->alive() || !document->modelspace().contains(last) || !freehand::is_freehand(last)) {
        message(QString("Dessin libre : lissage %1 pour les prochains tracés.").arg(freehand::level_label(smoothing)));
        return true;
    }
    context->add_command(std::make_unique<SetFreehandSmoothingCommand>(document, last, smoothing));
    message(QString("Dessin libre : lissage %1 appliqué au dernier tracé (%2 sommets) et aux prochains.")
                .arg(freehand::level_label(smoothing))
                .arg(dxf::lwpolyline_vertices(*last).size()));
    return true;
}

bool FreehandTool::keyPressEvent(QKeyEvent* event) { return cancel_on_escape(event); }

bool FreehandTool::cancel()
{
    if (!drawing) return false;
    clear();
    message("Dessin libre annulé.");
    return true;
}

}  // namespace korvel
