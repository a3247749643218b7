/*
 * Reads, measures and draws DIMENSION entities. Each variable is resolved in a fixed order:
 * overrides in the entity's ACAD xdata, then the named DIMSTYLE record, then the drawing header,
 * then a fallback in kVars. render_dimension measures from the definition points, formats the text
 * and fills an anonymous *D block with lines, solids, arcs and MTEXT, using a Builder for the
 * scaled sizes and colours. The add_*_dimension functions build the tags, attach the entity and
 * store overrides before rendering, because rendering reads all of them. Angular measurement and
 * drawing share one sector computation in angular_of.
 */
#include "dimensions.h"

#include "construction.h"
#include "entities.h"
#include "entity_util.h"
#include "structure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace dxf {

namespace {

using detail::kPi;

// One numeric variable: its name, its DIMSTYLE group code and the fallback used when nothing else
// gives a value.
struct VarDef { std::string_view name; int code; double fallback; };

// Numeric dimension variables with their DIMSTYLE group codes and the value used when neither
// the dimension nor its style gives one.
constexpr VarDef kVars[] = {
    {"DIMSCALE", 40, 1.0},  {"DIMASZ", 41, 2.5},    {"DIMEXO", 42, 0.625}, {"DIMDLI", 43, 3.75},
    {"DIMEXE", 44, 1.25},   {"DIMRND", 45, 0.0},    {"DIMDLE", 46, 0.0},   {"DIMTP", 47, 0.0},
    {"DIMTM", 48, 0.0},     {"DIMTXT", 140, 2.5},   {"DIMCEN", 141, 2.5},  {"DIMTSZ", 142, 0.0},
    {"DIMALTF", 143, 25.4}, {"DIMLFAC", 144, 1.0},  {"DIMTVP", 145, 0.0},  {"DIMTFAC", 146, 1.0},
    {"DIMGAP", 147, 0.625}, {"DIMALTRND", 148, 0},  {"DIMTOL", 71, 0},     {"DIMLIM", 72, 0},
    {"DIMTIH", 73, 0},      {"DIMTOH", 74, 0},      {"DIMSE1", 75, 0},     {"DIMSE2", 76, 0},
    {"DIMTAD", 77, 1},      {"DIMZIN", 78, 8},      {"DIMAZIN", 79, 0},    {"DIMALT", 170, 0},
    {"DIMALTD", 171, 2},    {"DIMTOFL", 172, 0},    {"DIMSAH", 173, 0},    {"DIMTIX", 174, 0},
    {"DIMSOXD", 175, 0},    {"DIMCLRD", 176, 0},    {"DIMCLRE", 177, 0},   {"DIMCLRT", 178, 0},
    {"DIMADEC", 179, 0},    {"DIMDEC", 271, 2},     {"DIMTDEC", 272, 2},   {"DIMALTU", 273, 2},
    {"DIMALTTD", 274, 2},   {"DIMAUNIT", 275, 0},   {"DIMFRAC", 276, 0},   {"DIMLUNIT", 277, 2},
    {"DIMDSEP", 278, 44},   {"DIMTMOVE", 279, 0},   {"DIMJUST", 280, 0},   {"DIMSD1", 281, 0},
    {"DIMSD2", 282, 0},     {"DIMTOLJ", 283, 1},    {"DIMTZIN", 284, 8},   {"DIMALTZ", 285, 0},
    {"DIMALTTZ", 286, 0},   {"DIMUPT", 288, 0},     {"DIMATFIT", 289, 3},  {"DIMLWD", 371, -2},
    {"DIMLWE", 372, -2},
};

// A linear search ignoring case; nullptr for an unknown name, which the public functions turn into
// dxf::Error.
const VarDef* var_def(std::string_view name)
{
    for (const VarDef& v : kVars)
        if (iequals(v.name, name)) return &v;
    return nullptr;
}
// Decodes override codes; the codes in kVars are distinct, so the first match is the only one.
const VarDef* var_by_code(int code)
{
    for (const VarDef& v : kVars)
        if (v.code == code) return &v;
    return nullptr;
}

constexpr std::string_view kRecord = "AcDbDimStyleTableRecord";

// A unit vector in the xy plane with z dropped; a zero xy length gives the zero vector, which
// callers must handle.
Vec3 unit(Vec3 v)
{
    const double l = std::hypot(v.x, v.y);
    return l > 0 ? Vec3{v.x / l, v.y / l, 0} : Vec3{};
}
Vec3 flat(Vec3 v) { return {v.x, v.y, 0}; }
double angle_of(Vec3 v) { return std::atan2(v.y, v.x); }
// The direction a text along `v` reads in: never towards the left, upwards when vertical.
Vec3 readable(Vec3 v)
{
    // Flips the direction so x is positive, or y when it is vertical. For example, (-1, 0) becomes
    // (1, 0) and (0, -1) becomes (0, 1).
    if (v.x < -1e-12 || (std::fabs(v.x) <= 1e-12 && v.y < 0)) return v * -1.0;
    return v;
}

std::string format_number(double v, int decimals, char sep)
{
    // The number of decimals is clamped to 0..8.
    decimals = std::clamp(decimals, 0, 8);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s = buf;
    // A result made only of zeros, signs and separators loses its minus sign, so -0.004 at two
    // decimals prints 0.00, not -0.00.
    if (s == "-0" || s.find_first_not_of("-0.,") == std::string::npos) s.erase(0, s[0] == '-' ? 1 : 0);
    for (char& c : s)
        if (c == '.') c = sep;
    return s;
}

// The geometry of one rendering, in drawing coordinates.
struct Builder {
    Entity& dim;
    Layout& block;
    // Sizes already multiplied by DIMSCALE in render_dimension; tsz is the tick size, 0 when
    // unset.
    double scale, asz, exo, exe, gap, txt, tsz;
    bool ticks;
    // ACI colours; 256 leaves the created entity's colour unset.
    int clrd, clre, clrt;
    // These defaults are overwritten in render_dimension from the dimension's variables.
    int atfit = 3;
    bool tix = false, soxd = false, tofl = false;

