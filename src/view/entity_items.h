// The scene items of the drawing's entities and the pure builders of their geometry. Items are
// in drawing coordinates; their colours and pens come from entity_style.
#pragma once

#include "core/geometry.h"
#include "text_item.h"

#include <QColor>
#include <QFont>
#include <QGraphicsEllipseItem>
#include <QGraphicsItemGroup>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QHash>
#include <QPainterPath>
#include <QPen>
#include <QStringList>
#include <QTransform>

#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace dxf {
class Entity;
struct HatchData;
}

namespace korvel {

struct StyleOptions;

// Entity items carry no contents for Qt (the canvas's entity layer paints them), so Qt does not
// repaint them when they change: this asks every view of the item's scene to repaint the area of
// its top-level item. Nothing for an item outside a scene.
void repaint_item(const QGraphicsItem* item);

// Qt frames a selected item with a dashed rectangle in the item's own coordinates (scaled too
// inside a scaled block); the selection shows by colour and grips instead.
template <class Base>
class NoSelectionFrame : public Base {
public:
    using Base::Base;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // Repainted at once, through a pointer of this type; style_item repaints what it styles.
    void setPen(const QPen& pen)
    {
        Base::setPen(pen);
        repaint_item(this);
    }

protected:
    QVariant itemChange(QGraphicsItem::GraphicsItemChange change, const QVariant& value) override;
};

class LineItem : public NoSelectionFrame<QGraphicsLineItem> {
public:
    using NoSelectionFrame::NoSelectionFrame;
    enum { Type = UserType + 101 };
    int type() const override { return Type; }
    // The stroke is cosmetic: widening the rectangle by the width in drawing units (as Qt does)
    // would be wrong at every zoom but 1.
    QRectF boundingRect() const override;
};

class EllipseItem : public NoSelectionFrame<QGraphicsEllipseItem> {
public:
    using NoSelectionFrame::NoSelectionFrame;
    enum { Type = UserType + 102 };
    int type() const override { return Type; }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
};

class PathItem : public NoSelectionFrame<QGraphicsPathItem> {
public:
    using NoSelectionFrame::NoSelectionFrame;
    enum { Type = UserType + 103 };
    int type() const override { return Type; }
    // Qt strokes the whole path to find its bounds when the pen has a width; the control
    // points are enough for cosmetic pens and cost nothing.
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    // The pen the path is stroked with: the item's, made plain when that looks the same.
    QPen stroke_pen() const;
};

// The item of a block reference or a dimension. Its content items are held and painted by the
// group itself rather than joining the scene: a drawing with thousands of insertions would
// otherwise give Qt's index and painter tens of thousands more items to walk and keep.
class GroupItem : public QGraphicsItemGroup {
public:
    using QGraphicsItemGroup::QGraphicsItemGroup;
    enum { Type = UserType + 104 };
    int type() const override { return Type; }

    using Content = std::vector<std::unique_ptr<QGraphicsItem>>;

    void adopt(QGraphicsItem* child) { own().emplace_back(child); }
    // Gathers the bounds once the content is complete.
    void finish();
    // The content in the block's order; each item placed by its own position and transform.
    const Content& content() const;
    // Takes the content of another group drawn the same way: the insertions of a block with one
    // style hold one content between them.
    void share_content(const GroupItem& other);
    // A content shared with other groups is copied before this group changes it (restyling).
    void own_content();
    // Maps a content item's coordinates to the group's.
    static QTransform content_transform(const QGraphicsItem* child);

    QRectF boundingRect() const override { return bounds_; }
    // The union of the content's shapes: a click hits the group only on what it draws.
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    Content& own();

    std::shared_ptr<Content> content_;
    QRectF bounds_;
};

// What a hatch's pattern lines are generated from, kept by its item until they are needed.
struct HatchPattern {
    std::shared_ptr<const dxf::HatchData> data;
    double dot_length = 0.06;
    int max_lines = 20000;
    // The smallest distance between two lines of one family, in drawing units (0: unknown).
    double spacing = 0;
};

// A hatch: its boundary (odd-even, filled when solid, never stroked), its clipped pattern lines
// and the veil of hover and selection.
class HatchItem : public PathItem {
public:
    static constexpr int EMPHASIS_ALPHA = 70;
    enum { Type = UserType + 106 };
    int type() const override { return Type; }

    explicit HatchItem(const QPainterPath& boundary, QGraphicsItem* parent = nullptr);
    std::unique_ptr<HatchItem> clone() const;

