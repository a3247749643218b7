/*
 * Fits a traced contour onto exact boundary pieces in four passes. Each side is first labelled
 * with the piece its quarter, half and three-quarter points lie nearest to. Consecutive sides on
 * one piece are then grouped into runs, and each run's first vertex is replaced by the crossing of
 * its piece with the previous run's piece. Each run on a circle or an arc gets the bulge that goes
 * round the way the traced sides went. A final area comparison rejects fits whose corners came
 * from the wrong crossing, and bulged_area measures the result with its arcs included.
 */
#include "region_fit.h"

#include <QLineF>

#include <cmath>
#include <limits>
#include <numbers>

namespace korvel::region {

namespace {

double distance_to_segment(QPointF p, const Segment& s)
{
    const QPointF ab = s.b - s.a;
    const double length2 = QPointF::dotProduct(ab, ab);
    // The projection is clamped onto the segment, and a zero-length segment measures to its one
    // point.
    const double t = length2 > 0 ? std::clamp(QPointF::dotProduct(p - s.a, ab) / length2, 0.0, 1.0) : 0.0;
    return QLineF(p, s.a + t * ab).length();
}

double distance_to(QPointF p, const Piece& piece)
{
    if (const auto* s = std::get_if<Segment>(&piece)) return distance_to_segment(p, *s);
    if (const auto* c = std::get_if<Circle>(&piece)) return std::abs(QLineF(c->center, p).length() - c->radius);
    const auto& a = std::get<Arc>(piece);
    // Within the arc's angles the distance is radial; outside them it is the distance to the
    // nearer end.
    if (angle_in_arc(a.start, a.end, angle_of(a.center, p)))
        return std::abs(QLineF(a.center, p).length() - a.radius);
    return std::min(QLineF(p, point_at(a.center, a.radius, a.start)).length(),
                    QLineF(p, point_at(a.center, a.radius, a.end)).length());
}

// Pieces as the whole lines and circles they lie on, so that pieces which cross without meeting
// at their ends still give their corner.
Piece carrier(const Piece& piece)
{
    if (const auto* a = std::get_if<Arc>(&piece)) return Circle{a->center, a->radius};
    return piece;
}

std::optional<std::pair<QPointF, double>> circle_of(const Piece& piece)
{
    if (const auto* a = std::get_if<Arc>(&piece)) return std::pair{a->center, a->radius};
    if (const auto* c = std::get_if<Circle>(&piece)) return std::pair{c->center, c->radius};
    return std::nullopt;
}

// The bulge from `a` to `b` round `center`, the way that passes by `via`.
double bulge_through(QPointF center, QPointF a, QPointF b, QPointF via)
{
    const double from = angle_of(center, a), to = angle_of(center, b);
    const double ccw = arc_span(from, to);
    const double quarter = std::numbers::pi / 180.0 / 4.0;
    // quarter turns degrees into radians and divides by four, since a bulge is tan(sweep / 4).
    // Example: from 0 to 90 with via at 45 gives tan(22.5°), about 0.414; with via at 180 the arc
    // goes clockwise over 270 degrees and gives -tan(67.5°).
    if (angle_in_arc(from, to, angle_of(center, via))) return std::tan(ccw * quarter);
    return -std::tan((360.0 - ccw) * quarter);
}

}  // namespace

std::optional<BulgedContour> fit_contour(const Contour& contour, const std::vector<BoundaryPiece>& pieces,
                                         double tolerance)
{
    const std::size_t n = contour.size();
    if (n < 3 || pieces.empty()) return std::nullopt;

    // Each side takes the piece its middle half lies nearest to.
    std::vector<std::size_t> label(n);
    for (std::size_t i = 0; i < n; ++i) {
        const QPointF a = contour[i], b = contour[(i + 1) % n];
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            double worst = 0;
            for (double t : {0.25, 0.5, 0.75}) {
                worst = std::max(worst, distance_to(a + t * (b - a), pieces[k].piece));
                // Once a piece is already worse than the best one, its other sample points cannot
                // make it better.
                if (worst >= best) break;
            }
            if (worst < best) best = worst, label[i] = k;
        }
        // A side nearest an inexact piece (a chord of a flattened curve) also fails the fit, since
        // there is no exact geometry to lay it on.
        if (best > tolerance || !pieces[label[i]].exact) return std::nullopt;
    }

