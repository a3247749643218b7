/*
 * Turns curve geometry into point lists whose chords stay within a deviation. Arcs, circles,
 * ellipses and bulged polyline segments take a uniform step count from the chord sagitta through
 * steps_for. NURBS curves, given directly or interpolated from fit points, are cut per knot span
 * and halved adaptively, with dist_to_segment as the test. hatch_path_polygon and flatten_entity
 * sit on top: they send each edge or entity type to these routines and join the results. No
 * routine keeps state between calls.
 */
#include "curves.h"

#include "bspline.h"

#include <algorithm>
#include <cmath>

namespace dxf {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// Number of equal steps over `sweep` radians so that chords of a circle of `radius` stay within
// `deviation` (the sagitta r (1 - cos(step / 2))).
int steps_for(double radius, double sweep, double deviation)
{
    // Only the size of the sweep sets the count; append_bulge passes a negative angle for
    // clockwise bulges.
    sweep = std::fabs(sweep);
    // A zero radius or sweep still gives one chord, so callers emit both ends.
    if (radius <= 0 || sweep <= 0) return 1;
    // A zero or negative deviation would make the step 0 and the division below infinite; the
    // floor of radius * 1e-9 keeps the step finite.
    const double dev = std::max(deviation, radius * 1e-9);
    // Solves r (1 - cos(step / 2)) = dev for step. For example, r = 10 and dev = 0.1 give cos(step
    // / 2) = 0.99 and step ≈ 0.283 rad, so a full turn needs ceil(22.2) = 23 chords. When dev ≥ r
    // any chord is close enough, and the cap below then limits the step.
    double step = dev >= radius ? kPi : 2 * std::acos(1 - dev / radius);
    step = std::min(step, kPi / 2);   // never fewer than four chords a full turn
    // The small epsilon stops a sweep that is an exact multiple of the step from gaining a chord
    // through rounding: a full turn at step pi/2 gives 4, not 5.
    const double n = std::ceil(sweep / step - 1e-9);
    // Bounds the count to 1..1e6, so a huge radius with a tiny deviation cannot ask for unbounded
    // points.
    return static_cast<int>(std::clamp(n, 1.0, 1e6));
}

// Projects p onto line ab and clamps the parameter to [0, 1], so the distance is to the closed
// segment; a zero-length segment measures to a.
double dist_to_segment(Vec3 p, Vec3 a, Vec3 b)
{
    const Vec3 ab = b - a, ap = p - a;
    const double l2 = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
    double t = l2 > 0 ? (ap.x * ab.x + ap.y * ab.y + ap.z * ab.z) / l2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return (p - (a + ab * t)).length();
}

// Gives the span from start to end modulo full, in (0, full]; a span of 0 (within 1e-12 relative)
// becomes the full turn. For example, 350 to 10 with full 360: fmod(-340) = -340, plus 360 gives
// 20.
double norm_sweep(double start, double end, double full)
{
    double s = std::fmod(end - start, full);
    if (s < 0) s += full;
    if (s <= full * 1e-12) s = full;
    return s;
}

}  // namespace

// Emits n + 1 points at equal angles from the start angle, so the first and last points are the
// exact ends; every point takes the centre's z.
std::vector<Vec3> flatten_arc(Vec3 center, double radius, double start_deg, double end_deg, double deviation)
{
    const double a0 = start_deg * kPi / 180;
    const double sweep = norm_sweep(start_deg, end_deg, 360.0) * kPi / 180;
    const int n = steps_for(radius, sweep, deviation);
    std::vector<Vec3> pts;
    pts.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        const double a = a0 + sweep * i / n;
        pts.push_back({center.x + radius * std::cos(a), center.y + radius * std::sin(a), center.z});
    }
    return pts;
}

std::vector<Vec3> flatten_circle(Vec3 center, double radius, double deviation)
{
    // A 0 to 360 span becomes a full 360° sweep, so the last point repeats the first.
    return flatten_arc(center, radius, 0, 360, deviation);
}

