/*
 * Computes offset copies of lines, circles, arcs and lightweight polylines. offset_shape_of reads
 * an entity into an OffsetShape. OffsetSource keeps that shape and, for a polyline, the spans that
 * spans_of builds once from its bulged vertices. toward offsets a segment or a circle or arc
 * directly. For a polyline it picks the side with contour_side and moves each span with moved.
 * Joiner then finds the corners with join_point, drops spans that the corners reverse, and writes
 * back a Contour with bulges recomputed by arc_sweep.
 */
#include "offset.h"

#include "dxf/entities.h"
#include "dxf/entity.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>

namespace korvel {

namespace {

// A chord shorter than this is skipped as a span, and a segment shorter than this has no offset.
constexpr double TINY = 1e-10;
constexpr double DEGREE = std::numbers::pi / 180.0;
// How far a mitre may reach, in distances, before the corner is cut straight.
constexpr double MITRE_LIMIT = 10.0;

double dot(QPointF a, QPointF b) { return a.x() * b.x() + a.y() * b.y(); }
double cross(QPointF a, QPointF b) { return a.x() * b.y() - a.y() * b.x(); }
// A plain square root: hypot's care for overflow costs more than the rest of an offset.
double length(QPointF v) { return std::sqrt(v.x() * v.x() + v.y() * v.y()); }

}  // namespace

// One piece of a contour in its direction of travel. An arc knows the direction from its centre
// to its middle and whether it sweeps more than half a turn, so that no angle is computed to
// place a point on it.
struct OffsetSpan {
    QPointF a, b;
    bool arc = false;
    QPointF center;
    double radius = 0;
    int turn = 0;   // +1 counter-clockwise, -1 clockwise
    // middle is a vector from the centre to the arc's midpoint, not a point; arc_sweep measures
    // its angles from it.
    QPointF middle;
    // Set when |bulge| > 1, since a bulge is tan(sweep/4) and the sweep is then more than half a
    // turn.
    bool major = false;
};

namespace {

using Span = OffsetSpan;

// An open contour of n vertices gives up to n - 1 spans, and a closed one up to n, the last
// running back to the first vertex. Zero-length chords are skipped.
std::vector<Span> spans_of(const Contour& contour)
{
    std::vector<Span> out;
    const std::size_t n = contour.vertices.size();
    if (n < 2) return out;
    const std::size_t count = contour.closed ? n : n - 1;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const ContourVertex& v = contour.vertices[i];
        const QPointF b = contour.vertices[(i + 1) % n].point;
        const QPointF chord = b - v.point;
        const double l = length(chord);
        if (l < TINY) continue;
        Span s{v.point, b};
        const double bulge = v.bulge;
        if (std::abs(bulge) > 1e-12) {
            const QPointF left(-chord.y() / l, chord.x() / l);
            const QPointF mid = (v.point + b) / 2;
            s.arc = true;
            s.turn = bulge > 0 ? 1 : -1;
            // With bulge b and chord length l, the radius is l(1+b²)/(4|b|) and the centre lies
            // l(1-b²)/(4b) to the chord's left. A half circle (b = 1) on a chord of 2 has radius 1
            // and its centre at the chord's middle.
            s.radius = l * (1 + bulge * bulge) / (4 * std::abs(bulge));
            s.center = mid + left * (l * (1 - bulge * bulge) / (4 * bulge));
            // For a positive bulge the arc's midpoint lies b·l/2 to the right of the chord; b = 1
            // and l = 2 put it 1 to the right.
            s.middle = mid - left * (bulge * l / 2) - s.center;
            s.major = std::abs(bulge) > 1;
        }
        out.push_back(s);
    }
    return out;
}

// True when the direction `q` from an arc span's centre lies within its sweep.
bool within_sweep(const Span& s, QPointF q)
{
    // On a minor arc, q must come after from and before to in the arc's turning direction. On a
    // major arc, q is inside unless it falls strictly in the minor gap from to back to from.
    // Either way, directions exactly on an end count as inside.
    const QPointF from = s.a - s.center, to = s.b - s.center;
    if (!s.major) return s.turn * cross(from, q) >= 0 && s.turn * cross(q, to) >= 0;
    return !(s.turn * cross(to, q) > 0 && s.turn * cross(q, from) > 0);
}

struct Nearest {
    QPointF point;
    QPointF tangent;
    double distance = 0;
};

// On a segment the projection parameter is clamped to [0, 1], so points beyond an end measure to
// that end. On an arc the radial projection is used when it falls within the sweep, and the nearer
// endpoint otherwise, also for the centre itself. The tangent follows the direction of travel,
// which contour_side relies on.
Nearest nearest_on(const Span& s, QPointF p)
{
    if (!s.arc) {
        const QPointF d = s.b - s.a;
        const double t = std::clamp(dot(p - s.a, d) / dot(d, d), 0.0, 1.0);
        const QPointF q = s.a + t * d;
        return {q, d, length(p - q)};
    }
    QPointF q;
    const double from_center = length(p - s.center);
    if (from_center > 0 && within_sweep(s, p - s.center))
        q = s.center + (p - s.center) * (s.radius / from_center);
    else
        q = dot(p - s.a, p - s.a) <= dot(p - s.b, p - s.b) ? s.a : s.b;
    const QPointF r = q - s.center;
    return {q, QPointF(-r.y(), r.x()) * s.turn, length(p - q)};
}

// +1 when the point lies left of the contour's nearest piece, -1 when right.
int contour_side(const std::vector<Span>& spans, QPointF p)
{
    // Takes the nearest span, the first one on ties, and the sign of the cross product of its
    // tangent with the step to the point. With no spans, or for a point on the contour, it reports
    // left.
    const Nearest* best = nullptr;
    Nearest found;
    for (const Span& s : spans) {
        const Nearest n = nearest_on(s, p);
        if (!best || n.distance < found.distance) {
            found = n;
            best = &found;
        }
    }
    return !best || cross(found.tangent, p - found.point) >= 0 ? 1 : -1;
}

// A positive left moves a segment along its left normal. An arc's radius shrinks by turn·left, so
// a counter-clockwise arc moved left comes toward its centre, and a radius at or below 1e-9 drops
// the arc. With radius 5, turn +1 and left 2, the radius becomes 3 and both ends scale by 3/5
// toward the centre.
std::optional<Span> moved(const Span& s, double left)
{
    if (!s.arc) {
        const QPointF d = s.b - s.a;
        const QPointF n = QPointF(-d.y(), d.x()) / length(d) * left;
        Span out = s;
        out.a += n;
        out.b += n;
        return out;
    }
    const double radius = s.radius - s.turn * left;
    if (radius <= 1e-9) return std::nullopt;
    Span out = s;
    out.radius = radius;
    out.a = s.center + (s.a - s.center) * (radius / s.radius);
    out.b = s.center + (s.b - s.center) * (radius / s.radius);
    return out;
}

// The geometric piece join_point intersects: the arc's whole circle or the segment.
Piece support(const Span& s)
{
    if (s.arc) return Circle{s.center, s.radius};
    return Segment{s.a, s.b};
}

// Where the pieces meet once moved; none when the corner is cut straight.
std::optional<QPointF> join_point(const Span& s, const Span& t, double limit)
{
    // Moved ends that already touch, within 1e-9, meet at their midpoint. Otherwise the
    // intersection nearest that midpoint is taken. One farther than limit gives none, as does no
    // intersection at all, and the corner is then closed with a straight edge.
    const QPointF middle = (s.b + t.a) / 2;
    if (length(s.b - t.a) < 1e-9) return middle;
    std::optional<QPointF> best;
    for (const QPointF& p : intersect(support(s), support(t), true))
        if (!best || length(p - middle) < length(*best - middle)) best = p;
    if (best && length(*best - middle) > limit) return std::nullopt;
    return best;
}

// The signed sweep, in degrees along the span's travel, from `from` to `to` on an arc span,
// measured about the arc's middle so that an extension past either end reads as such.
double arc_sweep(const Span& s, QPointF from, QPointF to)
{
    // Each angle is measured from the middle direction and signed along travel, so it stays within
    // a half turn either side of the middle. Ends moved past the original arc therefore read
    // beyond its ends instead of wrapping. For a counter-clockwise quarter arc from (1,0) to
    // (0,1), the ends read -45 and 45, a sweep of 90.
    const auto relative = [&](QPointF p) {
        const QPointF r = p - s.center;
        return std::atan2(s.turn * cross(s.middle, r), dot(s.middle, r)) / DEGREE;
    };
    return relative(to) - relative(from);
}

// Joins the moved spans in a list whose pieces that the joins turn round are taken out.
class Joiner {
public:
    // prev_ and next_ form a doubly linked list over span indices, with -1 at an open contour's
    // ends and wrapping when closed. joins_[k] is the corner between span k and its next span. All
    // corners are computed before any span is dropped.
    Joiner(std::vector<Span> spans, bool closed, double limit)
        : spans_(std::move(spans)), closed_(closed), limit_(limit), prev_(spans_.size()), next_(spans_.size()),
          joins_(spans_.size()), alive_(spans_.size(), true), count_(spans_.size())
    {
        const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(spans_.size());
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            prev_[i] = i > 0 ? i - 1 : (closed_ ? n - 1 : -1);
            next_[i] = i + 1 < n ? i + 1 : (closed_ ? 0 : -1);
        }
        for (std::ptrdiff_t i = 0; i < n; ++i) rejoin(i);
    }

