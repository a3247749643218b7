/*
 * Keeps the drawing's entity items in a uniform grid of scene cells and paints them itself, into
 * an image of the viewport that is kept between frames. add records each item in a slot with its
 * scene bounds and files it in the cells it covers, or in the loose list when it leaves the grid
 * or spans too many cells. candidates gathers the slots a rectangle meets, plan turns them into
 * paint steps (tiny items become single points), and draw carries a plan out. paint_cached
 * repaints only the rectangles collected by invalidate, moves the kept pixels on a whole-pixel
 * pan, and splits large repaints into two bands, the lower one painted on a side thread. Removed
 * items leave empty slots until rebuild packs the rest together.
 */
#include "entity_layer.h"
#include "infinite_line_item.h"
#include "logging.h"

#include "side_thread.h"

#include <QGraphicsItem>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QVarLengthArray>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace korvel {

namespace {

// Unlike QRectF::intersects, a horizontal or vertical line (an empty rectangle) still meets.
bool meets(const QRectF& a, const QRectF& b)
{
    // Touching borders count as meeting: a horizontal line with top and bottom at 5 meets a
    // rectangle spanning y 0 to 10.
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

// Unlike QRectF::contains, a horizontal or vertical line (an empty rectangle) can be within.
bool within(const QRectF& inner, const QRectF& outer)
{
    return inner.left() >= outer.left() && inner.right() <= outer.right() && inner.top() >= outer.top() &&
           inner.bottom() <= outer.bottom();
}

// Moves the pixels of `image` by (dx, dy) device pixels; what is uncovered keeps stale pixels.
void shift_pixels(QImage& image, int dx, int dy)
{
    // depth is bytes per pixel; width is how many pixels of each row survive the shift, and a
    // shift of a full row or column leaves the image as it was.
    const int w = image.width(), h = image.height();
    const int width = w - std::abs(dx), depth = image.depth() / 8;
    if (width <= 0 || std::abs(dy) >= h) return;
    // Example: w 100, dx -30 gives width 70, from_x 30, to_x 0, so pixels 30..99 of each row land
    // at 0..69.
    const int from_x = std::max(0, -dx), to_x = std::max(0, dx);
    auto move_row = [&](int y) {
        // memmove, not memcpy: with dy 0 a row is copied onto itself, and the two ranges overlap.
        std::memmove(image.scanLine(y) + std::ptrdiff_t(to_x) * depth,
                     image.constScanLine(y - dy) + std::ptrdiff_t(from_x) * depth, std::size_t(width) * depth);
    };
    // Rows are moved in the order that never overwrites a row still to be read.
    if (dy > 0)
        for (int y = h - 1; y >= dy; --y) move_row(y);
    else
        for (int y = 0; y < h + dy; ++y) move_row(y);
}

// Makes the device rectangle `r` of the painter's image transparent.
void clear_pixels(QPainter& p, const QRect& r)
{
    // Source mode writes the transparent colour itself; the default SourceOver would blend it in
    // and leave the old pixels as they were. Items painted afterwards need SourceOver again.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(r, Qt::transparent);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Whether `b` is `a` followed by a whole number of device pixels of translation; that number.
std::optional<QPoint> pixel_shift(const QTransform& a, const QTransform& b, qreal ratio)
{
    // Only translation may differ: equal scale and rotation terms, and no shear or perspective in
    // either transform.
    if (a.m11() != b.m11() || a.m12() != b.m12() || a.m21() != b.m21() || a.m22() != b.m22() ||
        a.type() > QTransform::TxRotate || b.type() > QTransform::TxRotate)
        return std::nullopt;
    // The offset in device pixels. With ratio 2, a logical move of 12.5 gives 25 and is accepted,
    // while 12.25 gives 24.5 and is not; the 1e-6 margin absorbs rounding.
    const double dx = (b.dx() - a.dx()) * ratio, dy = (b.dy() - a.dy()) * ratio;
    if (std::abs(dx - std::round(dx)) > 1e-6 || std::abs(dy - std::round(dy)) > 1e-6) return std::nullopt;
    return QPoint(int(std::round(dx)), int(std::round(dy)));
}

// Repaints of at least this many pixels are shared between two threads.
constexpr qint64 BANDED_FROM_PIXELS = 256 * 256;

// An item covering more cells than this is checked by every query rather than listed in each.
constexpr long long MAX_CELLS_PER_ITEM = 64;
// About this many items a cell.
constexpr double ITEMS_PER_CELL = 8;

}  // namespace

EntityLayer::EntityLayer() = default;
EntityLayer::~EntityLayer() = default;

// Null items and items already indexed are ignored. A slot's id is its position in slots_, and
// stamps_ always keeps the same length as slots_ for candidates.
void EntityLayer::add(QGraphicsItem* item, dxf::Entity* entity)
{
    Q_ASSERT(entity);
    if (!item || index_.count(item)) return;
    const auto id = std::uint32_t(slots_.size());
    // An empty look is worked out on the first plan; a cost of -1 means the item has not been
    // timed yet.
    slots_.push_back(Slot{item, entity, item->sceneBoundingRect().normalized(), item->isVisible(), std::nullopt, -1});
    invalidate(slots_.back().bounds);
    stamps_.push_back(0);
    index_.emplace(item, id);
    place(id);
    grow_if_loose();
}

// Batch form: the caller supplies each item's bounds, and entities[i] belongs to items[i]. The
// cells are filled in one counted pass after all the slots are pushed.
void EntityLayer::add(const std::vector<dxf::Entity*>& entities,
                      const std::vector<std::pair<QGraphicsItem*, QRectF>>& items)
{
    Q_ASSERT(entities.size() == items.size());
    const auto first = std::uint32_t(slots_.size());
    slots_.reserve(slots_.size() + items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& [item, bounds] = items[i];
        // The emplace both rejects an item already indexed and records the id of the slot pushed
        // next.
        if (!item || !index_.emplace(item, std::uint32_t(slots_.size())).second) continue;
        slots_.push_back(Slot{item, entities[i], bounds.normalized(), item->isVisible(), std::nullopt, -1});
        invalidate(slots_.back().bounds);
    }
    stamps_.resize(slots_.size(), 0);
    place_from(first);
    grow_if_loose();
}

void EntityLayer::grow_if_loose()
{
    // The grid is resized only when the loose list exceeds max(256, a quarter of the indexed
    // items). With 2000 items that is 500 loose ones.
    if (loose_.size() <= std::max<std::size_t>(256, index_.size() / 4)) return;
    // The new grid covers the old grid plus the bounds of every live item for which
    // counts_in_extent holds, sized for twice the current count.
    QRectF all = grid_;
    for (const Slot& s : slots_)
        if (s.item && counts_in_extent(*s.item)) all = all.isNull() ? s.bounds : all.united(s.bounds);
    reserve(all, index_.size() * 2);
}

// The slot stays, with a null item, so the ids held by cells_ and loose_ stay valid.
void EntityLayer::remove(QGraphicsItem* item)
{
    const auto it = index_.find(item);
    if (it == index_.end()) return;
    invalidate(slots_[it->second].bounds);
    slots_[it->second].item = nullptr;
    index_.erase(it);
    // Slots are packed only when more than 1024 are dead and they are over half of all slots, so
    // single removals stay cheap.
    if (++removed_ > 1024 && removed_ > slots_.size() / 2) rebuild();
}

void EntityLayer::clear()
{
    slots_.clear();
    stamps_.clear();
    index_.clear();
    removed_ = 0;
    grid_ = {};
    // With no columns, candidates scans every slot and cells_of finds nothing.
    cols_ = rows_ = 0;
    cells_.clear();
    loose_.clear();
    invalidate();
}

// Square cells, about one for every eight expected items. Example: bounds 1000×500 with 40000
// expected give 5000 cells, a cell of sqrt(500000/5000) = 10, and 100 columns by 50 rows. Each
// side is capped at 4096.
void EntityLayer::reserve(const QRectF& bounds, std::size_t expected)
{
    grid_ = bounds.normalized();
    // The floors keep a degenerate, zero-area grid from producing a zero cell size and a division
    // by zero.
    const double area = std::max(grid_.width() * grid_.height(), 1e-12);
    const double cells = std::clamp(double(expected) / ITEMS_PER_CELL, 1.0, double(1 << 20));
    cell_ = std::max(std::sqrt(area / cells), 1e-9);
    cols_ = std::clamp(int(std::ceil(grid_.width() / cell_)), 1, 4096);
    rows_ = std::clamp(int(std::ceil(grid_.height() / cell_)), 1, 4096);
    // rebuild replaces slots_ and index_ wholesale, so the containers are reserved only after it.
    rebuild();
    slots_.reserve(expected);
    stamps_.reserve(expected);
    index_.reserve(expected);
}

// Slot ids change here, so the stamps restart and every cell and loose list is filled again from
// scratch.
void EntityLayer::rebuild()
{
    // Removed slots go; the order of the others stays.
    std::vector<Slot> kept;
    kept.reserve(index_.size());
    for (const Slot& s : slots_)
        if (s.item) kept.push_back(s);
    slots_ = std::move(kept);
    stamps_.assign(slots_.size(), 0);
    stamp_ = 0;
    removed_ = 0;
    index_.clear();
    index_.reserve(slots_.size());
    cells_.assign(std::size_t(cols_) * std::size_t(rows_), {});
    loose_.clear();
    for (std::uint32_t id = 0; id < slots_.size(); ++id) index_.emplace(slots_[id].item, id);
    place_from(0);
}

// Returns false with no grid or when r misses the grid. Otherwise the indices are clamped, so a
// rectangle running past the grid maps to the edge cells. With grid left 0 and cell 10, x = 25
// falls in column 2.
bool EntityLayer::cells_of(const QRectF& r, int& c0, int& r0, int& c1, int& r1) const
{
    if (cols_ == 0 || !meets(r, grid_)) return false;
    auto col = [&](double x) { return std::clamp(int(std::floor((x - grid_.left()) / cell_)), 0, cols_ - 1); };
    auto row = [&](double y) { return std::clamp(int(std::floor((y - grid_.top()) / cell_)), 0, rows_ - 1); };
    c0 = col(r.left()), c1 = col(r.right()), r0 = row(r.top()), r1 = row(r.bottom());
    return true;
}

bool EntityLayer::in_cells(const QRectF& b, int& c0, int& r0, int& c1, int& r1) const
{
    // An item is filed in cells only when it lies wholly inside the grid and covers at most 64
    // cells; a 9×8 block of 72 cells goes to loose_.
    return within(b, grid_) && cells_of(b, c0, r0, c1, r1) &&
           (long long)(c1 - c0 + 1) * (r1 - r0 + 1) <= MAX_CELLS_PER_ITEM;
}

void EntityLayer::place(std::uint32_t id)
{
    int c0, r0, c1, r1;
    if (!in_cells(slots_[id].bounds, c0, r0, c1, r1)) {
        loose_.push_back(id);
        return;
    }
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) cells_[std::size_t(r) * std::size_t(cols_) + std::size_t(c)].push_back(id);
}

// First counts how many new ids each cell will get and reserves that much, so each cell's vector
// grows only once before place fills it.
void EntityLayer::place_from(std::uint32_t first)
{
    std::vector<std::uint32_t> counts(cells_.size(), 0);
    for (std::uint32_t id = first; id < slots_.size(); ++id) {
        int c0, r0, c1, r1;
        if (!in_cells(slots_[id].bounds, c0, r0, c1, r1)) continue;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) ++counts[std::size_t(r) * std::size_t(cols_) + std::size_t(c)];
    }
    for (std::size_t i = 0; i < cells_.size(); ++i)
        if (counts[i]) cells_[i].reserve(cells_[i].size() + counts[i]);
    for (std::uint32_t id = first; id < slots_.size(); ++id) place(id);
}