void append_bulge(std::vector<Vec3>& out, Vec3 p1, Vec3 p2, double bulge, double deviation)
{
    // The included angle is four times the arctangent of the bulge; a negative bulge gives a
    // negative angle and a clockwise arc. For example, bulge 1 gives pi, a half circle.
    const double theta = 4 * std::atan(bulge);
    const double dx = p2.x - p1.x, dy = p2.y - p1.y;
    const double c = std::hypot(dx, dy);
    // A straight or zero-length segment adds only p2, because the caller already holds p1.
    if (std::fabs(theta) < 1e-9 || c < 1e-12) {
        out.push_back(p2);
        return;
    }
    // The chord is c = 2 r sin(theta / 2), so the radius carries theta's sign. For example, bulge
    // 1 and c = 2 give signed_r = 2 / (2 sin(pi / 2)) = 1.
    const double signed_r = c / (2 * std::sin(theta / 2));
    const double ux = dx / c, uy = dy / c;
    // h is the signed distance from the chord midpoint to the centre along the left normal (-uy,
    // ux); for a half circle cos(pi / 2) = 0 puts the centre at the midpoint.
    const double h = signed_r * std::cos(theta / 2);
    const double cx = (p1.x + p2.x) / 2 - h * uy, cy = (p1.y + p2.y) / 2 + h * ux;
    const double r = std::fabs(signed_r);
    // The start angle is measured at the centre, so stepping by the signed theta runs
    // counter-clockwise or clockwise as the bulge says.
    const double a0 = std::atan2(p1.y - cy, p1.x - cx);
    const int n = steps_for(r, theta, deviation);
    // Only interior points are computed; p1 is already in out, and p2 is pushed exactly so that
    // rounding never moves the segment's end.
    for (int i = 1; i < n; ++i) {
        const double a = a0 + theta * i / n;
        out.push_back({cx + r * std::cos(a), cy + r * std::sin(a), p1.z});
    }
    out.push_back(p2);
}

// Every vertex is placed at z = 0. Each segment uses the bulge of its starting vertex, and a
// single vertex yields one point.
std::vector<Vec3> flatten_polyline(const std::vector<LwVertex>& v, bool closed, double deviation)
{
    std::vector<Vec3> pts;
    if (v.empty()) return pts;
    pts.push_back({v[0].x, v[0].y, 0});
    for (std::size_t i = 0; i + 1 < v.size(); ++i)
        append_bulge(pts, {v[i].x, v[i].y, 0}, {v[i + 1].x, v[i + 1].y, 0}, v[i].bulge, deviation);
    // The closing segment uses the last vertex's bulge and ends at v[0], so the first point is
    // repeated at the end.
    if (closed && v.size() >= 2)
        append_bulge(pts, {v.back().x, v.back().y, 0}, {v[0].x, v[0].y, 0}, v.back().bulge, deviation);
    return pts;
}

std::vector<Vec3> flatten_ellipse(Vec3 center, Vec3 major, double ratio, double start_param, double end_param,
                                  double deviation)
{
    // The semi-major length serves as the radius for the step count.
    const double a = major.length();
    // The minor axis: the major axis turned a quarter counter-clockwise in the plane.
    const Vec3 minor{-major.y * ratio, major.x * ratio, 0};
    // The parameters are in radians; equal values give the full 2 pi.
    const double sweep = norm_sweep(start_param, end_param, kTwoPi);
    // An ellipse is a circle of radius a squeezed along one axis: chords of that circle within
    // the deviation stay within it after the squeeze.
    const int n = steps_for(a, sweep, deviation);
    std::vector<Vec3> pts;
    pts.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i <= n; ++i) {
        // Steps the ellipse parameter, not the polar angle, in equal increments.
        const double t = start_param + sweep * i / n;
        const double c = std::cos(t), s = std::sin(t);
        pts.push_back({center.x + major.x * c + minor.x * s, center.y + major.y * c + minor.y * s, center.z + major.z * c});
    }
    return pts;
}

// ---------------------------------------------------------------- NURBS

