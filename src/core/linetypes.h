// Linetypes: the standard definitions every drawing carries and the order they are offered in.
#pragma once

#include <array>
#include <span>
#include <string_view>
#include <vector>

namespace dxf { class Drawing; }

namespace korvel::linetypes {

// A pattern in drawing units: the total length of one repeat, then dashes (positive), gaps
// (negative) and dots (zero).
struct Definition {
    std::string_view name;
    std::string_view description;
    std::vector<double> pattern;
};

std::span<const Definition> standard_definitions();

inline constexpr std::array<std::string_view, 10> OFFERED = {
    "CONTINUOUS", "DASHED", "HIDDEN", "CENTER", "PHANTOM", "DASHDOT", "DIVIDE", "DOT", "DASHED2", "CENTER2",
};

// Adds each standard definition the drawing's linetype table lacks; a record the table
// refuses is skipped.
void ensure_linetypes(dxf::Drawing& drawing);

}  // namespace korvel::linetypes