// Returns live slot ids in ascending order, which is the order of adding, so items always paint in
// that order. It writes stamps_ and stamp_, so queries must not overlap.
std::vector<std::uint32_t> EntityLayer::candidates(const QRectF& rect) const
{
    std::vector<std::uint32_t> out;
    const QRectF r = rect.normalized();
    if (r.contains(grid_) || cols_ == 0) {
        // The whole grid is asked for: every slot in order, no sorting.
        for (std::uint32_t id = 0; id < slots_.size(); ++id)
            if (slots_[id].item && meets(slots_[id].bounds, r)) out.push_back(id);
        return out;
    }
    // Each query gets a fresh stamp, so a slot filed in several cells is taken once. When the
    // counter wraps to 0 every stamp is cleared, so an old mark cannot match.
    if (++stamp_ == 0) {
        std::fill(stamps_.begin(), stamps_.end(), 0);
        stamp_ = 1;
    }
    auto take = [&](std::uint32_t id) {
        if (stamps_[id] == stamp_) return;
        stamps_[id] = stamp_;
        // Cells are coarse, so each candidate's own bounds are still tested against r.
        if (slots_[id].item && meets(slots_[id].bounds, r)) out.push_back(id);
    };
    for (std::uint32_t id : loose_) take(id);
    int c0, r0, c1, r1;
    if (cells_of(r, c0, r0, c1, r1))
        for (int row = r0; row <= r1; ++row)
            for (int c = c0; c <= c1; ++c)
                for (std::uint32_t id : cells_[std::size_t(row) * std::size_t(cols_) + std::size_t(c)]) take(id);
    std::sort(out.begin(), out.end());
    return out;
}