    DimensionFit fit(double space, double text_width) const
    {
        // The text needs its width plus a gap on each side.
        return dimension_fit(space, text_width + 2 * gap, asz, atfit, tix, soxd);
    }

    void colored(Entity* e, int aci) const
    {
        if (aci != 256) e->set_color(aci);
    }
    void line(Vec3 a, Vec3 b, int aci) const { colored(add_line(block, flat(a), flat(b)), aci); }
    // An arrowhead with its tip at `tip`, pointing along `dir`.
    void arrow(Vec3 tip, Vec3 dir) const
    {
        dir = unit(dir);
        const Vec3 n = detail::rot90(dir);
        // A tick is a 45° slash. d = (dir + n) * h / √2 has length h because dir and n are
        // orthonormal, so the tick is 2h long, with h from DIMTSZ or half the arrow size.
        if (ticks) {
            const double h = (tsz > 0 ? tsz : asz / 2);
            const Vec3 d = (dir + n) * (h / std::sqrt(2.0));
            line(tip - d, tip + d, clrd);
            return;
        }
        // A filled triangle: the tip and two base corners one arrow size back, each asz / 6 off
        // the line, as a SOLID with its last corner repeated.
        const Vec3 back = tip - dir * asz;
        const Vec3 a = back + n * (asz / 6), b = back - n * (asz / 6);
        colored(add_solid(block, flat(tip), flat(a), flat(b), flat(b)), clrd);
    }
    void text(std::string_view s, Vec3 at, double rotation_rad) const
    {
        // Puts the angle in [0, 360) and flips angles in (90, 270] by 180 so text never reads
        // upside down. For example, 200 becomes 20 and 100 becomes -80, then 280.
        double deg = detail::deg(rotation_rad);
        deg = std::fmod(deg + 360.0, 360.0);
        if (deg > 90.0 + 1e-9 && deg <= 270.0 + 1e-9) deg -= 180.0;   // readable from below or the right
        if (deg < 0) deg += 360.0;
        Entity* m = add_mtext(block, s, flat(at), txt, 5, deg);
        colored(m, clrt);
    }
};

// Returns one past the largest number among blocks named *D or *d followed by digits; strtol gives
// 0 for a non-numeric tail. For example, *D3 and *D7 give *D8.
std::string next_block_name(const Drawing& d)
{
    long best = 0;
    for (const auto& b : d.blocks()) {
        const std::string& n = b->name();
        if (n.size() > 2 && (n[0] == '*') && (n[1] == 'D' || n[1] == 'd')) {
            const long v = std::strtol(n.c_str() + 2, nullptr, 10);
            best = std::max(best, v);
        }
    }
    return "*D" + std::to_string(best + 1);
}

std::string_view dim_subclass(const Entity& e) { return detail::subclass_or_all(e, "AcDbDimension"); }

Vec3 point_of(const Entity& e, int code)
{
    // A missing point reads as the origin.
    if (auto p = e.get_point(code)) return *p;
    return {};
}

bool tick_block(const Entity& dim)
{
    // Arrow block by handle (342 in the style or 1005 in the overrides): ticks by name.
    const Drawing& d = dim.drawing();
    // A block counts as a tick when its record name, in upper case, contains TICK or OBLIQUE.
    auto is_tick = [&](Handle h) {
        if (Entity* rec = d.get(h))
            if (auto n = rec->get_str(2)) {
                const std::string up = to_upper(*n);
                return up.find("TICK") != std::string::npos || up.find("OBLIQUE") != std::string::npos;
            }
        return false;
    };
    const auto x = dim.xdata("ACAD");
    // A 342 override followed by a 1005 handle decides alone; the style is not consulted even when
    // that block is no tick.
    for (std::size_t i = 0; i + 1 < x.size(); ++i)
        if (x[i].code == 1070 && x[i].as_int() == 342 && x[i + 1].code == 1005)
            return is_tick(handle_from_string(x[i + 1].text()));
    if (auto name = dim.get_str(3, dim_subclass(dim)))
        if (Entity* st = get_dimstyle(d, *name))
            if (auto h = st->get_str(342)) return is_tick(handle_from_string(*h));
    return false;
}

// Angular geometry shared by types 2 and 5: vertex, the two side directions, arc location.
struct Angular { Vec3 c, p1, p2, loc; double a1, sweep; };

Angular angular_of(const Entity& dim)
{
    Angular g;
    const int type = dimension_type(dim);
    // Three-point form: vertex 15, sides through 13 and 14, arc location 10.
    if (type == 5) {
        g.c = flat(point_of(dim, 15));
        g.p1 = flat(point_of(dim, 13));
        g.p2 = flat(point_of(dim, 14));
        g.loc = flat(point_of(dim, 10));
    } else {
        const Vec3 a = point_of(dim, 13), b = point_of(dim, 14), c = point_of(dim, 15), e = point_of(dim, 10);
        auto v = intersect_lines(a, b, c, e, true);
        if (!v) throw Error("cotation angulaire : les deux lignes sont parallèles");
        g.c = *v;
        g.p1 = (flat(b) - g.c).length() >= (flat(a) - g.c).length() ? flat(b) : flat(a);
        g.p2 = (flat(e) - g.c).length() >= (flat(c) - g.c).length() ? flat(e) : flat(c);
        g.loc = flat(point_of(dim, 16));
    }
    const Vec3 d1 = g.p1 - g.c, d2 = g.p2 - g.c;
    if (d1.length() < 1e-12 || d2.length() < 1e-12) throw Error("cotation angulaire : cote sans direction");
    double a1 = angle_of(d1), a2 = angle_of(d2);
    // The counter-clockwise sweep from a1 to a2 in [0, 2 pi); adding 4 pi keeps fmod's argument
    // positive. For example, a1 = 170° and a2 = -170° give 20°.
    double sweep = std::fmod(a2 - a1 + 4 * kPi, 2 * kPi);
    if (sweep < 1e-12 || sweep > 2 * kPi - 1e-12) throw Error("cotation angulaire : les deux cotes sont confondus");
    // The arc is on the side of the location: the sector a1 -> a2, or its complement.
    const Vec3 dl = g.loc - g.c;
    // A location outside the a1 to a2 sector selects the complement, starting at the second side.
    // For example, a 90° sweep with the location 180° past a1 becomes 270°. A location on the
    // vertex keeps the sector.
    if (dl.length() > 1e-12) {
        const double al = std::fmod(angle_of(dl) - a1 + 4 * kPi, 2 * kPi);
        if (al > sweep) {
            std::swap(a1, a2);
            std::swap(g.p1, g.p2);
            sweep = 2 * kPi - sweep;
        }
    }
    g.a1 = a1;
    g.sweep = sweep;
    return g;
}

// An empty block name in group 2 makes render_dimension create a fresh *D block on first render.
Entity* new_dimension(Layout& layout, int type, std::string_view style, std::string_view text)
{
    Drawing& d = layout.drawing();
    Entity* e = d.new_entity("DIMENSION");
    detail::TagList t{d, {}};
    t.lit(100, "AcDbEntity").lit(8, "0").lit(100, "AcDbDimension").lit(2, "");
    t.point(10, {}).point(11, {}).integer(70, type | 32).integer(71, 5).integer(72, 1).real(41, 1.0).real(42, 0.0);
    t.str(1, text).str(3, style);
    e->tags() = std::move(t.v);
    layout.attach(e);
    return e;
}

}  // namespace

