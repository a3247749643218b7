#include "entity_items.h"
#include "curve_item.h"
#include "infinite_line_item.h"
#include "multileader_item.h"
#include "raster_item.h"

#include "entity_layer.h"
#include "entity_style.h"
#include "item_painting.h"
#include "text_layout.h"

#include "core/curve_flattener.h"
#include "core/geometry.h"
#include "core/mline.h"
#include "core/proxy_graphics.h"
#include "core/wireframe.h"

#include "dxf/curves.h"
#include "dxf/drawing.h"
#include "dxf/entities.h"
#include "dxf/hatch_lines.h"
#include "dxf/patterns.h"

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <string>

namespace korvel {

using namespace item_detail;

void repaint_item(const QGraphicsItem* item)
{
    if (!item || !item->scene()) return;
    const QGraphicsItem* top = entity_top(item);
    auto* scene = dynamic_cast<EntityScene*>(top->scene());
    if (scene && scene->layer().batching()) {
        scene->layer().changed(top, {});
        return;
    }
    const QRectF area = scene ? scene->layer().damage(top->sceneBoundingRect()) : top->sceneBoundingRect();
    if (scene && scene->layer().contains(top)) scene->layer().changed(top, area);
    for (QGraphicsView* view : top->scene()->views()) {
        // Clipped in floating point first: far outside the view the pixels would not fit an int.
        const QRectF viewport = QRectF(view->viewport()->rect()).adjusted(-8, -8, 8, 8);
        const QRectF shown = view->viewportTransform().mapRect(area).adjusted(-4, -4, 4, 4) & viewport;
        if (!shown.isEmpty()) view->viewport()->update(shown.toAlignedRect());
    }
}

namespace {

// What changes how an entity item looks without going through its pens. Qt also announces
// every item as becoming visible when it first polishes the scene: only a real change counts.
// Being selected changes nothing by itself (the highlight restyles the item, which repaints
// it): a rubber band that unselects and selects again the same items must not repaint them.
bool repaints(const QGraphicsItem& item, QGraphicsItem::GraphicsItemChange change, const QVariant& value)
{
    return change == QGraphicsItem::ItemVisibleChange && value.toBool() != item.isVisible();
}

// Once an entity item was shown or hidden, the entity layer's record of it follows.
void follow_visibility(const QGraphicsItem& item, QGraphicsItem::GraphicsItemChange change)
{
    if (change != QGraphicsItem::ItemVisibleHasChanged) return;
    if (auto* scene = dynamic_cast<EntityScene*>(item.scene())) scene->layer().visibility_changed(&item);
}

}  // namespace

template <class Base>
QVariant NoSelectionFrame<Base>::itemChange(QGraphicsItem::GraphicsItemChange change, const QVariant& value)
{
    if (repaints(*this, change, value)) repaint_item(this);
    follow_visibility(*this, change);
    return Base::itemChange(change, value);
}

QVariant GroupItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (repaints(*this, change, value)) repaint_item(this);
    follow_visibility(*this, change);
    return QGraphicsItemGroup::itemChange(change, value);
}

QVariant TextItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (repaints(*this, change, value)) repaint_item(this);
    follow_visibility(*this, change);
    return QGraphicsItem::itemChange(change, value);
}

template <class Base>
void NoSelectionFrame<Base>::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    if (!(option->state & QStyle::State_Selected)) {
        Base::paint(painter, option, widget);
        return;
    }
    QStyleOptionGraphicsItem unselected(*option);
    unselected.state &= ~QStyle::State_Selected;
    Base::paint(painter, &unselected, widget);
}

template class NoSelectionFrame<QGraphicsLineItem>;
template class NoSelectionFrame<QGraphicsEllipseItem>;
template class NoSelectionFrame<QGraphicsPathItem>;

QRectF LineItem::boundingRect() const
{
    const QLineF l = line();
    return QRectF(l.p1(), l.p2()).normalized();
}

QRectF EllipseItem::boundingRect() const { return rect().normalized(); }

void EllipseItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    const QRectF r = rect();
    if (std::max(std::abs(r.width()), std::abs(r.height())) * pixels_per_unit(option, painter) < 1.0 &&
        brush().style() == Qt::NoBrush) {
        painter->setPen(pen());
        painter->drawPoint(r.center());
        return;
    }
    if (spanAngle() != 360 * 16) {
        NoSelectionFrame::paint(painter, option, widget);
        return;
    }
    // A polygon of as many sides as the size in pixels needs: the engine would flatten the
    // ellipse's curves finely at every paint. Strays less than a quarter of a pixel.
    const double radius_px = std::max(std::abs(r.width()), std::abs(r.height())) / 2 * pixels_per_unit(option, painter);
    const int n = int(std::clamp(std::ceil(5 * std::sqrt(radius_px)), 8.0, 1024.0));
    const QPointF c = r.center();
    const double rx = r.width() / 2, ry = r.height() / 2;
    const double step = 2 * std::numbers::pi / n, cs = std::cos(step), sn = std::sin(step);
    QVarLengthArray<QPointF, 128> points;
    double x = 1, y = 0;
    for (int k = 0; k < n; ++k) {
        points.append(QPointF(c.x() + rx * x, c.y() + ry * y));
        const double next_x = x * cs - y * sn;
        y = x * sn + y * cs;
        x = next_x;
    }
    painter->setPen(pen());
    painter->setBrush(brush());
    painter->drawPolygon(points.data(), int(points.size()));
}

QRectF PathItem::boundingRect() const { return path().controlPointRect(); }

void PathItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    // Below a pixel the path is a dot: stroking its segments would paint the same pixel.
    const QPainterPath shape = path();
    const QRectF r = shape.controlPointRect();
    const bool filled = brush().style() != Qt::NoBrush;
    const double ppu = pixels_per_unit(option, painter);
    if (std::max(r.width(), r.height()) * ppu < 1.0 && !filled) {
        painter->setPen(pen());
        painter->drawPoint(r.center());
        return;
    }
    painter->setPen(stroke_pen());
    painter->setBrush(brush());
    if (!draw_flat_path(painter, shape, filled, ppu)) painter->drawPath(unshared(shape));
}

QPen PathItem::stroke_pen() const
{
    const QPen current = pen();
    return plain_thick_pen(current).value_or(current);
}

QTransform GroupItem::content_transform(const QGraphicsItem* child)
{
    return child->transform() * QTransform::fromTranslate(child->pos().x(), child->pos().y());
}

GroupItem::Content& GroupItem::own()
{
    if (!content_) content_ = std::make_shared<Content>();
    own_content();
    return *content_;
}

const GroupItem::Content& GroupItem::content() const
{
    static const Content none;
    return content_ ? *content_ : none;
}

void GroupItem::share_content(const GroupItem& other)
{
    prepareGeometryChange();
    content_ = other.content_;
    bounds_ = other.bounds_;
}

void GroupItem::own_content()
{
    if (!content_ || content_.use_count() == 1) return;
    auto copy = std::make_shared<Content>();
    copy->reserve(content_->size());
    for (const auto& child : *content_) copy->push_back(clone_item(*child));
    content_ = std::move(copy);
}

void GroupItem::finish()
{
    prepareGeometryChange();
    QRectF r;
    for (const auto& child : content()) r = r.united(content_transform(child.get()).mapRect(child->boundingRect()));
    bounds_ = r;
}

QPainterPath GroupItem::shape() const
{
    QPainterPath s;
    for (const auto& child : content()) s.addPath(content_transform(child.get()).map(child->shape()));
    return s;
}

namespace {

template <class Shape, class Geometry>
std::unique_ptr<QGraphicsItem> shape_copy(const Shape& from, const Geometry& geometry)
{
    auto copy = std::make_unique<Shape>(geometry);
    copy->setPen(from.pen());
    copy->setBrush(from.brush());
    return copy;
}

}  // namespace