// The visible flag is the one kept by visibility_changed, not read from the item.
std::vector<QGraphicsItem*> EntityLayer::items_in(const QRectF& rect) const
{
    std::vector<QGraphicsItem*> out;
    for (std::uint32_t id : candidates(rect))
        if (slots_[id].visible) out.push_back(slots_[id].item);
    return out;
}

// Four device pixels in scene units: at scale 2 that is 2 units. The floor keeps a zero scale from
// dividing by zero.
QRectF EntityLayer::padded(const QRectF& rect, double scale)
{
    // Cosmetic pens reach a few pixels past the geometry.
    const double px = 4.0 / std::max(scale, 1e-300);
    return rect.adjusted(-px, -px, px, px);
}

// The look is computed once and kept in the slot until changed() drops it.
EntityLayer::Plan EntityLayer::plan(const QRectF& rect, double scale) const
{
    Plan plan;
    for (std::uint32_t id : candidates(padded(rect, scale))) {
        const Slot& slot = slots_[id];
        if (!slot.look) slot.look = look_of(*slot.item);
        const ItemLook& look = *slot.look;
        if (!look.visible) continue;
        // An item narrower than one device pixel in both directions is reduced to a point in its
        // look's dot pen.
        if (look.dot && std::max(slot.bounds.width(), slot.bounds.height()) * scale < 1.0) {
            plan.steps.push_back(Step{id, -1, true, false});
            continue;
        }
        if (look.blank_size > 0 && look.blank_size * scale < 1.0) continue;
        QGraphicsItem* item = slot.item;
        const QTransform placed = item->sceneTransform();
        std::int32_t index = -1;
        // Only non-identity transforms are stored; -1 tells draw to use the view alone.
        if (!placed.isIdentity()) {
            index = std::int32_t(plan.placed.size());
            plan.placed.push_back(placed);
        }
        plan.steps.push_back(Step{id, index, false, item->isSelected()});
    }
    return plan;
}

