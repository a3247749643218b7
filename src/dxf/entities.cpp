/*
 * Builds new entities as tag lists and reads or rewrites the vertex and point data of existing
 * ones. Each add_ function starts a TagList with start, which writes the entity subclass and layer
 * "0", then appends its own tags and hands the list to finish, which creates the entity in the
 * layout's drawing and attaches it. Readers and setters work only inside the tags of the entity's
 * subclass, found through detail::data_range. In those tags the y and z of a point follow its x in
 * separate tags.
 */
#include "entities.h"

#include "curves.h"
#include "entity_util.h"

#include <algorithm>
#include <cmath>

namespace dxf {

using detail::TagList;

namespace {

TagList start(Drawing& d, std::string_view subclass)
{
    // Each new entity opens with the AcDbEntity marker, layer "0" under code 8, and then its own
    // subclass marker, before any of its data.
    TagList t{d, {}};
    t.lit(100, "AcDbEntity").lit(8, "0").lit(100, subclass);
    return t;
}

Entity* finish(Layout& layout, std::string_view type, TagList& t)
{
    // The tag list is moved into the entity, so the caller's TagList is left empty.
    Entity* e = layout.drawing().new_entity(type);
    e->tags() = std::move(t.v);
    layout.attach(e);
    return e;
}

void spline_tags(TagList& t, const SplineData& s)
{
    // The spline counts as flat only if every control point and fit point shares the z of the
    // first control point.
    const bool planar = std::all_of(s.control_points.begin(), s.control_points.end(),
                                    [&](Vec3 p) { return p.z == s.control_points.front().z; }) &&
                        std::all_of(s.fit_points.begin(), s.fit_points.end(),
                                    [&](Vec3 p) { return s.control_points.empty() || p.z == s.control_points.front().z; });
    int flags = s.flags;
    // Weights switch on bit 4. A flat spline with control points sets bit 8 and writes an
    // extrusion of +z.
    if (!s.weights.empty()) flags |= 4;
    if (planar && !s.control_points.empty()) {
        flags |= 8;
        t.point(210, {0, 0, 1});
    }
    t.integer(70, flags).integer(71, s.degree);
    // Counts are written ahead of the lists they describe: knots, control points, then fit points.
    t.integer(72, static_cast<std::int64_t>(s.knots.size()));
    t.integer(73, static_cast<std::int64_t>(s.control_points.size()));
    t.integer(74, static_cast<std::int64_t>(s.fit_points.size()));
    t.real(42, 1e-10).real(43, 1e-10);
    // Code 44 is written only when there are fit points.
    if (!s.fit_points.empty()) t.real(44, 1e-10);
    for (double k : s.knots) t.real(40, k);
    for (double w : s.weights) t.real(41, w);
    for (Vec3 p : s.control_points) t.point(10, p);
    for (Vec3 p : s.fit_points) t.point(11, p);
}

// Vertex tags of an LWPOLYLINE: widths only when some vertex has one, bulges when non-zero.
void lw_vertex_tags(TagList& t, const std::vector<LwVertex>& vs)
{
    // Widths are all-or-nothing for the polyline: if one vertex has a width, each vertex gets both
    // width tags; otherwise only 10/20 are written, plus 42 where the bulge is non-zero.
    const bool widths = std::any_of(vs.begin(), vs.end(), [](const LwVertex& v) { return v.start_width != 0 || v.end_width != 0; });
    for (const LwVertex& v : vs) {
        t.real(10, v.x).real(20, v.y);
        if (widths) t.real(40, v.start_width).real(41, v.end_width);
        if (v.bulge != 0) t.real(42, v.bulge);
    }
}

}  // namespace

Entity* add_line(Layout& layout, Vec3 s, Vec3 e)
{
    TagList t = start(layout.drawing(), "AcDbLine");
    t.point(10, s).point(11, e);
    return finish(layout, "LINE", t);
}

namespace {

Entity* add_unbounded(Layout& layout, std::string_view type, std::string_view subclass, Vec3 base, Vec3 direction)
{
    // A zero direction is kept as it is, because dividing by its length would give NaN.
    const double length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    if (length > 0) direction = direction * (1.0 / length);
    TagList t = start(layout.drawing(), subclass);
    t.point(10, base).point(11, direction);
    return finish(layout, type, t);
}

}  // namespace

Entity* add_xline(Layout& layout, Vec3 base, Vec3 direction)
{
    return add_unbounded(layout, "XLINE", "AcDbXline", base, direction);
}

Entity* add_ray(Layout& layout, Vec3 base, Vec3 direction) { return add_unbounded(layout, "RAY", "AcDbRay", base, direction); }

Entity* add_circle(Layout& layout, Vec3 c, double r)
{
    TagList t = start(layout.drawing(), "AcDbCircle");
    t.point(10, c).real(40, r);
    return finish(layout, "CIRCLE", t);
}

Entity* add_arc(Layout& layout, Vec3 c, double r, double a0, double a1)
{
    TagList t = start(layout.drawing(), "AcDbCircle");
    t.point(10, c).real(40, r).lit(100, "AcDbArc").real(50, a0).real(51, a1);
    return finish(layout, "ARC", t);
}

Entity* add_point(Layout& layout, Vec3 p)
{
    TagList t = start(layout.drawing(), "AcDbPoint");
    t.point(10, p);
    return finish(layout, "POINT", t);
}

Entity* add_text(Layout& layout, std::string_view text, Vec3 insert, double height, double rotation)
{
    TagList t = start(layout.drawing(), "AcDbText");
    t.point(10, insert).real(40, height).str(1, text).real(50, rotation).lit(7, "Standard").lit(100, "AcDbText");
    return finish(layout, "TEXT", t);
}

Entity* add_mtext(Layout& layout, std::string_view text, Vec3 insert, double h, int attachment, double rotation)
{
    TagList t = start(layout.drawing(), "AcDbMText");
    // Attachment is forced into 1..9: 0 becomes 1 and 12 becomes 9.
    t.point(10, insert).real(40, h).real(41, 0.0).integer(71, std::clamp(attachment, 1, 9)).integer(72, 1);
    t.lit(1, "").lit(7, "Standard").real(50, rotation);
    // Code 1 starts empty; set_mtext_text writes the text once the entity exists.
    Entity* e = finish(layout, "MTEXT", t);
    set_mtext_text(*e, text);
    return e;
}

Entity* add_ellipse(Layout& layout, Vec3 center, Vec3 major, double ratio, double p0, double p1)
{
    // Readers require a ratio of at most 1: a larger one swaps the axes.
    if (ratio > 1.0) {
        // With ratio 2, the stored ratio becomes 0.5, the major vector is turned and scaled by 2,
        // and both parameters move back a quarter turn to keep the same start and end.
        major = detail::rot90(major) * ratio;
        ratio = 1.0 / ratio;
        p0 -= detail::kPi / 2;
        p1 -= detail::kPi / 2;
    }
    TagList t = start(layout.drawing(), "AcDbEllipse");
    t.point(10, center).point(11, major).point(210, {0, 0, 1}).real(40, ratio).real(41, p0).real(42, p1);
    return finish(layout, "ELLIPSE", t);
}

Entity* add_solid(Layout& layout, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 p4)
{
    TagList t = start(layout.drawing(), "AcDbTrace");
    t.point(10, p1).point(11, p2).point(12, p3).point(13, p4);
    return finish(layout, "SOLID", t);
}

Entity* add_blockref(Layout& layout, std::string_view name, Vec3 insert, double xs, double ys, double rotation)
{
    TagList t = start(layout.drawing(), "AcDbBlockReference");
    // The z scale (43) is always 1.0; only x and y scale come from the caller.
    t.str(2, name).point(10, insert).real(41, xs).real(42, ys).real(43, 1.0).real(50, rotation);
    return finish(layout, "INSERT", t);
}

Entity* add_lwpolyline(Layout& layout, const std::vector<LwVertex>& vs, bool closed)
{
    TagList t = start(layout.drawing(), "AcDbPolyline");
    t.integer(90, static_cast<std::int64_t>(vs.size())).integer(70, closed ? 1 : 0);
    lw_vertex_tags(t, vs);
    return finish(layout, "LWPOLYLINE", t);
}

std::vector<LwVertex> lwpolyline_vertices(const Entity& e)
{
    const auto [b, end] = detail::data_range(e, "AcDbPolyline");
    const auto& tags = e.tags();
    double cw = 0.0;
    // A constant width (43) is found first so each vertex can start with it; if several appear,
    // the last wins.
    for (std::size_t i = b; i < end; ++i)
        if (tags[i].code == 43) cw = tags[i].as_real();
    std::vector<LwVertex> out;
    for (std::size_t i = b; i < end; ++i) {
        const Tag& t = tags[i];
        switch (t.code) {
        // A 10 tag opens a new vertex, and the 20, 40, 41 and 42 that follow fill it in. Tags
        // before any 10 are ignored.
        case 10: out.push_back({t.as_real(), 0, cw, cw, 0}); break;
        case 20: if (!out.empty()) out.back().y = t.as_real(); break;
        case 40: if (!out.empty()) out.back().start_width = t.as_real(); break;
        case 41: if (!out.empty()) out.back().end_width = t.as_real(); break;
        case 42: if (!out.empty()) out.back().bulge = t.as_real(); break;
        default: break;
        }
    }
    return out;
}

void set_lwpolyline_vertices(Entity& e, const std::vector<LwVertex>& vs)
{
    auto& tags = e.tags();
    auto [b, end] = detail::data_range(e, "AcDbPolyline");
    // New vertices go where the old ones were, or before the extrusion that ends the subclass.
    std::size_t at = end;
    std::vector<Tag> kept;
    for (std::size_t i = b; i < end; ++i) {
        const int c = tags[i].code;
        // Every vertex tag, and the constant width 43, is removed. `at` marks where the first
        // vertex tag stood, or the 210 if that comes first.
        const bool vertex = c == 10 || c == 20 || c == 40 || c == 41 || c == 42 || c == 91;
        if (vertex || c == 43) {
            if (vertex && at == end) at = b + kept.size();
            continue;
        }
        if (c == 210 && at == end) at = b + kept.size();
        kept.push_back(tags[i]);
    }
    TagList t{e.drawing(), {}};
    lw_vertex_tags(t, vs);
    // Example: 90, 70, 43, 10, 20, 210 keeps 90, 70, 210, and `at` points after 70, so the new
    // vertices go before 210. With no vertex and no 210, `at` is past the end and is clamped so
    // they are appended.
    kept.insert(kept.begin() + static_cast<std::ptrdiff_t>(std::min(at - b, kept.size())), t.v.begin(), t.v.end());
    tags.erase(tags.begin() + static_cast<std::ptrdiff_t>(b), tags.begin() + static_cast<std::ptrdiff_t>(end));
    tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(b), kept.begin(), kept.end());
    // The vertex count in 90 is set after the rewrite, so it always matches the list.
    e.set_int(90, static_cast<std::int64_t>(vs.size()), detail::subclass_or_all(e, "AcDbPolyline"));
}

