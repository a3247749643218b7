// Pure computations of the drawing view: grid step, major grid lines, scale bar.
#pragma once

namespace korvel::view {

// The largest power of ten whose screen length does not exceed 80 pixels (10 for zoom <= 0).
double dynamic_grid_step(double zoom);
// Every tenth grid line, through the origin: the coordinate modulo 10 steps (floored) is
// below a tenth of a step.
bool is_major_line(double coord, double step);
// The same rule for the line at index * step, free of rounding on negative coordinates.
inline bool is_major_index(long long index) { return index % 10 == 0; }

struct ScaleBar {
    double value;    // drawing units
    double length;   // pixels
};
// A 1-2-5 value whose bar is between 60 and 150 pixels long (zoom > 0).
ScaleBar scale_bar(double zoom);

}  // namespace korvel::view