Nurbs::Nurbs(int degree, std::vector<double> knots, std::vector<Vec3> ctrl, std::vector<double> weights)
    : degree_(degree), knots_(std::move(knots)), ctrl_(std::move(ctrl)), w_(std::move(weights))
{
    // The upper limit matches the fixed 26-entry arrays in point(), which hold degree + 1 values.
    if (degree_ < 1 || degree_ > 25) throw Error("degré de spline invalide");
    if (ctrl_.size() < static_cast<std::size_t>(degree_) + 1) throw Error("spline : trop peu de points de controle");
    if (knots_.size() != ctrl_.size() + static_cast<std::size_t>(degree_) + 1) throw Error("spline : nombre de nœuds invalide");
    // The negated >= test also rejects NaN knots.
    for (std::size_t i = 1; i < knots_.size(); ++i)
        if (!(knots_[i] >= knots_[i - 1])) throw Error("spline : nœuds non croissants");
    // The domain [knots[degree], knots[n]] must have positive length, or no span exists to
    // evaluate.
    if (!(t_max() > t_min())) throw Error("spline : domaine vide");
    // A weight list of the wrong length is dropped, which makes the curve non-rational; an empty
    // w_ means every weight is 1.
    if (!w_.empty() && w_.size() != ctrl_.size()) w_.clear();
    // The !(w > 0) form rejects zero, negative and NaN weights.
    for (double w : w_)
        if (!(w > 0)) throw Error("spline : poids invalide");
}

// Finds the span index k in [p, n-1] whose p + 1 control points k-p..k shape the curve at t.
std::size_t Nurbs::span(double t) const noexcept
{
    const std::size_t p = static_cast<std::size_t>(degree_), n = ctrl_.size();
    // At or past the domain end the half-open rule finds no span, so the search steps back over
    // repeated end knots to the last non-empty span. For example, p = 2 with knots {0,0,0,1,1,1}
    // and t = 1 returns 2.
    if (t >= knots_[n]) {
        std::size_t k = n - 1;
        while (k > p && knots_[k] >= knots_[n]) --k;
        return k;
    }
    // Last k in [p, n-1] with knots[k] <= t.
    auto it = std::upper_bound(knots_.begin() + static_cast<std::ptrdiff_t>(p), knots_.begin() + static_cast<std::ptrdiff_t>(n), t);
    std::size_t k = static_cast<std::size_t>(it - knots_.begin());
    return k == 0 ? p : std::max(p, k - 1);
}

Vec3 Nurbs::point(double t) const
{
    // Clamping keeps t inside the domain, so span() and the knot reads stay in range.
    t = std::clamp(t, t_min(), t_max());
    const int p = degree_;
    const std::size_t k = span(t);
    double hx[26], hy[26], hz[26], hw[26];
    // Loads the p + 1 control points of the span, each multiplied by its weight, into homogeneous
    // form.
    for (int j = 0; j <= p; ++j) {
        const std::size_t i = k - static_cast<std::size_t>(p) + static_cast<std::size_t>(j);
        const double w = w_.empty() ? 1.0 : w_[i];
        hx[j] = ctrl_[i].x * w;
        hy[j] = ctrl_[i].y * w;
        hz[j] = ctrl_[i].z * w;
        hw[j] = w;
    }
    // Runs p rounds of blending. j counts down, so hx[j - 1] still holds the previous round's
    // value when hx[j] is updated.
    for (int r = 1; r <= p; ++r) {
        for (int j = p; j >= r; --j) {
            const std::size_t i = k - static_cast<std::size_t>(p) + static_cast<std::size_t>(j);
            const double den = knots_[i + static_cast<std::size_t>(p - r) + 1] - knots_[i];
            // A zero denominator comes only from repeated knots; alpha 0 then keeps the left
            // value.
            const double a = den > 0 ? (t - knots_[i]) / den : 0;
            hx[j] = (1 - a) * hx[j - 1] + a * hx[j];
            hy[j] = (1 - a) * hy[j - 1] + a * hy[j];
            hz[j] = (1 - a) * hz[j - 1] + a * hz[j];
            hw[j] = (1 - a) * hw[j - 1] + a * hw[j];
        }
    }
    // Dividing by the blended weight returns to Cartesian coordinates; a zero weight is treated as
    // 1.
    const double w = hw[p] != 0 ? hw[p] : 1;
    return {hx[p] / w, hy[p] / w, hz[p] / w};
}

