/*
 * Shows the selected entity's grips as child squares of the overlay, keeps them on the entity's
 * current grip points and at a constant size on screen, and turns drags into edits. A drag runs
 * start_drag, then do_drag for each move, then end_drag or cancel_drag: the start records the
 * grip's point and a snapshot of the entity, each move reshapes the entity live through drag_grip,
 * the end turns the snapshot into one undo command, and a cancel restores the snapshot. The
 * squares take no mouse buttons, so hits go through check_handle_under_mouse.
 */
#include "grips.h"

#include "canvas.h"
#include "entity_layer.h"
#include "theme.h"

#include "core/document.h"

#include <QBrush>
#include <QCursor>
#include <QPen>

#include <algorithm>
#include <utility>

namespace korvel {

GripItem::GripItem(QString role, GripKind kind, QGraphicsItem* parent)
    : QGraphicsRectItem(-GRIP_SIZE / 2, -GRIP_SIZE / 2, GRIP_SIZE, GRIP_SIZE, parent), role(std::move(role)), kind(kind)
{
    // The overlay drives the drag, so the square itself never takes a press.
    setAcceptedMouseButtons(Qt::NoButton);
    setCursor(kind == GripKind::Move ? Qt::SizeAllCursor : Qt::CrossCursor);
    restyle();
}

void GripItem::restyle()
{
    setBrush(theme::color(kind == GripKind::Move ? "grip_move" : "grip_edit"));
    QPen border(theme::color("grip_border"), 1);
    // A cosmetic border stays 1 px wide whatever scale the grip is given.
    border.setCosmetic(true);
    setPen(border);
}

GripOverlay::GripOverlay(Canvas* canvas, dxf::Entity* entity) : EditingOverlay(canvas, entity)
{
    // Grips are created once, for the roles the entity has now; update_geometry hides those whose
    // roles later disappear.
    for (const Grip& g : grip_points(*entity)) grips_.push_back(new GripItem(g.role, g.kind, this));
    update_geometry();
}

std::optional<QString> GripOverlay::check_handle_under_mouse(QPointF position) const
{
    // Grips are tried in order, so when several overlap the first visible one wins.
    for (const GripItem* grip : grips_)
        if (grip->isVisible() && grip->sceneBoundingRect().contains(position)) return grip->role;
    return std::nullopt;
}

void GripOverlay::start_drag(const QString& handle, QPointF position)
{
    if (!entity_alive()) return;
    // The mouse position serves as the origin unless one of the entity's grips has the handle's
    // role, whose point then replaces it.
    origin_ = position;
    for (const Grip& g : grip_points(*entity))
        if (g.role == handle) origin_ = g.point;
    begin(handle);
    snapshot_ = grip_snapshot(*entity);
}

void GripOverlay::do_drag(QPointF position)
{
    if (!dragging_handle() || !entity_alive()) return;
    // A move grip moves the entity from where the drag began, in one displacement: the moves
    // along the way add no rounding.
    const auto it = std::find_if(grips_.begin(), grips_.end(), [&](const GripItem* g) { return g->role == *dragging_handle(); });
    // Only a move grip goes back to the snapshot before each step, so the whole move is one
    // displacement from the start.
    const bool restored = it != grips_.end() && (*it)->kind == GripKind::Move && snapshot_;
    if (restored) restore_snapshot(*entity, *snapshot_);
    std::optional<QRectF> changed;
    // With nothing restored and nothing changed there is nothing to announce; after a restore the
    // entity has changed, so the redraw must run even when drag_grip reports no change.
    if (!drag_grip(*entity, *dragging_handle(), position, &changed) && !restored) return;
    // A long polyline is drawn again only where the vertex moved; a dash pattern running along it
    // would shift everywhere after the vertex.
    std::optional<EntityLayer::DamageLimit> limit;
    const auto item = canvas->items_map.find(entity);
    const auto* shape = item != canvas->items_map.end() ? dynamic_cast<QAbstractGraphicsShapeItem*>(item->second) : nullptr;
    // The damage limit lives until the function returns, so it spans the entity_modified signal
    // below.
    if (changed && !restored && shape && shape->pen().style() == Qt::SolidLine)
        limit.emplace(entity_layer(canvas->scene), *changed);
    emit canvas->document->entity_modified(entity);
    update_geometry();
}

void GripOverlay::end_drag()
{
    if (!dragging_handle()) return;
    // The snapshot is taken out before finish, so it is cleared whatever follows.
    std::optional<GripSnapshot> before = std::exchange(snapshot_, std::nullopt);
    finish();
    if (!before || !entity_alive()) return;
    // grip_command may return no command, and then no undo step is added.
    if (std::unique_ptr<Command> step = grip_command(canvas->document, *entity, *before)) canvas->add_command(std::move(step));
}

void GripOverlay::cancel_drag()
{
    if (!dragging_handle()) return;
    std::optional<GripSnapshot> before = std::exchange(snapshot_, std::nullopt);
    finish();
    if (!before || !entity_alive()) return;
    // The entity goes back to its state at the start of the drag and is redrawn.
    restore_snapshot(*entity, *before);
    emit canvas->document->entity_modified(entity);
    update_geometry();
}

void GripOverlay::update_handles_scale()
{
    // The scale follows the zoom, so the squares stay GRIP_SIZE pixels wide on screen.
    const double s = screen_scale(canvas->zoom());
    for (GripItem* grip : grips_) grip->setScale(s);
}

void GripOverlay::update_geometry()
{
    if (!entity_alive()) return;
    const std::vector<Grip> points = grip_points(*entity);
    for (GripItem* grip : grips_) {
        const auto it = std::find_if(points.begin(), points.end(), [&](const Grip& g) { return g.role == grip->role; });
        // Grips are matched to points by role; a grip whose role the entity no longer has is
        // hidden, not removed.
        grip->setVisible(it != points.end());
        if (it != points.end()) grip->setPos(it->point);
    }
    update_handles_scale();
}

}  // namespace korvel
