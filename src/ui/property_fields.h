// The property editor's tables and the pure readings behind its fields: the colour and hatch
// pattern choices, the label of each field, the values a selection shares, and the reading of a
// typed value with the refusal a user is told.
#pragma once

#include "core/entity_fields.h"

#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace dxf { class Entity; }

namespace korvel {

// The marker of values that differ within the selection.
inline constexpr const char* MIXED = "— varie —";
// The label of a colour or linetype that follows the layer.
inline constexpr const char* BY_LAYER = "DuCalque";
// The colour choice that opens the colour dialog; never stored.
inline constexpr int OTHER_COLOR = -1;
inline constexpr int BY_LAYER_COLOR = 256;

inline constexpr std::array<std::pair<const char*, int>, 10> COLOR_CHOICES = {{
    {BY_LAYER, BY_LAYER_COLOR}, {"Rouge", 1}, {"Jaune", 2}, {"Vert", 3}, {"Cyan", 4}, {"Bleu", 5},
    {"Magenta", 6}, {"Blanc", 7}, {"Gris", 8}, {"Autre...", OTHER_COLOR},
}};

// The hatch patterns offered to the user (the panel, the preferences' default pattern): the label
// shown and the pattern's name in the file.
inline constexpr std::array<std::pair<const char*, const char*>, 27> HATCH_PATTERNS = {{
    {"Aplat plein", "SOLID"},
    {"Hachures 45° (ANSI31)", "ANSI31"},
    {"Hachures serrées (ANSI32)", "ANSI32"},
    {"Hachures doubles (ANSI33)", "ANSI33"},
    {"Hachures espacées (ANSI34)", "ANSI34"},
    {"Traits mixtes (ANSI35)", "ANSI35"},
    {"Croisillons (ANSI37)", "ANSI37"},
    {"Croisillons obliques (ANSI38)", "ANSI38"},
    {"Quadrillage (NET)", "NET"},
    {"Quadrillage triple (NET3)", "NET3"},
    {"Briques", "BRICK"},
    {"Nid d'abeille", "HONEY"},
    {"Béton (AR-CONC)", "AR-CONC"},
    {"Gravier", "GRAVEL"},
    {"Terre", "EARTH"},
    {"Sable", "AR-SAND"},
    {"Argile", "CLAY"},
    {"Acier", "STEEL"},
    {"Isolant", "INSUL"},
    {"Plastique", "PLAST"},
    {"Herbe", "GRASS"},
    {"Points", "DOTS"},
    {"Carrés", "SQUARE"},
    {"Triangles", "TRIANG"},
    {"Étoiles", "STARS"},
    {"Chevrons (ANGLE)", "ANGLE"},
    {"Zigzag", "ZIGZAG"},
}};

// Coordinates and sizes typed beyond this are refused: the drawing could not show them.
inline constexpr double MAX_TYPED_VALUE = 1e12;

// "X1:", "Centre X:", "Surface:" ...
QString field_label(Field field);
// Four decimals, as every number of the panel is shown.
QString format_number(double value);

// What the whole selection has in common; none where the entities differ.
struct CommonValues {
    std::optional<QString> layer;
    std::optional<int> color;
    std::optional<QString> linetype;   // BY_LAYER or the linetype's name
    // The type name when all have the same, else the distinct names sorted and joined by ", ";
    // a hand-drawn trace is a "Dessin libre".
    QString type;
};
CommonValues common_values(const std::vector<dxf::Entity*>& entities);

// A typed value for the field: the number (a comma taken as the decimal point) or the text, or
// the French sentence that refuses it.
struct TypedValue {
    double number = 0;
    QString text;
    QString refusal;   // empty when accepted
};
TypedValue read_typed_value(Field field, const QString& typed);

}  // namespace korvel