std::vector<Vec3> Nurbs::flatten(double deviation) const
{
    // The deviation is floored at 1e-12, and the depth cap below bounds the work in any case.
    const double dev = std::max(deviation, 1e-12);
    std::vector<Vec3> pts;
    pts.push_back(point(t_min()));
    // Every non-empty knot span is cut into a few pieces first (a piece of a polynomial of this
    // degree has at most degree inflections), then each piece is halved until the curve at its
    // quarter points lies within the deviation of its chord.
    struct Piece { double t0, t1; Vec3 p0, p1; int depth; };
    std::vector<Piece> work;
    const std::size_t p = static_cast<std::size_t>(degree_);
    // Each span is cut into max(2, degree) pieces, for example thirds at degree 3.
    const int cuts = std::max(2, degree_);
    // Spans k = p..n-1 cover the domain; empty ones from repeated knots are skipped.
    for (std::size_t k = p; k < ctrl_.size(); ++k) {
        const double a = knots_[k], b = knots_[k + 1];
        if (!(b > a)) continue;
        for (int c = 0; c < cuts; ++c) {
            // The last cut ends exactly at b, so neighbouring spans meet without rounding drift.
            const double t0 = a + (b - a) * c / cuts, t1 = c + 1 == cuts ? b : a + (b - a) * (c + 1) / cuts;
            // Each piece starts at the last emitted point, so the output chains without repeats;
            // work is a stack.
            work.push_back({t0, t1, pts.back(), point(t1), 0});
            while (!work.empty()) {
                const Piece pc = work.back();
                work.pop_back();
                const double tm = (pc.t0 + pc.t1) / 2;
                const Vec3 pm = point(tm);
                // At depth 20 the chord is accepted as is, so one piece yields at most 2^20
                // chords.
                bool ok = pc.depth >= 20;
                if (!ok) {
                    const Vec3 q1 = point((pc.t0 + tm) / 2), q3 = point((tm + pc.t1) / 2);
                    // The chord passes only when the mid and both quarter samples lie within the
                    // deviation.
                    ok = dist_to_segment(pm, pc.p0, pc.p1) <= dev && dist_to_segment(q1, pc.p0, pc.p1) <= dev &&
                         dist_to_segment(q3, pc.p0, pc.p1) <= dev;
                }
                if (ok) {
                    pts.push_back(pc.p1);
                } else {
                    // The right half is pushed first, so the left half pops first and points come
                    // out in increasing t.
                    work.push_back({tm, pc.t1, pm, pc.p1, pc.depth + 1});
                    work.push_back({pc.t0, tm, pc.p0, pm, pc.depth + 1});
                }
            }
        }
    }
    return pts;
}

// ---------------------------------------------------------------- interpolation

SplineData interpolate_fit_points(const std::vector<Vec3>& fit_points, int degree)
{
    // The same routine as add_spline, so a flattened fit-point spline is the curve written.
    SplineData sd = detail::interpolate_spline(fit_points, degree);
    bool planar = true;
    // z values are compared exactly; flag 8 marks the curve planar, otherwise the flags are 0.
    for (const Vec3& q : fit_points) planar = planar && q.z == fit_points[0].z;
    sd.flags = planar ? 8 : 0;
    sd.fit_points = fit_points;
    return sd;
}

std::vector<Vec3> flatten_spline(const SplineData& s, double deviation)
{
    // Control points take precedence; only a spline without them but with at least two fit points
    // is interpolated, and stored weights are not used on that path.
    if (s.control_points.empty() && s.fit_points.size() >= 2) {
        const SplineData f = interpolate_fit_points(s.fit_points, s.degree);
        return Nurbs(f.degree, f.knots, f.control_points).flatten(deviation);
    }
    std::vector<double> knots = s.knots;
    // Missing or inconsistent knots: a clamped uniform vector.
    const std::size_t n = s.control_points.size(), p = static_cast<std::size_t>(std::max(1, s.degree));
    // Knots are rebuilt only when there are enough control points; otherwise the Nurbs constructor
    // rejects the data. For example, n = 4 and p = 2 give {0, 0, 0, 0.5, 1, 1, 1}.
    if (n >= p + 1 && knots.size() != n + p + 1) {
        knots.assign(n + p + 1, 0.0);
        for (std::size_t i = 0; i < knots.size(); ++i)
            knots[i] = i <= p ? 0.0 : (i >= n ? 1.0 : double(i - p) / double(n - p));
    }
    return Nurbs(s.degree, std::move(knots), s.control_points, s.weights).flatten(deviation);
}

