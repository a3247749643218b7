// The entity items painted by the canvas itself, under every other scene item. Qt's own item
// painting keeps, per item and per paint, a record of where the item was drawn and a style
// option: for a drawing of a hundred thousand items that costs more than the drawing. The items
// stay in the scene (picking, selection and Qt's index see them) but carry no contents for Qt;
// this layer finds those in an exposed rectangle through its own grid and paints them in the
// order they were added, which is the drawing's order.
#pragma once

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QRectF>
#include <QTransform>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class QGraphicsItem;
class QPainter;
class QWidget;

namespace dxf {
class Entity;
}

namespace korvel {

class SideThread;

// What the layer keeps of an item so that, small in the view, it is painted without reading the
// item: a drawing seen whole is mostly such items, scattered in memory.
struct ItemLook {
    bool visible = true;
    // Under a pixel (its scene bounds), the item shows as a dot of this pen; none: as itself.
    std::optional<QPen> dot;
    // The item paints nothing while this scene length is under a pixel (0: never blank).
    double blank_size = 0;
};
// Defined with the entity items, which know how each kind shows when small.
ItemLook look_of(const QGraphicsItem& item);

class EntityLayer {
public:
    EntityLayer();
    ~EntityLayer();

    // `item`, drawn for `entity`, joins the layer on top of the others; its scene bounds are read now.
    void add(QGraphicsItem* item, dxf::Entity* entity);
    // The items of `entities` (one each, in the same order) join on top in that order, with the
    // scene bounds given; for many items at once, faster than one by one.
    void add(const std::vector<dxf::Entity*>& entities, const std::vector<std::pair<QGraphicsItem*, QRectF>>& items);
    void remove(QGraphicsItem* item);
    void clear();
    std::size_t size() const { return index_.size(); }
    // Sets up the grid over `bounds` for about `expected` items; items already held are placed again.
    void reserve(const QRectF& bounds, std::size_t expected);

    // The visible items whose bounds meet `rect`, bottom first.
    std::vector<QGraphicsItem*> items_in(const QRectF& rect) const;
    // Calls `visit(entity, item, bounds)` for the visible items whose bounds meet `rect`, topmost
    // first, until it returns false. Picking and snapping read the entity and the bounds kept
    // here rather than asking the item or a map of the canvas for each candidate.
    template <class Visit>
    void visit_top_first(const QRectF& rect, Visit&& visit) const
    {
        const std::vector<std::uint32_t> ids = candidates(rect);
        for (auto it = ids.rbegin(); it != ids.rend(); ++it) {
            const Slot& slot = slots_[*it];
            if (slot.visible && !visit(slot.entity, slot.item, slot.bounds)) return;
        }
    }
    // Paints the items meeting `rect` (scene coordinates) with the painter's transformation as the view's.
    void paint(QPainter* painter, const QRectF& rect, QWidget* widget) const;

    // Paints the layer for a view from an image of it kept for the view's transformation and
    // size: a repaint that changes nothing in the drawing (the cursor, a marker, a preview
    // moving) copies pixels. Only the parts invalidated since are painted again. `rect` is the
    // exposed part in scene coordinates, the painter's transformation the view's.
    void paint_cached(QPainter* painter, const QRectF& rect, QWidget* viewport);
    // An item of the layer changed within `scene_rect`; everything when null.
    void invalidate(const QRectF& scene_rect = {});
    // `item` (of the layer) changed how it looks, within `scene_rect`.
    void changed(const QGraphicsItem* item, const QRectF& scene_rect);
    // `item` (of the layer) was shown or hidden: its record follows.
    void visibility_changed(const QGraphicsItem* item);
    bool contains(const QGraphicsItem* item) const { return index_.count(const_cast<QGraphicsItem*>(item)) != 0; }
    // The entity `item` is drawn for; none when the item is not in the layer.
    dxf::Entity* entity_of(const QGraphicsItem* item) const;

    // While many items change at once (a layer hidden, restyled): each change only forgets what
    // was kept of the item, and the whole image is painted again at the end, instead of each
    // change working out the rectangle it dirties.
    class Batch {
    public:
        explicit Batch(EntityLayer& layer) : layer_(layer), was_(layer.batching_) { layer.batching_ = true; }
        ~Batch()
        {
            layer_.batching_ = was_;
            layer_.invalidate();
        }
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        EntityLayer& layer_;
        bool was_;
    };
    bool batching() const { return batching_; }

    // While one entity's item is replaced by one that differs only within a known rectangle (a
    // vertex of a long polyline dragged), the repaint keeps to that rectangle.
    class DamageLimit {
    public:
        DamageLimit(EntityLayer& layer, const QRectF& scene_rect) : layer_(layer), was_(layer.damage_limit_)
        {
            layer.damage_limit_ = scene_rect;
        }
        ~DamageLimit() { layer_.damage_limit_ = was_; }
        DamageLimit(const DamageLimit&) = delete;
        DamageLimit& operator=(const DamageLimit&) = delete;