void EntityLayer::paint(QPainter* painter, const QRectF& rect, QWidget* widget) const
{
    // The square root of the determinant is the mean of the two axis scales: a uniform zoom of 3
    // gives a determinant of 9, so the scale is 3.
    const double scale = std::sqrt(std::abs(painter->worldTransform().determinant()));
    draw(painter, plan(rect, scale), rect, widget);
}

// A band painter gets the whole plan; steps whose bounds miss its padded area are skipped. costs,
// when given, accumulates microseconds per step index.
void EntityLayer::draw(QPainter* painter, const Plan& plan, const QRectF& rect, QWidget* widget, float* costs) const
{
    const QTransform view = painter->worldTransform();
    const QRectF area = padded(rect, std::sqrt(std::abs(view.determinant())));
    QStyleOptionGraphicsItem option;
    // Most items draw in scene coordinates: the painter's transformation is set again only when
    // it changes, each change costing the engine a new set-up of its pen and brush.
    QTransform current = view;
    auto set_transform = [&](const QTransform& wanted) {
        // Also compares against the painter itself, since an item's paint may have left a
        // different transform behind.
        if (wanted != current || painter->worldTransform() != current) {
            painter->setWorldTransform(wanted);
            current = wanted;
        }
    };
    // The dots of tiny items following each other with one pen go to the engine together.
    QVarLengthArray<QPointF, 256> dots;
    const QPen* dot_pen = nullptr;
    auto flush_dots = [&] {
        if (dots.isEmpty()) return;
        set_transform(view);
        painter->setPen(*dot_pen);
        painter->drawPoints(dots.data(), int(dots.size()));
        dots.clear();
    };
    for (std::size_t k = 0; k < plan.steps.size(); ++k) {
        const Step& step = plan.steps[k];
        const Slot& slot = slots_[step.id];
        if (!meets(slot.bounds, area)) continue;
        if (step.dot) {
            const QPen& pen = *slot.look->dot;
            // A change of pen ends the batch so each run of points is drawn with its own pen.
            if (dot_pen && *dot_pen != pen) flush_dots();
            dot_pen = &pen;
            dots.append(slot.bounds.center());
            continue;
        }
        // Points are flushed before any full item, so the painting order of the plan is kept.
        flush_dots();
        option.state = step.selected ? QStyle::State_Selected : QStyle::State_None;
        // The item's scene transform is applied first, then the view.
        set_transform(step.placed < 0 ? view : plan.placed[std::size_t(step.placed)] * view);
        const auto start = costs ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
        slot.item->paint(painter, &option, widget);
        if (costs) costs[k] += std::chrono::duration<float, std::micro>(std::chrono::steady_clock::now() - start).count();
    }
    flush_dots();
    // Leaves the painter with the transform the caller gave it.
    painter->setWorldTransform(view);
}