std::optional<int> dimvar_code(std::string_view name)
{
    if (const VarDef* v = var_def(name)) return v->code;
    return std::nullopt;
}

Entity* get_dimstyle(const Drawing& d, std::string_view name)
{
    Table* t = d.table("DIMSTYLE");
    // Null when the drawing has no DIMSTYLE table or no style of that name.
    return t ? t->get(name) : nullptr;
}

void set_dimstyle_var(Entity& style, std::string_view name, double value)
{
    const VarDef* v = var_def(name);
    if (!v) throw Error("variable de cote inconnue : " + std::string(name));
    const std::string_view sub = detail::subclass_or_all(style, kRecord);
    // Integer-kind codes get the value rounded to the nearest integer; the others are stored as
    // reals.
    if (kind_of(v->code) == Kind::Integer) style.set_int(v->code, std::llround(value), sub);
    else style.set_real(v->code, value, sub);
}

Entity* add_dimstyle(Drawing& d, std::string_view name, const DimVars& vars)
{
    Table* t = d.table("DIMSTYLE");
    if (!t) throw Error("le dessin n'a pas de table DIMSTYLE");
    Entity* e = t->get(name);
    // An existing style of that name is updated rather than duplicated; a later duplicate name in
    // vars overwrites an earlier one.
    if (!e) e = t->add(name);
    for (const auto& [n, v] : vars) set_dimstyle_var(*e, n, v);
    return e;
}

