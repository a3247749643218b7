// Colours, pens and layer states of entity items, resolved through the entity's layer.
#pragma once

#include <QColor>
#include <QPen>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

class QGraphicsItem;

namespace dxf { class Entity; }

namespace korvel {

inline constexpr double SCREEN_PX_PER_MM = 96.0 / 25.4;

class PenCache;
class LayerCache;

struct StyleOptions {
    double px_per_mm = SCREEN_PX_PER_MM;
    // The width of lines whose lineweight resolves to a default value, during export; none on screen.
    std::optional<double> export_auto_width_px;
    // Pens resolved earlier with these same options, kept while many items are built at once.
    PenCache* pens = nullptr;
    // The layers found earlier, kept while many items are built at once.
    LayerCache* layers = nullptr;
    // The folder of the drawing's file, where the pictures of its images are looked for; none
    // when empty.
    QString folder;
};

// The layer records of a drawing by the names its entities give, each looked up once while a
// whole drawing is styled: a lookup in the table compares every record's name. The table must
// not change meanwhile.
class LayerCache {
public:
    const dxf::Entity* layer_of(const dxf::Entity& entity);

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, const dxf::Entity*, Hash, std::equal_to<>> layers_;
};

// The pens resolved while a whole drawing is styled, by what makes them: the items then share
// a few pens instead of each resolving its layer and linetype and holding a pen of its own.
class PenCache {
public:
    struct Key {
        const dxf::Entity* layer;
        QRgb color;
        std::int64_t lineweight;
        std::string linetype;
        bool operator==(const Key&) const = default;
    };
    const QPen* find(const Key& key) const;
    void add(Key key, const QPen& pen) { pens_.emplace(std::move(key), pen); }

private:
    struct Hash {
        std::size_t operator()(const Key& k) const;
    };
    std::unordered_map<Key, QPen, Hash> pens_;
};

// The screen colour of the entity's ACI, BYLAYER resolved through its layer.
QColor get_entity_color(const dxf::Entity& entity, LayerCache* layers = nullptr);
// Group 370 (-3 when absent); BYLAYER and DEFAULT take the layer's lineweight, BYBLOCK stays.
std::int64_t get_entity_lineweight(const dxf::Entity& entity);

// The cosmetic pen of an entity: colour, round joins and caps, width from the lineweight,
// dashes from the linetype.
QPen entity_pen(const dxf::Entity& entity, const QColor& color, const StyleOptions& options);

// Styles an item from its entity; for an INSERT or a DIMENSION the whole content takes the
// reference's style.
void apply_style(QGraphicsItem* item, const dxf::Entity& entity, const StyleOptions& options);
// Applies a pen and a colour to an item and, for a group, to all its descendants.
void style_item(QGraphicsItem* item, const QPen& pen, const QColor& color, bool skip_brush);

// A layer record that hides its entities: off or frozen.
bool hides(const dxf::Entity& layer);
// Whether the entity's layer is off or frozen; false when it has no layer record.
bool on_hidden_layer(const dxf::Entity& entity, LayerCache* layers = nullptr);
// Visible unless the entity's layer is off or frozen, selectable unless it is locked; a missing layer
// leaves the item as it is.
void apply_layer_state(const dxf::Entity& entity, QGraphicsItem* item, LayerCache* layers = nullptr);

}  // namespace korvel
