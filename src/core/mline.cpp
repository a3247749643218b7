/*
 * Turns a multiline entity into plain polylines. mline_style finds the style by handle or by name
 * and reads its offsets and flags. mline_lines reads the vertices from the entity's tags and uses
 * complete to fill in any directions and miters the file omits. It then places each element's
 * point at each vertex along that vertex's miter, and adds caps and miter lines between the
 * outermost elements. A point uses its stored per-element distance when there is one, and
 * otherwise the style offsets, the scale and the justification.
 */
#include "mline.h"

#include "dxf/drawing.h"
#include "dxf/entity.h"
#include "dxf/types.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>

namespace korvel {

namespace {

// Bits of the multiline's group 71 (CLOSED and the two cap suppressions) and of the style's group
// 70 (the rest). Each is tested with &, so several may be set at once.
constexpr int CLOSED = 2, NO_START_CAP = 4, NO_END_CAP = 8;
constexpr int MITERS = 2, START_LINE = 16, START_ROUND = 64, END_LINE = 256, END_ROUND = 1024;

// One multiline vertex as read from the tags. direction and miter stay empty until complete fills
// in those the file left out.
struct Vertex {
    QPointF at;
    std::optional<QPointF> direction, miter;
    // Per element, the distances the file stores; the first is the element's along the miter.
    std::vector<std::vector<double>> params;
};

double cross(QPointF a, QPointF b) { return a.x() * b.y() - a.y() * b.x(); }

// A vector shorter than 1e-12 gives the null point, so callers get a null direction instead of a
// division by nearly zero. For example, (3, 4) gives (0.6, 0.8).
QPointF unit(QPointF v)
{
    const double length = std::hypot(v.x(), v.y());
    return length > 1e-12 ? v / length : QPointF();
}

// Turns a vector a quarter turn counter-clockwise: (1, 0) becomes (0, 1).
QPointF left_normal(QPointF d) { return {-d.y(), d.x()}; }

// Compares style names without regard to case. The four-iterator std::equal also compares lengths,
// so names of different lengths never match.
bool same_name(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return std::toupper((unsigned char)x) == std::toupper((unsigned char)y); });
}

// Every group 49 tag is taken, in order, as an element offset. A style with none yields empty
// offsets, which mline_lines replaces with ±0.5.
MlineStyle read_style(const dxf::Entity& style)
{
    MlineStyle out;
    out.flags = int(style.get_int(70).value_or(0));
    for (const dxf::Tag& tag : style.tags())
        if (tag.code == 49) out.offsets.push_back(tag.as_real());
    return out;
}

// Each group 11 starts a new vertex, and tags seen before the first 11 are skipped. A 74 opens a
// new element list, and each following 41 appends to the latest list, so a 41 before any 74 of its
// vertex is dropped.
std::vector<Vertex> read_vertices(const std::vector<dxf::Tag>& tags)
{
    std::vector<Vertex> out;
    auto point_at = [&](std::size_t i) {
        // A point's y is the tag right after its x; at the end of the tags, y reads as 0.
        return QPointF(tags[i].as_real(), i + 1 < tags.size() ? tags[i + 1].as_real() : 0.0);
    };
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const int code = tags[i].code;
        if (code == 11) out.push_back(Vertex{point_at(i), {}, {}, {}});
        if (out.empty()) continue;
        if (code == 12) out.back().direction = point_at(i);
        else if (code == 13) out.back().miter = point_at(i);
        else if (code == 74) out.back().params.emplace_back();
        else if (code == 41 && !out.back().params.empty()) out.back().params.back().push_back(tags[i].as_real());
    }
    return out;
}

