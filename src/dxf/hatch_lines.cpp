/*
 * Clips a hatch's pattern lines to its boundary polygons and hands the pieces out one at a time.
 * from_hatch settles the definition lines and flattens each boundary path. next then walks the
 * families in order (start_family), the lines of each family from one side of the boundary to the
 * other (next_line), the inside intervals between pairs of sorted crossings, and finally the
 * dashes within each interval. All progress lives in members, so each call to next resumes where
 * the last segment was returned, and every clipped line counts towards the limit that stops an
 * over-fine pattern.
 */
#include "hatch_lines.h"

#include "curves.h"
#include "patterns.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dxf {

namespace {
constexpr double kPi = 3.14159265358979323846;
// Only x and y count, because the clipping works in the plane.
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y; }
}  // namespace

PatternLineGenerator::PatternLineGenerator(std::vector<PatternLine> lines, std::vector<std::vector<Vec3>> boundaries,
                                           std::size_t max_candidate_lines)
    : lines_(std::move(lines)), boundaries_(std::move(boundaries)), max_lines_(max_candidate_lines)
{
}

// Arcs and ellipses widen the box by a full circle of their radius or major-axis length, whatever
// their sweep. A 200 by 50 boundary gives 200 / 1000 = 0.2, and the 1e-9 floor keeps the result
// positive.
double boundary_deviation(const HatchData& data)
{
    // Size of the boundary from its defining points: vertices, edge ends, centres and radii.
    double lo_x = std::numeric_limits<double>::max(), lo_y = lo_x, hi_x = -lo_x, hi_y = -lo_x;
    auto ext = [&](Vec3 p, double r) {
        lo_x = std::min(lo_x, p.x - r); lo_y = std::min(lo_y, p.y - r);
        hi_x = std::max(hi_x, p.x + r); hi_y = std::max(hi_y, p.y + r);
    };
    for (const HatchPath& p : data.paths) {
        for (const LwVertex& v : p.vertices) ext({v.x, v.y, 0}, 0);
        for (const HatchEdge& e : p.edges) {
            if (e.type == HatchEdge::Line) { ext(e.start, 0); ext(e.end, 0); }
            else if (e.type == HatchEdge::Arc) ext(e.center, e.radius);
            else if (e.type == HatchEdge::Ellipse) ext(e.center, e.major_axis.length());
            else for (const Vec3& c : e.spline.control_points) ext(c, 0);
            // Fit points widen the box for every edge type, not only for splines.
            for (const Vec3& c : e.spline.fit_points) ext(c, 0);
        }
    }
    // When no point was seen, or the x extent is zero, the size falls back to 1.
    const double size = hi_x > lo_x ? std::max(hi_x - lo_x, hi_y - lo_y) : 1.0;
    return std::max(size / 1000, 1e-9);
}

PatternLineGenerator PatternLineGenerator::from_hatch(const HatchData& data, double deviation)
{
    // A solid fill gets no lines and no boundaries, so its first call to next returns nullopt.
    if (data.solid) return PatternLineGenerator({}, {});
    std::vector<PatternLine> lines = data.pattern_lines;
    if (lines.empty()) {
        const PatternDef* def = find_standard_pattern(data.pattern_name);
        if (!def) throw Error("motif de hachure inconnu : " + data.pattern_name);
        // A scale that is zero or negative is taken as 1.
        const double scale = data.pattern_scale > 0 ? data.pattern_scale : 1.0;
        lines = pattern_lines_of(*def, scale, data.pattern_angle);
    }
    if (deviation <= 0) deviation = boundary_deviation(data);
    std::vector<std::vector<Vec3>> polys;
    for (const HatchPath& p : data.paths) {
        auto poly = hatch_path_polygon(p, deviation);
        // Paths that flatten to fewer than three points are dropped.
        if (poly.size() >= 3) polys.push_back(std::move(poly));
    }
    return PatternLineGenerator(std::move(lines), std::move(polys));
}