    // The pattern lines are generated once, the first time they are painted large enough to be
    // told apart or asked for; a view that shows the hatch tiny never pays for them.
    void set_pattern_source(HatchPattern source);
    void set_pattern_pen(const QPen& pen);
    QPainterPath pattern_path() const;
    const std::vector<QLineF>& pattern_lines() const;
    const QPen& pattern_pen() const { return pattern_pen_; }
    void set_emphasis(const std::optional<QColor>& color);
    const std::optional<QColor>& emphasis() const { return emphasis_; }

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void update_bounds();

    // The view may paint from two threads at once: the first to need the lines makes them.
    mutable std::mutex lines_lock_;
    mutable std::vector<QLineF> lines_;
    mutable std::optional<HatchPattern> source_;
    double spacing_ = 0;
    QPen pattern_pen_{Qt::transparent};
    std::optional<QColor> emphasis_;
    QRectF bounds_;
};

// The styled content of the block references built so far, by block and style, for the next
// references drawn the same way. It holds no item: it lives while a scene is being filled.
class BlockContents {
public:
    GroupItem* find(const void* block, const QPen& pen, const QColor& color) const;
    void add(const void* block, const QPen& pen, const QColor& color, GroupItem* group);

private:
    struct Entry {
        const void* block;
        QPen pen;
        QColor color;
        GroupItem* group;
    };
    std::vector<Entry> entries_;
};

// A copy of a content item (its geometry, style, place and flags).
std::unique_ptr<QGraphicsItem> clone_item(const QGraphicsItem& item);

// Builds the item of one entity (nullptr for a type that is not drawn) styled by `style`;
// block content is expanded recursively, or shared with an earlier reference of `contents`.
// Throws on a failure, a block that contains itself included.
QGraphicsItem* build_entity_item(const dxf::Entity& entity, const StyleOptions& style,
                                 BlockContents* contents = nullptr, TextWidths* widths = nullptr);

// Pure path builders, in drawing coordinates.
void bulge_arc_to(QPainterPath& path, QPointF p1, QPointF p2, double bulge);
// A line's, circle's or arc's outline.
QPainterPath piece_path(const Piece& piece);
QPainterPath arc_path(QPointF center, double radius, double start_angle, double end_angle);
QPainterPath lwpolyline_path(const dxf::Entity& entity);
QPainterPath polyline_path(const dxf::Entity& entity);
// The filled outline of a polyline (either kind) drawn with widths; none when it has none.
std::optional<QPainterPath> wide_polyline_outline(const dxf::Entity& entity);
QPainterPath flattened_path(const dxf::Entity& entity, int segments = 400);
// The extent that sets a curve's flattening tolerance: the box of its control points.
double curve_size(const dxf::Entity& entity);
QPainterPath point_path(const dxf::Entity& entity);
QPainterPath leader_path(const dxf::Entity& entity);
QPainterPath solid_path(const dxf::Entity& entity);
// Pieces as one path.
QPainterPath pieces_path(const std::vector<Piece>& pieces);
// Open polylines as one path.
QPainterPath polylines_path(const std::vector<std::vector<QPointF>>& lines);
// Straight edges as one path, joined where one ends at the next one's start.
QPainterPath edges_path(const std::vector<Segment>& edges);
// The item of a HATCH: its boundary, filled when solid, else the pattern generated when first shown.
std::unique_ptr<HatchItem> make_hatch_item(const dxf::Entity& entity);
QPainterPath hatch_pattern_path(const dxf::Entity& entity, int max_lines = 20000);

// An attribute definition shows its tag, as other programs draw one outside a block, or its
// value (`attribute_value`), as a constant attribute of a block's content is drawn.
TextItem* create_text_item(const dxf::Entity& entity, TextWidths* widths = nullptr, bool attribute_value = false);
// Where a TEXT, ATTDEF or ATTRIB stands: the transform from its own space (capitals 1 tall, the
// baseline along x) to the drawing, for a first line `advance` long in that space, in a font
// reaching `descent` below its baseline (the entity font's when none).
QTransform text_entity_placement(const dxf::Entity& entity, double advance, std::optional<double> descent = std::nullopt);
// The angle of an MTEXT in degrees: its direction vector's when it has one.
double mtext_angle(const dxf::Entity& entity);
// The width an MTEXT's paragraphs wrap to; 0 when they do not wrap.
double mtext_reference_width(const dxf::Entity& entity);
// The factor of an MTEXT's line pitch, 1 unless it sets one.
double mtext_line_spacing(const dxf::Entity& entity);
TextItem* create_mtext_item(const dxf::Entity& entity, TextWidths* widths = nullptr);

}  // namespace korvel
