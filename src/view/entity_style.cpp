/*
 * Resolves the colour, lineweight, pen and visibility of entity items through each entity's layer
 * record. A layer is found either in the drawing's table or through a LayerCache, when
 * StyleOptions carries one. Colour and lineweight fall back to the layer for BYLAYER values. Pens
 * are built cosmetic and, with a PenCache given, shared by every entity with the same layer,
 * colour, lineweight and linetype name. apply_style first sets what hatches and solids need, then
 * style_item carries the pen and colour down through groups. apply_layer_state separately sets
 * visibility and selectability from the layer's flags.
 */
#include "entity_style.h"

#include "entity_items.h"
#include "theme.h"

#include "core/geometry.h"
#include "core/linetypes.h"
#include "dxf/drawing.h"

#include <QBrush>
#include <QGraphicsItem>

namespace korvel {

namespace {

const dxf::Entity* layer_of(const dxf::Entity& entity)
{
    const dxf::Table* layers = entity.drawing().layers();
    // A drawing without a layers table gives no layer, and every BYLAYER value then stays
    // unresolved.
    return layers ? layers->get(entity.layer()) : nullptr;
}

const dxf::Entity* layer_of(const dxf::Entity& entity, LayerCache* cache)
{
    return cache ? cache->layer_of(entity) : layer_of(entity);
}

QColor color_with_layer(const dxf::Entity& entity, const dxf::Entity* layer)
{
    // ACI 256 is BYLAYER. A layer without group 62 gives 7, and with no layer at all 256 itself
    // reaches the colour lookup.
    std::int64_t aci = entity.get_int(62).value_or(256);
    if (aci == 256 && layer) aci = layer->get_int(62).value_or(7);
    return theme::aci_to_qcolor(static_cast<int>(aci));
}

std::int64_t lineweight_with_layer(const dxf::Entity& entity, const dxf::Entity* layer)
{
    std::int64_t lw = entity.get_int(370).value_or(-3);
    // BYLAYER (−1), DEFAULT (−3) and 256 take the layer's value, −3 when it has none. BYBLOCK (−2)
    // is kept.
    if ((lw == -1 || lw == -3 || lw == 256) && layer) lw = layer->get_int(370).value_or(-3);
    return lw;
}

// A drawing saved with lineweights hidden ($LWDISPLAY 0) is shown with thin lines, as its author saw it.
bool lineweights_shown(const dxf::Drawing& drawing)
{
    return drawing.header().get_int("$LWDISPLAY").value_or(1) != 0;
}

QPen resolve_pen(const dxf::Entity& entity, const QColor& color, std::int64_t lw, const StyleOptions& options)
{
    QPen pen(color);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    pen.setCosmetic(true);
    // Negative values, and drawings with lineweights hidden, get the export width or 0, Qt's
    // one-pixel cosmetic line. Otherwise hundredths of a millimetre become pixels: 50 gives 0.5 mm
    // × 3.78 ≈ 1.89 px.
    if (lw < 0 || !lineweights_shown(entity.drawing())) pen.setWidthF(options.export_auto_width_px.value_or(0.0));
    else pen.setWidthF(double(lw) / 100.0 * options.px_per_mm);
    linetypes::apply_to_pen(pen, linetypes::effective_linetype(entity.drawing(), entity));
    return pen;
}

QPen pen_for(const dxf::Entity& entity, const dxf::Entity* layer, const QColor& color, const StyleOptions& options)
{
    const std::int64_t lw = lineweight_with_layer(entity, layer);
    // Without a cache, every call resolves the linetype and builds a new pen.
    if (!options.pens) return resolve_pen(entity, color, lw, options);
    // The effective linetype follows from the entity's own and its layer's.
    PenCache::Key key{layer, color.rgba(), lw, std::string(entity.linetype())};
    if (const QPen* known = options.pens->find(key)) return *known;
    QPen pen = resolve_pen(entity, color, lw, options);
    options.pens->add(std::move(key), pen);
    return pen;
}

}  // namespace

const dxf::Entity* LayerCache::layer_of(const dxf::Entity& entity)
{
    const std::string_view name = entity.layer();
    // The transparent hash finds a name without building a string. The name is copied only on a
    // miss, and a missing layer is cached too, so it is looked up once.
    if (const auto it = layers_.find(name); it != layers_.end()) return it->second;
    return layers_.emplace(std::string(name), korvel::layer_of(entity)).first->second;
}

const QPen* PenCache::find(const Key& key) const
{
    const auto it = pens_.find(key);
    return it == pens_.end() ? nullptr : &it->second;
}

std::size_t PenCache::Hash::operator()(const Key& k) const
{
    std::size_t h = std::hash<const void*>()(k.layer);
    // Each field is folded in by multiplying the running hash by a prime and xoring the field.
    for (const std::size_t v : {std::size_t(k.color), std::size_t(k.lineweight), std::hash<std::string>()(k.linetype)})
        h = h * 1000003u ^ v;
    return h;
}

QColor get_entity_color(const dxf::Entity& entity, LayerCache* layers)
{
    return color_with_layer(entity, layer_of(entity, layers));
}

std::int64_t get_entity_lineweight(const dxf::Entity& entity)
{
    return lineweight_with_layer(entity, layer_of(entity));
}

QPen entity_pen(const dxf::Entity& entity, const QColor& color, const StyleOptions& options)
{
    return pen_for(entity, layer_of(entity, options.layers), color, options);
}

void apply_style(QGraphicsItem* item, const dxf::Entity& entity, const StyleOptions& options)
{
    if (!item) return;
    const dxf::Entity* layer = layer_of(entity, options.layers);
    const QColor color = color_with_layer(entity, layer);
    QPen pen = pen_for(entity, layer, color, options);
    const EntityKind kind = kind_of(entity);
    bool skip_brush = false;
    if (kind == EntityKind::Hatch) {
        if (auto* hatch = dynamic_cast<HatchItem*>(item)) {
            // The pattern pen gets the export width or 0 and the colour. Group 70 chooses a filled
            // or an empty brush, the boundary stroke is made transparent, and skip_brush keeps
            // style_item from replacing that brush.
            hatch->set_emphasis(std::nullopt);
            QPen pattern_pen(color, options.export_auto_width_px.value_or(0.0));
            pattern_pen.setCosmetic(true);
            hatch->set_pattern_pen(pattern_pen);
            const bool solid = entity.get_int(70).value_or(0) != 0;
            hatch->setBrush(solid ? QBrush(color) : QBrush(Qt::NoBrush));
            pen.setColor(Qt::transparent);
            skip_brush = true;
        }
    } else if (kind == EntityKind::Solid) {
        // A solid is filled with its colour, and style_item keeps that fill because it is no
        // longer NoBrush.
        if (auto* shape = dynamic_cast<QAbstractGraphicsShapeItem*>(item)) shape->setBrush(color);
    }
    style_item(item, pen, color, skip_brush);
    repaint_item(item);
}

void style_item(QGraphicsItem* item, const QPen& pen, const QColor& color, bool skip_brush)
{
    if (auto* text = dynamic_cast<TextItem*>(item)) {
        // Text takes only the colour, never the pen.
        text->set_color(color);
        return;
    }
    if (auto* group = dynamic_cast<GroupItem*>(item)) {
        group->own_content();
        for (const auto& child : group->content()) style_item(child.get(), pen, color, skip_brush);
        group->update();
        repaint_item(group);
        return;
    }
    if (auto* group = dynamic_cast<QGraphicsItemGroup*>(item)) {
        // Plain Qt groups pass the style down to each child, and each child repaints itself.
        for (QGraphicsItem* child : group->childItems()) style_item(child, pen, color, skip_brush);
        return;
    }
    if (auto* hatch = dynamic_cast<HatchItem*>(item)) {
        // A hatch inside a block keeps its boundary unstroked; its pattern and fill take the colour.
        // The pattern keeps the width it was given: on a page, its width on paper.
        QPen pattern = hatch->pattern_pen();
        pattern.setColor(color);
        pattern.setCosmetic(true);
        hatch->set_pattern_pen(pattern);
        // Only a fill already present is recoloured, so an unfilled item stays unfilled.
        if (!skip_brush && hatch->brush().style() != Qt::NoBrush) hatch->setBrush(color);
        return;
    }
    if (auto* shape = dynamic_cast<QAbstractGraphicsShapeItem*>(item)) {
        shape->setPen(pen);
        if (!skip_brush && shape->brush().style() != Qt::NoBrush) shape->setBrush(color);
    } else if (auto* line = dynamic_cast<QGraphicsLineItem*>(item)) {
        line->setPen(pen);
    }
    repaint_item(item);
}

bool hides(const dxf::Entity& layer)
{
    // A negative colour marks the layer off, and flag bit 1 marks it frozen.
    return layer.get_int(62).value_or(7) < 0 || (layer.get_int(70).value_or(0) & 1) != 0;
}

bool on_hidden_layer(const dxf::Entity& entity, LayerCache* layers)
{
    const dxf::Entity* layer = layer_of(entity, layers);
    return layer && hides(*layer);
}

void apply_layer_state(const dxf::Entity& entity, QGraphicsItem* item, LayerCache* layers)
{
    // An entity without group 8, or whose layer has no record, leaves the item unchanged.
    if (!item || !entity.find(8)) return;
    const dxf::Entity* layer = layer_of(entity, layers);
    if (!layer) return;
    item->setVisible(!hides(*layer));
    // Flag bit 4 marks a locked layer, whose items cannot be selected.
    item->setFlag(QGraphicsItem::ItemIsSelectable, (layer->get_int(70).value_or(0) & 4) == 0);
}

}  // namespace korvel