// Directions and miters the file left out, from the vertices themselves.
void complete(std::vector<Vertex>& vertices, bool closed)
{
    // directions[i] is the unit vector of the segment leaving vertex i. On an open line the last
    // vertex reuses its incoming segment, and on a closed one the last vertex leads back to the
    // first. The last vertex of an open line looks back one, so this needs at least two vertices,
    // as mline_lines ensures.
    const std::size_t n = vertices.size();
    std::vector<QPointF> directions(n);
    for (std::size_t i = 0; i < n; ++i) {
        if (i + 1 < n) directions[i] = unit(vertices[i + 1].at - vertices[i].at);
        else if (closed) directions[i] = unit(vertices[0].at - vertices[i].at);
        else directions[i] = unit(vertices[i].at - vertices[i - 1].at);
    }
    for (std::size_t i = 0; i < n; ++i) {
        Vertex& v = vertices[i];
        if (!v.direction) v.direction = directions[i];
        if (v.miter) continue;
        const bool has_previous = i > 0 || closed;
        const QPointF before = has_previous ? directions[i > 0 ? i - 1 : n - 1] : directions[i];
        // The miter bisects the left normals of the incoming and outgoing segments. For example,
        // turning from (1,0) into (0,1), the normals (0,1) and (-1,0) sum to (-1,1), which becomes
        // about (-0.707, 0.707). On a straight run the miter is just the left normal.
        const QPointF bisector = unit(left_normal(before) + left_normal(directions[i]));
        // When the path reverses, the two normals cancel and the sum is null, so the outgoing left
        // normal is used instead.
        v.miter = bisector.isNull() ? left_normal(directions[i]) : bisector;
    }
}

// Half a circle from `a` to `b`, bulging along `outward`.
std::vector<QPointF> round_cap(QPointF a, QPointF b, QPointF outward)
{
    // The arc is centred midway between the two ends, with a radius of half their distance. Ends
    // closer than 1e-12 give no points.
    const QPointF center = (a + b) / 2;
    const QPointF r = a - center;
    const double radius = std::hypot(r.x(), r.y());
    std::vector<QPointF> out;
    if (radius < 1e-12) return out;
    const double from = std::atan2(r.y(), r.x());
    // Turning from a toward the outward side.
    const double sign = cross(r, outward) >= 0 ? 1.0 : -1.0;
    // Seventeen points in sixteen steps of π/16 sweep exactly half a turn, starting on a and
    // ending on b.
    constexpr int STEPS = 16;
    for (int k = 0; k <= STEPS; ++k) {
        const double t = from + sign * std::numbers::pi * k / STEPS;
        out.push_back(center + radius * QPointF(std::cos(t), std::sin(t)));
    }
    return out;
}

}  // namespace

// The group 340 handle is used only when it resolves to a MLINESTYLE object. Otherwise the name is
// looked up among the drawing's objects without regard to case, and the first match wins.
MlineStyle mline_style(const dxf::Entity& mline)
{
    const dxf::Drawing& drawing = mline.drawing();
    if (const auto handle = mline.get_str(340))
        if (const dxf::Entity* style = drawing.get(dxf::handle_from_string(*handle));
            style && style->type() == "MLINESTYLE")
            return read_style(*style);
    const std::string name(mline.get_str(2).value_or("STANDARD"));
    for (const dxf::Entity* object : drawing.objects())
        if (object->type() == "MLINESTYLE" && same_name(object->get_str(2).value_or(""), name)) return read_style(*object);
    return MlineStyle{{0.5, -0.5}, 0};
}

