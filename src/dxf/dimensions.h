// DIMENSION entities: creation, rendering into their anonymous geometry block "*D<n>",
// measurement, per-dimension overrides, and the dimension style table.
#pragma once

#include "drawing.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dxf {

// Dimension variables by name ("DIMSCALE", "DIMTXT" ...) with numeric values. Handle-valued
// variables (DIMBLK, DIMTXSTY ...) are not settable this way.
using DimVars = std::vector<std::pair<std::string, double>>;

// The group code of a dimension variable in a DIMSTYLE record; nullopt for an unknown name.
std::optional<int> dimvar_code(std::string_view name);

// Dimension style table. add_dimstyle adds the style, or takes the existing one of that name,
// and writes the given variables; the other variables keep their values.
Entity* add_dimstyle(Drawing& d, std::string_view name, const DimVars& vars = {});
Entity* get_dimstyle(const Drawing& d, std::string_view name);
// Throws dxf::Error for an unknown variable name.
void set_dimstyle_var(Entity& style, std::string_view name, double value);

// Linear dimension (type 0) measuring p1 -> p2 along the direction `angle` (degrees), its
// dimension line through `base`. `text` empty or "<>" writes the measurement; "<>" inside a
// text is replaced by it. Rendered before returning.
Entity* add_linear_dimension(Layout& layout, Vec3 base, Vec3 p1, Vec3 p2, double angle,
                             std::string_view style = "Standard", std::string_view text = "",
                             const DimVars& overrides = {});
// Aligned dimension (type 1): parallel to p1 -> p2, its line through `base`.
Entity* add_aligned_dimension(Layout& layout, Vec3 base, Vec3 p1, Vec3 p2, std::string_view style = "Standard",
                              std::string_view text = "", const DimVars& overrides = {});
// Angular dimension by three points (type 5): the vertex, a point on each side, the arc
// through `location`, measuring the angle on the location's side (the sides are stored in the
// counter-clockwise order that gives it). Throws dxf::Error when a side has no direction or the sides coincide.
Entity* add_angular_dimension(Layout& layout, Vec3 location, Vec3 center, Vec3 p1, Vec3 p2,
                              std::string_view style = "Standard", std::string_view text = "",
                              const DimVars& overrides = {});

// The per-dimension overrides kept in the extended data of "ACAD" ({DSTYLE ...}).
DimVars dimension_overrides(const Entity& dim);
void set_dimension_overrides(Entity& dim, const DimVars& overrides);
// The value a dimension uses: its override, else its style's, else the drawing default.
double dimension_var(const Entity& dim, std::string_view name);

// Measurement from the definition points: a length for types 0, 1, 3, 4 (times DIMLFAC), an
// angle in degrees for types 2 and 5. Throws dxf::Error for other types.
double dimension_measurement(const Entity& dim);
// The text written for the measurement under the dimension's style (decimals, separator).
std::string dimension_measurement_text(const Entity& dim);

// Where the text and the arrowheads of a dimension go when the dimension line is short: between
// the extension lines when everything fits, else as DIMATFIT (0 both outside, 1 arrows kept
// inside first, 2 the text first, 3 whichever fits), DIMTIX (text always inside) and DIMSOXD
// (arrows that would go outside are left out) say. `space` is the length of the dimension line,
// `text_width` the text's width with its gaps, `arrow` the arrowhead size.
struct DimensionFit {
    bool text_inside = true;
    bool arrows_inside = true;
    bool arrows_drawn = true;
};
DimensionFit dimension_fit(double space, double text_width, double arrow, int atfit, bool tix, bool soxd);

// The width of a dimension text of capital height `height`, as a proportional font sets it.
double dimension_text_width(std::string_view text, double height);

// (Re)builds the geometry block of a DIMENSION of type 0 to 5 with its style and its own
// overrides: extension lines, dimension line or arc, arrowheads (SOLIDs, or ticks when DIMTSZ
// is positive or the arrow block is a tick), the text as an MTEXT. Throws dxf::Error for
// another type or degenerate definition points.
void render_dimension(Entity& dim);

}  // namespace dxf
