// Picking, selection and hover on the canvas.
#include "canvas.h"

#include "dxf/entity.h"

#include <QGraphicsItem>
#include <QGraphicsScene>

#include <algorithm>

namespace korvel {

// The radius is used as given, in scene units, with no zoom conversion as in entity_at, and only
// bounding rectangles are tested, so the result is coarse. Each hit item is walked up to its first
// ancestor that maps to an entity; that entity is kept once, and only if it is alive and that item
// is visible.
std::vector<dxf::Entity*> Canvas::nearby_entities(QPointF position, double radius) const
{
    const QRectF square(position.x() - radius, position.y() - radius, 2 * radius, 2 * radius);
    std::vector<dxf::Entity*> out;
    for (QGraphicsItem* item : scene->items(square, Qt::IntersectsItemBoundingRect)) {
        for (QGraphicsItem* it = item; it; it = it->parentItem()) {
            const auto found = entity_from_item.find(it);
            if (found == entity_from_item.end()) continue;
            dxf::Entity* e = found->second;
            if (e->alive() && it->isVisible() && std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
            break;
        }
    }
    return out;
}

// The pixel tolerance becomes drawing units by dividing by the zoom: 6 px at zoom 2 gives a
// half-side of 3. A zoom of 0 or below uses the pixels unchanged. Items are tested by shape and
// the first match is returned; a dead or hidden mapped ancestor does not stop the walk up the
// parents.
dxf::Entity* Canvas::entity_at(QPointF position, double tolerance_px) const
{
    const double z = zoom();
    const double half = z > 0 ? tolerance_px / z : tolerance_px;
    const QRectF square(position.x() - half, position.y() - half, 2 * half, 2 * half);
    for (QGraphicsItem* item : scene->items(square, Qt::IntersectsItemShape)) {
        for (QGraphicsItem* it = item; it; it = it->parentItem()) {
            const auto found = entity_from_item.find(it);
            if (found != entity_from_item.end() && found->second->alive() && it->isVisible()) return found->second;
        }
    }
    return nullptr;
}

void Canvas::set_hovered(dxf::Entity*) {}

}  // namespace korvel
