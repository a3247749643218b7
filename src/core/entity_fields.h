// What a properties panel shows and edits of entities: the attributes a whole selection shares,
// the geometric values of one entity (measured in the plane), and the command that gives one of
// those values a new value. Pure readings of the entity; nothing here touches a widget.
#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace dxf { class Entity; }

namespace korvel {

class Command;
class Document;

// The layer, the colour (ACI, 256 by layer) and the linetype with the defaults of an entity that
// does not carry them.
QString layer_of(const dxf::Entity& e);
int color_of(const dxf::Entity& e);
// The entity's own linetype in upper case; none when it follows its layer or block (missing,
// empty, BYLAYER or BYBLOCK in any case).
std::optional<QString> own_linetype(const dxf::Entity& e);

// The values of one entity a panel shows beside the common ones.
enum class Field { X1, Y1, X2, Y2, CenterX, CenterY, Radius, Length, Area, Text, TextHeight };

struct FieldValue {
    Field field;
    double number = 0;   // every field but Text
    QString text;        // Text
    bool editable = true;
};

// LINE: ends and length; CIRCLE: centre, radius, area; ARC: centre, radius and length along the
// arc as the view draws it; LWPOLYLINE: length, and area when closed with three vertices or more,
// both along its arcs (bulges); TEXT: text and height; MTEXT: its plain text, its lines joined by
// " | " and not editable (its formatting lives in the text), and its character height. Nothing for
// the other types.
std::vector<FieldValue> geometric_fields(const dxf::Entity& e);

// The fill of a hatch as a user chooses it: "SOLID" for a solid fill, else the pattern's name in
// upper case; the scale 1 when missing or zero, at least MIN_HATCH_SCALE. None for another type.
struct HatchFill {
    QString pattern;
    double scale = 1;
};
inline constexpr double MIN_HATCH_SCALE = 0.01;
// Metric drawings hatched with patterns drawn in inches carry scales in the hundreds or thousands.
inline constexpr double MAX_HATCH_SCALE = 100000;
std::optional<HatchFill> hatch_fill(const dxf::Entity& e);

// The one-attribute command that sets the field of the entity to `number` (or `text` for Text);
// none for a field the entity does not have or cannot take (a measure, an MTEXT's text). The
// caller has checked the value (a radius or a height above zero, a number of the drawing's range).
std::unique_ptr<Command> field_command(Document& document, dxf::Entity& entity, Field field, double number,
                                       const QString& text = {});

}  // namespace korvel
