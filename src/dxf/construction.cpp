/*
 * Computes plane intersections of segments, lines and circles using only x and y; inputs' z is
 * ignored. Each function rejects degenerate input first, then solves in closed form and uses `tol`
 * to snap near-tangent cases to a single point.
 */
#include "construction.h"

#include <algorithm>
#include <cmath>

namespace dxf {

std::optional<Vec3> intersect_lines(Vec3 a1, Vec3 a2, Vec3 b1, Vec3 b2, bool extended, double tol)
{
    const double dax = a2.x - a1.x, day = a2.y - a1.y, dbx = b2.x - b1.x, dby = b2.y - b1.y;
    const double la = std::hypot(dax, day), lb = std::hypot(dbx, dby);
    if (la <= tol || lb <= tol) return std::nullopt;
    const double den = dax * dby - day * dbx;
    // Parallel when the sine of the angle between them is negligible.
    if (std::fabs(den) <= 1e-12 * la * lb) return std::nullopt;
    const double wx = b1.x - a1.x, wy = b1.y - a1.y;
    const double s = (wx * dby - wy * dbx) / den;   // along a
    const double t = (wx * day - wy * dax) / den;   // along b
    if (!extended) {
        // The length tolerance becomes a parameter tolerance by dividing by the segment length: la
        // = 10 and tol = 1e-9 allow s from -1e-10 to 1 + 1e-10.
        if (s < -tol / la || s > 1 + tol / la || t < -tol / lb || t > 1 + tol / lb) return std::nullopt;
    }
    return Vec3{a1.x + s * dax, a1.y + s * day, 0};
}

std::vector<Vec3> intersect_line_circle(Vec3 p1, Vec3 p2, Vec3 c, double r, double tol)
{
    const double dx = p2.x - p1.x, dy = p2.y - p1.y;
    const double l = std::hypot(dx, dy);
    if (l <= tol || r < 0) return {};
    const double ux = dx / l, uy = dy / l;
    // Foot of the perpendicular from the centre, and the distance to the line.
    const double s = (c.x - p1.x) * ux + (c.y - p1.y) * uy;
    const double fx = p1.x + s * ux, fy = p1.y + s * uy;
    const double d = std::hypot(c.x - fx, c.y - fy);
    if (d > r + tol) return {};
    // Within tolerance the line is a tangent, and the single point is the foot.
    if (std::fabs(d - r) <= tol) return {Vec3{fx, fy, 0}};
    // max keeps rounding just below zero out of sqrt.
    const double h = std::sqrt(std::max(0.0, r * r - d * d));
    return {Vec3{fx - h * ux, fy - h * uy, 0}, Vec3{fx + h * ux, fy + h * uy, 0}};
}

std::vector<Vec3> intersect_circles(Vec3 c1, double r1, Vec3 c2, double r2, double tol)
{
    if (r1 < 0 || r2 < 0) return {};
    const double dx = c2.x - c1.x, dy = c2.y - c1.y;
    const double d = std::hypot(dx, dy);
    if (d <= tol) return {};   // concentric: none, or the same circle
    if (d > r1 + r2 + tol || d < std::fabs(r1 - r2) - tol) return {};
    // a is the distance from c1 to the chord's midpoint along the centre line. Worked example: c1
    // = (0,0), r1 = 5, c2 = (8,0), r2 = 5 give a = 4 and h = 3, so the points are (4,3) and
    // (4,-3).
    const double a = (d * d + r1 * r1 - r2 * r2) / (2 * d);
    const double ux = dx / d, uy = dy / d;
    const double mx = c1.x + a * ux, my = c1.y + a * uy;
    if (std::fabs(d - (r1 + r2)) <= tol || std::fabs(d - std::fabs(r1 - r2)) <= tol) return {Vec3{mx, my, 0}};
    const double h = std::sqrt(std::max(0.0, r1 * r1 - a * a));
    // The first point lies to the left of the direction from c1 to c2.
    return {Vec3{mx - h * uy, my + h * ux, 0}, Vec3{mx + h * uy, my - h * ux, 0}};
}

}  // namespace dxf
