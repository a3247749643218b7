// Drawing units ($INSUNITS codes), their factors and labels, the readable length text, and the
// DXF versions offered for saving.
#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace korvel {

struct UnitInfo {
    int code;
    double metres;          // metres per drawing unit
    const char* label;      // UTF-8
};

// UNIT_FACTORS and UNIT_LABELS in one table.
inline constexpr std::array<UnitInfo, 14> UNITS = {{
    {0, 1.0, "unité"},   {1, 0.0254, "in"},  {2, 0.3048, "ft"},   {4, 0.001, "mm"},
    {5, 0.01, "cm"},     {6, 1.0, "m"},      {7, 1000.0, "km"},   {10, 0.9144, "yd"},
    {11, 1e-10, "Å"},    {12, 1e-09, "nm"},  {13, 1e-06, "µm"},   {14, 0.1, "dm"},
    {15, 10.0, "dam"},   {16, 100.0, "hm"},
}};

// The units a user can choose, in the order they are offered.
inline constexpr std::array<std::pair<int, const char*>, 6> SELECTABLE_UNITS = {{
    {4, "Millimètres"}, {5, "Centimètres"}, {6, "Mètres"}, {2, "Pieds"}, {1, "Pouces"}, {0, "Sans unité"},
}};

inline constexpr std::array<std::pair<std::string_view, std::string_view>, 7> VERSION_CODES = {{
    {"R12", "AC1009"}, {"R2000", "AC1015"}, {"R2004", "AC1018"}, {"R2007", "AC1021"},
    {"R2010", "AC1024"}, {"R2013", "AC1027"}, {"R2018", "AC1032"},
}};
inline constexpr std::string_view R12_CODE = "AC1009";
inline constexpr std::string_view MIN_EDIT_VERSION = "AC1015";
inline constexpr std::string_view NEW_DRAWING_VERSION = "AC1032";

// Metres per unit (1.0 for unknown codes) and the label ("unité" for unknown codes).
double unit_factor(int code);
QString unit_label(int code);
// The code of a version name of VERSION_CODES, or the text itself.
std::string_view version_code(std::string_view name_or_code);

// A length in drawing units as text in the most readable metric unit: "8.0 mm", "24.0 cm",
// "2.40 m", "2.000 km"; "-3.50 u" in a drawing without units; empty for no value.
QString format_length(std::optional<double> value, int unit_code, int decimals = 2);
// Two lengths in the unit format_length gives the larger: "2.40 x 1.10 m", "3.00 x 1.50 u".
QString format_dimensions(double w, double h, int unit_code);
// An area (absolute value) with the same choice of unit as format_length, squared: "6.000 m²",
// "5000.0 cm²", "12.0 mm²", "2.500 km²"; "6.000 u²" in a drawing without units.
QString format_area(double area, int unit_code);

}  // namespace korvel
