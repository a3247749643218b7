// The items of many entities changed by one command, rebuilt together. One at a time, Qt
// renumbers the entity root's children after every removal followed by an addition, and looks for
// each removed child from the front of the list, which makes a change of the whole drawing take
// time quadratic in its size. Together, the old items are sunk below the others, so that Qt's
// sort of the children puts them first, where each removal finds its item at once; the new items
// join after, and the children are renumbered once.
#include "canvas.h"

#include "batch_repaint.h"
#include "editing_overlay.h"
#include "entity_layer.h"
#include "scene_build.h"

#include "core/document.h"
#include "core/history.h"

#include <QGraphicsScene>
#include <QScopedValueRollback>

#include <algorithm>
#include <limits>
#include <utility>

namespace korvel {

void Canvas::on_batch_started() { ++batch_depth_; }

void Canvas::on_batch_finished()
{
    Q_ASSERT(batch_depth_ > 0);
    if (--batch_depth_ > 0) return;
    const std::vector<dxf::Entity*> entities = std::exchange(batch_entities_, {});
    std::vector<dxf::Entity*> restyled = std::exchange(batch_restyled_, {});
    // An item built again has its style already.
    if (!batch_seen_.empty())
        std::erase_if(restyled, [this](dxf::Entity* e) { return batch_seen_.count(e) > 0; });
    batch_seen_.clear();
    rebuild_items(entities);
    restyle_items(restyled);
}

void Canvas::on_entity_restyled(dxf::Entity* entity)
{
    if (batch_depth_ > 0) batch_restyled_.push_back(entity);
    else restyle_items({entity});
}

void Canvas::restyle_items(const std::vector<dxf::Entity*>& entities)
{
    if (entities.empty()) return;
    settle_scene();
    bool left_selection = false;
    {
        const BatchRepaint batch(viewport());
        const EntityLayer::Batch quiet(entity_layer(scene));
        // An item hidden by its new layer leaves the selection: told once, after them all.
        const QScopedValueRollback quiet_selection(rebuilding, true);
        PenCache pens;
        LayerCache layers;
        const StyleOptions options{lineweight_px_per_mm, std::nullopt, &pens, &layers};
        for (dxf::Entity* e : entities) {
            const auto it = items_map.find(e);
            if (it == items_map.end() || !e->alive()) continue;
            QGraphicsItem* item = it->second;
            const bool selected = item->isSelected();
            korvel::apply_layer_state(*e, item, &layers);
            // Qt unselects an item it hides.
            const bool still_selected = selected && item->isVisible();
            left_selection = left_selection || selected != still_selected;
            if (e == hovered_) {
                restyle(e);
                continue;
            }
            korvel::apply_style(item, *e, options);
            // The selection's colour over the entity's, as it was.
            if (still_selected) highlight(item);
        }
    }
    if (left_selection) on_selection_changed();
}

bool Canvas::gathered(dxf::Entity* entity)
{
    if (batch_depth_ == 0) return false;
    if (batch_seen_.insert(entity).second) batch_entities_.push_back(entity);
    return true;
}

void Canvas::rebuild_items(const std::vector<dxf::Entity*>& entities)
{
    if (entities.empty()) return;
    settle_scene();
    std::unordered_set<dxf::Entity*> selected;
    std::unordered_set<QGraphicsItem*> doomed;
    for (dxf::Entity* e : entities)
        if (const auto it = items_map.find(e); it != items_map.end()) {
            if (it->second->isSelected()) selected.insert(e);
            doomed.insert(it->second);
        }
    {
        const BatchRepaint batch(viewport());
        const QScopedValueRollback quiet(rebuilding, true);
        if (!doomed.empty()) {
            for (QGraphicsItem* item : doomed) item->setZValue(std::numeric_limits<double>::lowest());
            for (QGraphicsItem* item : entity_root()->childItems()) {
                if (!doomed.count(item)) break;
                remove_entity_item(entity_layer(scene).entity_of(item));
            }
        }
        // Built as a loaded drawing's items are, on two threads when there are many.
        std::vector<dxf::Entity*> linked;
        linked.reserve(entities.size());
        for (dxf::Entity* e : entities)
            if (entity_is_linked(*document, e)) linked.push_back(e);
        const BuiltItems built = build_scene_items(linked, item_options(), {});
        QGraphicsItem* root = entity_root();
        for (std::size_t i = 0; i < built.items.size(); ++i) {
            QGraphicsItem* item = built.items[i].first;
            dxf::Entity* e = built.entities[i];
            item->setParentItem(root);
            items_map.emplace(e, item);
            if (selected.count(e)) {
                item->setSelected(true);
                highlight(item);
            }
        }
        entity_layer(scene).add(built.entities, built.items);
        Q_ASSERT(items_map.size() == entity_from_item.size());
        if (!built.extent.isNull()) grow_scene_rect(built.extent);
    }
    if (current_transform_overlay &&
        std::find(entities.begin(), entities.end(), current_transform_overlay->entity) != entities.end())
        current_transform_overlay->update_geometry();
    // Entities that left the drawing leave the selection.
    if (std::any_of(selected.begin(), selected.end(), [&](dxf::Entity* e) { return !items_map.count(e); }))
        on_selection_changed();
}

}  // namespace korvel