    // False when too little is left to make a contour.
    bool settle()
    {
        // Every span is checked once. Each removal requeues both neighbours, because their ends
        // have moved to a new corner. The loop stops early once fewer than two spans of a closed
        // contour, or one of an open one, remain.
        std::deque<std::ptrdiff_t> queue;
        for (std::size_t i = 0; i < spans_.size(); ++i) queue.push_back(static_cast<std::ptrdiff_t>(i));
        while (!queue.empty() && enough()) {
            const std::ptrdiff_t k = queue.front();
            queue.pop_front();
            // A span may be queued more than once, and a removed one is skipped.
            if (!alive_[k] || valid(k)) continue;
            remove(k);
            if (prev_[k] >= 0) queue.push_back(prev_[k]);
            if (next_[k] >= 0) queue.push_back(next_[k]);
        }
        return enough();
    }

    Contour contour() const
    {
        Contour out{{}, closed_};
        // Walks count_ live spans from head_. Each span adds its start with a bulge recomputed
        // from its new sweep. Where a span has no corner with a next span, at an open end or a cut
        // corner, its end is added with no bulge. The cut corner thus becomes a straight edge to
        // the next span's start.
        std::ptrdiff_t k = head_;
        for (std::size_t i = 0; i < count_; ++i, k = next_[k]) {
            const QPointF start = start_of(k), end = end_of(k);
            const Span& s = spans_[k];
            // The bulge is tan(sweep/4), signed by turn; a 90° sweep gives tan(22.5°), about
            // 0.414.
            const double bulge = s.arc ? s.turn * std::tan(std::abs(arc_sweep(s, start, end)) * DEGREE / 4) : 0.0;
            out.vertices.push_back({start, bulge});
            if (next_[k] < 0 || !joins_[k]) out.vertices.push_back({end, 0.0});
        }
        return out;
    }

private:
    bool enough() const { return count_ >= (closed_ ? 2u : 1u); }

