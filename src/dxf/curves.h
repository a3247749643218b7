// Curves as point lists within a given deviation (the largest distance allowed between the
// curve and the polyline through the points). Every list starts and ends at the curve's ends.
#pragma once

#include "entities.h"

#include <vector>

namespace dxf {

// The arc of circle from start to end angle (degrees), counter-clockwise; a span of 0 (mod 360)
// is the full circle, which then ends where it starts.
std::vector<Vec3> flatten_arc(Vec3 center, double radius, double start_deg, double end_deg, double deviation);
std::vector<Vec3> flatten_circle(Vec3 center, double radius, double deviation);
// Appends the segment from p1 to p2 with the bulge of p1 (tangent of a quarter of the included
// angle, positive counter-clockwise): the points after p1, p2 included.
void append_bulge(std::vector<Vec3>& out, Vec3 p1, Vec3 p2, double bulge, double deviation);
// A polyline with bulges (x, y, bulge of each vertex); closed adds the closing segment and
// repeats the first point at the end.
std::vector<Vec3> flatten_polyline(const std::vector<LwVertex>& vertices, bool closed, double deviation);
// Ellipse (major axis relative to the centre, ratio of minor to major) between two parameters
// in radians, counter-clockwise; equal parameters (mod 2 pi) give the full ellipse.
std::vector<Vec3> flatten_ellipse(Vec3 center, Vec3 major_axis, double ratio, double start_param, double end_param,
                                  double deviation);

// A NURBS curve of any degree: control points, knot vector (control points + degree + 1 values,
// clamped or not) and optional weights. Its domain is [knots[degree], knots[n]].
class Nurbs {
public:
    // Throws dxf::Error when the data does not make a curve.
    Nurbs(int degree, std::vector<double> knots, std::vector<Vec3> control_points, std::vector<double> weights = {});
    double t_min() const noexcept { return knots_[static_cast<std::size_t>(degree_)]; }
    double t_max() const noexcept { return knots_[ctrl_.size()]; }
    Vec3 point(double t) const;                           // de Boor, in homogeneous coordinates
    std::vector<Vec3> flatten(double deviation) const;    // adaptive, per knot span
    int degree() const noexcept { return degree_; }

private:
    std::size_t span(double t) const noexcept;
    int degree_;
    std::vector<double> knots_;
    std::vector<Vec3> ctrl_;
    std::vector<double> w_;
};

// Interpolating curve through the fit points: chord-length parameters, knots by averaging, a
// clamped curve of degree min(degree, count - 1) that passes through every point. The result
// has the control points and knots (flags 8, planar when all z are equal) and keeps the fit points.
SplineData interpolate_fit_points(const std::vector<Vec3>& fit_points, int degree = 3);
// The spline as points: its control-point curve, or its fit-point interpolation when it has
// only fit points. Throws dxf::Error for data that makes no curve.
std::vector<Vec3> flatten_spline(const SplineData& spline, double deviation);

// A boundary path of a hatch as a closed polygon (the first point repeated at the end).
// Polyline paths follow their bulges; edge paths join their lines, arcs, ellipses and splines
// (curved edges as HatchEdge holds them: counter-clockwise angles, run backwards when clockwise).
std::vector<Vec3> hatch_path_polygon(const HatchPath& path, double deviation);

// An entity's geometry as points within the deviation: LINE, ARC, CIRCLE, ELLIPSE, SPLINE,
// LWPOLYLINE and POLYLINE (bulges followed, closed ones end where they start), LEADER.
// Empty for other types; dxf::Error for data that makes no curve.
std::vector<Vec3> flatten_entity(const Entity& e, double deviation);

}  // namespace dxf
