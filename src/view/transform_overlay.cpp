/*
 * Edits a reference to a predefined shape on the canvas. The overlay sits at the reference's
 * insertion point, turned by its rotation (code 50). It carries one square handle per point of the
 * shape's block, and a round rotate handle on a dashed guide above the shape. Handles sit at their
 * block points times the absolute x and y scales (codes 41, 42), so they follow the shape each
 * time write() updates the entity. A drag runs start_drag, then do_drag for each move, then
 * end_drag or cancel_drag. The values taken in start_drag go into the command end_drag hands to
 * the canvas, and cancel_drag restores them.
 */
#include "transform_overlay.h"

#include "canvas.h"
#include "theme.h"

#include "core/document.h"
#include "core/geometry.h"
#include "core/transform_commands.h"
#include "dxf/drawing.h"
#include "dxf/entities.h"

#include <QCursor>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvel {

namespace {

// Cosmetic, so the border stays one device pixel wide whatever the view's zoom or the handle's
// scale.
QPen border_pen()
{
    QPen pen(theme::color("grip_border"), 1);
    pen.setCosmetic(true);
    return pen;
}

// A reference without a scale code counts as scale 1, the DXF default, so a missing 41 or 42
// neither zeroes nor hides the shape.
double scale_of(const dxf::Entity& e, int code) { return e.get_real(code).value_or(1.0); }

}  // namespace

bool is_shape(const dxf::Entity& entity)
{
    // A reference without a block name (code 2) compares as empty and is not a shape.
    return entity.type() == "INSERT" && entity.get_str(2).value_or("").starts_with(SHAPE_PREFIX);
}

std::vector<QPointF> shape_handle_points(const dxf::Entity& insert)
{
    std::vector<QPointF> points;
    const dxf::Layout* block = referenced_block(insert);
    if (!block) return points;
    const dxf::Vec3 base = block->base_point();
    // Points are made relative to the block's base point so they match the item's block-coordinate
    // layout. A point already kept, such as the end two lines share, is dropped by the linear
    // scan, so it gets one handle.
    auto keep = [&](double x, double y) {
        const QPointF p(x - base.x, y - base.y);
        const bool known = std::any_of(points.begin(), points.end(), [&](QPointF q) {
            return std::abs(q.x() - p.x()) <= 1e-5 && std::abs(q.y() - p.y()) <= 1e-5;
        });
        if (!known) points.push_back(p);
    };
    for (const dxf::Entity* e : block->entities()) {
        const std::string_view type = e->type();
        if (type == "LWPOLYLINE") {
            for (const dxf::LwVertex& v : dxf::lwpolyline_vertices(*e)) keep(v.x, v.y);
        } else if (type == "LINE") {
            for (const int code : {10, 11})
                if (const auto p = e->get_point(code)) keep(p->x, p->y);
        } else if (type == "CIRCLE") {
            // A circle without a radius takes 1; without a centre it gives no points. Example:
            // centre (2, 0), radius 3, base (0, 0) gives (5, 0), (-1, 0), (2, 3) and (2, -3).
            const auto c = e->get_point(10);
            const double r = e->get_real(40).value_or(1.0);
            if (!c) continue;
            keep(c->x + r, c->y);
            keep(c->x - r, c->y);
            keep(c->x, c->y + r);
            keep(c->x, c->y - r);
        }
    }
    return points;
}

HandleItem::HandleItem(QString role, QPointF block_point, QGraphicsItem* parent)
    : QGraphicsRectItem(-HANDLE_SIZE / 2, -HANDLE_SIZE / 2, HANDLE_SIZE, HANDLE_SIZE, parent), role(std::move(role)),
      block_point(block_point)
{
    // Clicks pass through to the canvas, which finds the handle itself with
    // check_handle_under_mouse.
    setAcceptedMouseButtons(Qt::NoButton);
    setCursor(Qt::CrossCursor);
    setBrush(theme::color("grip_edit"));
    setPen(border_pen());
}

RotateHandleItem::RotateHandleItem(QGraphicsItem* parent)
    : QGraphicsEllipseItem(-HandleItem::HANDLE_SIZE / 2, -HandleItem::HANDLE_SIZE / 2, HandleItem::HANDLE_SIZE,
                           HandleItem::HANDLE_SIZE, parent)
{
    setAcceptedMouseButtons(Qt::NoButton);
    setCursor(Qt::PointingHandCursor);
    setBrush(theme::color("grip_move"));
    setPen(border_pen());
}