std::unique_ptr<QGraphicsItem> clone_item(const QGraphicsItem& item)
{
    std::unique_ptr<QGraphicsItem> copy;
    if (auto* hatch = dynamic_cast<const HatchItem*>(&item)) {
        copy = hatch->clone();
    } else if (auto* curve = dynamic_cast<const CurveItem*>(&item)) {
        copy = curve->clone();
    } else if (auto* infinite = dynamic_cast<const InfiniteLineItem*>(&item)) {
        copy = infinite->clone();
    } else if (auto* raster = dynamic_cast<const RasterItem*>(&item)) {
        copy = raster->clone();
    } else if (auto* path = dynamic_cast<const PathItem*>(&item)) {
        copy = shape_copy(*path, path->path());
    } else if (auto* line = dynamic_cast<const LineItem*>(&item)) {
        auto l = std::make_unique<LineItem>(line->line());
        l->setPen(line->pen());
        copy = std::move(l);
    } else if (auto* ellipse = dynamic_cast<const EllipseItem*>(&item)) {
        copy = shape_copy(*ellipse, ellipse->rect());
    } else if (auto* text = dynamic_cast<const TextItem*>(&item)) {
        copy = text->clone();
    } else if (auto* group = dynamic_cast<const GroupItem*>(&item)) {
        auto g = std::make_unique<GroupItem>();
        g->share_content(*group);
        copy = std::move(g);
    } else {
        throw std::runtime_error("élément de bloc inconnu");
    }
    copy->setTransform(item.transform());
    copy->setPos(item.pos());
    copy->setFlags(item.flags());
    copy->setVisible(item.isVisible());
    return copy;
}

GroupItem* BlockContents::find(const void* block, const QPen& pen, const QColor& color) const
{
    for (const Entry& e : entries_)
        if (e.block == block && e.color == color && e.pen == pen) return e.group;
    return nullptr;
}

void BlockContents::add(const void* block, const QPen& pen, const QColor& color, GroupItem* group)
{
    entries_.push_back(Entry{block, pen, color, group});
}

namespace {

// The colour a content item draws in, for the dot that stands for a tiny group.
std::optional<QPen> dot_pen(const QGraphicsItem* item)
{
    if (auto* shape = dynamic_cast<const QAbstractGraphicsShapeItem*>(item)) {
        if (auto* hatch = dynamic_cast<const HatchItem*>(item)) return hatch->pattern_pen();
        return shape->pen();
    }
    if (auto* line = dynamic_cast<const QGraphicsLineItem*>(item)) return line->pen();
    if (auto* text = dynamic_cast<const TextItem*>(item)) return QPen(text->color(), 0);
    return std::nullopt;
}

// The pen of the dot that stands for a tiny group: its first visible content's.
std::optional<QPen> group_dot_pen(const GroupItem& group)
{
    for (const auto& child : group.content())
        if (child->isVisible())
            if (auto pen = dot_pen(child.get())) return pen;
    return std::nullopt;
}

}  // namespace

ItemLook look_of(const QGraphicsItem& item)
{
    ItemLook look;
    look.visible = item.isVisible();
    const QRectF bounds = item.sceneBoundingRect();
    const double size = std::max(bounds.width(), bounds.height());
    if (dynamic_cast<const TextItem*>(&item)) {
        // Lines under a pixel high are not drawn.
        look.blank_size = TextItem::line_height() * std::sqrt(std::abs(item.sceneTransform().determinant()));
    } else if (auto* hatch = dynamic_cast<const HatchItem*>(&item)) {
        // A pattern under a few pixels is not drawn; a fill or a veil is.
        if (hatch->brush().style() == Qt::NoBrush && !hatch->emphasis()) look.blank_size = size / 4;
    } else if (auto* group = dynamic_cast<const GroupItem*>(&item)) {
        look.dot = group_dot_pen(*group);
        if (!look.dot) look.blank_size = size;
    } else if (auto* shape = dynamic_cast<const QAbstractGraphicsShapeItem*>(&item)) {
        if (shape->brush().style() == Qt::NoBrush) look.dot = shape->pen();
    } else if (auto* line = dynamic_cast<const QGraphicsLineItem*>(&item)) {
        look.dot = line->pen();
    }
    return look;
}

void GroupItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    // Below a pixel the whole content would land on one pixel: one dot, no walk of the content.
    if (std::max(bounds_.width(), bounds_.height()) * pixels_per_unit(option, painter) < 1.0) {
        if (const auto pen = group_dot_pen(*this)) {
            painter->setPen(*pen);
            painter->drawPoint(bounds_.center());
        }
        return;
    }
    // Most content is drawn in the block's coordinates: the transformation is set only when it
    // changes, each change costing the engine a new set-up of its pen and brush.
    const QTransform world = painter->worldTransform();
    for (const auto& child : content()) {
        if (!child->isVisible()) continue;
        const QTransform wanted = content_transform(child.get()) * world;
        if (painter->worldTransform() != wanted) painter->setWorldTransform(wanted);
        child->paint(painter, option, widget);
    }
    if (painter->worldTransform() != world) painter->setWorldTransform(world);
}

// --- Items of entities --------------------------------------------------------------------

namespace {

class Builder {
public:
    Builder(const StyleOptions& style, BlockContents* contents, TextWidths* widths)
        : style_(style), contents_(contents), widths_(widths)
    {
    }

    QGraphicsItem* build(const dxf::Entity& e)
    {
        if (kind_of(e) != EntityKind::BlockReference) return styled(e);
        QGraphicsItem* reference = contents_ && stack_.empty() ? shared_insert(e) : styled(e);
        return reference && !e.children().empty() ? with_attributes(reference, e) : reference;
    }

private:
    QGraphicsItem* styled(const dxf::Entity& e)
    {
        std::unique_ptr<QGraphicsItem> item = geometry(e);
        if (!item) return nullptr;
        // The content of a block takes the style of the reference that holds it, whatever
        // its own: styling it first would be undone at once.
        if (stack_.empty()) apply_style(item.get(), e, style_);
        item->setFlag(QGraphicsItem::ItemIsSelectable);
        return item.release();
    }

    // The values of a reference's attributes stand in the reference's own coordinates, beside
    // its block's content; invisible ones are not drawn.
    QGraphicsItem* with_attributes(QGraphicsItem* reference, const dxf::Entity& e)
    {
        std::vector<std::unique_ptr<QGraphicsItem>> values;
        for (const dxf::Entity* a : dxf::insert_attribs(e)) {
            if (a->get_int(70).value_or(0) & 1) continue;
            std::unique_ptr<QGraphicsItem> text(create_text_item(*a, widths_));
            if (stack_.empty()) apply_style(text.get(), *a, style_);
            values.push_back(std::move(text));
        }
        if (values.empty()) return reference;
        auto group = std::make_unique<GroupItem>();
        reference->setFlag(QGraphicsItem::ItemIsSelectable, false);
        group->adopt(reference);
        for (auto& value : values) group->adopt(value.release());
        group->finish();
        if (stack_.empty()) group->setFlag(QGraphicsItem::ItemIsSelectable);
        return group.release();
    }

    std::unique_ptr<QGraphicsItem> geometry(const dxf::Entity& e)
    {
        switch (kind_of(e)) {
        case EntityKind::Line:
        case EntityKind::Circle:
        case EntityKind::Arc: return piece_item(e);
        case EntityKind::LwPolyline:
            if (auto wide = wide_polyline_item(e)) return wide;
            return std::make_unique<PathItem>(lwpolyline_path(e));
        case EntityKind::Polyline:
            if (const auto edges = wire_edges(e)) return std::make_unique<PathItem>(edges_path(*edges));
            if (auto wide = wide_polyline_item(e)) return wide;
            return std::make_unique<PathItem>(polyline_path(e));
        case EntityKind::Text: return std::unique_ptr<QGraphicsItem>(create_text_item(e, widths_));
        case EntityKind::MText: return std::unique_ptr<QGraphicsItem>(create_mtext_item(e, widths_));
        case EntityKind::BlockReference: return insert(e);
        case EntityKind::Dimension: return dimension(e);
        case EntityKind::Solid: {
            auto item = std::make_unique<PathItem>(solid_path(e));
            item->setBrush(Qt::SolidPattern);
            return item;
        }
        case EntityKind::Ellipse:
        case EntityKind::Spline: {
            std::optional<CurveFlattener> flatten = curve_flattener(e);
            if (!flatten) return nullptr;
            return std::make_unique<CurveItem>(std::move(*flatten), curve_size(e));
        }
        case EntityKind::Point: return std::make_unique<PathItem>(point_path(e));
        case EntityKind::Leader: return std::make_unique<PathItem>(leader_path(e));
        case EntityKind::Hatch: return hatch(e);
        case EntityKind::Other: return other(e);
        }
        return nullptr;
    }

