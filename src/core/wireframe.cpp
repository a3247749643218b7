/*
 * Reduces 3D faces, polyface and polygon meshes, MESH entities and multileaders to flat 2D
 * segments or point lists, dropping z. is_wireframe and wire_edges dispatch on the DXF type and,
 * for POLYLINE, on bits 16 and 64 of group 70, which select one of the private edge builders.
 * multileader_lines walks the raw tag stream through its LEADER and LEADER_LINE sections instead.
 * Each edge builder drops zero-length edges through add_edge and skips edges whose indices fall
 * outside the vertices read.
 */
#include "wireframe.h"

#include "dxf/entity.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace korvel {

namespace {

constexpr std::int64_t POLYGON_MESH = 16, POLYFACE = 64;

QPointF xy(const dxf::Vec3& p) { return {p.x, p.y}; }

void add_edge(std::vector<Segment>& out, QPointF a, QPointF b)
{
    // An edge whose two ends coincide in x and y is dropped.
    if (a != b) out.push_back(Segment{a, b});
}

// Corners 10 to 13; bits 1, 2, 4, 8 of group 70 hide the edges that start at corners 1 to 4.
std::vector<Segment> face_edges(const dxf::Entity& e)
{
    std::vector<QPointF> corners;
    for (int code : {10, 11, 12, 13})
        if (const auto p = e.get_point(code)) corners.push_back(xy(*p));
    std::vector<Segment> out;
    const std::int64_t hidden = e.get_int(70).value_or(0);
    // With fewer than two corners no edge is made. For example, group 70 = 5 hides the edges from
    // corner 1 to 2 and from 3 to 4.
    for (std::size_t i = 0; i < corners.size() && corners.size() >= 2; ++i)
        if (!(hidden & (std::int64_t(1) << i))) add_edge(out, corners[i], corners[(i + 1) % corners.size()]);
    return out;
}

// The positions of the mesh's vertices (flag 64) and its faces (flag 128 alone): indices from 1
// in groups 71 to 74, a negative index hiding the edge that starts there.
std::vector<Segment> polyface_edges(const dxf::Entity& polyline)
{
    std::vector<QPointF> points;
    std::vector<Segment> out;
    // Position vertices must come before the faces that use them, since a face reaches only the
    // points collected so far.
    for (const dxf::Entity* v : polyline.children()) {
        if (v->type() != "VERTEX") continue;
        const std::int64_t flags = v->get_int(70).value_or(0);
        // Flag 64 is tested first, so a vertex carrying both bits counts as a position. A missing
        // position reads as the origin, which keeps later numbering right.
        if (flags & 64) {
            points.push_back(xy(v->get_point(10).value_or(dxf::Vec3{})));
            continue;
        }
        if (!(flags & 128)) continue;
        std::vector<std::int64_t> indices;
        for (int code : {71, 72, 73, 74})
            if (const auto i = v->get_int(code); i && *i != 0) indices.push_back(*i);
        for (std::size_t k = 0; k < indices.size(); ++k) {
            // Edges wrap from the last index to the first. For example, 1, 2, -3 draws 1→2 and 2→3
            // but not 3→1, whose start is negative.
            const std::int64_t from = indices[k], to = indices[(k + 1) % indices.size()];
            // Indices count from 1; the sign only marks visibility.
            const auto a = std::size_t(std::llabs(from) - 1), b = std::size_t(std::llabs(to) - 1);
            if (from > 0 && a < points.size() && b < points.size()) add_edge(out, points[a], points[b]);
        }
    }
    return out;
}

// An M x N grid of vertices, row after row; flags 1 and 32 close it in M and in N.
std::vector<Segment> polygon_mesh_edges(const dxf::Entity& polyline)
{
    std::vector<QPointF> points;
    for (const dxf::Entity* v : polyline.children())
        if (v->type() == "VERTEX") points.push_back(xy(v->get_point(10).value_or(dxf::Vec3{})));
    const std::int64_t flags = polyline.get_int(70).value_or(0);
    const std::int64_t m = polyline.get_int(71).value_or(0), n = polyline.get_int(72).value_or(0);
    std::vector<Segment> out;
    // M rows of N vertices are required. Fewer points, or a zero or negative size, give no edges.
    if (m < 1 || n < 1 || std::int64_t(points.size()) < m * n) return out;
    // For example, with N = 4, row 1, column 2 is index 6.
    auto at = [&](std::int64_t i, std::int64_t j) { return points[std::size_t(i * n + j)]; };
    for (std::int64_t i = 0; i < m; ++i)
        for (std::int64_t j = 0; j < n; ++j) {
            // A row edge wraps from the last column to the first only when flag 32 is set; the
            // column edge below does the same with flag 1.
            if (j + 1 < n || (flags & 32)) add_edge(out, at(i, j), at(i, (j + 1) % n));
            if (i + 1 < m || (flags & 1)) add_edge(out, at(i, j), at((i + 1) % m, j));
        }
    return out;
}

// MESH: the vertex count (92) and the vertices, then the size of the face list (93) and the
// list itself (90): each face its corner count, then its vertex indices from 0.
std::vector<Segment> mesh_edges(const dxf::Entity& e)
{
    const std::vector<dxf::Tag>& tags = e.tags();
    std::vector<QPointF> points;
    std::vector<std::int64_t> faces;
    enum class Part { none, vertices, faces } part = Part::none;
    std::size_t expected = 0;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const dxf::Tag& t = tags[i];
        // Only a 92 seen before any vertex starts the vertex list, and the 93 after it switches to
        // faces. Each count caps how many entries are kept.
        if (t.code == 92 && part == Part::none) {
            part = Part::vertices;
            expected = std::size_t(std::max<std::int64_t>(0, t.as_int()));
        } else if (part == Part::vertices && t.code == 10 && points.size() < expected) {
            const double x = t.as_real();
            // y comes from the next tag only if it is a 20, otherwise 0.
            const double y = i + 1 < tags.size() && tags[i + 1].code == 20 ? tags[i + 1].as_real() : 0.0;
            points.emplace_back(x, y);
        } else if (t.code == 93 && part == Part::vertices) {
            part = Part::faces;
            expected = std::size_t(std::max<std::int64_t>(0, t.as_int()));
        } else if (part == Part::faces && t.code == 90 && faces.size() < expected) {
            faces.push_back(t.as_int());
        } else if (part == Part::faces && faces.size() >= expected) {
            break;
        }
    }
    std::vector<Segment> out;
    for (std::size_t k = 0; k < faces.size();) {
        const std::int64_t count = faces[k++];
        // Each face is a count followed by that many indices; for example, 3, 0, 1, 2 is a
        // triangle. A count under 2, or one running past the list, stops decoding.
        if (count < 2 || k + std::size_t(count) > faces.size()) break;
        for (std::int64_t c = 0; c < count; ++c) {
            const std::int64_t a = faces[k + std::size_t(c)], b = faces[k + std::size_t((c + 1) % count)];
            if (a >= 0 && b >= 0 && std::size_t(a) < points.size() && std::size_t(b) < points.size())
                add_edge(out, points[std::size_t(a)], points[std::size_t(b)]);
        }
        k += std::size_t(count);
    }
    return out;
}

}  // namespace