TransformOverlay::TransformOverlay(Canvas* canvas, dxf::Entity* insert) : EditingOverlay(canvas, insert)
{
    Q_ASSERT(insert->type() == "INSERT");
    const auto it = canvas->items_map.find(insert);
    Q_ASSERT(it != canvas->items_map.end());
    // The item is laid out in block coordinates; its box from the base point.
    const dxf::Layout* block = referenced_block(*insert);
    const dxf::Vec3 base = block ? block->base_point() : dxf::Vec3{};
    // Q_ASSERT does nothing in release builds, so without an item the box is null. That later
    // gives no corner handles and a guide starting at the insertion point.
    block_box_ = it != canvas->items_map.end() ? it->second->boundingRect().translated(-base.x, -base.y) : QRectF();

    std::vector<QPointF> points = shape_handle_points(*insert);
    // A block with no polyline, line or circle falls back to the four corners of its box; with
    // neither, only the rotate handle is made.
    if (points.empty() && !block_box_.isNull())
        points = {block_box_.topLeft(), block_box_.topRight(), block_box_.bottomRight(), block_box_.bottomLeft()};
    // Roles are p0, p1, ... in point order; they are only compared with the dragged role, never
    // parsed.
    for (std::size_t i = 0; i < points.size(); ++i)
        handles_.push_back(new HandleItem(QStringLiteral("p%1").arg(i), points[i], this));

    guide_ = new QGraphicsLineItem(this);
    // Width 0 with setCosmetic draws a one-pixel dashed line at any zoom.
    QPen dashed(theme::color("grip_border"), 0, Qt::DashLine);
    dashed.setCosmetic(true);
    guide_->setPen(dashed);
    guide_->setAcceptedMouseButtons(Qt::NoButton);
    rotate_ = new RotateHandleItem(this);
    // Initial values only; start_drag reads them again from the entity before each drag.
    start_xscale_ = scale_of(*insert, 41);
    start_yscale_ = scale_of(*insert, 42);
    start_rotation_ = insert->get_real(50).value_or(0.0);
    update_geometry();
}

QPointF TransformOverlay::insertion() const
{
    // The insertion point (code 10), the origin when absent. When ocs_transform gives a transform
    // for the entity, the point is mapped through it.
    const dxf::Vec3 p = entity->get_point(10).value_or(dxf::Vec3{});
    const QPointF at(p.x, p.y);
    const std::optional<QTransform> ocs = ocs_transform(*entity);
    return ocs ? ocs->map(at) : at;
}

void TransformOverlay::update_geometry()
{
    if (!entity_alive()) return;
    // Absolute scales: handles sit at the magnitudes, and do_drag carries the sign over from the
    // drag's start.
    const double sx = std::abs(scale_of(*entity, 41)), sy = std::abs(scale_of(*entity, 42));
    setPos(insertion());
    setRotation(entity->get_real(50).value_or(0.0));
    for (HandleItem* h : handles_) h->setPos(h->block_point.x() * sx, h->block_point.y() * sy);
    // block_box_ is in block coordinates with y up, so its QRectF bottom (largest y) is the
    // shape's top. Example: box y from -2 to 3 and sy = 2 give top 6, bottom -4 and offset max(1,
    // 2) = 2, so the guide runs from 6 to 8 with the rotate handle at (0, 8).
    const double top = block_box_.bottom() * sy, bottom = block_box_.top() * sy;
    const double offset = std::max(1.0, 0.2 * (top - bottom));
    // Above the shape, and above the insertion point whatever the block's extent, so that the
    // handle straight above it means no turn.
    const double foot = std::max(top, 0.0);
    guide_->setLine(0, foot, 0, foot + offset);
    rotate_->setPos(0, foot + offset);
    update_handles_scale();
}

void TransformOverlay::update_handles_scale()
{
    // Every square handle and the rotate handle take the factor screen_scale gives for the canvas
    // zoom.
    const double s = screen_scale(canvas->zoom());
    for (HandleItem* h : handles_) h->setScale(s);
    rotate_->setScale(s);
}

std::optional<QString> TransformOverlay::check_handle_under_mouse(QPointF position) const
{
    // The rotate handle is tested first, so it wins where it overlaps a square handle. Scene
    // rectangles include the rotation and the handle's scale.
    if (rotate_->sceneBoundingRect().contains(position)) return QStringLiteral("rotate");
    for (const HandleItem* h : handles_)
        if (h->sceneBoundingRect().contains(position)) return h->role;
    return std::nullopt;
}