    static std::unique_ptr<QGraphicsItem> wide_polyline_item(const dxf::Entity& e)
    {
        auto outline = wide_polyline_outline(e);
        if (!outline) return nullptr;
        auto item = std::make_unique<PathItem>(*outline);
        item->setBrush(Qt::SolidPattern);
        return item;
    }

    // A line, circle or arc: the one piece of its geometry.
    static std::unique_ptr<QGraphicsItem> piece_item(const dxf::Entity& e)
    {
        const std::optional<Geometry> g = geometry_of(e);
        if (!g || g->pieces.size() != 1) throw std::runtime_error("géométrie incomplète");
        const Piece& p = g->pieces.front();
        if (const auto* s = std::get_if<Segment>(&p)) return std::make_unique<LineItem>(QLineF(s->a, s->b));
        if (const auto* c = std::get_if<Circle>(&p))
            return std::make_unique<EllipseItem>(c->center.x() - c->radius, c->center.y() - c->radius, 2 * c->radius,
                                                 2 * c->radius);
        return std::make_unique<PathItem>(piece_path(p));
    }

    // The items of a block's content into `group`; a block met again inside itself is a failure.
    void expand(GroupItem& group, const dxf::Layout& block)
    {
        if (std::find(stack_.begin(), stack_.end(), &block) != stack_.end())
            throw std::runtime_error("le bloc " + block.name() + " s'insère lui-même");
        stack_.push_back(&block);
        for (const dxf::Entity* child : block.entities()) {
            // Content on layer 0 shows as the reference's layer does; on another layer, as that layer.
            if (child->layer() != "0" && on_hidden_layer(*child, style_.layers)) continue;
            if (QGraphicsItem* item = build(*child)) group.adopt(item);
        }
        stack_.pop_back();
        group.finish();
    }

    std::unique_ptr<QGraphicsItem> insert(const dxf::Entity& e)
    {
        auto content = std::make_unique<GroupItem>();
        if (const dxf::Layout* block = referenced_block(e)) expand(*content, *block);
        return placed(std::move(content), e);
    }

    // The reference's item: its block's content placed in each cell of its grid. The first cell
    // holds the content, the others share it.
    static std::unique_ptr<QGraphicsItem> placed(std::unique_ptr<GroupItem> content, const dxf::Entity& e)
    {
        const std::vector<QTransform> cells = block_placements(e);
        Q_ASSERT(!cells.empty());
        if (cells.size() == 1) {
            place(*content, cells.front());
            return content;
        }
        auto grid = std::make_unique<GroupItem>();
        const GroupItem& first = *content;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            std::unique_ptr<GroupItem> cell = i == 0 ? std::move(content) : std::make_unique<GroupItem>();
            if (i > 0) cell->share_content(first);
            place(*cell, cells[i]);
            grid->adopt(cell.release());
        }
        grid->finish();
        return grid;
    }

    static void place(GroupItem& group, const QTransform& t)
    {
        group.setTransform(QTransform(t.m11(), t.m12(), t.m21(), t.m22(), 0, 0));
        group.setPos(t.dx(), t.dy());
    }