bool is_closed(const Entity& e) { return (e.get_int(70).value_or(0) & 1) != 0; }

void set_closed(Entity& e, bool closed)
{
    const std::int64_t f = e.get_int(70).value_or(0);
    // Only bit 1 changes: flags 128 closed gives 129, and 129 opened gives 128.
    e.set_int(70, closed ? (f | 1) : (f & ~std::int64_t(1)));
}

std::vector<LwVertex> polyline_vertices(const Entity& e)
{
    std::vector<LwVertex> out;
    for (const Entity* v : e.children()) {
        if (v->type() != "VERTEX") continue;
        const auto flags = v->get_int(70).value_or(0);
        // Spline frame points and polyface face records are not points of the curve.
        if ((flags & 16) || ((flags & 128) && !(flags & 64))) continue;
        // A vertex without a point reads as the origin; z is not kept in LwVertex.
        const Vec3 p = v->get_point(10).value_or(Vec3{});
        out.push_back({p.x, p.y, v->get_real(40).value_or(0), v->get_real(41).value_or(0), v->get_real(42).value_or(0)});
    }
    return out;
}

SplineData spline_data(const Entity& e)
{
    SplineData s;
    const auto [b, end] = detail::data_range(e, "AcDbSpline");
    const auto& tags = e.tags();
    Vec3* last = nullptr;
    for (std::size_t i = b; i < end; ++i) {
        const Tag& t = tags[i];
        switch (t.code) {
        case 70: s.flags = static_cast<int>(t.as_int()); break;
        case 71: s.degree = static_cast<int>(t.as_int()); break;
        case 40: s.knots.push_back(t.as_real()); break;
        case 41: s.weights.push_back(t.as_real()); break;
        // Each 10 or 11 starts a point, and `last` lets the 20/30 or 21/31 right after it fill in
        // y and z.
        case 10: s.control_points.push_back({t.as_real(), 0, 0}); last = &s.control_points.back(); break;
        case 11: s.fit_points.push_back({t.as_real(), 0, 0}); last = &s.fit_points.back(); break;
        case 20: case 21: if (last) last->y = t.as_real(); break;
        case 30: case 31: if (last) last->z = t.as_real(); break;
        // Any other code breaks the link, so a stray y or z tag is never attached to an earlier
        // point.
        default: last = nullptr; break;
        }
    }
    // All-1.0 weights are the same as no weights and are dropped; spline_tags then leaves bit 4
    // off.
    if (std::all_of(s.weights.begin(), s.weights.end(), [](double w) { return w == 1.0; })) s.weights.clear();
    return s;
}

