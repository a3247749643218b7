#include "corners.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvel {

namespace {

constexpr double AT_CORNER = 1e-12;
constexpr double FLAT = 1e-4;

double dot(QPointF a, QPointF b) { return a.x() * b.x() + a.y() * b.y(); }
double length(QPointF v) { return std::hypot(v.x(), v.y()); }

// The end of the line that is kept, seen from the corner; none when the line lies on it.
std::optional<QPointF> kept_end(const Segment& line, QPointF corner, QPointF click)
{
    const double da = length(line.a - corner), db = length(line.b - corner);
    if (da <= AT_CORNER && db <= AT_CORNER) return std::nullopt;
    if (da <= AT_CORNER) return line.b;
    if (db <= AT_CORNER) return line.a;
    const QPointF along = line.b - line.a;
    const bool crosses = dot(line.a - corner, along) < 0 && dot(line.b - corner, along) > 0;
    if (crosses) {
        const double side = dot(click - corner, along);
        if (side > 0) return line.b;
        if (side < 0) return line.a;
    }
    return da > db ? line.a : line.b;
}

// The line with its kept end in place and its other end at `to`.
Segment moved_to(const Segment& line, QPointF kept, QPointF to)
{
    return kept == line.a ? Segment{line.a, to} : Segment{to, line.b};
}

// Where the supports meet, the unit directions from there along the kept parts, and the angle
// between them (radians).
struct Corner {
    QPointF point;
    QPointF u1, u2;
    double angle = 0;
};

struct Sides {
    Corner corner;
    QPointF kept1, kept2;
};

std::optional<Sides> sides_of(const Segment& line1, QPointF click1, const Segment& line2, QPointF click2)
{
    const auto meet = intersect_segments(line1.a, line1.b, line2.a, line2.b, true);
    if (meet.empty()) return std::nullopt;
    const QPointF c = meet.front();
    const auto k1 = kept_end(line1, c, click1), k2 = kept_end(line2, c, click2);
    if (!k1 || !k2) return std::nullopt;
    const QPointF u1 = (*k1 - c) / length(*k1 - c), u2 = (*k2 - c) / length(*k2 - c);
    const double angle = std::acos(std::clamp(dot(u1, u2), -1.0, 1.0));
    if (angle < FLAT || angle > std::numbers::pi - FLAT) return std::nullopt;
    return Sides{{c, u1, u2, angle}, *k1, *k2};
}

// The two lines moved to `t1` and `t2` with the joint between; refused when a new point passes
// a kept end.
CornerResult cut(const Sides& s, const Segment& line1, const Segment& line2, double reach1, double reach2,
                 std::optional<Piece> joint)
{
    const Corner& c = s.corner;
    if (reach1 > length(s.kept1 - c.point) + 1e-9 || reach2 > length(s.kept2 - c.point) + 1e-9)
        return {std::nullopt, CornerRefusal::TooLarge};
    return {CornerCut{moved_to(line1, s.kept1, c.point + c.u1 * reach1),
                      moved_to(line2, s.kept2, c.point + c.u2 * reach2), std::move(joint)},
            CornerRefusal::NoCorner};
}

}  // namespace

CornerResult fillet(const Segment& line1, QPointF click1, const Segment& line2, QPointF click2, double radius)
{
    const auto s = sides_of(line1, click1, line2, click2);
    if (!s) return {};
    if (radius <= 1e-9) return cut(*s, line1, line2, 0, 0, std::nullopt);
    const Corner& c = s->corner;
    const double tangent = radius / std::tan(c.angle / 2);
    const QPointF bisector = (c.u1 + c.u2) / length(c.u1 + c.u2);
    const QPointF center = c.point + bisector * (radius / std::sin(c.angle / 2));
    double start = angle_of(center, c.point + c.u1 * tangent);
    double end = angle_of(center, c.point + c.u2 * tangent);
    if (arc_span(start, end) > 180) std::swap(start, end);
    return cut(*s, line1, line2, tangent, tangent, Piece(Arc{center, radius, start, end}));
}

CornerResult chamfer(const Segment& line1, QPointF click1, const Segment& line2, QPointF click2, double distance)
{
    const auto s = sides_of(line1, click1, line2, click2);
    if (!s) return {};
    if (distance <= 1e-9) return cut(*s, line1, line2, 0, 0, std::nullopt);
    const Corner& c = s->corner;
    return cut(*s, line1, line2, distance, distance,
               Piece(Segment{c.point + c.u1 * distance, c.point + c.u2 * distance}));
}

}  // namespace korvel