    // A reference drawn like an earlier one of the same block takes that one's styled content.
    QGraphicsItem* shared_insert(const dxf::Entity& e)
    {
        const dxf::Layout* block = referenced_block(e);
        const QColor color = get_entity_color(e, style_.layers);
        const QPen pen = entity_pen(e, color, style_);
        auto content = std::make_unique<GroupItem>();
        if (GroupItem* same = block ? contents_->find(block, pen, color) : nullptr) {
            content->share_content(*same);
        } else {
            if (block) expand(*content, *block);
            // Styled before it is placed: the cells of a grid then share the styled content.
            apply_style(content.get(), e, style_);
            if (block) contents_->add(block, pen, color, content.get());
        }
        std::unique_ptr<QGraphicsItem> item = placed(std::move(content), e);
        item->setFlag(QGraphicsItem::ItemIsSelectable);
        return item.release();
    }

    std::unique_ptr<QGraphicsItem> dimension(const dxf::Entity& e)
    {
        auto group = std::make_unique<GroupItem>();
        const auto name = e.get_str(2);
        if (name && !name->empty())
            if (const dxf::Layout* block = e.drawing().block(*name)) expand(*group, *block);
        return group;
    }

    std::unique_ptr<QGraphicsItem> hatch(const dxf::Entity& e) { return make_hatch_item(e); }

    // A table's block is drawn about its insertion point, along its horizontal direction.
    std::unique_ptr<QGraphicsItem> table(const dxf::Entity& e)
    {
        auto group = std::make_unique<GroupItem>();
        const auto name = e.get_str(2);
        if (name && !name->empty())
            if (const dxf::Layout* block = e.drawing().block(*name)) expand(*group, *block);
        const dxf::Vec3 at = e.get_point(10).value_or(dxf::Vec3{});
        const dxf::Vec3 along = e.get_point(11).value_or(dxf::Vec3{1, 0, 0});
        const double angle = std::atan2(along.y, along.x) * 180 / std::numbers::pi;
        place(*group, QTransform().translate(at.x, at.y).rotate(angle));
        return group;
    }

    // The kinds outside the drafting set that other programs show: construction lines and rays
    // across the view, faces and meshes by their edges, multileaders by their leader lines,
    // arrowheads and content, multilines by their elements, images and wipeouts, tables and arc
    // dimensions through the block that holds their drawing, attribute definitions by their tag
    // outside blocks and constant ones by their value inside, and the kinds unknown here by the
    // graphics their writer left.
    std::unique_ptr<QGraphicsItem> other(const dxf::Entity& e)
    {
        if (const auto line = infinite_line_of(e)) return std::make_unique<InfiniteLineItem>(*line);
        if (const auto edges = wire_edges(e)) return std::make_unique<PathItem>(edges_path(*edges));
        if (auto leader = make_multileader_item(e, widths_, [this](GroupItem& g, const dxf::Layout& b) { expand(g, b); }))
            return leader;
        if (const auto lines = mline_lines(e)) return std::make_unique<PathItem>(polylines_path(*lines));
        if (auto raster = make_raster_item(e, style_.folder)) return raster;
        const std::string_view type = e.type();
        if (type == "ARC_DIMENSION" || type == "LARGE_RADIAL_DIMENSION") return dimension(e);
        if (type == "ACAD_TABLE") return table(e);
        if (type == "ATTDEF") {
            // In a block only constant, visible definitions show, by their value: the references
            // hold the values of the others.
            const auto flags = e.get_int(70).value_or(0);
            if (stack_.empty()) return std::unique_ptr<QGraphicsItem>(create_text_item(e, widths_));
            if ((flags & 2) && !(flags & 1)) return std::unique_ptr<QGraphicsItem>(create_text_item(e, widths_, true));
        }
        if (const auto pieces = proxy_pieces(e)) return std::make_unique<PathItem>(pieces_path(*pieces));
        return nullptr;
    }

    const StyleOptions& style_;
    BlockContents* contents_;
    TextWidths* widths_;
    std::vector<const dxf::Layout*> stack_;
};

}  // namespace

QGraphicsItem* build_entity_item(const dxf::Entity& entity, const StyleOptions& style, BlockContents* contents,
                                 TextWidths* widths)
{
    return Builder(style, contents, widths).build(entity);
}

}  // namespace korvel