bool PatternLineGenerator::start_family(std::size_t index)
{
    const PatternLine& pl = lines_[index];
    Family f;
    // A family is the set of lines base + k·o for integer k, each running along u. A line's signed
    // distance across the family, along the normal n, is k·spacing, where spacing = o·n. At 45° u
    // = (0.707, 0.707) and n = (-0.707, 0.707), so an offset of (0, 1) gives a spacing of 0.707.
    const double a = pl.angle * kPi / 180;
    f.u = {std::cos(a), std::sin(a), 0};
    f.n = {-f.u.y, f.u.x, 0};
    f.base = {pl.base.x, pl.base.y, 0};
    f.o = {pl.offset.x, pl.offset.y, 0};
    double spacing = dot(f.o, f.n);
    // Flipping the offset makes the spacing positive, so distances grow as k grows.
    if (spacing < 0) {
        f.o = f.o * -1.0;
        spacing = -spacing;
    }
    double lo = std::numeric_limits<double>::max(), hi = -lo;
    for (const auto& poly : boundaries_)
        for (std::size_t i = 0; i + 1 < poly.size(); ++i) {
            Edge e{poly[i], poly[i + 1], dot(poly[i] - f.base, f.n), dot(poly[i + 1] - f.base, f.n)};
            if (e.dp == e.dq) continue;   // parallel to the lines: never crossed by the parity rule
            lo = std::min({lo, e.dp, e.dq});
            hi = std::max({hi, e.dp, e.dq});
            f.edges.push_back(e);
        }
    if (f.edges.empty()) return false;
    // A zero, NaN or infinite spacing, or more than 1e15 lines across the boundary, ends the hatch
    // with an error.
    if (!(spacing > 0) || !std::isfinite(spacing) || (hi - lo) / spacing > 1e15)
        throw Error("motif de hachure trop dense pour son contour");
    std::sort(f.edges.begin(), f.edges.end(),
              [](const Edge& x, const Edge& y) { return std::min(x.dp, x.dq) < std::min(y.dp, y.dq); });
    // Only lines whose distance lies within [lo, hi] can meet an edge. With lo = -0.3, hi = 2.1
    // and spacing 0.5, k runs from ceil(-0.6) = 0 to floor(4.2) = 4.
    f.k = static_cast<long long>(std::ceil(lo / spacing));
    f.k_end = static_cast<long long>(std::floor(hi / spacing));
    double total = 0;
    // A line with no elements draws solid; otherwise it draws only if at least one element is a
    // dash or a dot.
    bool draws = pl.dashes.empty();
    for (double d : pl.dashes) {
        total += std::fabs(d);
        draws = draws || d >= 0;
    }
    if (!draws) return false;   // gaps only
    // When one repeat is negligible against the boundary's extent, dashes stays empty and the
    // lines are drawn solid rather than element by element.
    if (total > (hi - lo + spacing) * 1e-12 && !pl.dashes.empty()) {
        f.dashes = pl.dashes;
        f.period = total;
    }
    fam_ = std::move(f);
    return true;
}

bool PatternLineGenerator::next_line()
{
    Family& f = fam_;
    const double spacing = dot(f.o, f.n);
    while (f.k <= f.k_end) {
        // The check comes before the count, so exactly max_lines_ lines can be clipped before the
        // next one throws.
        if (lines_clipped_ >= max_lines_) throw Error("motif de hachure trop dense pour son contour");
        ++lines_clipped_;
        const long long k = f.k++;
        const double d = static_cast<double>(k) * spacing;
        // origin_ lies on the current line, and crossings and dash positions are measured along u
        // from it.
        origin_ = f.base + f.o * static_cast<double>(k);
        // Active edges: those whose span across the lines holds d (lower end included).
        while (f.next_edge < f.edges.size() && std::min(f.edges[f.next_edge].dp, f.edges[f.next_edge].dq) <= d)
            f.active.push_back(f.next_edge++);
        cuts_.clear();
        std::size_t keep = 0;
        for (std::size_t i = 0; i < f.active.size(); ++i) {
            const Edge& e = f.edges[f.active[i]];
            // Distances only grow with k, so an edge wholly at or below d is never needed again
            // and is dropped while the active list is compacted.
            if (std::max(e.dp, e.dq) <= d) continue;   // passed for good
            f.active[keep++] = f.active[i];
            const double a = e.dp - d, b = e.dq - d;
            // A crossing needs one end strictly above the line and the other at or below it. An
            // end lying on the line therefore counts as below, and a vertex on the line is counted
            // once where the boundary passes through it. With a = 0.3 and b = -0.1, s = 0.75.
            if ((a > 0) == (b > 0)) continue;
            const double s = a / (a - b);
            const Vec3 x = e.p + (e.q - e.p) * s;
            cuts_.push_back(dot(x - origin_, f.u));
        }
        f.active.resize(keep);
        // Fewer than two crossings leave no inside interval, but the line still counts towards the
        // limit.
        if (cuts_.size() < 2) continue;
        std::sort(cuts_.begin(), cuts_.end());
        interval_ = 0;
        in_interval_ = false;
        return true;
    }
    return false;
}