DimVars dimension_overrides(const Entity& dim)
{
    DimVars out;
    const auto x = dim.xdata("ACAD");
    bool in = false;
    // Reads code and value pairs after the DSTYLE marker until a closing brace. Unknown codes, and
    // values with other group codes, are skipped, but the pair is still consumed.
    for (std::size_t i = 0; i < x.size(); ++i) {
        const Tag& t = x[i];
        if (t.code == 1000 && t.text() == "DSTYLE") { in = true; continue; }
        if (!in) continue;
        if (t.code == 1002 && t.text() == "}") break;
        if (t.code == 1070 && i + 1 < x.size()) {
            const Tag& v = x[i + 1];
            if (const VarDef* def = var_by_code(static_cast<int>(t.as_int())))
                if (v.code == 1040 || v.code == 1070 || v.code == 1071) out.emplace_back(std::string(def->name), v.as_real());
            ++i;
        }
    }
    return out;
}

void set_dimension_overrides(Entity& dim, const DimVars& overrides)
{
    // Keeps the overrides this library does not interpret (handles such as DIMBLK).
    std::vector<Tag> kept;
    const auto x = dim.xdata("ACAD");
    bool in = false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const Tag& t = x[i];
        if (t.code == 1000 && t.text() == "DSTYLE") { in = true; continue; }
        // Brace tags are skipped. Pairs with known codes are dropped because overrides replaces
        // them; the other pairs are kept verbatim.
        if (!in || (t.code == 1002)) continue;
        if (t.code == 1070 && i + 1 < x.size()) {
            if (!var_by_code(static_cast<int>(t.as_int()))) { kept.push_back(t); kept.push_back(x[i + 1]); }
            ++i;
        }
    }
    // The rebuilt order is DSTYLE, an opening brace, the new overrides, the kept pairs, then the
    // closing brace.
    std::vector<Tag> tags{Tag::make_str(1000, "DSTYLE"), Tag::make_str(1002, "{")};
    for (const auto& [name, value] : overrides) {
        const VarDef* v = var_def(name);
        if (!v) throw Error("variable de cote inconnue : " + name);
        tags.push_back(Tag::make_int(1070, v->code));
        if (kind_of(v->code) == Kind::Integer) tags.push_back(Tag::make_int(1070, std::llround(value)));
        else tags.push_back(Tag::make_real(1040, value));
    }
    tags.insert(tags.end(), kept.begin(), kept.end());
    tags.push_back(Tag::make_str(1002, "}"));
    // With nothing to store, the whole ACAD xdata is removed.
    if (overrides.empty() && kept.empty()) dim.remove_xdata("ACAD");
    else {
        // Registers the ACAD application in the APPID table before xdata names it, if missing.
        if (Table* apps = dim.drawing().table("APPID"); apps && !apps->has("ACAD")) apps->add("ACAD");
        dim.set_xdata("ACAD", tags);
    }
}

double dimension_var(const Entity& dim, std::string_view name)
{
    const VarDef* v = var_def(name);
    if (!v) throw Error("variable de cote inconnue : " + std::string(name));
    // The first override of that name wins. For example, DIMASZ with no override, no style value
    // and no $DIMASZ header gives 2.5.
    for (const auto& [n, val] : dimension_overrides(dim))
        if (iequals(n, v->name)) return val;
    if (auto style = dim.get_str(3, dim_subclass(dim)))
        if (Entity* st = get_dimstyle(dim.drawing(), *style))
            if (const Tag* t = st->find(v->code, detail::subclass_or_all(*st, kRecord))) return t->as_real();
    if (auto h = dim.drawing().header().get_real("$" + std::string(v->name))) return *h;
    return v->fallback;
}

