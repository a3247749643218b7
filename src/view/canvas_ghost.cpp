// The ghost the modification tools move, turn and mirror with the cursor.
#include "canvas.h"

#include <QGraphicsItemGroup>
#include <QGraphicsRectItem>
#include <QGraphicsScene>

namespace korvel {

// Builds copies of up to GHOST_LIMIT entities with a dashed cosmetic pen in one group. Past the
// limit, only the existing items' scene rectangles are gathered.
void Canvas::show_ghost(const std::vector<dxf::Entity*>& entities)
{
    clear_ghost();
    settle_scene();
    QPen pen(get_preview_color(), 1, Qt::DashLine);
    pen.setCosmetic(true);
    ghost = new QGraphicsItemGroup;
    QRectF frame;
    for (std::size_t i = 0; i < entities.size(); ++i) {
        if (i < GHOST_LIMIT) {
            if (QGraphicsItem* item = create_preview_item(entities[i], pen)) ghost->addToGroup(item);
        } else if (const auto it = items_map.find(entities[i]); it != items_map.end()) {
            frame |= it->second->sceneBoundingRect();
        }
    }
    // The frame is non-null only past the limit. It is then widened by the ghosted copies so that
    // one box bounds every entity: with 2500 entities, 2000 copies plus one rectangle over all
    // 2500.
    if (!frame.isNull()) {
        for (QGraphicsItem* item : ghost->childItems()) frame |= item->sceneBoundingRect();
        auto* box = new QGraphicsRectItem(frame);
        box->setPen(pen);
        ghost->addToGroup(box);
    }
    ghost->setZValue(899);
    scene->addItem(ghost);
}

// setTransform replaces the group's transform, so each call carries the whole placement, not a
// step.
void Canvas::place_ghost(const QTransform& placement)
{
    if (ghost) ghost->setTransform(placement);
}

void Canvas::clear_ghost()
{
    delete ghost;   // leaves the scene on deletion, with its content
    ghost = nullptr;
}

// Settling first puts a loaded drawing's items in the scene before selecting. An entity without an
// item is ignored.
void Canvas::set_entity_selected(dxf::Entity* entity, bool selected)
{
    settle_scene();
    if (const auto it = items_map.find(entity); it != items_map.end()) it->second->setSelected(selected);
}

void Canvas::clear_selection() { scene->clearSelection(); }

}  // namespace korvel
