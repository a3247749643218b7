// Elliptic arcs as the common form of circles, arcs, ellipses and bulge segments, for
// transforms and extents (internal to the library).
#pragma once

#include "operations.h"

namespace dxf::detail {

// P(t) = c + u cos t + v sin t for t in [t0, t1], t1 >= t0. u and v are conjugate
// semi-diameters (perpendicular for a plain ellipse), so an affine map keeps the form.
struct EllipseArc {
    Vec3 c, u, v;
    double t0 = 0, t1 = 0;
    Vec3 at(double t) const;
    EllipseArc transformed(const Matrix44& m) const;
    void extend(BoundingBox& box) const;
};

// Brings a parameter range to t0 in [0, 2pi) and t0 < t1 <= t0 + 2pi (equal ends make a full
// turn); values that are not finite give the full turn.
void normalize_range(double& t0, double& t1);

// The circular arc between two points with a polyline bulge (tan of a quarter of the included
// angle, negative clockwise); nullopt for a straight segment.
std::optional<EllipseArc> bulge_arc(Vec3 p1, Vec3 p2, double bulge);

// An ELLIPSE-style description: major axis, ratio <= 1 and parameters, for the +z normal.
struct EllipseForm {
    Vec3 center, major;
    double ratio = 1, start = 0, end = 2 * 3.14159265358979323846;
    bool flipped = false;   // the transform reversed the direction of travel
};
// The ellipse of `e` (an EllipseArc whose u and v may be conjugate) in principal-axis form.
EllipseForm principal(const EllipseArc& e, bool full);

// Entities whose coordinates are in their object coordinate system (extrusion 210): the
// matrix to world coordinates, or nullopt for the +z extrusion and for world-coordinate types.
std::optional<Matrix44> ocs_to_wcs(const Entity& e);

}  // namespace dxf::detail