double dimension_measurement(const Entity& dim)
{
    switch (dimension_type(dim)) {
    // Rotated (0) projects p2 - p1 on the direction at angle 50; aligned (1) takes the full
    // length. For example, p1 = (0, 0), p2 = (3, 4) at angle 0 gives 3, and aligned gives 5,
    // before DIMLFAC.
    case 0: case 1: {
        const Vec3 p1 = flat(point_of(dim, 13)), p2 = flat(point_of(dim, 14));
        Vec3 u;
        if (dimension_type(dim) == 0) {
            const double a = detail::rad(dim.get_real(50).value_or(0.0));
            u = {std::cos(a), std::sin(a), 0};
        } else {
            u = unit(p2 - p1);
        }
        return std::fabs(detail::dot(p2 - p1, u)) * dimension_var(dim, "DIMLFAC");
    }
    case 3: case 4:
        // Diameter and radius measure between points 15 and 10.
        return (flat(point_of(dim, 15)) - flat(point_of(dim, 10))).length() * dimension_var(dim, "DIMLFAC");
    case 2: case 5:
        // Angular results are in degrees, and DIMLFAC does not apply to them.
        return detail::deg(angular_of(dim).sweep);
    default:
        throw Error("type de cotation non pris en charge : " + std::to_string(dimension_type(dim)));
    }
}

std::string dimension_measurement_text(const Entity& dim)
{
    const int type = dimension_type(dim);
    const double m = dimension_measurement(dim);
    const char sep = static_cast<char>(dimension_var(dim, "DIMDSEP"));
    // DIMDSEP holds a character code; anything other than a comma or a period becomes a comma.
    const char s = (sep == ',' || sep == '.') ? sep : ',';
    if (type == 2 || type == 5) {
        int dec = static_cast<int>(dimension_var(dim, "DIMADEC"));
        // A negative DIMADEC defers to DIMDEC.
        if (dec < 0) dec = static_cast<int>(dimension_var(dim, "DIMDEC"));
        return format_number(m, dec, s) + "\xC2\xB0";
    }
    std::string t = format_number(m, static_cast<int>(dimension_var(dim, "DIMDEC")), s);
    // Radius text is prefixed with R, diameter text with a fixed symbol, and angular text takes a
    // fixed suffix.
    if (type == 4) return "R" + t;
    if (type == 3) return "\xC3\x98" + t;
    return t;
}

DimensionFit dimension_fit(double space, double text_width, double arrow, int atfit, bool tix, bool soxd)
{
    DimensionFit f;
    const bool text_fits = space >= text_width, arrows_fit = space >= 2 * arrow;
    // When space holds the text and both arrows, f stays as constructed. For example, space 10,
    // text 6 and arrow 2.5 fall short of 11; with atfit 3 the text fits, so it stays inside and
    // the arrows go outside.
    if (space < text_width + 2 * arrow) {
        if (tix) {
            f.arrows_inside = false;
        } else if (atfit == 1 || (atfit == 3 && !text_fits)) {
            f.text_inside = false;
            f.arrows_inside = arrows_fit;
        } else if (atfit == 2 || atfit == 3) {
            f.text_inside = text_fits;
            f.arrows_inside = false;
        } else {
            f.text_inside = f.arrows_inside = false;
        }
    }
    // Arrows are left out only when they are outside and DIMSOXD is set.
    f.arrows_drawn = f.arrows_inside || !soxd;
    return f;
}

double dimension_text_width(std::string_view text, double height)
{
    // Advance widths of a sans-serif face in capital heights: digits and most letters 0.78,
    // the narrow signs about half of it, the wide letters more.
    double w = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Skipping continuation bytes counts each multi-byte character once, at the default 0.78.
        if ((c & 0xC0) == 0x80) continue;   // continuation byte of a UTF-8 sequence
        if (c == ',' || c == '.' || c == ' ' || c == 'i' || c == 'l' || c == 'j' || c == '\'' || c == ':' || c == ';')
            w += 0.39;
        else if (c == 'm' || c == 'w' || c == 'M' || c == 'W')
            w += 1.16;
        else
            w += 0.78;
    }
    // For example, "12,5" gives 3 × 0.78 + 0.39 = 2.73, times a height of 2.5 = 6.825.
    return w * height;
}