// ---------------------------------------------------------------- hatch paths

std::vector<Vec3> hatch_path_polygon(const HatchPath& path, double deviation)
{
    std::vector<Vec3> pts;
    if (path.is_polyline) {
        // Polyline paths are always flattened closed.
        pts = flatten_polyline(path.vertices, true, deviation);
    } else {
        // Appends a flattened part, forwards or backwards, and drops each point within 1e-12 of
        // the last one, so edges that share an endpoint do not repeat it.
        auto add = [&](const std::vector<Vec3>& part, bool reversed) {
            if (part.empty()) return;
            if (reversed) {
                for (auto it = part.rbegin(); it != part.rend(); ++it)
                    if (pts.empty() || (*it - pts.back()).length() > 1e-12) pts.push_back(*it);
            } else {
                for (const Vec3& q : part)
                    if (pts.empty() || (q - pts.back()).length() > 1e-12) pts.push_back(q);
            }
        };
        for (const HatchEdge& e : path.edges) {
            switch (e.type) {
            case HatchEdge::Line: add({e.start, e.end}, false); break;
            case HatchEdge::Arc:
                // HatchEdge keeps curved edges counter-clockwise (start -> end); a clockwise
                // edge runs that arc backwards.
                add(flatten_arc(e.center, e.radius, e.start_angle, e.end_angle, deviation), !e.ccw);
                break;
            case HatchEdge::Ellipse:
                // Ellipse edge angles are in degrees here and are converted to the radians
                // flatten_ellipse expects.
                add(flatten_ellipse(e.center, e.major_axis, e.ratio, e.start_angle * kPi / 180, e.end_angle * kPi / 180,
                                    deviation),
                    !e.ccw);
                break;
            // Spline edges are added in their stored order, never reversed.
            case HatchEdge::Spline: add(flatten_spline(e.spline, deviation), false); break;
            }
        }
    }
    // Closes the polygon by repeating the first point unless the last point already matches it.
    if (!pts.empty() && (pts.front() - pts.back()).length() > 1e-12) pts.push_back(pts.front());
    return pts;
}

std::vector<Vec3> flatten_entity(const Entity& e, double deviation)
{
    // Dispatches by type name. Missing group codes fall back to the origin, radius 0, a 0 to 360
    // arc, a unit major axis with ratio 1, or a full 0 to 2 pi ellipse; a zero radius gives two
    // points at the centre.
    const std::string_view t = e.type();
    // A LINE is just its two endpoints, whatever the deviation.
    if (t == "LINE") return {e.get_point(10).value_or(Vec3{}), e.get_point(11).value_or(Vec3{})};
    if (t == "CIRCLE") return flatten_circle(e.get_point(10).value_or(Vec3{}), e.get_real(40).value_or(0.0), deviation);
    if (t == "ARC")
        return flatten_arc(e.get_point(10).value_or(Vec3{}), e.get_real(40).value_or(0.0), e.get_real(50).value_or(0.0),
                           e.get_real(51).value_or(360.0), deviation);
    if (t == "ELLIPSE")
        return flatten_ellipse(e.get_point(10).value_or(Vec3{}), e.get_point(11).value_or(Vec3{1, 0, 0}),
                               e.get_real(40).value_or(1.0), e.get_real(41).value_or(0.0),
                               e.get_real(42).value_or(kTwoPi), deviation);
    if (t == "SPLINE") return flatten_spline(spline_data(e), deviation);
    if (t == "LWPOLYLINE") return flatten_polyline(lwpolyline_vertices(e), is_closed(e), deviation);
    if (t == "POLYLINE") return flatten_polyline(polyline_vertices(e), is_closed(e), deviation);
    // Leader vertices are returned as stored, so the deviation does not apply.
    if (t == "LEADER") return leader_vertices(e);
    return {};
}

}  // namespace dxf
