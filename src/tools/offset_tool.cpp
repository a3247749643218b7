/*
 * Drives a two-step offset. A left click on an entity with an offset shape stores that shape as
 * the source, each mouse move then previews the parallel shape on the cursor's side, and the next
 * click adds it to the document with record_new_entity. The distance is a typed value when one is
 * locked, else the cursor's distance to the source, else the last distance used. forget_target
 * drops the preview, the tooltip and the source after each commit, cancel and deactivation, so the
 * next click picks again. Escape with nothing picked switches to the selection tool.
 */
#include "offset_tool.h"

#include "tools/draw_tools.h"
#include "tools/tool_paths.h"

#include "core/document.h"
#include "core/history.h"

#include "dxf/entity.h"

#include <QKeyEvent>
#include <QPainterPath>
#include <QRectF>

#include <cmath>

namespace korvel {

namespace {

// Fixed three decimals for the prompts, e.g. 1.0 gives "1.000".
QString three_decimals(double value) { return QString::number(value, 'f', 3); }

// An arc from the angle `start_deg` over `sweep_deg` (negative clockwise), joined to the path.
// The path is in drawing coordinates, y up, where Qt's angles run the other way.
void arc_to(QPainterPath& path, QPointF center, double radius, double start_deg, double sweep_deg)
{
    // The arc's circle is inscribed in this square; arcTo also draws a straight line from the
    // path's current point to the arc's start when they differ.
    const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    path.arcTo(box, -start_deg, -sweep_deg);
}

// Pieces whose chord and bow are within `tolerance` are drawn as one straight stroke from the
// last point drawn: a long polyline seen whole costs what the screen shows of it.
QPainterPath contour_path(const Contour& contour, double tolerance)
{
    QPainterPath path;
    const auto& v = contour.vertices;
    if (v.empty()) return path;
    path.moveTo(v.front().point);
    QPointF drawn = v.front().point;
    // An open contour has one piece fewer than vertices, and a closed one adds the piece from the
    // last vertex back to the first through the modulo below, e.g. 4 vertices give 3 pieces open
    // and 4 closed.
    const std::size_t count = contour.closed ? v.size() : v.size() - 1;
    for (std::size_t i = 0; i < count; ++i) {
        const QPointF a = v[i].point, b = v[(i + 1) % v.size()].point;
        const QPointF chord = b - a, gap = b - drawn;
        // bow times the chord's length is how far the arc strays from its chord, e.g. chord 10 and
        // bulge 0.1 give 0.05 × 10 = 0.5, drawn straight when the tolerance is 0.5.
        const double bow = v[i].bulge / 2;
        const bool last = i + 1 == count;
        if (bow * bow * QPointF::dotProduct(chord, chord) <= tolerance * tolerance) {
            // A flat piece is skipped while its end stays within tolerance of the last point
            // drawn, so runs of tiny segments collapse into one stroke; the last piece is always
            // drawn so the path reaches the final vertex.
            if (last || QPointF::dotProduct(gap, gap) > tolerance * tolerance) {
                path.lineTo(b);
                drawn = b;
            }
            continue;
        }
        // Catch up from the last point drawn to the arc's start, which skipped flat pieces may
        // have left behind.
        if (drawn != a) path.lineTo(a);
        const Piece piece = bulge_piece(a, b, v[i].bulge);
        if (const auto* arc = std::get_if<Arc>(&piece)) {
            const double span = arc_span(arc->start, arc->end);
            // A positive bulge sweeps counter-clockwise from start to end; a negative one sweeps
            // back from end by -span, clockwise.
            if (v[i].bulge > 0) arc_to(path, arc->center, arc->radius, arc->start, span);
            else arc_to(path, arc->center, arc->radius, arc->end, -span);
        } else {
            path.lineTo(b);
        }
        drawn = b;
    }
    // The last piece already reached the first vertex; closing the subpath makes the outline a
    // closed figure.
    if (contour.closed) path.closeSubpath();
    return path;
}

// Only contours use the tolerance; segments, circles and arcs are drawn exactly.
QPainterPath shape_path(const OffsetShape& shape, double tolerance)
{
    if (const auto* s = std::get_if<Segment>(&shape)) {
        QPainterPath path(s->a);
        path.lineTo(s->b);
        return path;
    }
    if (const auto* c = std::get_if<Circle>(&shape)) return circle_path(c->center, c->radius);
    if (const auto* a = std::get_if<Arc>(&shape))
        return swept_arc_path(a->center, a->radius, a->start, arc_span(a->start, a->end));
    return contour_path(std::get<Contour>(shape), tolerance);
}

// A contour becomes an LWPOLYLINE whose vertices are x, y, bulge triples in the XYB form; the new
// entity is returned for recording.
dxf::Entity* create_entity(Document& document, const OffsetShape& shape)
{
    if (const auto* s = std::get_if<Segment>(&shape)) return document.add_line(s->a, s->b);
    if (const auto* c = std::get_if<Circle>(&shape)) return document.add_circle(c->center, c->radius);
    if (const auto* a = std::get_if<Arc>(&shape)) return document.add_arc(a->center, a->radius, a->start, a->end);
    const auto& contour = std::get<Contour>(shape);
    std::vector<std::vector<double>> vertices;
    vertices.reserve(contour.vertices.size());
    for (const ContourVertex& v : contour.vertices) vertices.push_back({v.point.x(), v.point.y(), v.bulge});
    return document.add_lwpolyline(vertices, contour.closed, VertexForm::XYB);
}

}  // namespace

// The handlers below read event.raw, the cursor before snapping, in line with SNAPS being off.
OffsetTool::OffsetTool(ToolContext* context) : BaseTool(context)
{
    PICKS_ENTITIES = true;
    SNAPS = false;
}

// Each activation starts with no target and no locked distance, but keeps `distance`, which the
// prompt shows.
void OffsetTool::activate()
{
    context->set_cursor(Qt::CrossCursor);
    forget_target();
    locked_distance.reset();
    message(QString::fromUtf8("Décaler : cliquez l'objet à décaler (dernière distance : %1).").arg(three_decimals(distance)));
}

// Leaves `distance` and `locked_distance` alone, so a typed distance still applies to the next
// object picked in the same activation.
void OffsetTool::forget_target()
{
    context->clear_preview();
    context->hide_dimension_tooltip();
    target_entity = nullptr;
    source_.reset();
}

void OffsetTool::deactivate() { forget_target(); }

// Needs source_ unless a distance is locked. A cursor lying on the source (1e-9 or less) falls
// back to the last distance, 1.0 at first.
double OffsetTool::distance_at(QPointF at) const
{
    if (locked_distance) return *locked_distance;
    const double measured = source_->distance(at);
    return measured > 1e-9 ? measured : distance;
}

void OffsetTool::pick(QPointF at)
{
    // The entity under the raw cursor, as the view picks it; an entity without an offset shape is
    // reported by its type and nothing is kept.
    dxf::Entity* entity = context->entity_under(at);
    if (!entity) {
        message("Aucun objet à cet endroit.");
        return;
    }
    const auto shape = offset_shape_of(*entity);
    if (!shape) {
        message(QString::fromUtf8("Décalage non pris en charge pour %1.").arg(QString::fromStdString(std::string(entity->type()))));
        return;
    }
    target_entity = entity;
    source_.emplace(*shape);
    message(QString::fromUtf8("Déplacez le curseur pour régler la distance, cliquez pour valider (ou tapez une distance)."));
}

void OffsetTool::commit(QPointF at)
{
    // Both values are taken before forget_target resets source_, which toward needs.
    const double used = distance_at(at);
    const auto shape = source_->toward(at, used);
    forget_target();
    // The target is forgotten even on failure, and `distance` changes only when a shape was made.
    if (!shape) {
        message(QString::fromUtf8("Décalage impossible (distance trop grande ?)."));
        return;
    }
    distance = used;
    record_new_entity(*context, create_entity(*document, *shape), QString::fromUtf8("Décalage"));
    message(QString::fromUtf8("Décalage de %1 créé. Cliquez un autre objet ou Échap.").arg(context->format_length(used)));
}

void OffsetTool::mousePressEvent(const ToolEvent& event)
{
    if (event.button != Qt::LeftButton) return;
    // First left click picks, the next commits; other buttons are ignored.
    if (source_) commit(event.raw);
    else pick(event.raw);
}

void OffsetTool::mouseMoveEvent(const ToolEvent& event)
{
    if (source_) show_at(event.raw);
}

void OffsetTool::show_at(QPointF at)
{
    const double used = distance_at(at);
    const auto shape = source_->toward(at, used);
    // Removes the previous preview so no stale shape stays on screen.
    if (!shape) {
        context->clear_preview();
        return;
    }
    // Half a pixel, when there is a screen.
    const double tolerance = context->view_scale() > 0 ? 0.5 / context->view_scale() : 0.0;
    context->show_preview(shape_path(*shape, tolerance));
    context->show_dimension_tooltip(at, QString::fromUtf8("Décalage : ") + context->format_length(used));
}

bool OffsetTool::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) return false;
    // Escape first drops a picked object; with none picked it leaves for the selection tool, and
    // it is always consumed.
    if (!cancel()) context->set_active_tool("selection");
    return true;
}

bool OffsetTool::cancel()
{
    if (!source_) return false;
    forget_target();
    // Unlike forget_target, also drops the typed distance, so the cursor measures again.
    locked_distance.reset();
    message(QString::fromUtf8("Décaler : sélection annulée."));
    return true;
}

bool OffsetTool::handle_command(const QString& text)
{
    const auto value = parse_value(text);
    // Zero, negative or unparsable text is refused.
    if (!value || *value <= 0) return false;
    distance = *value;
    // Locking makes the cursor choose only the side, and the preview refreshes at once without
    // waiting for a move.
    locked_distance = *value;
    message(QString::fromUtf8("Distance de décalage : %1. Cliquez du côté voulu.").arg(three_decimals(*value)));
    if (source_) show_at(context->cursor_position());
    return true;
}

}  // namespace korvel