void render_dimension(Entity& dim)
{
    const int type = dimension_type(dim);
    if (type < 0 || type > 5) throw Error("type de cotation non pris en charge : " + std::to_string(type));
    Drawing& d = dim.drawing();
    const std::string_view sub = dim_subclass(dim);

    // Measure first: a degenerate dimension throws before anything changes.
    const double measure = dimension_measurement(dim);
    // Empty text or exactly <> becomes the measurement; otherwise the first <> is replaced. For
    // example, "L=<> mm" becomes "L=12,50 mm".
    std::string text(dim.get_str(1, sub).value_or(""));
    const std::string mtext = dimension_measurement_text(dim);
    if (text.empty() || text == "<>") text = mtext;
    else if (auto pos = text.find("<>"); pos != std::string::npos) text.replace(pos, 2, mtext);

    Layout* block = nullptr;
    // An existing block keeps its name and is emptied, iterating over a copy of its entity list;
    // otherwise a new *D block is made and named in group 2.
    if (auto name = dim.get_str(2, sub); name && !name->empty()) block = d.block(*name);
    if (block) {
        const std::vector<Entity*> old = block->entities();
        for (Entity* e : old) d.destroy(e);
    } else {
        block = &new_block(d, next_block_name(d));
        dim.set_str(2, block->name(), sub);
    }

    // The scale is floored at 1e-12 so every scaled size stays positive.
    const double scale = std::max(dimension_var(dim, "DIMSCALE"), 1e-12);
    auto color = [&](std::string_view n) {
        const int c = static_cast<int>(dimension_var(dim, n));
        return c == 0 ? 0 : c;   // 0 is BYBLOCK, kept as such
    };
    // Every size is multiplied by the scale here; ticks and the fit switches are set just after.
    Builder b{dim, *block, scale,
              dimension_var(dim, "DIMASZ") * scale, dimension_var(dim, "DIMEXO") * scale,
              dimension_var(dim, "DIMEXE") * scale, dimension_var(dim, "DIMGAP") * scale,
              dimension_var(dim, "DIMTXT") * scale, dimension_var(dim, "DIMTSZ") * scale, false,
              color("DIMCLRD"), color("DIMCLRE"), color("DIMCLRT")};
    // Ticks replace arrows when DIMTSZ is positive or the arrow block is a tick.
    b.ticks = b.tsz > 0 || tick_block(dim);
    b.atfit = static_cast<int>(dimension_var(dim, "DIMATFIT"));
    b.tix = dimension_var(dim, "DIMTIX") != 0;
    b.soxd = dimension_var(dim, "DIMSOXD") != 0;
    b.tofl = dimension_var(dim, "DIMTOFL") != 0;
    // Any non-zero DIMTAD puts the text above the line.
    const bool above = dimension_var(dim, "DIMTAD") != 0;
    const bool se1 = dimension_var(dim, "DIMSE1") != 0, se2 = dimension_var(dim, "DIMSE2") != 0;
    Vec3 text_at;

    if (type == 0 || type == 1) {
        const Vec3 p1 = flat(point_of(dim, 13)), p2 = flat(point_of(dim, 14)), base = flat(point_of(dim, 10));
        Vec3 u;
        if (type == 0) {
            const double a = detail::rad(dim.get_real(50).value_or(0.0));
            u = {std::cos(a), std::sin(a), 0};
        } else {
            u = unit(p2 - p1);
            if (u.length() == 0) u = {1, 0, 0};
        }
        const Vec3 n = detail::rot90(u);
        // d1 and d2 project the extension origins onto the line through base along u. For example,
        // u = (1, 0), p1 = (0, 0), p2 = (3, 4) and base = (0, 6) give d1 = (0, 6) and d2 = (3, 6).
        const Vec3 d1 = p1 + n * detail::dot(base - p1, n), d2 = p2 + n * detail::dot(base - p2, n);
        // The definition point is where the dimension line meets the second extension line.
        dim.set_point(10, d2, sub);
        // Draws from exo past p to exe beyond q, and nothing when q is within exo of p.
        auto ext = [&](Vec3 p, Vec3 q) {
            const Vec3 dir = unit(q - p);
            if ((q - p).length() <= b.exo) return;
            b.line(p + dir * b.exo, q + dir * b.exe, b.clre);
        };
        if (!se1) ext(p1, d1);
        if (!se2) ext(p2, d2);
        const double len = (d2 - d1).length();
        const Vec3 along = len > 0 ? unit(d2 - d1) : u;
        const Vec3 dir = readable(along);
        const Vec3 up = detail::rot90(dir);
        const double width = dimension_text_width(text, b.txt);
        const DimensionFit fit = b.fit(len, width);
        const double stub = fit.arrows_inside ? 0.0 : 2 * b.asz;
        // The end the text reads towards, where a text that does not fit goes.
        const Vec3 far = detail::dot(d2 - d1, dir) >= 0 ? d2 : d1;
        const Vec3 mid = (d1 + d2) * 0.5;
        // An outside text is centred past the far end by the stub, a gap and half its width.
        const Vec3 centre = fit.text_inside ? mid : far + dir * (stub + b.gap + width / 2);
        // Text above is lifted by a gap plus half its height.
        text_at = above ? centre + up * (b.gap + b.txt / 2) : centre;
        // The line is drawn when arrows or text sit inside, or when DIMTOFL forces it.
        if (len > 0 && (fit.arrows_inside || fit.text_inside || b.tofl)) {
            // Centred text on the line splits it, leaving a gap on each side of the text.
            if (!above && fit.text_inside && len > width + 2 * b.gap) {
                b.line(d1, mid - along * (width / 2 + b.gap), b.clrd);
                b.line(mid + along * (width / 2 + b.gap), d2, b.clrd);
            } else {
                b.line(d1, d2, b.clrd);
            }
        }
        if (len > 0 && fit.arrows_drawn) {
            // Inside arrows point outward from the line's ends; outside arrows are reversed to
            // point back at them.
            const double s = fit.arrows_inside ? 1.0 : -1.0;
            b.arrow(d1, (d1 - d2) * s);
            b.arrow(d2, (d2 - d1) * s);
        }
        if (len > 0 && fit.arrows_drawn && !fit.arrows_inside) {
            b.line(d1, d1 - along * stub, b.clrd);
            b.line(d2, d2 + along * stub, b.clrd);
        }
        // An outside text stands on the dimension line carried on under it.
        if (!fit.text_inside && above) b.line(far + dir * stub, far + dir * (stub + width + 2 * b.gap), b.clrd);
        b.text(text, text_at, angle_of(dir));
    } else if (type == 2 || type == 5) {
        const Angular g = angular_of(dim);
        // The radius is the distance to the location, or to the farther side point when the
        // location is on the vertex.
        const double r = (g.loc - g.c).length() > 1e-12 ? (g.loc - g.c).length() : std::max((g.p1 - g.c).length(), (g.p2 - g.c).length());
        const double a2 = g.a1 + g.sweep;
        // Extension lines run outward when the arc is beyond the side point, inward when it is
        // inside, and are left out when the arc is within exo of the point.
        auto ext = [&](Vec3 p, double a) {
            const Vec3 dir{std::cos(a), std::sin(a), 0};
            const double rp = (p - g.c).length();
            if (r > rp + b.exo) b.line(g.c + dir * (rp + b.exo), g.c + dir * (r + b.exe), b.clre);
            else if (r < rp - b.exo) b.line(g.c + dir * (rp - b.exo), g.c + dir * std::max(0.0, r - b.exe), b.clre);
        };
        if (!se1) ext(g.p1, g.a1);
        if (!se2) ext(g.p2, a2);
        auto on_arc = [&](double a) { return g.c + Vec3{std::cos(a), std::sin(a), 0} * r; };
        auto ccw = [](double a) { return Vec3{-std::sin(a), std::cos(a), 0}; };
        const double width = dimension_text_width(text, b.txt);
        // The space available is the arc length r × sweep.
        const DimensionFit fit = b.fit(r * g.sweep, width);
        const double stub = fit.arrows_inside ? 0.0 : 2 * b.asz;
        if (fit.arrows_inside || fit.text_inside || b.tofl) b.colored(add_arc(*block, g.c, r, detail::deg(g.a1), detail::deg(a2)), b.clrd);
        if (fit.arrows_drawn) {
            const double s = fit.arrows_inside ? 1.0 : -1.0;
            // ccw gives the counter-clockwise tangent, so inside arrows at the start point
            // clockwise, away from the arc.
            b.arrow(on_arc(g.a1), ccw(g.a1) * -s);
            b.arrow(on_arc(a2), ccw(a2) * s);
        }
        if (fit.arrows_drawn && !fit.arrows_inside) {
            // Converts the stub into an angle (stub / r radians) so the arc extends past both
            // ends.
            const double da = stub / r;
            b.colored(add_arc(*block, g.c, r, detail::deg(g.a1 - da), detail::deg(g.a1)), b.clrd);
            b.colored(add_arc(*block, g.c, r, detail::deg(a2), detail::deg(a2 + da)), b.clrd);
        }
        if (fit.text_inside) {
            const double am = g.a1 + g.sweep / 2;
            text_at = g.c + Vec3{std::cos(am), std::sin(am), 0} * (r + (above ? b.gap + b.txt / 2 : 0));
            // The rotation runs along the tangent at the mid-angle; text() flips it when it would
            // read upside down.
            b.text(text, text_at, am - kPi / 2);
        } else {
            // Beyond the counter-clockwise end, on the tangent carried on from the arc's end.
            const double ae = a2 + stub / r;
            const Vec3 start = on_arc(ae), t = ccw(ae);
            const Vec3 dir = readable(t);
            const Vec3 centre = start + t * (b.gap + width / 2);
            text_at = above ? centre + detail::rot90(dir) * (b.gap + b.txt / 2) : centre;
            if (above) b.line(start, start + t * (width + 2 * b.gap), b.clrd);
            b.text(text, text_at, angle_of(dir));
        }
    } else {
        // Radius (4): centre 10, point on the circle 15; diameter (3): 15 and the opposite point 10.
        const Vec3 p = flat(point_of(dim, 15)), q = flat(point_of(dim, 10));
        // The line joins the two points; only the diameter gets a second arrow at the opposite
        // point.
        b.line(q, p, b.clrd);
        b.arrow(p, p - q);
        if (type == 3) b.arrow(q, q - p);
        const Vec3 mid = type == 3 ? (p + q) * 0.5 : q + (p - q) * 0.5;
        const Vec3 up = detail::rot90(unit(p - q));
        // The text is lifted off the line by a gap plus half its height.
        text_at = mid + up * (b.gap + b.txt / 2);
        b.text(text, text_at, angle_of(p - q));
    }
    // Group 11 stores the text position and group 42 the measurement.
    dim.set_point(11, text_at, sub);
    dim.set_real(42, measure, sub);
}