void EntityLayer::paint_in_bands(const QRect& r, const QTransform& view, QPainter::RenderHints hints)
{
    const double scale = std::sqrt(std::abs(view.determinant()));
    // Planned once, here on this thread, before the side thread starts: candidates writes shared
    // stamps, and draw only reads.
    const Plan steps = plan(view.inverted().mapRect(QRectF(r)), scale);
    const qreal ratio = cache_.devicePixelRatio();
    // The rows are cut where about half the work lies above, counting each item's work at the
    // row of its centre. An item weighs what it took the last time it was painted so, or else
    // a guess from its area on screen; a dot, a little.
    std::vector<double> rows(std::size_t(r.height()), 0.0);
    double total = 0;
    for (const Step& step : steps.steps) {
        const Slot& slot = slots_[step.id];
        const QRectF on_screen = view.mapRect(slot.bounds) & QRectF(r);
        // Example: r 100 rows high with half the total weight reached at row 30 gives a top band
        // of 30 rows and a bottom band of 70.
        const double w = step.dot ? 0.3 : slot.cost >= 0 ? slot.cost : 2.0 + 0.002 * on_screen.width() * on_screen.height();
        // An item's centre outside r is counted at the nearest edge row.
        const int row = std::clamp(int(on_screen.center().y()) - r.top(), 0, r.height() - 1);
        rows[std::size_t(row)] += w;
        total += w;
    }
    double above = 0;
    int cut = r.center().y();
    for (int row = 0; row < r.height(); ++row) {
        above += rows[std::size_t(row)];
        if (above >= total / 2) {
            cut = r.top() + row;
            break;
        }
    }
    // Both bands keep at least one row: cut lies between top + 1 and bottom, and r.bottom() is top
    // + height - 1.
    cut = std::clamp(cut, r.top() + 1, r.bottom());
    const QRect top(r.left(), r.top(), r.width(), cut - r.top());
    const QRect bottom(r.left(), cut, r.width(), r.bottom() + 1 - cut);
    auto paint_band = [&](const QRect& band, QPainter& p, float* costs) {
        clear_pixels(p, band);
        p.setRenderHints(hints);
        p.setClipRect(band);
        p.setWorldTransform(view);
        draw(&p, steps, view.inverted().mapRect(QRectF(band)), nullptr, costs);
    };
    // Both painters write the kept image's pixels, each through an image of its own and only
    // within its band.
    uchar* const bits = cache_.bits();
    auto over_cache = [&] {
        QImage image(bits, cache_.width(), cache_.height(), cache_.bytesPerLine(), cache_.format());
        image.setDevicePixelRatio(ratio);
        return image;
    };
    QImage lower = over_cache();
    std::vector<float> upper_costs(steps.steps.size(), 0.0f), lower_costs(steps.steps.size(), 0.0f);
    // The lower band goes to the side thread; its lambda captures this frame's locals by
    // reference.
    side_->start([&] {
        QPainter p(&lower);
        paint_band(bottom, p, lower_costs.data());
    });
    {
        // The side thread works on what this frame holds: it is waited for however this ends.
        const struct Join {
            SideThread& side;
            ~Join() { side.wait(); }
        } join{*side_};
        QImage upper = over_cache();
        QPainter p(&upper);
        paint_band(top, p, upper_costs.data());
    }
    // An item crossing the cut is painted in both bands, so its cost is the sum of both timings;
    // points keep no cost.
    for (std::size_t k = 0; k < steps.steps.size(); ++k)
        if (!steps.steps[k].dot) slots_[steps.steps[k].id].cost = upper_costs[k] + lower_costs[k];
}