void TransformOverlay::start_drag(const QString& handle, QPointF position)
{
    if (!entity_alive()) return;
    // The values the drag starts from, for the command end_drag records and for cancel_drag.
    start_xscale_ = scale_of(*entity, 41);
    start_yscale_ = scale_of(*entity, 42);
    start_rotation_ = entity->get_real(50).value_or(0.0);
    // The press position by default, replaced by the grabbed handle's scene position so the drag
    // base is the handle's centre rather than where inside it the press landed.
    origin_ = position;
    if (handle == "rotate") origin_ = rotate_->scenePos();
    for (const HandleItem* h : handles_)
        if (h->role == handle) origin_ = h->scenePos();
    begin(handle);
}

std::optional<QPointF> TransformOverlay::drag_base() const
{
    if (!dragging_handle()) return std::nullopt;
    // A typed point or ORTHO turns the shape about its insertion point.
    if (*dragging_handle() == "rotate") return insertion();
    // A square handle's base is its own position at the start of the drag.
    return origin_;
}

void TransformOverlay::write(double xscale, double yscale, double rotation)
{
    // The three codes go under the block reference subclass. entity_modified is then emitted for
    // the change, and the handles are laid out again from the new values.
    entity->set_real(41, xscale, "AcDbBlockReference");
    entity->set_real(42, yscale, "AcDbBlockReference");
    entity->set_real(50, rotation, "AcDbBlockReference");
    emit canvas->document->entity_modified(entity);
    update_geometry();
}

void TransformOverlay::do_drag(QPointF position)
{
    if (!dragging_handle() || !entity_alive()) return;
    const double xscale = scale_of(*entity, 41), yscale = scale_of(*entity, 42);
    const double rotation = entity->get_real(50).value_or(0.0);
    if (*dragging_handle() == "rotate") {
        // The handle straight above the insertion point means rotation 0, hence the cursor angle
        // minus 90 degrees. Example: a cursor at (0, 5) from the insertion point gives 90 - 90 =
        // 0; at (-5, 0) it gives 180 - 90 = 90.
        const QPointF d = position - insertion();
        write(xscale, yscale, std::atan2(d.y(), d.x()) * 180.0 / std::numbers::pi - 90.0);
        return;
    }
    const auto it = std::find_if(handles_.begin(), handles_.end(),
                                 [&](const HandleItem* h) { return h->role == *dragging_handle(); });
    if (it == handles_.end()) return;
    const QPointF p = (*it)->block_point;
    // The cursor's offset from the insertion point, turned back by the rotation so it is measured
    // along the shape's own axes.
    const QPointF local = QTransform().rotate(rotation).inverted().map(position - insertion());
    auto magnitude = [](double along, double block, double current) {
        // A block coordinate near zero cannot fix a scale on that axis, so the current magnitude
        // is kept. The floor of 0.01 keeps the shape from collapsing to zero. Example: a handle at
        // block (2, 1) with the cursor at local (6, -1) gives x scale 3 and y scale 1.
        const double m = std::abs(block) > 0.001 ? std::abs(along / block) : std::abs(current);
        return std::max(m, 0.01);
    };
    // The signs of the scales the drag started from: a mirrored shape stays mirrored.
    const double x = magnitude(local.x(), p.x(), xscale) * (start_xscale_ < 0 ? -1.0 : 1.0);
    const double y = magnitude(local.y(), p.y(), yscale) * (start_yscale_ < 0 ? -1.0 : 1.0);
    write(x, y, rotation);
}

void TransformOverlay::end_drag()
{
    if (!dragging_handle()) return;
    // The live drag already wrote the final values. The command carries both start and end values,
    // so the whole drag is one command.
    finish();
    if (!entity_alive()) return;
    canvas->add_command(std::make_unique<TransformEntityCommand>(
        canvas->document, entity, start_xscale_, start_yscale_, start_rotation_, scale_of(*entity, 41),
        scale_of(*entity, 42), entity->get_real(50).value_or(0.0)));
}

void TransformOverlay::cancel_drag()
{
    if (!dragging_handle()) return;
    finish();
    // Restoring through write() also emits entity_modified and lays the handles out again.
    if (entity_alive()) write(start_xscale_, start_yscale_, start_rotation_);
}

}  // namespace korvel
