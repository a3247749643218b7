// B-spline evaluation and interpolation used by the SPLINE accessors, bounding boxes and
// flattening (internal to the library).
#pragma once

#include "entities.h"

#include <vector>

namespace dxf::detail {

// The clamped cubic (or lower degree when there are too few points) B-spline through the
// points, with chord-length parameters and averaged knots. Throws dxf::Error for fewer than
// two points.
SplineData interpolate_spline(const std::vector<Vec3>& points, int degree);

// The point of the spline at parameter u (clamped to the knot range); rational splines use
// their weights.
Vec3 spline_point(const SplineData& s, double u);

// Points along the spline: its ends and `per_span` points in every non-empty knot span.
// Empty when the data does not describe a valid spline.
std::vector<Vec3> spline_samples(const SplineData& s, int per_span = 16);

bool spline_valid(const SplineData& s);

}  // namespace dxf::detail