    void rejoin(std::ptrdiff_t k)
    {
        joins_[k] = next_[k] >= 0 ? join_point(spans_[k], spans_[next_[k]], limit_) : std::nullopt;
    }

    // A span starts at its predecessor's corner, or at its own moved start when there is no
    // corner.
    QPointF start_of(std::ptrdiff_t k) const
    {
        const std::ptrdiff_t p = prev_[k];
        return p >= 0 && joins_[p] ? *joins_[p] : spans_[k].a;
    }
    QPointF end_of(std::ptrdiff_t k) const { return joins_[k] ? *joins_[k] : spans_[k].b; }

    // A segment stays valid while its ends keep the original direction, and an arc while its sweep
    // from start to end stays positive in travel order. A corner that overshoots the span's other
    // end reverses the span and invalidates it.
    bool valid(std::ptrdiff_t k) const
    {
        const Span& s = spans_[k];
        const QPointF start = start_of(k), end = end_of(k);
        if (!s.arc) return dot(end - start, s.b - s.a) > 1e-12;
        return arc_sweep(s, start, end) > 1e-9;
    }

    // Unlinks k, moves head_ off it and recomputes the predecessor's corner with its new next
    // span. The p != k test covers a span that was its own neighbour.
    void remove(std::ptrdiff_t k)
    {
        alive_[k] = false;
        --count_;
        const std::ptrdiff_t p = prev_[k], n = next_[k];
        if (p >= 0) next_[p] = n;
        if (n >= 0) prev_[n] = p;
        if (head_ == k) head_ = n >= 0 ? n : p;
        if (p >= 0 && p != k) rejoin(p);
    }

    std::vector<Span> spans_;
    bool closed_;
    double limit_;
    std::vector<std::ptrdiff_t> prev_, next_;
    std::vector<std::optional<QPointF>> joins_;
    std::vector<bool> alive_;
    std::size_t count_;
    std::ptrdiff_t head_ = 0;
};