std::optional<Segment> PatternLineGenerator::next()
{
    for (;;) {
        if (!family_open_) {
            while (family_index_ < lines_.size() && !start_family(family_index_)) ++family_index_;
            if (family_index_ >= lines_.size()) return std::nullopt;
            // The index moves past the opened family so the next search starts after it; fam_
            // holds that family's state.
            ++family_index_;
            family_open_ = true;
            // Emptying the crossings forces the check below to fetch the family's first line.
            cuts_.clear();
            interval_ = 0;
            in_interval_ = false;
        }
        // Crossings pair up as (0,1), (2,3) and so on. This is odd parity, so an island between
        // the second and third crossings stays empty, and an unpaired last crossing is ignored.
        if (interval_ + 1 >= cuts_.size()) {
            if (!next_line()) {
                family_open_ = false;
                continue;
            }
        }
        const double t0 = cuts_[interval_], t1 = cuts_[interval_ + 1];
        const Family& f = fam_;
        if (f.dashes.empty()) {
            interval_ += 2;
            // Coincident crossings give an empty interval, which is skipped.
            if (t1 - t0 <= 0) continue;
            ++produced_;
            return Segment{origin_ + f.u * t0, origin_ + f.u * t1};
        }
        if (!in_interval_) {
            // Dash phase is measured from origin_. Starting at the whole period at or before t0,
            // with the first element, keeps the pattern continuous across intervals; with a period
            // of 0.75 and t0 = 2.0, the walk starts at 1.5.
            pos_ = std::floor(t0 / f.period) * f.period;
            dash_ = 0;
            in_interval_ = true;
        }
        // Returning from inside this loop leaves pos_ and dash_ on the next element, so the
        // following call continues the same interval.
        while (pos_ <= t1) {
            const double e = f.dashes[dash_];
            const double len = std::fabs(e);
            const double s = pos_;
            pos_ += len;
            dash_ = (dash_ + 1) % f.dashes.size();
            if (e > 0) {
                // A dash is cut to the interval. A dot yields a zero-length segment only when it
                // falls inside the interval, and a gap only advances the position.
                const double a = std::max(s, t0), b = std::min(s + len, t1);
                if (b > a) {
                    ++produced_;
                    return Segment{origin_ + f.u * a, origin_ + f.u * b};
                }
            } else if (e == 0 && s >= t0 && s <= t1) {
                ++produced_;
                const Vec3 p = origin_ + f.u * s;
                return Segment{p, p};
            }
        }
        in_interval_ = false;
        interval_ += 2;
    }
}

std::vector<Segment> pattern_segments(const HatchData& data, std::size_t limit)
{
    std::vector<Segment> out;
    auto gen = PatternLineGenerator::from_hatch(data);
    // A limit of 0 takes every segment; the boundary is flattened at the default deviation.
    while (limit == 0 || out.size() < limit) {
        auto s = gen.next();
        if (!s) break;
        out.push_back(*s);
    }
    return out;
}

}  // namespace dxf
