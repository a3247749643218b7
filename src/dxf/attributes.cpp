/*
 * Describes each entity type's attributes as DXF group codes with a kind, a subclass and a default
 * value, and reads or writes them on an entity by name. common() holds the entries every entity
 * has, and specific() holds those of one type. lookup searches the type's table before the common
 * one, and get_attribute and set_attribute both resolve names through it. Both route a few names
 * to dedicated functions: handle and owner, MTEXT text, and six HATCH pattern fields, whose stored
 * pattern lines must change along with them. All other names are read or written by code in the
 * entity's raw group data.
 */
#include "attributes.h"

#include "drawing.h"
#include "entities.h"
#include "entity_util.h"

#include <cmath>

namespace dxf {

namespace {

// One-letter kinds keep the long attribute tables below readable.
constexpr Kind R = Kind::Real, I = Kind::Integer, S = Kind::String;

// Subclass "" searches all the entity's data (codes that live in a later subclass, or whose
// subclass depends on the entity's variant).
struct Attr {
    // The public description handed out by attributes_of: name, group code, kind, point flag and
    // subclass.
    AttributeDef def;
    // Serves both Real and Integer entries; get_attribute casts it to int64 for integers, so
    // color's 256 reads back as 256.
    double num = 0.0;               // default of a number
    std::string_view str;           // default of a string
    Vec3 pt;                        // default of a point
    // The helper functions below always leave this false; only entries written out in full
    // (handle, owner and the count fields) set it true, and set_attribute refuses them.
    bool read_only = false;
};

// Builders for writable entries; the integer builder keeps its default in the double num field.
Attr real(std::string_view n, int c, std::string_view sc, double d = 0.0) { return {{n, c, R, false, sc}, d, {}, {}}; }
Attr integer(std::string_view n, int c, std::string_view sc, double d = 0.0) { return {{n, c, I, false, sc}, d, {}, {}}; }
Attr string(std::string_view n, int c, std::string_view sc, std::string_view d = {}) { return {{n, c, S, false, sc}, 0, d, {}}; }
// A point is recorded as Kind::Real with is_point set, and its default goes in pt, for example (0,
// 0, 1) for an extrusion.
Attr point(std::string_view n, int c, std::string_view sc, Vec3 d = {}) { return {{n, c, R, true, sc}, 0, {}, d}; }

// The attributes every entity type has, searched after the type-specific table in lookup and
// listed first by attributes_of.
const std::vector<Attr>& common()
{
    // A function-local static is built once on first use, so the pointers that lookup returns into
    // it stay valid for the whole program.
    static const std::vector<Attr> v = {
        {{"handle", 5, S, false, ""}, 0, {}, {}, true},
        {{"owner", 330, S, false, ""}, 0, {}, {}, true},
        string("layer", 8, "AcDbEntity", "0"),
        integer("color", 62, "AcDbEntity", 256),
        string("linetype", 6, "AcDbEntity", "BYLAYER"),
        integer("lineweight", 370, "AcDbEntity", -1),
        real("ltscale", 48, "AcDbEntity", 1.0),
        integer("invisible", 60, "AcDbEntity", 0),
        integer("true_color", 420, "AcDbEntity", -1),
        integer("transparency", 440, "AcDbEntity", 0),
        integer("paperspace", 67, "AcDbEntity", 0),
    };
    return v;
}

// The four corners (codes 10 to 13), thickness and extrusion of a quadrilateral entity; specific()
// uses it for SOLID and TRACE.
std::vector<Attr> solid_like(std::string_view sc)
{
    return {point("vtx0", 10, sc), point("vtx1", 11, sc), point("vtx2", 12, sc), point("vtx3", 13, sc),
            real("thickness", 39, sc), point("extrusion", 210, sc, {0, 0, 1})};
}

// Entries shared by TEXT, ATTRIB and ATTDEF; vertical alignment is added per type because TEXT
// stores it under 73 and the attribute types under 74.
std::vector<Attr> text_like(std::string_view sc)
{
    return {string("text", 1, sc), point("insert", 10, sc), real("height", 40, sc, 2.5), real("rotation", 50, sc),
            real("width", 41, sc, 1.0), real("oblique", 51, sc), string("style", 7, sc, "Standard"),
            integer("text_generation_flag", 71, sc), integer("halign", 72, sc), point("align_point", 11, sc),
            real("thickness", 39, sc), point("extrusion", 210, sc, {0, 0, 1})};
}

// The type's own attribute table, or nullptr for a type not named below, which then has only the
// common attributes. The comparison is exact, so type names must be upper case.
const std::vector<Attr>* specific(std::string_view type)
{
    static const std::vector<Attr> line = {point("start", 10, "AcDbLine"), point("end", 11, "AcDbLine"),
                                           real("thickness", 39, "AcDbLine"), point("extrusion", 210, "AcDbLine", {0, 0, 1})};
    static const std::vector<Attr> circle = {point("center", 10, "AcDbCircle"), real("radius", 40, "AcDbCircle", 1.0),
                                             real("thickness", 39, "AcDbCircle"), point("extrusion", 210, "AcDbCircle", {0, 0, 1})};
    // Copies the circle entries, so center and radius keep subclass AcDbCircle, and only the two
    // angles are looked up in AcDbArc.
    static const std::vector<Attr> arc = [] {
        auto v = circle;
        v.push_back(real("start_angle", 50, "AcDbArc"));
        v.push_back(real("end_angle", 51, "AcDbArc", 360.0));
        return v;
    }();
    static const std::vector<Attr> pointe = {point("location", 10, "AcDbPoint"), real("thickness", 39, "AcDbPoint"),
                                             real("angle", 50, "AcDbPoint"), point("extrusion", 210, "AcDbPoint", {0, 0, 1})};
    static const std::vector<Attr> text = [] {
        auto v = text_like("AcDbText");
        // An empty subclass searches all of the entity's data, since this code lives in a later
        // subclass than AcDbText.
        v.push_back(integer("valign", 73, ""));
        return v;
    }();
    static const std::vector<Attr> attrib = [] {
        auto v = text_like("AcDbText");
        v.push_back(string("tag", 2, ""));
        v.push_back(integer("flags", 70, ""));
        // ATTRIB and ATTDEF keep vertical alignment under 74; code 73 has another meaning in these
        // types.
        v.push_back(integer("valign", 74, ""));
        return v;
    }();
    // An attribute definition is an attribute plus its prompt text.
    static const std::vector<Attr> attdef = [] {
        auto v = attrib;
        v.push_back(string("prompt", 3, ""));
        return v;
    }();
    // "text" here is not read from code 1 directly: get_attribute and set_attribute send MTEXT
    // text through mtext_text and set_mtext_text.
    static const std::vector<Attr> mtext = {
        string("text", 1, "AcDbMText"), point("insert", 10, "AcDbMText"), real("char_height", 40, "AcDbMText", 2.5),
        real("width", 41, "AcDbMText"), integer("attachment_point", 71, "AcDbMText", 1),
        integer("flow_direction", 72, "AcDbMText", 1), string("style", 7, "AcDbMText", "Standard"),
        real("rotation", 50, "AcDbMText"), point("text_direction", 11, "AcDbMText", {1, 0, 0}),
        integer("line_spacing_style", 73, "AcDbMText", 1), real("line_spacing_factor", 44, "AcDbMText", 1.0),
        point("extrusion", 210, "AcDbMText", {0, 0, 1})};
    static const std::vector<Attr> ellipse = {
        point("center", 10, "AcDbEllipse"), point("major_axis", 11, "AcDbEllipse", {1, 0, 0}),
        real("ratio", 40, "AcDbEllipse", 1.0), real("start_param", 41, "AcDbEllipse"),
        real("end_param", 42, "AcDbEllipse", 2 * detail::kPi), point("extrusion", 210, "AcDbEllipse", {0, 0, 1})};
    static const std::vector<Attr> insert = {
        string("name", 2, "AcDbBlockReference"), point("insert", 10, "AcDbBlockReference"),
        real("xscale", 41, "AcDbBlockReference", 1.0), real("yscale", 42, "AcDbBlockReference", 1.0),
        real("zscale", 43, "AcDbBlockReference", 1.0), real("rotation", 50, "AcDbBlockReference"),
        integer("column_count", 70, "AcDbBlockReference", 1), integer("row_count", 71, "AcDbBlockReference", 1),
        real("column_spacing", 44, "AcDbBlockReference"), real("row_spacing", 45, "AcDbBlockReference"),
        point("extrusion", 210, "AcDbBlockReference", {0, 0, 1})};
    // Defpoints 13 to 16 and the last three angles or lengths use an empty subclass because which
    // subclass holds them depends on the dimension's variant.
    static const std::vector<Attr> dimension = {
        string("geometry", 2, "AcDbDimension"), point("defpoint", 10, "AcDbDimension"),
        point("text_midpoint", 11, "AcDbDimension"), point("insert", 12, "AcDbDimension"),
        integer("dimtype", 70, "AcDbDimension"), integer("attachment_point", 71, "AcDbDimension", 5),
        integer("line_spacing_style", 72, "AcDbDimension", 1), real("line_spacing_factor", 41, "AcDbDimension", 1.0),
        real("actual_measurement", 42, "AcDbDimension"), string("text", 1, "AcDbDimension"),
        real("text_rotation", 53, "AcDbDimension"), real("horizontal_direction", 51, "AcDbDimension"),
        string("dimstyle", 3, "AcDbDimension", "Standard"), point("extrusion", 210, "AcDbDimension", {0, 0, 1}),
        point("defpoint2", 13, ""), point("defpoint3", 14, ""), point("defpoint4", 15, ""), point("defpoint5", 16, ""),
        real("angle", 50, ""), real("oblique_angle", 52, ""), real("leader_length", 40, "")};
    // pattern_name, solid_fill, hatch_style, pattern_type, pattern_angle and pattern_scale are
    // written through set_hatch_field; the other entries here use the generic path.
    static const std::vector<Attr> hatch = {
        string("pattern_name", 2, "AcDbHatch"), integer("solid_fill", 70, "AcDbHatch", 1),
        integer("associative", 71, "AcDbHatch"), integer("hatch_style", 75, "AcDbHatch"),
        integer("pattern_type", 76, "AcDbHatch", 1), real("pattern_angle", 52, "AcDbHatch"),
        real("pattern_scale", 41, "AcDbHatch", 1.0), integer("pattern_double", 77, "AcDbHatch"),
        point("elevation", 10, "AcDbHatch"), point("extrusion", 210, "AcDbHatch", {0, 0, 1})};
    // The vertex count is read-only, so it can never disagree with the vertices actually stored.
    static const std::vector<Attr> lwpolyline = {
        integer("flags", 70, "AcDbPolyline"), real("const_width", 43, "AcDbPolyline"),
        real("elevation", 38, "AcDbPolyline"), real("thickness", 39, "AcDbPolyline"),
        {{"count", 90, I, false, "AcDbPolyline"}, 0, {}, {}, true}, point("extrusion", 210, "AcDbPolyline", {0, 0, 1})};
    // POLYLINE entries all search the whole entity (empty subclass).
    static const std::vector<Attr> polyline = {
        integer("flags", 70, ""), point("elevation", 10, ""), real("default_start_width", 40, ""),
        real("default_end_width", 41, ""), real("thickness", 39, ""), point("extrusion", 210, "", {0, 0, 1})};
    static const std::vector<Attr> vertex = {point("location", 10, ""), real("start_width", 40, ""),
                                             real("end_width", 41, ""), real("bulge", 42, ""), integer("flags", 70, "")};
    // SOLID and TRACE share one table, both using subclass AcDbTrace.
    static const std::vector<Attr> solid = solid_like("AcDbTrace");
    // The three counts are read-only because they describe the knot, control and fit lists stored
    // elsewhere in the entity.
    static const std::vector<Attr> spline = {
        integer("degree", 71, "AcDbSpline", 3), integer("flags", 70, "AcDbSpline"),
        {{"n_knots", 72, I, false, "AcDbSpline"}, 0, {}, {}, true},
        {{"n_control_points", 73, I, false, "AcDbSpline"}, 0, {}, {}, true},
        {{"n_fit_points", 74, I, false, "AcDbSpline"}, 0, {}, {}, true},
        real("knot_tolerance", 42, "AcDbSpline", 1e-10), real("control_point_tolerance", 43, "AcDbSpline", 1e-10),
        real("fit_tolerance", 44, "AcDbSpline", 1e-10), point("start_tangent", 12, "AcDbSpline"),
        point("end_tangent", 13, "AcDbSpline"), point("extrusion", 210, "AcDbSpline", {0, 0, 1})};
    static const std::vector<Attr> leader = {
        string("dimstyle", 3, "AcDbLeader", "Standard"), integer("has_arrowhead", 71, "AcDbLeader", 1),
        integer("path_type", 72, "AcDbLeader"), integer("annotation_type", 73, "AcDbLeader", 3),
        integer("hookline_direction", 74, "AcDbLeader"), integer("has_hookline", 75, "AcDbLeader"),
        real("text_height", 40, "AcDbLeader", 1.0), real("text_width", 41, "AcDbLeader", 1.0),
        integer("block_color", 77, "AcDbLeader", 7), string("annotation_handle", 340, "AcDbLeader"),
        point("normal", 210, "AcDbLeader", {0, 0, 1}), point("horizontal_direction", 211, "AcDbLeader", {1, 0, 0}),
        point("leader_offset_block_ref", 212, "AcDbLeader"), point("leader_offset_annotation", 213, "AcDbLeader")};

    if (type == "LINE") return &line;
    if (type == "CIRCLE") return &circle;
    if (type == "ARC") return &arc;
    if (type == "POINT") return &pointe;
    if (type == "TEXT") return &text;
    if (type == "ATTRIB") return &attrib;
    if (type == "ATTDEF") return &attdef;
    if (type == "MTEXT") return &mtext;
    if (type == "ELLIPSE") return &ellipse;
    if (type == "INSERT") return &insert;
    if (type == "DIMENSION") return &dimension;
    if (type == "HATCH") return &hatch;
    if (type == "LWPOLYLINE") return &lwpolyline;
    if (type == "POLYLINE") return &polyline;
    if (type == "VERTEX") return &vertex;
    if (type == "SOLID" || type == "TRACE") return &solid;
    if (type == "SPLINE") return &spline;
    if (type == "LEADER") return &leader;
    return nullptr;
}

// Searches the type table first, so a type-specific entry would win over a common one with the
// same name; nullptr means the name is unknown for this type.
const Attr* lookup(std::string_view type, std::string_view name)
{
    if (const auto* v = specific(type))
        for (const Attr& a : *v)
            if (a.def.name == name) return &a;
    for (const Attr& a : common())
        if (a.def.name == name) return &a;
    return nullptr;
}

// True only for the six HATCH fields whose change needs set_hatch_field, because a new scale or
// angle must also move the stored pattern lines.
bool hatch_field(std::string_view type, std::string_view name)
{
    return type == "HATCH" && (name == "pattern_name" || name == "solid_fill" || name == "hatch_style" ||
                               name == "pattern_type" || name == "pattern_angle" || name == "pattern_scale");
}

// Pattern lines are stored scaled and rotated: a new scale or angle moves them too.
void set_hatch_field(Entity& e, std::string_view name, const Value& v)
{
    // Reads the whole hatch structure, changes it, then writes it back with set_hatch_data at the
    // end.
    HatchData h = hatch_data(e);
    // Accepts either numeric alternative; set_attribute has already checked that a numeric field
    // gets an int64 or a double.
    auto num = [&] { return std::holds_alternative<double>(v) ? std::get<double>(v) : double(std::get<std::int64_t>(v)); };
    if (name == "pattern_name") h.pattern_name = std::get<std::string>(v);
    else if (name == "solid_fill") h.solid = num() != 0;
    else if (name == "hatch_style") h.style = static_cast<int>(num());
    else if (name == "pattern_type") h.pattern_type = static_cast<int>(num());
    else if (name == "pattern_scale") {
        // Rescales by the ratio of new to old scale: going from 2 to 3 gives f = 1.5, multiplying
        // each base, offset and dash length by 1.5. With a stored scale of 0, f is 1, so the lines
        // stay as they are and only the scale is recorded.
        const double f = h.pattern_scale != 0 ? num() / h.pattern_scale : 1.0;
        for (PatternLine& l : h.pattern_lines) {
            l.base = l.base * f;
            l.offset = l.offset * f;
            for (double& d : l.dashes) d *= f;
        }
        h.pattern_scale = num();
    } else if (name == "pattern_angle") {
        // Rotates by the difference of new and old angle in degrees: going from 30 to 45 turns
        // each base and offset by 15° in the XY plane, leaving z unchanged.
        const double a = detail::rad(num() - h.pattern_angle), c = std::cos(a), s = std::sin(a);
        auto rot = [&](Vec3 p) { return Vec3{p.x * c - p.y * s, p.x * s + p.y * c, p.z}; };
        for (PatternLine& l : h.pattern_lines) {
            // Reads h.pattern_angle before it is updated below, so each line's angle gains the
            // same difference; storing the new angle first would make the difference zero.
            l.angle += num() - h.pattern_angle;
            l.base = rot(l.base);
            l.offset = rot(l.offset);
        }
        h.pattern_angle = num();
    }
    set_hatch_data(e, h);
}

}  // namespace

// Common definitions come first, then the type's own; a type with no table yields only the common
// ones.
std::vector<AttributeDef> attributes_of(std::string_view type)
{
    std::vector<AttributeDef> out;
    for (const Attr& a : common()) out.push_back(a.def);
    if (const auto* v = specific(type))
        for (const Attr& a : *v) out.push_back(a.def);
    return out;
}

// Absent codes yield the table default rather than nullopt; nullopt only means the name is unknown
// for this entity's type.
std::optional<Value> get_attribute(const Entity& e, std::string_view name)
{
    const Attr* a = lookup(e.type(), name);
    if (!a) return std::nullopt;
    const AttributeDef& d = a->def;
    // Code 5 is only used by "handle", which reads the entity's own handle as text rather than
    // group data.
    if (d.code == 5) return handle_to_string(e.handle());
    if (d.code == 330 && name == "owner") return handle_to_string(e.owner());
    // MTEXT text is assembled by mtext_text rather than read from code 1.
    if (e.type() == "MTEXT" && name == "text") return mtext_text(e);
    // An empty subclass stays empty, which searches all the entity's data; otherwise
    // subclass_or_all gives the scope for the named subclass.
    const std::string_view sc = d.subclass.empty() ? d.subclass : detail::subclass_or_all(e, d.subclass);
    if (d.is_point) return e.get_point(d.code, sc).value_or(a->pt);
    switch (d.kind) {
    case Kind::Real: return e.get_real(d.code, sc).value_or(a->num);
    // The integer default comes from num: an entity with no code 62 reads color 256.
    case Kind::Integer: return e.get_int(d.code, sc).value_or(static_cast<std::int64_t>(a->num));
    default: return std::string(e.get_str(d.code, sc).value_or(a->str));
    }
}

// Checks run in this order: name known, name writable, value kind; only then are the special
// routes or the raw setters used, so a rejected value leaves the entity unchanged.
void set_attribute(Entity& e, std::string_view name, const Value& v)
{
    const Attr* a = lookup(e.type(), name);
    if (!a) throw Error("Attribut inconnu pour " + std::string(e.type()) + " : " + std::string(name));
    if (a->read_only) throw Error("L'attribut « " + std::string(name) + " » ne peut pas être modifié");
    const AttributeDef& d = a->def;
    const bool is_int = std::holds_alternative<std::int64_t>(v);
    const bool is_real = std::holds_alternative<double>(v);
    bool ok;
    if (d.is_point) ok = std::holds_alternative<Vec3>(v);
    else if (d.kind == Kind::Real) ok = is_int || is_real;
    else if (d.kind == Kind::Integer) ok = is_int || (is_real && std::get<double>(v) == std::floor(std::get<double>(v)));
    else ok = std::holds_alternative<std::string>(v);
    if (!ok) throw Error("Valeur d'un type incorrect pour l'attribut « " + std::string(name) + " »");

    // MTEXT text goes through set_mtext_text rather than a single code 1 value.
    if (e.type() == "MTEXT" && name == "text") return set_mtext_text(e, std::get<std::string>(v));
    if (hatch_field(e.type(), name)) return set_hatch_field(e, name, v);
    const std::string_view sc = d.subclass.empty() ? d.subclass : detail::subclass_or_all(e, d.subclass);
    if (d.is_point) e.set_point(d.code, std::get<Vec3>(v), sc);
    else if (d.kind == Kind::Real) e.set_real(d.code, is_real ? std::get<double>(v) : double(std::get<std::int64_t>(v)), sc);
    else if (d.kind == Kind::Integer) e.set_int(d.code, is_int ? std::get<std::int64_t>(v) : std::int64_t(std::get<double>(v)), sc);
    else e.set_str(d.code, std::get<std::string>(v), sc);
}

}  // namespace dxf
