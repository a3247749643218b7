// The standard linetype definitions (imperial base units, as the usual standard set).
#pragma once

#include <string_view>
#include <vector>

namespace dxf {

struct LinetypeDef {
    std::string_view name;
    std::string_view description;
    // The total length of one repeat, then the elements: dash (> 0), gap (< 0), dot (0).
    std::vector<double> pattern;
};

// CONTINUOUS first, then the dashed families, each with its half-size (2) and double-size (X2) forms.
const std::vector<LinetypeDef>& standard_linetypes();
// Case-insensitive lookup; nullptr when the name is not standard.
const LinetypeDef* find_standard_linetype(std::string_view name);

class Drawing;
class Entity;
// Adds the definition to the drawing's LTYPE table (description, elements, shape flags 0);
// returns the existing record untouched when the name is taken.
Entity* add_linetype(Drawing& d, const LinetypeDef& def);

}  // namespace dxf
