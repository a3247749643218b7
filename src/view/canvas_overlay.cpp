// The editing overlay of the selection on the canvas: which one the selection gets, and its share
// of the mouse, the keys and the typed points. A handle is dragged with the button held, or
// clicked, which leaves it following the cursor until a second click or a typed point places it,
// as drafting programs do; Escape or a right click puts the entity back.
#include "canvas.h"
#include "editing_overlay.h"
#include "grips.h"
#include "transform_overlay.h"

#include "core/grips.h"
#include "tools/base_tool.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QMouseEvent>

#include <algorithm>

namespace korvel {

void Canvas::drop_overlay()
{
    if (!current_transform_overlay) return;
    EditingOverlay* overlay = std::exchange(current_transform_overlay, nullptr);
    overlay->cancel_drag();
    overlay_held_ = overlay_swallow_release_ = false;
    if (overlay->scene()) overlay->scene()->removeItem(overlay);
    delete overlay;
}

void Canvas::update_grip_overlay(std::optional<std::vector<dxf::Entity*>> selected)
{
    drop_overlay();
    if (dragMode() != QGraphicsView::RubberBandDrag) return;
    const std::vector<dxf::Entity*> entities = selected ? std::move(*selected) : selected_entities();
    if (entities.size() != 1) return;
    dxf::Entity* entity = entities.front();
    if (!entity->alive()) return;
    if (is_shape(*entity)) {
        if (!items_map.count(entity)) return;
        current_transform_overlay = new TransformOverlay(this, entity);
    } else if (std::find(GRIP_TYPES.begin(), GRIP_TYPES.end(), entity->type()) != GRIP_TYPES.end()) {
        auto* grips = new GripOverlay(this, entity);
        if (grips->grips().empty()) {
            delete grips;
            return;
        }
        current_transform_overlay = grips;
    } else {
        return;
    }
    scene->addItem(current_transform_overlay);
}

void Canvas::set_dragged_entity(dxf::Entity* entity)
{
    if (dragged_entity_ && dragged_entity_ != entity)
        if (const auto it = items_map.find(dragged_entity_); it != items_map.end() && !it->second->parentItem())
            it->second->setParentItem(entity_root());
    dragged_entity_ = entity;
}

std::vector<dxf::Entity*> Canvas::snap_candidates(QPointF raw) const
{
    std::vector<dxf::Entity*> near = nearby_entities(raw, 6 * snapping_engine.tolerance);
    const EditingOverlay* overlay = current_transform_overlay;
    if (overlay && overlay->dragging_handle()) {
        std::erase(near, overlay->entity);
        if (dxf::Entity* stand_in = overlay->snap_stand_in()) near.push_back(stand_in);
    }
    return near;
}

bool Canvas::overlay_press(QMouseEvent* event)
{
    EditingOverlay* overlay = current_transform_overlay;
    if (!overlay) return false;
    const Qt::MouseButton b = event->button();
    if (overlay->dragging_handle()) {
        // A held handle: the click places it, a right click puts the entity back.
        if (b == Qt::LeftButton) {
            if (current_snap_pos) overlay->do_drag(*current_snap_pos);
            overlay_held_ = false;
            overlay_swallow_release_ = true;
            overlay->end_drag();
        } else if (b == Qt::RightButton) {
            overlay_held_ = false;
            overlay->cancel_drag();
        }
        event->accept();
        return true;
    }
    // Ctrl+click adds to or takes from the selection, even on a grip.
    if (b != Qt::LeftButton || (event->modifiers() & Qt::ControlModifier)) return false;
    const QPointF raw = to_drawing(event->position());
    const std::optional<QString> handle = overlay->check_handle_under_mouse(raw);
    if (!handle) return false;
    overlay->start_drag(*handle, raw);
    set_hovered(nullptr);
    overlay_press_pixel_ = event->position().toPoint();
    overlay_moved_ = false;
    overlay_held_ = false;
    event->accept();
    return true;
}

bool Canvas::overlay_move(QMouseEvent* event)
{
    EditingOverlay* overlay = current_transform_overlay;
    if (!overlay || !overlay->dragging_handle() || !current_snap_pos) return false;
    event->accept();
    // A hand that trembles on a click does not drag.
    if (!overlay_held_ && !overlay_moved_ &&
        (event->position().toPoint() - overlay_press_pixel_).manhattanLength() < QApplication::startDragDistance())
        return true;
    overlay_moved_ = true;
    QPointF target = *current_snap_pos;
    // ORTHO, or Shift, from where the handle started, as for a tool's next point.
    const std::optional<QPointF> base = overlay->drag_base();
    if (base && ortho_enabled != bool(event->modifiers() & Qt::ShiftModifier))
        target = constrain_to_step(*base, target, polar_step);
    overlay->do_drag(target);
    return true;
}

bool Canvas::overlay_release(QMouseEvent* event)
{
    if (std::exchange(overlay_swallow_release_, false)) {
        event->accept();
        return true;
    }
    EditingOverlay* overlay = current_transform_overlay;
    if (!overlay || !overlay->dragging_handle()) return false;
    event->accept();
    if (overlay_held_ || event->button() != Qt::LeftButton) return true;
    if (overlay_moved_) {
        overlay->end_drag();
        return true;
    }
    overlay_held_ = true;
    print_msg(QString::fromUtf8("Poignée : cliquez le nouveau point ou tapez ses coordonnées (Échap pour annuler)."));
    return true;
}

bool Canvas::overlay_point_typed(const QString& text)
{
    EditingOverlay* overlay = current_transform_overlay;
    if (!overlay || !overlay->dragging_handle()) return false;
    const std::optional<QPointF> point = parse_typed_point(text, overlay->drag_base(), cursor_position());
    if (!point) return false;
    current_snap_pos = *point;
    overlay->do_drag(*point);
    overlay_held_ = false;
    overlay->end_drag();
    return true;
}

}  // namespace korvel