    const auto start = [&] {
        for (std::size_t i = 0; i < n; ++i)
            if (label[i] != label[(i + n - 1) % n]) return std::optional<std::size_t>(i);
        return std::optional<std::size_t>();
    }();
    if (!start) {
        // One piece all round: only a circle closes on itself.
        const auto* circle = std::get_if<Circle>(&pieces[label[0]].piece);
        if (!circle) return std::nullopt;
        // The circle becomes two half-circles with bulge ±1 each, turning the same way as the
        // traced contour.
        const double turn = signed_area(contour) >= 0 ? 1.0 : -1.0;
        const QPointF r(circle->radius, 0);
        return BulgedContour{{circle->center + r, circle->center - r}, {turn, turn}};
    }

    // Runs of sides on one piece, from the first change of piece on.
    struct Run {
        std::size_t piece, first, count;
    };
    std::vector<Run> runs;
    // Starting at a change of piece keeps one run from being split across index 0.
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t i = (*start + k) % n;
        if (runs.empty() || runs.back().piece != label[i]) runs.push_back({label[i], i, 0});
        ++runs.back().count;
    }

    BulgedContour out;
    const std::size_t m = runs.size();
    for (std::size_t j = 0; j < m; ++j) {
        const QPointF vertex = contour[runs[j].first];
        const Piece& before = pieces[runs[(j + m - 1) % m].piece].piece;
        const Piece& after = pieces[runs[j].piece].piece;
        std::optional<QPointF> corner;
        // The corner is the crossing of the two carriers nearest the traced vertex where the run
        // starts; no crossing, or one farther than 2·tolerance from that vertex, fails the fit.
        for (QPointF p : intersect(carrier(before), carrier(after), true))
            if (!corner || QLineF(p, vertex).length() < QLineF(*corner, vertex).length()) corner = p;
        if (!corner || QLineF(*corner, vertex).length() > 2 * tolerance) return std::nullopt;
        out.points.push_back(*corner);
    }
    for (std::size_t j = 0; j < m; ++j) {
        const auto circle = circle_of(pieces[runs[j].piece].piece);
        if (!circle) {
            out.bulges.push_back(0);
            continue;
        }
        const Run& run = runs[j];
        // A vertex in the middle of the run, or for a single side that side's midpoint, tells
        // which way round the circle the run goes.
        const QPointF via = run.count >= 2 ? contour[(run.first + run.count / 2) % n]
                                           : (contour[run.first] + contour[(run.first + 1) % n]) / 2;
        out.bulges.push_back(bulge_through(circle->first, out.points[j], out.points[(j + 1) % m], via));
    }

    // A corner taken from the wrong crossing shows as an area far from the one traced.
    const double traced = std::abs(signed_area(contour));
    double perimeter = 0;
    for (std::size_t i = 0; i < n; ++i) perimeter += QLineF(contour[i], contour[(i + 1) % n]).length();
    // The allowance grows with the perimeter: a 10 × 10 square with tolerance 0.5 may differ from
    // the traced area by up to 40.
    if (std::abs(bulged_area(out) - traced) > 2 * tolerance * perimeter) return std::nullopt;
    return out;
}

double bulged_area(const BulgedContour& contour)
{
    double area = signed_area(contour.points);
    for (std::size_t i = 0, n = contour.points.size(); i < n; ++i) {
        const double b = contour.bulges[i];
        if (b == 0) continue;
        // Each bulged side adds the circular segment between chord and arc: sweep 4·atan|b|,
        // radius chord / (2 sin(sweep/2)), area r²(sweep − sin sweep)/2. Example: the two-point
        // circle of radius r with bulges 1 has polygon area 0, and each side gives sweep π, radius
        // r and area πr²/2, πr² together.
        const double sweep = 4 * std::atan(std::abs(b));
        const double chord = QLineF(contour.points[i], contour.points[(i + 1) % n]).length();
        const double radius = chord / (2 * std::sin(sweep / 2));
        // Positive bulges add and negative ones subtract, which matches a counter-clockwise
        // polygon's positive area; a clockwise outline flips both signs, and the abs undoes that.
        area += (b > 0 ? 1 : -1) * radius * radius * (sweep - std::sin(sweep)) / 2;
    }
    return std::abs(area);
}

}  // namespace korvel::region
