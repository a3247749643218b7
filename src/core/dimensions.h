// The three dimension styles every drawing carries and the values the program gives them.
#pragma once

#include <array>
#include <string_view>

namespace dxf { class Drawing; }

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

// Creates the three styles, or overwrites those variables in existing ones (others are kept).
void ensure_dimension_styles(dxf::Drawing& drawing);

}  // namespace korvel
