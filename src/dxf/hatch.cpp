// HATCH boundary paths and pattern: reading and rewriting the AcDbHatch subclass.
#include "entities.h"

#include "entity_util.h"

namespace dxf {

using detail::TagList;

namespace {

// Reads tags in order; counts in the file only guide, the codes decide (hostile counts cannot
// make it read past the subclass).
class Cursor {
public:
    // Holds a reference to the tags and does not copy them. The end index is exclusive.
    Cursor(const std::vector<Tag>& t, std::size_t b, std::size_t e) : tags_(t), i_(b), end_(e) {}
    bool done() const { return i_ >= end_; }
    // Reading past the end gives -1, which never equals a group code, so every peek-guarded loop
    // stops at the range end.
    int peek(std::size_t ahead = 0) const { return i_ + ahead < end_ ? tags_[i_ + ahead].code : -1; }
    const Tag& next() { return tags_[i_++]; }
    bool take(int code, double& v)
    {
        // The tag is consumed only when its code matches. Otherwise v keeps the default, so real()
        // and integer() pass over groups that are absent without losing place.
        if (peek() != code) return false;
        v = next().as_real();
        return true;
    }
    bool take(int code, std::int64_t& v)
    {
        if (peek() != code) return false;
        v = next().as_int();
        return true;
    }
    double real(int code, double def = 0.0) { double v = def; take(code, v); return v; }
    std::int64_t integer(int code, std::int64_t def = 0) { std::int64_t v = def; take(code, v); return v; }
    Vec3 point2(int code)
    {
        Vec3 p;
        // Both coordinates are optional, so a missing 20 leaves y at 0 and consumes nothing.
        p.x = real(code);
        p.y = real(code + 10);
        return p;
    }
    void skip_sources()
    {
        if (peek() != 97) return;
        // Handles are taken only while the next tag is a 330. If the count is larger than the
        // number of handles, reading stops at the first other code.
        std::int64_t n = next().as_int();
        while (n-- > 0 && peek() == 330) next();
    }

private:
    const std::vector<Tag>& tags_;
    std::size_t i_, end_;
};

// Clockwise arc and ellipse edges store mirrored angles (360 - angle); HatchEdge keeps them in
// counter-clockwise orientation (the arc covers start -> end counter-clockwise).
void read_angles(HatchEdge& e, double a50, double a51)
{
    if (e.ccw) {
        e.start_angle = a50;
        e.end_angle = a51;
    } else {
        // A clockwise arc stored as 50=30 and 51=90 becomes start 270 and end 330, read
        // counter-clockwise.
        e.start_angle = 360.0 - a51;
        e.end_angle = 360.0 - a50;
    }
}

HatchEdge read_edge(Cursor& c, bool last_edge)
{
    HatchEdge e;
    // The caller has checked that this tag is a 72. An unknown type consumes only this tag.
    e.type = static_cast<HatchEdge::Type>(c.next().as_int());
    switch (e.type) {
    case HatchEdge::Line:
        e.start = c.point2(10);
        e.end = c.point2(11);
        break;
    case HatchEdge::Arc: {
        e.center = c.point2(10);
        e.radius = c.real(40);
        const double a0 = c.real(50), a1 = c.real(51);
        // An absent 73 counts as counter-clockwise.
        e.ccw = c.integer(73, 1) != 0;
        read_angles(e, a0, a1);
        break;
    }
    case HatchEdge::Ellipse: {
        e.center = c.point2(10);
        e.major_axis = c.point2(11);
        e.ratio = c.real(40, 1.0);
        const double a0 = c.real(50), a1 = c.real(51);
        e.ccw = c.integer(73, 1) != 0;
        read_angles(e, a0, a1);
        break;
    }
    case HatchEdge::Spline: {
        SplineData& s = e.spline;
        s.degree = static_cast<int>(c.integer(94, 3));
        // The 73 tag sets the rational bit (4) and the 74 tag sets the periodic bit (2).
        if (c.integer(73, 0)) s.flags |= 4;
        if (c.integer(74, 0)) s.flags |= 2;
        // The knot and control-point counts are read but not used; the loops below go by the codes
        // they find.
        c.integer(95);
        c.integer(96);
        while (c.peek() == 40) s.knots.push_back(c.next().as_real());
        while (c.peek() == 10) {
            s.control_points.push_back(c.point2(10));
            // A weight is taken only when a 42 directly follows a control point, so weights can
            // end up shorter than control_points.
            if (c.peek() == 42) s.weights.push_back(c.next().as_real());
        }
        // Group 97 here counts fit points (R2010 and later); after the last edge of an older
        // file it is the path's source boundary count instead, followed by handles.
        const int after = c.peek(1);
        // The 97 is accepted as a fit-point count when it is followed by a fit point (11), a
        // tangent (12), another 97 or the next edge (72), or when this is not the last edge. On
        // the last edge, a 97 followed by a 330 handle is left for skip_sources.
        if (c.peek() == 97 && (after == 11 || after == 12 || after == 97 || after == 72 || !last_edge)) {
            c.next();
            while (c.peek() == 11) s.fit_points.push_back(c.point2(11));
            // The start and end tangents are read and dropped.
            if (c.peek() == 12) c.point2(12);
            if (c.peek() == 13) c.point2(13);
        }
        bool unit = true;
        for (double w : s.weights) unit = unit && w == 1.0;
        // Weights that are all 1.0 are cleared, which matches SplineData's rule that weights stay
        // empty in that case.
        if (unit) s.weights.clear();
        break;
    }
    default:
        break;
    }
    return e;
}

HatchPath read_path(Cursor& c)
{
    HatchPath p;
    p.flags = static_cast<int>(c.integer(92));
    p.is_polyline = (p.flags & 2) != 0;
    if (p.is_polyline) {
        c.integer(72);   // has-bulge: the 42 tags themselves tell
        // Closed is the default when 73 is absent. The 93 vertex count is ignored, and vertices
        // are read for as long as 10 tags follow.
        p.closed = c.integer(73, 1) != 0;
        c.integer(93);
        while (c.peek() == 10) {
            LwVertex v;
            const Vec3 pt = c.point2(10);
            v.x = pt.x;
            v.y = pt.y;
            if (c.peek() == 42) v.bulge = c.next().as_real();
            p.vertices.push_back(v);
        }
    } else {
        std::int64_t n = c.integer(93);
        while (n > 0 && c.peek() == 72) {
            --n;
            // The counter is decremented first, so read_edge learns it is reading the last edge
            // when n reaches 0.
            p.edges.push_back(read_edge(c, n == 0));
        }
    }
    // Source boundary handles are discarded. write_path always writes a count of 0, so a rewrite
    // drops them.
    c.skip_sources();
    return p;
}

void write_path(TagList& t, const HatchPath& p)
{
    // Flag bit 2 is forced to agree with is_polyline, whatever flags holds.
    t.integer(92, p.is_polyline ? (p.flags | 2) : (p.flags & ~2));
    if (p.is_polyline) {
        bool bulges = false;
        for (const LwVertex& v : p.vertices) bulges = bulges || v.bulge != 0;
        // The 72 tag is 1 only when some bulge is nonzero, and in that case every vertex is given
        // a 42 tag, including zeros.
        t.integer(72, bulges ? 1 : 0).integer(73, p.closed ? 1 : 0).integer(93, static_cast<std::int64_t>(p.vertices.size()));
        for (const LwVertex& v : p.vertices) {
            t.real(10, v.x).real(20, v.y);
            if (bulges) t.real(42, v.bulge);
        }
    } else {
        t.integer(93, static_cast<std::int64_t>(p.edges.size()));
        for (const HatchEdge& e : p.edges) {
            t.integer(72, e.type);
            // This mirrors read_angles. Start 270 and end 330 clockwise are written back as 50=30
            // and 51=90.
            const double a50 = e.ccw ? e.start_angle : 360.0 - e.end_angle;
            const double a51 = e.ccw ? e.end_angle : 360.0 - e.start_angle;
            switch (e.type) {
            case HatchEdge::Line:
                t.point2(10, e.start).point2(11, e.end);
                break;
            case HatchEdge::Arc:
                t.point2(10, e.center).real(40, e.radius).real(50, a50).real(51, a51).integer(73, e.ccw ? 1 : 0);
                break;
            case HatchEdge::Ellipse:
                t.point2(10, e.center).point2(11, e.major_axis).real(40, e.ratio).real(50, a50).real(51, a51);
                t.integer(73, e.ccw ? 1 : 0);
                break;
            case HatchEdge::Spline: {
                const SplineData& s = e.spline;
                // The 73 tag is derived from whether weights is empty, not from flag bit 4.
                t.integer(94, s.degree).integer(73, s.weights.empty() ? 0 : 1).integer(74, (s.flags & 2) ? 1 : 0);
                t.integer(95, static_cast<std::int64_t>(s.knots.size()));
                t.integer(96, static_cast<std::int64_t>(s.control_points.size()));
                for (double k : s.knots) t.real(40, k);
                for (std::size_t i = 0; i < s.control_points.size(); ++i) {
                    t.point2(10, s.control_points[i]);
                    // Missing weights are padded with 1.0, so every control point gets a 42 tag.
                    if (!s.weights.empty()) t.real(42, i < s.weights.size() ? s.weights[i] : 1.0);
                }
                // The count is written even when it is 0. Because the path's own 97 follows it,
                // read_edge's check still accepts it as a fit-point count.
                t.integer(97, static_cast<std::int64_t>(s.fit_points.size()));
                for (Vec3 f : s.fit_points) t.point2(11, f);
                break;
            }
            }
        }
    }
    t.integer(97, 0);
}

// Tags with these codes are carried over verbatim by set_hatch_data, after the seed points.
bool is_gradient_code(int c) { return (c >= 450 && c <= 453) || c == 460 || c == 461 || c == 462 || c == 463 || c == 470 || c == 421; }

}  // namespace

HatchData hatch_data(const Entity& e)
{
    HatchData h;
    // data_range falls back to all own data when the AcDbHatch marker is missing.
    const auto [b, end] = detail::data_range(e, "AcDbHatch");
    Cursor c(e.tags(), b, end);
    // Before the paths: elevation, extrusion, name, solid flag, associativity.
    while (!c.done() && c.peek() != 91) {
        const Tag& t = c.next();
        if (t.code == 2) h.pattern_name = std::string(t.text());
        else if (t.code == 70) h.solid = t.as_int() != 0;
    }
    // With no 91 tag, the result has no paths and no pattern.
    if (c.done()) return h;
    std::int64_t n = c.next().as_int();
    while (n-- > 0 && c.peek() == 92) h.paths.push_back(read_path(c));
    while (!c.done()) {
        const Tag& t = c.next();
        // Unrecognised codes, such as 77, 78 and the gradient codes, are skipped one tag at a
        // time.
        switch (t.code) {
        case 75: h.style = static_cast<int>(t.as_int()); break;
        case 76: h.pattern_type = static_cast<int>(t.as_int()); break;
        case 52: h.pattern_angle = t.as_real(); break;
        case 41: h.pattern_scale = t.as_real(); break;
        case 53: {
            PatternLine l;
            l.angle = t.as_real();
            // Each offset and base coordinate is optional and defaults to 0 when it is absent.
            l.base.x = c.real(43);
            l.base.y = c.real(44);
            l.offset.x = c.real(45);
            l.offset.y = c.real(46);
            std::int64_t d = c.integer(79);
            while (d-- > 0 && c.peek() == 49) l.dashes.push_back(c.next().as_real());
            h.pattern_lines.push_back(std::move(l));
            break;
        }
        case 98: {
            // Seed points are read only while 10 tags follow, up to the count given.
            std::int64_t s = t.as_int();
            while (s-- > 0 && c.peek() == 10) h.seed_points.push_back(c.point2(10));
            break;
        }
        default: break;
        }
    }
    return h;
}

void set_hatch_data(Entity& e, const HatchData& h)
{
    auto& tags = e.tags();
    std::size_t b, end;
    if (auto r = e.subclass_range("AcDbHatch")) {
        b = r->first;
        end = r->second;
    } else {
        // A hatch without the marker gets one at the end of its own data and is rewritten into
        // that empty range. Tags outside the range stay untouched.
        const std::size_t at = e.xdata_start();
        tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(at), Tag::make_str(100, "AcDbHatch"));
        b = end = at + 1;
    }
    // Elevation, extrusion and gradient settings are not part of HatchData: keep them.
    Vec3 elevation, normal{0, 0, 1};
    std::vector<Tag> gradient;
    bool seen_elevation = false;
    for (std::size_t i = b; i < end; ++i) {
        const Tag& t = tags[i];
        // The first 91 separates the header's elevation point from the 10, 20 tags of paths and
        // seeds. The 210/220/230 and gradient tags are collected from anywhere in the range.
        if (t.code == 91) seen_elevation = true;   // later 10s are paths and seeds
        if (!seen_elevation && t.code == 10) elevation.x = t.as_real();
        if (!seen_elevation && t.code == 20) elevation.y = t.as_real();
        if (!seen_elevation && t.code == 30) elevation.z = t.as_real();
        if (t.code == 210) normal.x = t.as_real();
        if (t.code == 220) normal.y = t.as_real();
        if (t.code == 230) normal.z = t.as_real();
        if (is_gradient_code(t.code)) gradient.push_back(t);
    }
    TagList t{e.drawing(), {}};
    // Associativity (71) is always written as 0, consistent with write_path dropping the source
    // handles.
    t.point(10, elevation).point(210, normal).str(2, h.pattern_name).integer(70, h.solid ? 1 : 0).integer(71, 0);
    t.integer(91, static_cast<std::int64_t>(h.paths.size()));
    for (const HatchPath& p : h.paths) write_path(t, p);
    t.integer(75, h.style).integer(76, h.pattern_type);
    // The pattern angle, scale and definition lines are written only for a non-solid hatch. A
    // solid hatch therefore loses any pattern_lines it holds.
    if (!h.solid) {
        t.real(52, h.pattern_angle).real(41, h.pattern_scale).integer(77, 0);
        t.integer(78, static_cast<std::int64_t>(h.pattern_lines.size()));
        for (const PatternLine& l : h.pattern_lines) {
            t.real(53, l.angle).real(43, l.base.x).real(44, l.base.y).real(45, l.offset.x).real(46, l.offset.y);
            t.integer(79, static_cast<std::int64_t>(l.dashes.size()));
            for (double d : l.dashes) t.real(49, d);
        }
    }
    t.integer(98, static_cast<std::int64_t>(h.seed_points.size()));
    for (Vec3 s : h.seed_points) t.point2(10, s);
    t.v.insert(t.v.end(), gradient.begin(), gradient.end());
    // The old range is erased and the new tags are inserted at the same index, so later subclasses
    // and extended data keep their order.
    tags.erase(tags.begin() + static_cast<std::ptrdiff_t>(b), tags.begin() + static_cast<std::ptrdiff_t>(end));
    tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(b), t.v.begin(), t.v.end());
}

Entity* add_hatch(Layout& layout, const HatchData& data)
{
    Entity* e = layout.drawing().new_entity("HATCH");
    // A minimal AcDbEntity part on layer 0 and an empty AcDbHatch marker are set up first, so that
    // set_hatch_data fills that subclass before the entity is attached.
    e->tags() = {Tag::make_str(100, "AcDbEntity"), Tag::make_str(8, "0"), Tag::make_str(100, "AcDbHatch")};
    set_hatch_data(*e, data);
    layout.attach(e);
    return e;
}

}  // namespace dxf
