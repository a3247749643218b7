// The standard hatch patterns, as definition lines in the pattern's own units (scale 1, angle 0).
#pragma once

#include "entities.h"

#include <string_view>
#include <vector>

namespace dxf {

// One family of parallel lines: the direction (degrees), a point of one line, the step from one
// line to the next as (shift along the line, distance across it), and the dash sequence
// (dash > 0, gap < 0, dot 0; empty for continuous lines).
struct PatternDefLine {
    double angle = 0;
    double base_x = 0, base_y = 0;
    double shift = 0, spacing = 0;
    std::vector<double> dashes;
};

struct PatternDef {
    std::string_view name;
    std::string_view description;
    std::vector<PatternDefLine> lines;   // empty for SOLID
};

const std::vector<PatternDef>& standard_patterns();
// Case-insensitive lookup; nullptr when the name is not a standard pattern.
const PatternDef* find_standard_pattern(std::string_view name);

// The definition lines as a HATCH stores them: turned by `angle` (degrees) and scaled, the base
// point and the line-to-line offset in drawing coordinates.
std::vector<PatternLine> pattern_lines_of(const PatternDef& def, double scale = 1.0, double angle = 0.0);

}  // namespace dxf
