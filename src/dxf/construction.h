// 2-D construction geometry in the xy plane: results carry z = 0.
#pragma once

#include "types.h"

#include <optional>
#include <vector>

namespace dxf {

// Where the line through a1, a2 meets the line through b1, b2. Bounded (`extended` false), the
// point must lie on both segments (ends included, within `tol`). Parallel or coincident lines,
// and a segment of zero length, give none.
std::optional<Vec3> intersect_lines(Vec3 a1, Vec3 a2, Vec3 b1, Vec3 b2, bool extended = false, double tol = 1e-9);

// Where the infinite line through p1, p2 meets the circle: none, one (tangent, within `tol`)
// or two points, in the order of the line's direction from p1 to p2.
std::vector<Vec3> intersect_line_circle(Vec3 p1, Vec3 p2, Vec3 center, double radius, double tol = 1e-9);

// The points common to two circles: none (apart, one inside the other, or coincident circles,
// which share every point and so give no single crossing), one (tangent, within `tol`) or two.
std::vector<Vec3> intersect_circles(Vec3 c1, double r1, Vec3 c2, double r2, double tol = 1e-9);

}  // namespace dxf