std::optional<std::vector<std::vector<QPointF>>> multileader_lines(const dxf::Entity& e)
{
    const std::string_view t = e.type();
    if (t != "MULTILEADER" && t != "MLEADER") return std::nullopt;
    const std::vector<dxf::Tag>& tags = e.tags();
    std::vector<std::vector<QPointF>> out;
    // The y of a point is the tag right after its x.
    auto point_at = [&](std::size_t i) {
        return QPointF(tags[i].as_real(), i + 1 < tags.size() ? tags[i + 1].as_real() : 0.0);
    };
    // context lies outside leaders, leader lies inside LEADER{, line lies inside LEADER_LINE{; 305
    // closes a line and 303 closes a leader.
    enum class In { context, leader, line } in = In::context;
    std::optional<QPointF> landing, dogleg;
    double dogleg_length = 0;
    bool has_dogleg = false;
    std::vector<std::vector<QPointF>> lines;
    auto finish_leader = [&] {
        for (std::vector<QPointF>& line : lines) {
            // Each line is extended to its leader's landing point; lines still under two points
            // are dropped.
            if (landing) line.push_back(*landing);
            if (line.size() >= 2) out.push_back(std::move(line));
        }
        // For example, landing (0, 0), direction (1, 0) and length 2.5 give a dogleg from (0, 0)
        // to (2.5, 0).
        if (landing && dogleg && has_dogleg && dogleg_length != 0)
            out.push_back({*landing, *landing + *dogleg * dogleg_length});
        lines.clear();
        landing.reset();
        dogleg.reset();
        dogleg_length = 0;
        has_dogleg = false;
    };
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const dxf::Tag& tag = tags[i];
        if (tag.kind() == dxf::Kind::String) {
            const std::string_view text = tag.text();
            if (tag.code == 302 && text == "LEADER{") in = In::leader;
            else if (tag.code == 304 && text == "LEADER_LINE{" && in == In::leader) {
                in = In::line;
                lines.emplace_back();
            } else if (tag.code == 305 && in == In::line) in = In::leader;
            else if (tag.code == 303 && in == In::leader) {
                finish_leader();
                in = In::context;
            }
            continue;
        }
        // lines.back() exists here, because the line state is entered only after a new list is
        // pushed.
        if (in == In::line && tag.code == 10) lines.back().push_back(point_at(i));
        else if (in == In::leader && tag.code == 10) landing = point_at(i);
        else if (in == In::leader && tag.code == 11) dogleg = point_at(i);
        else if (in == In::leader && tag.code == 40) dogleg_length = tag.as_real();
        else if (in == In::leader && tag.code == 291) has_dogleg = tag.as_int() != 0;
    }
    // A leader not closed by 303 contributes nothing.
    return out;
}

bool is_wireframe(const dxf::Entity& e)
{
    const std::string_view t = e.type();
    // A plain 2D or 3D polyline is not wireframe.
    if (t == "POLYLINE") return (e.get_int(70).value_or(0) & (POLYGON_MESH | POLYFACE)) != 0;
    return t == "3DFACE" || t == "MESH";
}

std::optional<std::vector<Segment>> wire_edges(const dxf::Entity& e)
{
    const std::string_view t = e.type();
    if (t == "3DFACE") return face_edges(e);
    if (t == "MESH") return mesh_edges(e);
    if (t == "POLYLINE") {
        const std::int64_t flags = e.get_int(70).value_or(0);
        // A polyline with both bits is read as a polyface.
        if (flags & POLYFACE) return polyface_edges(e);
        if (flags & POLYGON_MESH) return polygon_mesh_edges(e);
    }
    return std::nullopt;
}

}  // namespace korvel
