// Interpolation of points by a B-spline, shared by SPLINE creation and fit-point flattening
// (internal to the library).
#pragma once

#include "entities.h"

#include <vector>

namespace dxf::detail {

// The clamped cubic (or lower degree when there are too few points) B-spline through the
// points, with chord-length parameters and averaged knots. Throws dxf::Error for fewer than
// two points.
SplineData interpolate_spline(const std::vector<Vec3>& points, int degree);

}  // namespace dxf::detail
