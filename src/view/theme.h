// The two palettes of the drawing area and the conversion between DXF colour indices (ACI)
// and screen colours.
#pragma once

#include <QColor>
#include <QString>

#include <array>
#include <span>
#include <string_view>
#include <utility>

namespace korvel::theme {

using Palette = std::span<const std::pair<std::string_view, std::string_view>>;

inline constexpr std::string_view DEFAULT = "light";
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 2> THEME_LABELS = {{
    {"light", "Clair (blanc)"},
    {"dark", "Sombre"},
}};

Palette LIGHT();
Palette DARK();
// The palette of a theme name of THEMES ("light", "dark"); an empty span for others.
Palette palette(std::string_view name);
QString label(std::string_view name);

QString current_name();
// Makes `name` current when it is a theme, else the default; returns the name retained.
QString set_current(const QString& name);
Palette current();

// The current palette's colour for `key`; #808080 for a key it lacks.
QColor color(std::string_view key);
// The raw text (rgba(...) included) for style sheets and rich text; "#808080" when missing.
QString css(std::string_view key);

// ACI 0, 7 and 256 give the theme's entity_default; a negative index (layer off) converts
// like its absolute value.
QColor aci_to_qcolor(int aci);
// The nearest ACI from 1 to 255 (the lowest index on a tie).
int qcolor_to_aci(int r, int g, int b);

}  // namespace korvel::theme
