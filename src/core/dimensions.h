// The dimensions of the program: the three dimension styles every drawing carries, the scaling
// from a wanted text height, the measurement text in the most readable metric unit with a
// decimal comma, the creation of linear and angular dimensions and the refresh of a dimension
// whose measure changed. Drawing the geometry block is the DXF library's (dxf/dimensions.h).
#pragma once

#include <QPointF>
#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace dxf {
class Drawing;
class Entity;
class Layout;
}

namespace korvel {

struct DimstyleAttrib {
    std::string_view name;
    int code;
    double value;
    bool integer;
};

inline constexpr std::array<DimstyleAttrib, 9> DIMSTYLE_ATTRIBS = {{
    {"DIMTXT", 140, 1.0, false},  {"DIMASZ", 41, 1.0, false},  {"DIMEXE", 44, 0.5, false},
    {"DIMEXO", 42, 0.3, false},   {"DIMGAP", 147, 0.3, false}, {"DIMDEC", 271, 2, true},
    {"DIMCLRD", 176, 256, true},  {"DIMCLRE", 177, 256, true}, {"DIMCLRT", 178, 256, true},
}};

inline constexpr std::string_view DIMSTYLE_LINEAR = "KORVEL";
inline constexpr std::string_view DIMSTYLE_RADIUS = "KORVEL_RADIUS";
inline constexpr std::string_view DIMSTYLE_CURVED = "KORVEL_CURVED";

// The dimension types whose text is a length: rotated, aligned, diameter, radius.
inline constexpr std::array<int, 4> LENGTH_DIMTYPES = {0, 1, 3, 4};

// Creates the three styles, or overwrites those variables in existing ones (others are kept).
void ensure_dimension_styles(dxf::Drawing& drawing);

// A length in drawing units as a dimension writes it: millimetres below a centimetre,
// centimetres below a metre, metres below a kilometre, then kilometres ("8,0 mm", "24,0 cm",
// "2,40 m", "1,250 km"), the unit chosen on the rounded value so that no text reads "10,0 mm" or
// "100,0 cm"; "3,50 u" in a drawing without units. Halves round away from zero.
QString measurement_text(double length, int unit_code);

// The DIMSCALE that makes a dimension's text `text_height` drawing units high; none when no
// positive height is wanted (the style's sizes then apply).
std::optional<double> dimension_scale(std::optional<double> text_height);

// A linear dimension from p1 to p2 along `angle` degrees (none: horizontal when the horizontal
// distance is at least the vertical one, else vertical), its line through `base`, its text the
// measurement text, style "KORVEL". Put in `layout`, rendered; never refused.
dxf::Entity* create_linear_dimension(dxf::Layout& layout, QPointF base, QPointF p1, QPointF p2,
                                     std::optional<double> text_height, std::optional<double> angle, int unit_code);
// An angular dimension of the vertex `center` and a point on each side, its arc through
// `location`, style "KORVEL_CURVED" (or "KORVEL" when the drawing lacks it). None when the sides
// have no angle between them (the reason goes to the console).
dxf::Entity* create_angular_dimension(dxf::Layout& layout, QPointF center, QPointF p1, QPointF p2, QPointF location,
                                      std::optional<double> text_height);

// Whether the text of `dim` is its measurement, written by the program or left to the library,
// and must follow it when the measure changes. Asked before the change.
bool dimension_follows_measure(const dxf::Entity& dim, int unit_code);
// Writes the current measurement into a text the program wrote and draws the geometry block
// again with the dimension's own overrides; on failure the dimension stays as it was and the
// console is told.
void refresh_dimension(dxf::Entity& dim, int unit_code);

}  // namespace korvel