Entity* add_spline(Layout& layout, const std::vector<Vec3>& fit_points, int degree)
{
    return add_spline_control(layout, interpolate_fit_points(fit_points, degree));
}

Entity* add_spline_control(Layout& layout, const SplineData& data)
{
    TagList t = start(layout.drawing(), "AcDbSpline");
    spline_tags(t, data);
    return finish(layout, "SPLINE", t);
}

std::vector<Vec3> leader_vertices(const Entity& e)
{
    std::vector<Vec3> out;
    const auto [b, end] = detail::data_range(e, "AcDbLeader");
    const auto& tags = e.tags();
    for (std::size_t i = b; i < end; ++i) {
        // Each 10 starts a vertex, and the 20 and 30 that follow give it y and z.
        if (tags[i].code == 10) out.push_back({tags[i].as_real(), 0, 0});
        else if (tags[i].code == 20 && !out.empty()) out.back().y = tags[i].as_real();
        else if (tags[i].code == 30 && !out.empty()) out.back().z = tags[i].as_real();
    }
    return out;
}

int dimension_type(const Entity& e)
{
    // Values 0 to 6 name the type; 32, 64 and 128 are flags.
    return static_cast<int>(e.get_int(70, detail::subclass_or_all(e, "AcDbDimension")).value_or(0) & 7);
}

std::vector<Entity*> insert_attribs(const Entity& e)
{
    std::vector<Entity*> out;
    // Only ATTRIB children are returned, in the order the entity holds them.
    for (Entity* c : e.children())
        if (c->type() == "ATTRIB") out.push_back(c);
    return out;
}

}  // namespace dxf