std::optional<std::vector<std::vector<QPointF>>> mline_lines(const dxf::Entity& e)
{
    // Other entity types give none. A multiline with fewer than two vertices gives an empty list
    // rather than none.
    if (e.type() != "MLINE") return std::nullopt;
    std::vector<std::vector<QPointF>> out;
    std::vector<Vertex> vertices = read_vertices(e.tags());
    if (vertices.size() < 2) return out;
    const int flags = int(e.get_int(71).value_or(0));
    const bool closed = flags & CLOSED;
    complete(vertices, closed);
    const MlineStyle style = mline_style(e);
    std::vector<double> offsets = style.offsets;
    if (offsets.empty()) offsets = {0.5, -0.5};
    const double scale = e.get_real(40).value_or(1.0);
    const auto [low, high] = std::minmax_element(offsets.begin(), offsets.end());
    const int justification = int(e.get_int(70).value_or(0));
    // Justification shifts every offset so that the chosen edge lies on the vertices. Top (0)
    // brings the largest offset to zero, bottom (2) the smallest, and middle leaves them as they
    // are. With offsets 0.5 and -0.5, top gives 0 and -1.
    const double shift = justification == 0 ? -*high : justification == 2 ? -*low : 0.0;

    // Each element's point at each vertex. A file may store more elements than the style found.
    std::size_t elements = offsets.size();
    for (const Vertex& v : vertices) elements = std::max(elements, v.params.size());
    std::vector<std::vector<QPointF>> points(elements);
    for (const Vertex& v : vertices) {
        // along is the sine of the angle between direction and miter. Dividing by it stretches the
        // distance along the miter so that the perpendicular distance from the segment equals the
        // offset. At 45° along is about 0.707, so an offset of 1 lands about 1.414 along the
        // miter.
        const double along = cross(*v.direction, *v.miter);
        for (std::size_t k = 0; k < elements; ++k) {
            double distance = 0;
            // A stored distance wins. An element past the style's offsets with no stored distance,
            // or a miter parallel to the direction, leaves the point on the vertex.
            if (k < v.params.size() && !v.params[k].empty()) distance = v.params[k].front();
            else if (k < offsets.size() && std::fabs(along) > 1e-9) distance = (offsets[k] + shift) * scale / along;
            points[k].push_back(v.at + *v.miter * distance);
        }
    }
    for (std::vector<QPointF>& line : points) {
        // A closed multiline repeats its first point so that each element's polyline closes.
        if (closed) line.push_back(line.front());
        out.push_back(line);
    }
    // The outermost elements, on the left and the right of the first segment, bound caps and miters.
    const QPointF side = left_normal(*vertices[0].direction);
    // height is the signed distance of an element's first point to the left of the first segment.
    // top and bottom pick the highest and the lowest element, whatever order the style lists its
    // offsets in.
    const auto height = [&](std::size_t k) { return QPointF::dotProduct(points[k][0] - vertices[0].at, side); };
    std::size_t top = 0, bottom = 0;
    for (std::size_t k = 1; k < elements; ++k) {
        if (height(k) > height(top)) top = k;
        if (height(k) < height(bottom)) bottom = k;
    }
    const std::size_t last = vertices.size() - 1;
    // Caps are drawn only on open multilines, and only when the outermost elements differ. When
    // the style sets both kinds of cap, round wins over line. A round start cap bulges backwards,
    // against the first direction.
    if (!closed && top != bottom) {
        if (!(flags & NO_START_CAP)) {
            if (style.flags & START_ROUND)
                out.push_back(round_cap(points[top][0], points[bottom][0], -*vertices[0].direction));
            else if (style.flags & START_LINE) out.push_back({points[top][0], points[bottom][0]});
        }
        if (!(flags & NO_END_CAP)) {
            if (style.flags & END_ROUND)
                out.push_back(round_cap(points[top][last], points[bottom][last], *vertices[last].direction));
            else if (style.flags & END_LINE) out.push_back({points[top][last], points[bottom][last]});
        }
    }
    // Miter lines join the outermost elements at each inner vertex, or at every vertex when the
    // multiline is closed.
    if ((style.flags & MITERS) && top != bottom)
        for (std::size_t i = closed ? 0 : 1; i < (closed ? vertices.size() : last); ++i)
            out.push_back({points[top][i], points[bottom][i]});
    // Drops any element or cap with fewer than two points, such as the empty round cap between
    // coincident ends.
    out.erase(std::remove_if(out.begin(), out.end(), [](const std::vector<QPointF>& l) { return l.size() < 2; }),
              out.end());
    return out;
}

}  // namespace korvel