    private:
        EntityLayer& layer_;
        std::optional<QRectF> was_;
    };
    // What a change of an item within `scene_rect` repaints: the limit while there is one.
    QRectF damage(const QRectF& scene_rect) const { return damage_limit_.value_or(scene_rect); }

private:
    // What a paint draws, decided on the caller's thread so that drawing reads the items only:
    // the items to draw bottom first, as dots or as themselves.
    struct Step {
        std::uint32_t id;
        // Index of the item's own transformation in `placed`; -1: the view's alone.
        std::int32_t placed;
        bool dot;
        bool selected;
    };
    struct Plan {
        std::vector<Step> steps;
        std::vector<QTransform> placed;
    };
    // `rect` (scene) padded by what cosmetic pens reach at `scale` pixels per unit.
    static QRectF padded(const QRectF& rect, double scale);
    Plan plan(const QRectF& rect, double scale) const;
    // Draws the steps of `plan` meeting `rect` with the painter's transformation as the view's;
    // with `costs` (one per step), adds there the microseconds each item took.
    void draw(QPainter* painter, const Plan& plan, const QRectF& rect, QWidget* widget, float* costs = nullptr) const;
    // Paints the device rectangle `r` of the kept image on this thread and the side thread, each
    // a band of rows of its own.
    void paint_in_bands(const QRect& r, const QTransform& view, QPainter::RenderHints hints);
    // Whether the side thread runs, started on first need; false when it cannot be.
    bool side_thread();

    struct Slot {
        QGraphicsItem* item = nullptr;
        dxf::Entity* entity = nullptr;
        QRectF bounds;
        // The item's own visibility, kept here so that a query does not reach into the item.
        bool visible = true;
        // Read from the item when first painted, forgotten when it changes.
        mutable std::optional<ItemLook> look;
        // Microseconds its last paint shared between threads took; negative: not known.
        float cost = -1;
    };
    // Moves the kept image along a pan to `view`; it stays out of date when that is no pan.
    void follow_pan(const QTransform& view);
    void place(std::uint32_t id);
    // Places the slots from `first` on, each cell's list grown once.
    void place_from(std::uint32_t first);
    // Items drawn outside the grid: the grid grows to hold them once they are many.
    void grow_if_loose();
    void rebuild();
    // The range of grid cells covering `r`, false when outside the grid.
    bool cells_of(const QRectF& r, int& c0, int& r0, int& c1, int& r1) const;
    // Those cells when the item is listed in cells, false when it is loose.
    bool in_cells(const QRectF& b, int& c0, int& r0, int& c1, int& r1) const;
    std::vector<std::uint32_t> candidates(const QRectF& rect) const;

    std::vector<Slot> slots_;
    std::unordered_map<QGraphicsItem*, std::uint32_t> index_;
    std::size_t removed_ = 0;
    QRectF grid_;
    int cols_ = 0, rows_ = 0;
    double cell_ = 1;
    std::vector<std::vector<std::uint32_t>> cells_;
    // Items too large for the cells or outside the grid, checked by every query.
    std::vector<std::uint32_t> loose_;
    mutable std::vector<std::uint32_t> stamps_;
    mutable std::uint32_t stamp_ = 0;

    QImage cache_;
    QTransform cache_transform_;
    // Device rectangles of the cache to paint again; past a few dozen the whole image is.
    std::vector<QRect> dirty_;
    bool all_dirty_ = true;
    std::unique_ptr<SideThread> side_;
    bool no_side_ = false;
    bool batching_ = false;
    std::optional<QRectF> damage_limit_;
};

// The entity of each item of a layer, read as a map from item to entity is: the layer's records
// answer, so that the canvas keeps no second map in step with them.
class ItemEntities {
public:
    explicit ItemEntities(const EntityLayer& layer) : layer_(&layer) {}
    std::size_t size() const { return layer_->size(); }
    std::size_t count(const QGraphicsItem* item) const { return layer_->contains(item) ? 1 : 0; }
    // Throws std::out_of_range for an item the layer does not hold, as a map does.
    dxf::Entity* at(const QGraphicsItem* item) const;

private:
    const EntityLayer* layer_;
};

// The parent of every entity item in the scene. Its bounds are empty and it clips its children to
// them, so Qt's painting and Qt's own queries stop at it: with a hundred thousand entity items,
// every paint and every mouse event would otherwise walk them all. The entity layer paints them
// and answers the canvas's picking; selection, visibility and flags stay Qt's.
class EntityRoot : public QGraphicsItem {
public:
    enum { Type = UserType + 100 };
    EntityRoot() { setFlag(ItemClipsChildrenToShape); }
    int type() const override { return Type; }
    QRectF boundingRect() const override { return {}; }
    void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}
};

// The entity item that `item` is, or belongs to (climbing from a preview's or a group's parts).
const QGraphicsItem* entity_top(const QGraphicsItem* item);

// Whether `item`, of scene bounds `bounds`, meets `scene_rect` the way Qt's scene queries test it
// in `mode` (bounding rectangle or shape, intersecting or contained), ignoring the root's clipping.
bool meets_item(const QGraphicsItem* item, const QRectF& bounds, const QRectF& scene_rect, Qt::ItemSelectionMode mode);

// The canvas's scene: its background holds the entity layer, so that the view and every
// rendering of the scene (images, tests) paint the entities under the other items.
class EntityScene : public QGraphicsScene {
public:
    using QGraphicsScene::QGraphicsScene;
    EntityLayer& layer() { return layer_; }

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
    EntityLayer layer_;
};

// The entity layer of a canvas's scene (an EntityScene).
EntityLayer& entity_layer(QGraphicsScene* scene);

}  // namespace korvel