bool EntityLayer::side_thread()
{
    // Made once, on first need. A failure is remembered in no_side_, so creation is not tried
    // again each frame and the caller paints on this thread.
    if (side_ || no_side_) return side_ != nullptr;
    try {
        side_ = std::make_unique<SideThread>();
    } catch (const std::exception& e) {
        // Without a second thread the view is painted on this one.
        qCWarning(view_log) << "Fil de dessin :" << e.what();
        no_side_ = true;
    }
    return side_ != nullptr;
}

dxf::Entity* EntityLayer::entity_of(const QGraphicsItem* item) const
{
    // index_ keys are non-const pointers, hence the cast; an item not in the layer gives nullptr.
    const auto it = index_.find(const_cast<QGraphicsItem*>(item));
    return it == index_.end() ? nullptr : slots_[it->second].entity;
}

dxf::Entity* ItemEntities::at(const QGraphicsItem* item) const
{
    dxf::Entity* entity = layer_->entity_of(item);
    // Unlike entity_of, an unknown item throws here instead of returning null.
    if (!entity) throw std::out_of_range("élément absent de la couche des entités");
    return entity;
}

void EntityLayer::changed(const QGraphicsItem* item, const QRectF& scene_rect)
{
    // Dropping the look makes the next plan work out the pen, dot and visibility again.
    if (const auto it = index_.find(const_cast<QGraphicsItem*>(item)); it != index_.end())
        slots_[it->second].look.reset();
    invalidate(scene_rect);
}

