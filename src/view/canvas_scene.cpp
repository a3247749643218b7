// The canvas's entity items: scene synchronisation with the document, previews, outlines and
// styles.
#include "canvas.h"
#include "editing_overlay.h"
#include "infinite_line_item.h"
#include "logging.h"

#include "entity_items.h"
#include "entity_layer.h"
#include "entity_style.h"
#include "scene_build.h"
#include "batch_repaint.h"

#include "core/document.h"
#include "core/geometry.h"
#include "dxf/drawing.h"

#include <QDebug>
#include <QGraphicsScene>

#include <algorithm>
#include <cmath>
#include <utility>

namespace korvel {

namespace {

// Grows every side by the fraction of the larger side, but by at least one drawing unit, so a
// zero-size rectangle still gets a margin: a 100 by 40 rectangle with fraction 0.25 gains 25 on
// each side and becomes 150 by 90.
QRectF padded(const QRectF& r, double fraction)
{
    const double m = std::max(fraction * std::max(r.width(), r.height()), 1.0);
    return r.adjusted(-m, -m, m, m);
}

}  // namespace

// The item of the entity being dragged goes straight into the scene instead of under the entity
// root; set_dragged_entity moves it back under the root once another entity, or none, is dragged.
void Canvas::join_scene(QGraphicsItem* item, dxf::Entity* entity)
{
    // The entity layer paints it; for Qt it has no contents.
    item->setFlag(QGraphicsItem::ItemHasNoContents);
    if (entity == dragged_entity_) scene->addItem(item);
    else item->setParentItem(entity_root());
    entity_layer(scene).add(item, entity);
    repaint_item(item);
}

// Created and added to the scene on the first call; every later call returns that same item.
QGraphicsItem* Canvas::entity_root() const
{
    if (!entity_root_) {
        entity_root_ = new EntityRoot;
        scene->addItem(entity_root_);
    }
    return entity_root_;
}

StyleOptions Canvas::item_options() const
{
    StyleOptions options{lineweight_px_per_mm};
    options.folder = drawing_folder;
    return options;
}

// A null entity gives no item; the builder may throw, so callers that build for the scene catch
// and report the failure.
QGraphicsItem* Canvas::create_item(dxf::Entity* entity)
{
    if (!entity) return nullptr;
    return build_entity_item(*entity, item_options());
}

// Previews are never selectable. A given pen replaces the pen of the item itself or of each piece
// of a group's content; the group takes its own copy of the content first, so alike references
// sharing it keep their pens. Children of a non-group item are not given the pen.
QGraphicsItem* Canvas::create_preview_item(dxf::Entity* entity, const std::optional<QPen>& pen)
{
    QGraphicsItem* item = nullptr;
    try {
        item = create_item(entity);
    } catch (const std::exception& e) {
        report_failure(*entity, e.what());
        return nullptr;
    }
    if (!item) return nullptr;
    item->setFlag(QGraphicsItem::ItemIsSelectable, false);
    if (pen) {
        auto give_pen = [&](QGraphicsItem* it) {
            if (auto* shape = dynamic_cast<QAbstractGraphicsShapeItem*>(it)) shape->setPen(*pen);
            else if (auto* line = dynamic_cast<QGraphicsLineItem*>(it)) line->setPen(*pen);
        };
        if (auto* group = dynamic_cast<GroupItem*>(item)) {
            group->own_content();
            for (const auto& child : group->content()) give_pen(child.get());
        } else {
            give_pen(item);
        }
    }
    return item;
}

// The asserts require that the entity has no item yet, which on_entity_added checks first, and
// that items_map stays as large as entity_from_item. The layer state is applied after the item has
// joined the scene.
void Canvas::add_entity_item(dxf::Entity* entity)
{
    QGraphicsItem* item = nullptr;
    try {
        item = create_item(entity);
    } catch (const std::exception& e) {
        report_failure(*entity, e.what());
        return;
    }
    if (!item) return;
    join_scene(item, entity);
    [[maybe_unused]] const bool fresh = items_map.emplace(entity, item).second;
    Q_ASSERT(fresh);
    Q_ASSERT(items_map.size() == entity_from_item.size());
    apply_layer_state(entity, item);
}

// Does nothing for an entity without an item. The item is repainted while still in the entity
// layer, so the area it covered is redrawn once it is gone; it then leaves the layer, the scene
// and memory, in that order.
void Canvas::remove_entity_item(dxf::Entity* entity)
{
    const auto it = items_map.find(entity);
    if (it == items_map.end()) return;
    QGraphicsItem* item = it->second;
    items_map.erase(it);
    Q_ASSERT(entity_layer(scene).entity_of(item) == entity);
    repaint_item(item);
    entity_layer(scene).remove(item);
    scene->removeItem(item);
    delete item;
}

// Only a rectangle both empty and null is ignored. A rectangle outside the current one makes the
// union grow by a quarter: current 0,0 100x100 and a new 150,0 10x10 give the union 0,0 160x100,
// padded by 40 to -40,-40 240x180.
void Canvas::grow_scene_rect(const QRectF& rect)
{
    if (rect.isEmpty() && rect.isNull()) return;
    const QRectF current = scene->sceneRect();
    if (current.contains(rect)) return;
    scene->setSceneRect(padded(current.united(rect), 0.25));
}

// The pending items are settled before the map is read. Null, dead or already-drawn entities are
// skipped; the scene rectangle grows only for items that count in the extent.
void Canvas::on_entity_added(dxf::Entity* entity)
{
    if (gathered(entity)) return;
    settle_scene();
    if (!entity || items_map.count(entity) || !entity->alive()) return;
    add_entity_item(entity);
    if (const auto it = items_map.find(entity); it != items_map.end() && counts_in_extent(*it->second))
        grow_scene_rect(it->second->sceneBoundingRect());
}

void Canvas::on_entity_removed(dxf::Entity* entity)
{
    if (gathered(entity)) return;
    settle_scene();
    remove_entity_item(entity);
}

// The item is rebuilt by removing and adding it. The guard sets rebuilding for the whole rebuild
// and resets it on leaving, so on_selection_changed ignores the removal of a selected item. The
// selection is then put back and highlighted on the new item, if one was made, and an overlay
// editing this entity follows the new geometry.
void Canvas::on_entity_modified(dxf::Entity* entity)
{
    if (gathered(entity)) return;
    settle_scene();
    const auto it = items_map.find(entity);
    if (it == items_map.end()) return;
    const bool selected = it->second->isSelected();
    struct Flag {
        bool& value;
        explicit Flag(bool& v) : value(v) { value = true; }
        ~Flag() { value = false; }
    } guard(rebuilding);
    remove_entity_item(entity);
    on_entity_added(entity);
    if (selected)
        if (const auto now = items_map.find(entity); now != items_map.end()) {
            now->second->setSelected(true);
            highlight(now->second);
        }
    if (current_transform_overlay && current_transform_overlay->entity == entity) current_transform_overlay->update_geometry();
}

// Progress runs from 0 to 0.8 while items are built and reaches 0.8 before they are handed over.
// The scene rectangle is the built extent padded by 2%, left unchanged when that extent is null.
void Canvas::populate_scene()
{
    const BatchRepaint batch(viewport());
    // Building the items is most of the time; handing them to the entity layer the rest.
    std::function<void(double)> building;
    if (build_progress) building = [this](double fraction) { build_progress(0.8 * fraction); };
    BuiltItems built = build_scene_items(document->modelspace().entities(), item_options(), building);
    const QRectF& extent = built.extent;
    if (!extent.isNull()) scene->setSceneRect(padded(extent, 0.02));
    if (build_progress) build_progress(0.8);
    // The map is filled on another thread while this one hands the items to the entity layer.
    std::vector<std::size_t> repeated;
    auto fill_map = [&] {
        items_map.reserve(items_map.size() + built.items.size());
        for (std::size_t i = 0; i < built.items.size(); ++i)
            if (!items_map.emplace(built.entities[i], built.items[i].first).second) repeated.push_back(i);
    };
    // On screen, the first frame is painted from the entity layer alone: the items join Qt's
    // scene (selection, visibility) once it is shown, or before anything needs them.
    auto fill_layer = [&] {
        unsettled_.reserve(unsettled_.size() + built.items.size());
        for (const auto& [item, bounds] : built.items) unsettled_.push_back(item);
        entity_layer(scene).clear();
        entity_layer(scene).reserve(extent, built.items.size());
        entity_layer(scene).add(built.entities, built.items);
    };
    // The last argument is true only when at least THREADED_BUILD_MIN items were built.
    run_beside(fill_map, fill_layer, built.items.size() >= THREADED_BUILD_MIN);
    // An entity listed twice keeps its first item.
    for (const std::size_t i : repeated) {
        QGraphicsItem* item = built.items[i].first;
        entity_layer(scene).remove(item);
        unsettled_.erase(std::find(unsettled_.begin(), unsettled_.end(), item));
        delete item;
    }
    // A hidden canvas parents its items at once, since no first frame will do it.
    if (!isVisible()) settle_scene();
}

// unsettled_ is emptied before any item is parented, so a second call does nothing. Most methods
// call this first so that items have the entity root as parent before their selection, visibility
// or map entry is used.
void Canvas::settle_scene() const
{
    if (unsettled_.empty()) return;
    const std::vector<QGraphicsItem*> items = std::exchange(unsettled_, {});
    QGraphicsItem* root = entity_root();
    for (QGraphicsItem* item : items) item->setParentItem(root);
}

// Only the types in BOUNDARY_TYPES give a path, and only for alive entities. Lines, circles and
// arcs use the first piece of their geometry only. Any other kind is read from its group item:
// path, ellipse and line pieces are mapped by their content transform, then by the group's scene
// transform; other pieces are ignored, and a result with no piece is nullopt.
std::optional<QPainterPath> Canvas::boundary_path(dxf::Entity* entity) const
{
    if (!entity || !entity->alive()) return std::nullopt;
    const std::string_view t = entity->type();
    if (std::find(BOUNDARY_TYPES.begin(), BOUNDARY_TYPES.end(), t) == BOUNDARY_TYPES.end()) return std::nullopt;
    QPainterPath path;
    const EntityKind kind = kind_of(*entity);
    if (kind == EntityKind::Line || kind == EntityKind::Circle || kind == EntityKind::Arc) {
        const std::optional<Geometry> g = geometry_of(*entity);
        if (!g || g->pieces.empty()) return std::nullopt;
        path = piece_path(g->pieces.front());
    } else if (kind == EntityKind::LwPolyline) {
        path = lwpolyline_path(*entity);
    } else if (kind == EntityKind::Polyline) {
        path = polyline_path(*entity);
    } else if (kind == EntityKind::Ellipse || kind == EntityKind::Spline) {
        path = flattened_path(*entity);
    } else {
        const auto it = items_map.find(entity);
        if (it == items_map.end()) return std::nullopt;
        auto* group = dynamic_cast<GroupItem*>(it->second);
        if (!group) return std::nullopt;
        for (const auto& owned : group->content()) {
            const QGraphicsItem* child = owned.get();
            QPainterPath own;
            if (auto* p = dynamic_cast<const QGraphicsPathItem*>(child)) own = p->path();
            else if (auto* e = dynamic_cast<const QGraphicsEllipseItem*>(child)) own.addEllipse(e->rect());
            else if (auto* l = dynamic_cast<const QGraphicsLineItem*>(child)) {
                own.moveTo(l->line().p1());
                own.lineTo(l->line().p2());
            }
            if (!own.isEmpty()) path.addPath(GroupItem::content_transform(child).map(own));
        }
        path = group->sceneTransform().map(path);
        if (path.isEmpty()) return std::nullopt;
    }
    return path;
}

// Walks the modelspace in its own order and skips entities without an item, dead ones and hidden
// ones. A failure on one entity is logged and the walk goes on.
std::vector<std::pair<dxf::Entity*, QPainterPath>> Canvas::boundary_paths() const
{
    std::vector<std::pair<dxf::Entity*, QPainterPath>> out;
    for (dxf::Entity* entity : document->modelspace().entities()) {
        const auto it = items_map.find(entity);
        if (it == items_map.end() || !entity->alive() || !it->second->isVisible()) continue;
        try {
            if (auto path = boundary_path(entity); path && !path->isEmpty()) out.emplace_back(entity, *path);
        } catch (const std::exception& e) {
            qCWarning(view_log) << "Contour illisible :" << e.what();
        }
    }
    return out;
}

QColor Canvas::get_entity_color(dxf::Entity* entity) const { return korvel::get_entity_color(*entity); }

std::int64_t Canvas::get_entity_lineweight(dxf::Entity* entity) const
{
    return korvel::get_entity_lineweight(*entity);
}

void Canvas::apply_style(QGraphicsItem* item, dxf::Entity* entity, std::optional<double> export_auto_width_px) const
{
    korvel::apply_style(item, *entity, StyleOptions{lineweight_px_per_mm, export_auto_width_px});
}

// An absent or zero scale falls back to SCREEN_PX_PER_MM. apply_style overwrites the selection
// colour, so highlighted_ is emptied: on_selection_changed then highlights every selected entity
// again. The pen and layer caches are shared by all items of the pass.
void Canvas::update_styles(std::optional<double> export_auto_width_px, std::optional<double> px_per_mm)
{
    lineweight_px_per_mm = px_per_mm && *px_per_mm != 0 ? *px_per_mm : SCREEN_PX_PER_MM;
    settle_scene();
    const BatchRepaint batch(viewport());
    const EntityLayer::Batch quiet(entity_layer(scene));
    highlighted_.clear();
    PenCache pens;
    LayerCache layers;
    const StyleOptions options{lineweight_px_per_mm, export_auto_width_px, &pens, &layers};
    for (const auto& [entity, item] : items_map)
        if (entity->alive()) korvel::apply_style(item, *entity, options);
}

void Canvas::apply_layer_state(dxf::Entity* entity, QGraphicsItem* item) const
{
    korvel::apply_layer_state(*entity, item);
}

void Canvas::update_layer_states()
{
    settle_scene();
    const BatchRepaint batch(viewport());
    const EntityLayer::Batch quiet(entity_layer(scene));
    LayerCache layers;
    for (const auto& [entity, item] : items_map)
        if (entity->alive()) korvel::apply_layer_state(*entity, item, &layers);
}

// A change to every layer restyles and resets all items. Otherwise each changed layer's state is
// read once before the loop rather than once per item.
void Canvas::on_layers_changed()
{
    const LayerLooks::Changes changes = layer_looks_.update(document->dxf_doc());
    if (changes.empty()) return;
    if (changes.all) {
        update_styles();
        update_layer_states();
        return;
    }
    settle_scene();
    // The state each changed layer gives its items, read once: shown unless off, selectable
    // unless locked. A layer no longer in the table leaves its items as they are.
    struct State {
        std::string_view name;
        std::optional<std::pair<bool, bool>> shown_selectable;
    };
    std::vector<State> states;
    for (const std::string& name : changes.state) {
        const dxf::Table* table = document->dxf_doc().layers();
        const dxf::Entity* record = table ? table->get(name) : nullptr;
        // Bit 4 of group code 70 marks a locked layer: a value of 4 gives a non-selectable item, a
        // value of 1 a selectable one.
        states.push_back({name, record ? std::optional(std::pair(!hides(*record),
                                                                 (record->get_int(70).value_or(0) & 4) == 0))
                                       : std::nullopt});
    }
    // Layer names are compared without regard to case, both here and for the states below.
    auto restyled = [&](std::string_view layer) {
        return std::any_of(changes.restyle.begin(), changes.restyle.end(),
                           [&](const std::string& n) { return dxf::iequals(n, layer); });
    };
    const BatchRepaint batch(viewport());
    const EntityLayer::Batch quiet(entity_layer(scene));
    PenCache pens;
    LayerCache layers;
    const StyleOptions options{lineweight_px_per_mm, std::nullopt, &pens, &layers};
    for (const auto& [entity, item] : items_map) {
        if (!entity->alive()) continue;
        const std::string_view layer = entity->layer();
        if (restyled(layer)) {
            // The selection and the hover colour are put back over the layer's.
            if (item->isSelected() || entity == hovered_) restyle(entity);
            else korvel::apply_style(item, *entity, options);
        }
        // Every item is checked against every changed layer; a layer whose record is gone gives
        // nullopt and is passed over.
        for (const State& state : states)
            if (state.shown_selectable && dxf::iequals(state.name, layer)) {
                item->setVisible(state.shown_selectable->first);
                item->setFlag(QGraphicsItem::ItemIsSelectable, state.shown_selectable->second);
            }
    }
}

}  // namespace korvel