template <class Round>
std::optional<Round> offset_round(Round round, QPointF toward, double distance)
{
    // The side is chosen by whether toward lies outside the circle: outside grows the radius,
    // while inside or on the circle shrinks it. This works for both Circle and Arc, which share
    // center and radius, and a radius at or below 1e-9 gives none.
    const bool outward = length(toward - round.center) > round.radius;
    round.radius += outward ? distance : -distance;
    if (round.radius <= 1e-9) return std::nullopt;
    return round;
}

}  // namespace

// A polyline is read vertex by vertex with its bulges. A line, circle or arc goes through
// geometry_of and must give exactly one piece, whose type selects the variant alternative.
std::optional<OffsetShape> offset_shape_of(const dxf::Entity& e)
{
    const EntityKind kind = kind_of(e);
    if (kind == EntityKind::LwPolyline) {
        Contour contour{{}, dxf::is_closed(e)};
        for (const dxf::LwVertex& v : dxf::lwpolyline_vertices(e)) contour.vertices.push_back({{v.x, v.y}, v.bulge});
        return contour;
    }
    if (kind != EntityKind::Line && kind != EntityKind::Circle && kind != EntityKind::Arc) return std::nullopt;
    const auto g = geometry_of(e);
    if (!g || g->pieces.size() != 1) return std::nullopt;
    return std::visit([](const auto& piece) { return OffsetShape(piece); }, g->pieces.front());
}

OffsetSource::OffsetSource(OffsetShape shape) : shape_(std::move(shape))
{
    if (const auto* contour = std::get_if<Contour>(&shape_)) spans_ = spans_of(*contour);
}

OffsetSource::~OffsetSource() = default;
OffsetSource::OffsetSource(OffsetSource&&) noexcept = default;
OffsetSource& OffsetSource::operator=(OffsetSource&&) noexcept = default;

double OffsetSource::distance(QPointF point) const
{
    if (const auto* s = std::get_if<Segment>(&shape_)) return nearest_on(Span{s->a, s->b}, point).distance;
    if (const auto* c = std::get_if<Circle>(&shape_)) return std::abs(length(point - c->center) - c->radius);
    if (const auto* a = std::get_if<Arc>(&shape_)) return std::abs(length(point - a->center) - a->radius);
    // best stays -1 when there are no spans, which the final max turns into 0.
    double best = -1;
    for (const Span& s : spans_) {
        const double d = nearest_on(s, point).distance;
        if (best < 0 || d < best) best = d;
    }
    return std::max(best, 0.0);
}

namespace {

std::optional<Contour> offset_spans(const std::vector<Span>& source, bool closed, double left)
{
    // A zero distance gives none. Spans shrunk past their centres are dropped before joining, and
    // the mitre limit scales with the distance.
    if (std::abs(left) <= 1e-9) return std::nullopt;
    std::vector<Span> spans;
    spans.reserve(source.size());
    for (const Span& s : source)
        if (const auto m = moved(s, left)) spans.push_back(*m);
    if (spans.empty()) return std::nullopt;
    Joiner joiner(std::move(spans), closed, MITRE_LIMIT * std::abs(left));
    if (!joiner.settle()) return std::nullopt;
    return joiner.contour();
}

}  // namespace

std::optional<OffsetShape> OffsetSource::toward(QPointF toward, double distance) const
{
    if (distance <= 1e-9) return std::nullopt;
    if (const auto* s = std::get_if<Segment>(&shape_)) {
        const QPointF d = s->b - s->a;
        if (length(d) < TINY) return std::nullopt;
        QPointF n = QPointF(-d.y(), d.x()) / length(d);
        // The normal is flipped, if needed, to point to the side of toward, judged from the
        // segment's midpoint.
        if (dot(toward - (s->a + s->b) / 2, n) < 0) n = -n;
        return Segment{s->a + n * distance, s->b + n * distance};
    }
    if (const auto* c = std::get_if<Circle>(&shape_)) {
        if (auto out = offset_round(*c, toward, distance)) return *out;
        return std::nullopt;
    }
    if (const auto* a = std::get_if<Arc>(&shape_)) {
        if (auto out = offset_round(*a, toward, distance)) return *out;
        return std::nullopt;
    }
    if (spans_.empty()) return std::nullopt;
    const bool closed = std::get<Contour>(shape_).closed;
    // The sign from contour_side turns the distance into a left-positive offset, so a toward on
    // the right gives a negative left.
    if (auto out = offset_spans(spans_, closed, contour_side(spans_, toward) * distance)) return *out;
    return std::nullopt;
}

}  // namespace korvel