// Only items_in reads this flag; painting goes by the look.
void EntityLayer::visibility_changed(const QGraphicsItem* item)
{
    if (const auto it = index_.find(const_cast<QGraphicsItem*>(item)); it != index_.end())
        slots_[it->second].visible = item->isVisible();
}

void EntityLayer::invalidate(const QRectF& changed_rect)
{
    // Once the whole image is dirty, single rectangles add nothing.
    if (all_dirty_) return;
    const QRectF scene_rect = damage(changed_rect);
    // A null damage, or more than 64 pending rectangles, dirties the whole image instead.
    if (scene_rect.isNull() || dirty_.size() >= 64) {
        all_dirty_ = true;
        dirty_.clear();
        return;
    }
    // Cosmetic pens reach a few pixels past the geometry; far outside the image nothing is kept.
    const QRectF image(QPointF(0, 0), QSizeF(cache_.size()) / cache_.devicePixelRatio());
    // Mapped into the image's logical pixels through the transform it was painted with, grown by
    // the 4-pixel pen reach and clipped; toAlignedRect rounds outward.
    const QRectF r = cache_transform_.mapRect(scene_rect).adjusted(-4, -4, 4, 4) & image;
    if (!r.isEmpty()) dirty_.push_back(r.toAlignedRect());
}

void EntityLayer::paint_cached(QPainter* painter, const QRectF& rect, QWidget* viewport)
{
    const QTransform view = painter->worldTransform();
    const qreal ratio = viewport->devicePixelRatioF();
    // The image is sized in device pixels.
    const QSize size = viewport->size() * ratio;
    if (size.isEmpty()) return;
    // When only the view moved, follow_pan is tried first. On success it sets cache_transform_ to
    // view, and the full reset below is skipped.
    if (cache_.size() == size && cache_.devicePixelRatio() == ratio && cache_transform_ != view) follow_pan(view);
    if (cache_.size() != size || cache_.devicePixelRatio() != ratio || cache_transform_ != view) {
        if (cache_.size() != size) cache_ = QImage(size, QImage::Format_ARGB32_Premultiplied);
        cache_.setDevicePixelRatio(ratio);
        cache_transform_ = view;
        all_dirty_ = true;
        dirty_.clear();
    }
    if (all_dirty_ || !dirty_.empty()) {
        const QPainter::RenderHints hints = painter->renderHints();
        auto redo = [&](const QRect& r) {
            // Past a small strip, the work is shared with the side thread.
            if (qint64(r.width()) * r.height() >= BANDED_FROM_PIXELS && r.height() >= 2 && side_thread()) {
                paint_in_bands(r, view, hints);
                return;
            }
            QPainter p(&cache_);
            clear_pixels(p, r);
            p.setRenderHints(hints);
            p.setClipRect(r);
            p.setWorldTransform(view);
            paint(&p, view.inverted().mapRect(QRectF(r)), viewport);
        };
        if (all_dirty_) redo(QRect(QPoint(0, 0), viewport->size()));
        else
            for (const QRect& r : dirty_) redo(r);
        all_dirty_ = false;
        dirty_.clear();
    }
    // The exposed area in logical pixels; the source rectangle scales it by the ratio into the
    // image's device pixels.
    const QRectF exposed = view.mapRect(rect) & QRectF(QPointF(0, 0), QSizeF(viewport->size()));
    painter->save();
    // The image already holds the view's transform, so it is drawn with none.
    painter->resetTransform();
    painter->drawImage(exposed, cache_, QRectF(exposed.topLeft() * ratio, exposed.size() * ratio));
    painter->restore();
}

