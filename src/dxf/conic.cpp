/*
 * Implements the shared elliptic-arc form: evaluating, transforming and bounding arcs, normalising
 * parameter ranges, and turning polyline bulges into circular arcs. Builds the OCS-to-world matrix
 * for extruded entity types, and converts a possibly conjugate-axis arc into a principal
 * major/ratio description. normalize_range is what bulge_arc relies on to give t1 >= t0.
 */
#include "conic.h"

#include "entity_util.h"
#include "ocs.h"

#include <cmath>

namespace dxf::detail {

Vec3 EllipseArc::at(double t) const { return c + u * std::cos(t) + v * std::sin(t); }

EllipseArc EllipseArc::transformed(const Matrix44& m) const
{
    // The centre is mapped as a point, while u and v are mapped as directions without translation;
    // the parameter range is kept.
    return {m.apply(c), m.apply_direction(u), m.apply_direction(v), t0, t1};
}

void EllipseArc::extend(BoundingBox& box) const
{
    // The ends are added first; only extremes strictly inside the range are added in the loop.
    box.extend(at(t0));
    box.extend(at(t1));
    const double uc[3] = {u.x, u.y, u.z}, vc[3] = {v.x, v.y, v.z};
    for (int k = 0; k < 3; ++k) {
        if (uc[k] == 0 && vc[k] == 0) continue;
        // Coordinate k is extreme where its derivative -u sin t + v cos t vanishes.
        const double base = std::atan2(vc[k], uc[k]);
        for (int n = -4; n <= 4; ++n) {
            const double t = base + n * kPi;
            if (t > t0 && t < t1) box.extend(at(t));
        }
    }
}

void normalize_range(double& t0, double& t1)
{
    if (!std::isfinite(t0) || !std::isfinite(t1)) {
        t0 = 0;
        t1 = 2 * kPi;
        return;
    }
    t0 = std::fmod(t0, 2 * kPi);
    if (t0 < 0) t0 += 2 * kPi;
    t1 = std::fmod(t1, 2 * kPi);
    if (t1 < 0) t1 += 2 * kPi;
    // Worked example: t0 = -pi/2 and t1 = pi/2 become 3pi/2 and pi/2, and then t1 becomes 5pi/2;
    // equal ends end up a full turn apart.
    if (t1 <= t0) t1 += 2 * kPi;
}

std::optional<EllipseArc> bulge_arc(Vec3 p1, Vec3 p2, double bulge)
{
    const Vec3 chord = p2 - p1;
    const double len = std::hypot(chord.x, chord.y);
    if (bulge == 0 || len == 0) return std::nullopt;
    // Worked example: a bulge of 1 gives theta = pi, a semicircle with r = len/2, and h =
    // (len/2)/tan(pi/2), which is about 0, so the centre lands on the midpoint.
    const double theta = 4 * std::atan(bulge);   // included angle, signed
    const double r = len / (2 * std::sin(std::abs(theta) / 2));
    // The centre lies on the chord's bisector, left of the chord for a counter-clockwise arc.
    const double h = (len / 2) / std::tan(theta / 2);
    const Vec3 mid = (p1 + p2) * 0.5;
    const Vec3 left = Vec3{-chord.y / len, chord.x / len, 0};
    const Vec3 c = mid + left * h;
    double a1 = std::atan2(p1.y - c.y, p1.x - c.x);
    double a2 = std::atan2(p2.y - c.y, p2.x - c.x);
    // The circle is flat at p1's height, with u and v along world x and y.
    EllipseArc arc{{c.x, c.y, p1.z}, {r, 0, 0}, {0, r, 0}, 0, 0};
    // A clockwise (negative) arc swaps the end angles, so the arc still runs with increasing t.
    if (bulge > 0) {
        arc.t0 = a1;
        arc.t1 = a2;
    } else {
        arc.t0 = a2;
        arc.t1 = a1;
    }
    normalize_range(arc.t0, arc.t1);
    return arc;
}

std::optional<Matrix44> ocs_to_wcs(const Entity& e)
{
    const std::string_view t = e.type();
    // A POLYLINE counts only when none of the bits 8, 16 and 64 of code 70 is set.
    const bool ocs = t == "ARC" || t == "CIRCLE" || t == "LWPOLYLINE" || t == "TEXT" || t == "ATTRIB" ||
                     t == "ATTDEF" || t == "INSERT" || t == "HATCH" || t == "SOLID" || t == "TRACE" ||
                     (t == "POLYLINE" && (e.get_int(70).value_or(0) & (8 | 16 | 64)) == 0);
    if (!ocs) return std::nullopt;
    const Tag* tx = e.find(210);
    if (!tx) return std::nullopt;
    const auto n0 = e.get_point(210);
    Vec3 n = *n0;
    const double len = n.length();
    if (len == 0) return std::nullopt;
    n = n * (1.0 / len);
    // A normal along +z gives no matrix, the same as a missing extrusion.
    if (std::abs(n.x) < 1e-12 && std::abs(n.y) < 1e-12 && n.z > 0) return std::nullopt;
    // The arbitrary axis algorithm of the DXF format.
    auto cross = [](Vec3 a, Vec3 b) { return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; };
    // The 1/64 threshold picks world Y crossed with N when the normal is near the z axis, and
    // world Z crossed with N otherwise.
    Vec3 ax = (std::abs(n.x) < 1.0 / 64 && std::abs(n.y) < 1.0 / 64) ? cross({0, 1, 0}, n) : cross({0, 0, 1}, n);
    ax = ax * (1.0 / ax.length());
    const Vec3 ay = cross(n, ax);
    Matrix44 m;
    // Columns are ax, ay and n, so OCS x, y, z coordinates map to their world combination.
    m.m = {ax.x, ay.x, n.x, 0, ax.y, ay.y, n.y, 0, ax.z, ay.z, n.z, 0, 0, 0, 0, 1};
    return m;
}

EllipseForm principal(const EllipseArc& e, bool full)
{
    const Vec3 u = e.u, v = e.v;
    // tau is the parameter where |u cos t + v sin t| is extremal, so a and b are perpendicular
    // semi-axes.
    double tau = 0.5 * std::atan2(2 * dot(u, v), dot(u, u) - dot(v, v));
    Vec3 a = u * std::cos(tau) + v * std::sin(tau);
    Vec3 b = u * -std::sin(tau) + v * std::cos(tau);
    // When b is longer, the roles swap and tau moves a quarter turn, so `major` is always the
    // longer axis.
    if (b.length() > a.length()) {
        tau += kPi / 2;
        const Vec3 t = a;
        a = b;
        b = t * -1.0;
    }
    EllipseForm f;
    f.center = e.c;
    f.major = a;
    f.ratio = a.length() > 0 ? b.length() / a.length() : 1.0;
    if (f.ratio > 1) f.ratio = 1;
    if (full) return f;
    double s0 = e.t0 - tau, s1 = e.t1 - tau;
    // The range is negated and its ends swapped, so a mirrored arc is described counter-clockwise
    // and flagged.
    if (cross2(a, b) < 0) {
        // b runs clockwise of a: the curve is the +z ellipse travelled backwards.
        const double n0 = -s1, n1 = -s0;
        s0 = n0;
        s1 = n1;
        f.flipped = true;
    }
    // The span is taken before wrapping, so only the start is brought into [0, 2pi).
    const double span = s1 - s0;
    s0 = std::fmod(s0, 2 * kPi);
    if (s0 < 0) s0 += 2 * kPi;
    f.start = s0;
    f.end = s0 + span;
    return f;
}

}  // namespace dxf::detail

namespace dxf {

std::optional<Matrix44> ocs_to_world(const Entity& e) { return detail::ocs_to_wcs(e); }

}  // namespace dxf
