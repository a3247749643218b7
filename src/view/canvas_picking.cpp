// Picking, selection, hover, the print area and the drawing's extent on the canvas.
#include "canvas.h"
#include "infinite_line_item.h"

#include "entity_items.h"
#include "entity_layer.h"
#include "print_area_item.h"
#include "theme.h"

#include "dxf/entity.h"

#include <QGraphicsItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QPen>

#include <algorithm>
#include <unordered_set>
#include <cmath>

namespace korvel {

namespace {

// The hover and selection colours share one rule: the hatch veil, the text colour, the pen's
// colour (width, dashes and caps kept), through a group's content at every depth.
void emphasize(QGraphicsItem* item, const QColor& color)
{
    if (!item) return;
    if (auto* hatch = dynamic_cast<HatchItem*>(item)) {
        hatch->set_emphasis(color);
        return;
    }
    if (auto* text = dynamic_cast<TextItem*>(item)) {
        // Pieces coloured by the text's own formatting take the highlight too.
        text->set_color(color, true);
        return;
    }
    if (auto* group = dynamic_cast<GroupItem*>(item)) {
        // Alike references share one content: this one gets its own before it changes colour.
        group->own_content();
        for (const auto& child : group->content()) emphasize(child.get(), color);
        repaint_item(group);
        return;
    }
    if (auto* shape = dynamic_cast<QAbstractGraphicsShapeItem*>(item)) {
        QPen pen = shape->pen();
        pen.setColor(color);
        shape->setPen(pen);
    } else if (auto* line = dynamic_cast<QGraphicsLineItem*>(item)) {
        QPen pen = line->pen();
        pen.setColor(color);
        line->setPen(pen);
    }
    // Through Qt's own setters the entity layer is not told of the change.
    repaint_item(item);
    for (QGraphicsItem* child : item->childItems()) emphasize(child, color);
}

// Styling an item from its entity leaves the veil of a hatch inside a block in place.
void clear_veils(QGraphicsItem* item)
{
    if (auto* hatch = dynamic_cast<HatchItem*>(item)) hatch->set_emphasis(std::nullopt);
    else if (auto* group = dynamic_cast<GroupItem*>(item))
        for (const auto& child : group->content()) clear_veils(child.get());
}

QRectF square_about(QPointF p, double half) { return {p.x() - half, p.y() - half, 2 * half, 2 * half}; }

}  // namespace

// The entities of the entity items meeting the square of half-side `half` about the position in
// `mode`, topmost first; only alive entities of visible items count.
std::vector<dxf::Entity*> Canvas::entities_meeting(QPointF position, double half, Qt::ItemSelectionMode mode,
                                                   bool first_only) const
{
    settle_scene();
    const QRectF area = square_about(position, half);
    std::vector<dxf::Entity*> out;
    entity_layer(scene).visit_top_first(area, [&](dxf::Entity* entity, const QGraphicsItem* item, const QRectF& bounds) {
        if (!entity->alive() || !meets_item(item, bounds, area, mode)) return true;
        out.push_back(entity);
        return !first_only;
    });
    return out;
}

std::vector<dxf::Entity*> Canvas::nearby_entities(QPointF position, double radius) const
{
    return entities_meeting(position, radius, Qt::IntersectsItemBoundingRect);
}

dxf::Entity* Canvas::entity_at(QPointF position, double tolerance_px) const
{
    const double z = zoom();
    const double half = z > 0 ? tolerance_px / z : tolerance_px;
    const auto found = entities_meeting(position, half, Qt::IntersectsItemShape, true);
    return found.empty() ? nullptr : found.front();
}

std::vector<dxf::Entity*> Canvas::entities_at(QPointF position) const
{
    const double z = zoom();
    return entities_meeting(position, pick_tolerance_px / (z != 0 ? z : 1.0), Qt::IntersectsItemShape);
}

void Canvas::select_in_rubber_band()
{
    const QRect band = rubberBandRect();
    if (band.isEmpty()) return;
    settle_scene();
    const QRectF area = mapToScene(band).boundingRect();
    const Qt::ItemSelectionMode mode = rubberBandSelectionMode();
    std::vector<QGraphicsItem*> met;
    entity_layer(scene).visit_top_first(area, [&](dxf::Entity*, QGraphicsItem* item, const QRectF& bounds) {
        if ((item->flags() & QGraphicsItem::ItemIsSelectable) && !item->isSelected() && meets_item(item, bounds, area, mode))
            met.push_back(item);
        return true;
    });
    // Selected bottom first, in the drawing's order.
    for (auto it = met.rbegin(); it != met.rend(); ++it) (*it)->setSelected(true);
}

dxf::Entity* Canvas::entity_at_cycled(QPointF position)
{
    std::vector<dxf::Entity*> candidates = entities_at(position);
    if (candidates.empty()) {
        pick_cycle_ = {};
        return nullptr;
    }
    const double z = zoom();
    const double tolerance = pick_tolerance_px / (z != 0 ? z : 1.0);
    const bool same_spot = pick_cycle_.position && std::abs(position.x() - pick_cycle_.position->x()) < tolerance &&
                           std::abs(position.y() - pick_cycle_.position->y()) < tolerance;
    if (same_spot && candidates == pick_cycle_.entities) {
        pick_cycle_.index = (pick_cycle_.index + 1) % candidates.size();
    } else {
        pick_cycle_ = {std::move(candidates), position, 0};
    }
    const std::size_t n = pick_cycle_.entities.size();
    if (n > 1)
        emit status_info(QString::fromUtf8("%1/%2 objets superposés — recliquez pour le suivant")
                             .arg(pick_cycle_.index + 1)
                             .arg(n));
    return pick_cycle_.entities[pick_cycle_.index];
}

void Canvas::highlight(QGraphicsItem* item) const { emphasize(item, theme::color("selection")); }

void Canvas::hover_style(QGraphicsItem* item) const { emphasize(item, theme::color("hover")); }

void Canvas::restyle(dxf::Entity* entity) const
{
    settle_scene();
    // The map is asked before the entity is touched: an entity without an item may be gone.
    const auto it = items_map.find(entity);
    if (it == items_map.end() || !entity->alive()) return;
    clear_veils(it->second);
    apply_style(it->second, entity);
    if (it->second->isSelected()) highlight(it->second);
}

void Canvas::set_hovered(dxf::Entity* entity)
{
    settle_scene();
    if (entity == hovered_) return;
    if (hovered_) restyle(hovered_);
    hovered_ = entity;
    if (!entity) return;
    if (const auto it = items_map.find(entity); it != items_map.end() && !it->second->isSelected())
        hover_style(it->second);
}

void Canvas::on_selection_changed()
{
    if (rebuilding) return;
    const std::vector<dxf::Entity*> selected = selected_entities();
    // Only what enters or leaves the selection is restyled: removing a large selection calls
    // this once per removed item, and restyling everything each time made that quadratic.
    std::unordered_set<dxf::Entity*> now(selected.begin(), selected.end());
    for (dxf::Entity* e : highlighted_) {
        if (now.count(e)) continue;
        const auto it = items_map.find(e);
        if (it == items_map.end() || !e->alive()) continue;
        clear_veils(it->second);
        apply_style(it->second, e);
    }
    for (dxf::Entity* e : selected)
        if (!highlighted_.count(e)) highlight(items_map.at(e));
    highlighted_ = std::move(now);
    // The entity under the cursor shows what a click would designate, as long as it is not selected.
    if (hovered_)
        if (const auto it = items_map.find(hovered_); it != items_map.end() && !it->second->isSelected())
            hover_style(it->second);
    update_grip_overlay(selected);
    emit selection_changed(selected);
}

void Canvas::set_print_area(std::optional<QRectF> rect)
{
    if (print_area_item) {
        if (print_area_item->scene() == scene) scene->removeItem(print_area_item);
        delete print_area_item;
        print_area_item = nullptr;
    }
    print_area_rect.reset();
    if (!rect || rect->width() == 0 || rect->height() == 0) return;
    print_area_rect = *rect;
    print_area_item = new PrintAreaItem(*rect);
    scene->addItem(print_area_item);
}

QRectF Canvas::drawing_bounds() const
{
    QRectF box;
    for (const auto& [entity, item] : items_map)
        if (item->isVisible() && counts_in_extent(*item)) box = box.united(item->sceneBoundingRect());
    return box;
}

}  // namespace korvel