void EntityLayer::follow_pan(const QTransform& view)
{
    // A pan moves the view by whole pixels: the kept pixels move with it and only the strips
    // it uncovers are painted, exactly as a full repaint would paint them.
    if (all_dirty_) return;
    const qreal ratio = cache_.devicePixelRatio();
    const std::optional<QPoint> shift = pixel_shift(cache_transform_, view, ratio);
    // A shift that is not whole, or as large as the image, falls through to the full repaint in
    // paint_cached.
    if (!shift || std::abs(shift->x()) >= cache_.width() || std::abs(shift->y()) >= cache_.height()) return;
    // Past a device pixel ratio that makes logical strips fractional, everything is painted again.
    const QPointF logical = QPointF(*shift) / ratio;
    // Example: at ratio 1.5 a 3-pixel device shift is 2 logical pixels and is kept, while 1 device
    // pixel is 0.67 and is not.
    if (logical != logical.toPoint()) return;
    shift_pixels(cache_, shift->x(), shift->y());
    cache_transform_ = view;
    const QRect image(QPoint(0, 0), cache_.size() / ratio);
    // Pending dirty rectangles move with the pixels and are clipped to the image.
    for (QRect& r : dirty_) r = r.translated(logical.toPoint()) & image;
    const int dx = logical.toPoint().x(), dy = logical.toPoint().y();
    // Moving right by dx leaves the stale left strip, 0 to dx, to be painted; each sign of dx and
    // dy uncovers the opposite edge.
    if (dx > 0) dirty_.push_back(QRect(0, 0, dx, image.height()));
    if (dx < 0) dirty_.push_back(QRect(image.width() + dx, 0, -dx, image.height()));
    if (dy > 0) dirty_.push_back(QRect(0, 0, image.width(), dy));
    if (dy < 0) dirty_.push_back(QRect(0, image.height() + dy, image.width(), -dy));
    std::erase_if(dirty_, [](const QRect& r) { return r.isEmpty(); });
}

const QGraphicsItem* entity_top(const QGraphicsItem* item)
{
    while (item && item->parentItem() && item->parentItem()->type() != EntityRoot::Type) item = item->parentItem();
    return item;
}

// Works like Qt's item selection test but uses the layer's bounds: first by rectangle, then, for
// the shape modes, by the item's shape.
bool meets_item(const QGraphicsItem* item, const QRectF& bounds, const QRectF& scene_rect, Qt::ItemSelectionMode mode)
{
    // A line's rectangle has no width: Qt widens such rectangles a little before testing them.
    auto widened = [](QRectF r) {
        // Zero-width or zero-height rectangles are widened by 1e-5 on both sides so that lines can
        // be hit.
        if (r.width() == 0) r.adjust(-0.00001, 0, 0.00001, 0);
        if (r.height() == 0) r.adjust(0, -0.00001, 0, 0.00001);
        return r;
    };
    const QRectF area = widened(scene_rect.normalized());
    const QRectF wide = widened(bounds);
    const bool contains = mode == Qt::ContainsItemShape || mode == Qt::ContainsItemBoundingRect;
    if (contains ? !area.contains(wide) : !area.intersects(wide)) return false;
    if (mode == Qt::IntersectsItemBoundingRect || mode == Qt::ContainsItemBoundingRect) return true;
    const QPainterPath shape = item->shape();
    // An empty shape never matches in the shape modes.
    if (shape.isEmpty()) return false;
    QPainterPath local;
    local.addRect(area);
    // The area is taken into item coordinates, because shape() is given in them.
    local = item->sceneTransform().inverted().map(local);
    return contains ? local.contains(shape) : local.intersects(shape);
}

void EntityScene::drawBackground(QPainter* painter, const QRectF& rect)
{
    QGraphicsScene::drawBackground(painter, rect);
    // Paints the entities over the default background, uncached and with no widget.
    layer_.paint(painter, rect, nullptr);
}

// The scene must be an EntityScene; the cast does not check it.
EntityLayer& entity_layer(QGraphicsScene* scene) { return static_cast<EntityScene*>(scene)->layer(); }

}  // namespace korvel