Entity* add_linear_dimension(Layout& layout, Vec3 base, Vec3 p1, Vec3 p2, double angle, std::string_view style,
                             std::string_view text, const DimVars& overrides)
{
    Entity* e = new_dimension(layout, 0, style, text);
    detail::TagList t{layout.drawing(), {}};
    t.lit(100, "AcDbAlignedDimension").point(13, p1).point(14, p2).real(50, angle).lit(100, "AcDbRotatedDimension");
    // Inserting at xdata_start keeps the entity's xdata after all the new data.
    e->tags().insert(e->tags().begin() + static_cast<std::ptrdiff_t>(e->xdata_start()), t.v.begin(), t.v.end());
    // The base point goes in the dimension's group 10, and the rotation in group 50 is read as
    // degrees.
    e->set_point(10, base, "AcDbDimension");
    if (!overrides.empty()) set_dimension_overrides(*e, overrides);
    render_dimension(*e);
    return e;
}

Entity* add_aligned_dimension(Layout& layout, Vec3 base, Vec3 p1, Vec3 p2, std::string_view style,
                              std::string_view text, const DimVars& overrides)
{
    Entity* e = new_dimension(layout, 1, style, text);
    detail::TagList t{layout.drawing(), {}};
    t.lit(100, "AcDbAlignedDimension").point(13, p1).point(14, p2);
    e->tags().insert(e->tags().begin() + static_cast<std::ptrdiff_t>(e->xdata_start()), t.v.begin(), t.v.end());
    e->set_point(10, base, "AcDbDimension");
    if (!overrides.empty()) set_dimension_overrides(*e, overrides);
    render_dimension(*e);
    return e;
}

Entity* add_angular_dimension(Layout& layout, Vec3 location, Vec3 center, Vec3 p1, Vec3 p2, std::string_view style,
                              std::string_view text, const DimVars& overrides)
{
    const Vec3 d1 = flat(p1 - center), d2 = flat(p2 - center);
    if (d1.length() < 1e-12 || d2.length() < 1e-12) throw Error("cotation angulaire : cote sans direction");
    // Sides pointing the same way are rejected; opposite sides, a straight angle, are allowed.
    if (std::fabs(detail::cross2(unit(d1), unit(d2))) < 1e-12 && detail::dot(d1, d2) > 0)
        throw Error("cotation angulaire : les deux cotes sont confondus");
    // Stored so that the angle runs counter-clockwise from the first side to the second through
    // the location, as other readers measure it: a location in the other sector asks for the
    // angle beyond (over 180° when the sides make less).
    const Vec3 dl = flat(location - center);
    if (dl.length() > 1e-12) {
        auto ccw_from_d1 = [&](Vec3 v) { return std::fmod(angle_of(v) - angle_of(d1) + 4 * kPi, 2 * kPi); };
        // Swaps the sides so the location lies counter-clockwise from p1 towards p2. For example,
        // sides at 0° and 90° with the location at 180° swap, giving a 270° sweep.
        if (ccw_from_d1(dl) > ccw_from_d1(d2)) std::swap(p1, p2);
    }
    Entity* e = new_dimension(layout, 5, style, text);
    detail::TagList t{layout.drawing(), {}};
    t.lit(100, "AcDb3PointAngularDimension").point(13, p1).point(14, p2).point(15, center);
    e->tags().insert(e->tags().begin() + static_cast<std::ptrdiff_t>(e->xdata_start()), t.v.begin(), t.v.end());
    e->set_point(10, location, "AcDbDimension");
    // If the overrides or the render throw, the new entity is destroyed before rethrowing.
    try {
        if (!overrides.empty()) set_dimension_overrides(*e, overrides);
        render_dimension(*e);
    } catch (...) {
        layout.drawing().destroy(e);
        throw;
    }
    return e;
}

}  // namespace dxf
