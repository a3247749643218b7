/*
 * Writes a drawing as R12 (AC1009) DXF text, built wholly in memory. Writer::run emits the header
 * and tables, then converts each live model-space entity and each block's entities through
 * entity(). entity() copies the tags R12 knows and rewrites newer types: LWPOLYLINE, ELLIPSE,
 * SPLINE and LEADER become POLYLINE, MTEXT becomes one TEXT per line, and HATCH becomes an
 * anonymous block plus an INSERT. Hatches add blocks while entities are being written, so entities
 * are produced before the BLOCKS section and the sections are then joined in file order.
 */
#include "r12.h"

#include "curves.h"
#include "encoding.h"
#include "entities.h"
#include "hatch_lines.h"
#include "writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>

namespace dxf {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::string_view kCodepage = "ANSI_1252";

// A compact tag emitter: the writer's own output routines are internal to writer.cpp.
class Emitter {
public:
    // All output so far. Writer swaps whole Emitters in and out so it can produce sections out of
    // file order.
    std::string out;
    // The group code is right-aligned in three columns; for example, 8 becomes "  8".
    void code(int c)
    {
        char b[16];
        std::snprintf(b, sizeof b, "%3d\n", c);
        out += b;
    }
    // Text containing a byte of 0x80 or above is encoded to the code page the header declares in
    // $DWGCODEPAGE, while pure ASCII goes out as is. A line break inside a value would end the tag
    // early and shift every following code/value pair, so CR and LF become spaces.
    void str(int c, std::string_view s)
    {
        code(c);
        bool ascii = true;
        for (unsigned char ch : s) ascii = ascii && ch < 0x80;
        std::string v = ascii ? std::string(s) : encode_text(s, kCodepage);
        for (char& ch : v)
            if (ch == '\n' || ch == '\r') ch = ' ';
        out += v;
        out += '\n';
    }
    // Writes the shortest text that reads back to the same double, and a non-finite value as 0.
    // When that text has no '.', 'e' or 'E' (3 gives "3"), ".0" is appended so it reads as a real;
    // "1e+20" is left alone.
    void real(int c, double v)
    {
        code(c);
        if (!std::isfinite(v)) v = 0;
        char b[32];
        auto r = std::to_chars(b, b + sizeof b, v);
        std::string_view s(b, static_cast<std::size_t>(r.ptr - b));
        out += s;
        if (s.find_first_of(".eE") == std::string_view::npos) out += ".0";
        out += '\n';
    }
    void integer(int c, std::int64_t v)
    {
        code(c);
        out += std::to_string(v);
        out += '\n';
    }
    // Codes c, c+10 and c+20 carry x, y and z, so c = 10 gives 10/20/30.
    void point(int c, Vec3 p, bool z = true)
    {
        real(c, p.x);
        real(c + 10, p.y);
        if (z) real(c + 20, p.z);
    }
    // Re-emits a stored tag with the writer that matches its kind; any kind other than real or
    // integer goes out as text.
    void tag(const Tag& t)
    {
        switch (t.kind()) {
        case Kind::Real: real(t.code, t.real); break;
        case Kind::Integer: integer(t.code, t.integer); break;
        default: str(t.code, t.text()); break;
        }
    }
};

bool in(int code, std::initializer_list<int> codes) { return std::find(codes.begin(), codes.end(), code) != codes.end(); }

// The entity's own data tags whose codes are kept, in order, outside 102 groups.
void copy_codes(Emitter& o, const Entity& e, std::initializer_list<int> codes)
{
    // A 102 tag whose text starts with '{' opens an application group, and any other 102 closes
    // it. Tags inside a group are never copied. Only tags before the extended data are read, and
    // their order is kept.
    bool group = false;
    const std::size_t end = e.xdata_start();
    for (std::size_t i = 0; i < end; ++i) {
        const Tag& t = e.tags()[i];
        if (t.code == 102) {
            group = !t.text().empty() && t.text().front() == '{';
            continue;
        }
        if (!group && in(t.code, codes)) o.tag(t);
    }
}

// State for one write: o is the emitter currently written to, and blocks_extra gathers hatch
// blocks so they can be appended to BLOCKS after every entity is converted. next_anon numbers
// those blocks.
struct Writer {
    const Drawing& d;
    const R12Options& opt;
    Emitter o;
    std::string blocks_extra;   // blocks made for hatches
    long next_anon = 1;

    // Writes type, layer and, only when the entity sets them, linetype (6) and colour (62).
    void common(const Entity& e, std::string_view type)
    {
        o.str(0, type);
        o.str(8, e.layer());
        if (auto lt = e.get_str(6)) o.str(6, *lt);
        if (auto c = e.get_int(62)) o.integer(62, *c);
    }

    // Writes pts as a POLYLINE with its VERTEX list and SEQEND; group 66 = 1 announces that
    // vertices follow. For a 2D polyline, the header point carries only the elevation, taken from
    // the first point. A 3D polyline sets flag 8, and each of its vertices sets flag 32.
    void polyline(const Entity& e, const std::vector<Vec3>& pts, bool closed, bool three_d)
    {
        common(e, "POLYLINE");
        o.integer(66, 1);
        o.point(10, {0, 0, three_d ? 0 : (pts.empty() ? 0 : pts[0].z)});
        o.integer(70, (closed ? 1 : 0) | (three_d ? 8 : 0));
        for (const Vec3& p : pts) {
            o.str(0, "VERTEX");
            o.str(8, e.layer());
            o.point(10, p);
            o.integer(70, three_d ? 32 : 0);
        }
        o.str(0, "SEQEND");
        o.str(8, e.layer());
    }

    // The LWPOLYLINE's elevation (38) and constant width (43) move onto the POLYLINE header, as
    // its elevation and default start/end widths. Vertices get widths and bulge only when these
    // are nonzero, and z = 0 because the elevation lives on the header.
    void lwpolyline(const Entity& e)
    {
        const auto v = lwpolyline_vertices(e);
        common(e, "POLYLINE");
        o.integer(66, 1);
        o.point(10, {0, 0, e.get_real(38).value_or(0.0)});
        o.integer(70, is_closed(e) ? 1 : 0);
        if (auto w = e.get_real(43)) {
            o.real(40, *w);
            o.real(41, *w);
        }
        for (const LwVertex& x : v) {
            o.str(0, "VERTEX");
            o.str(8, e.layer());
            o.point(10, {x.x, x.y, 0});
            if (x.start_width != 0 || x.end_width != 0) {
                o.real(40, x.start_width);
                o.real(41, x.end_width);
            }
            if (x.bulge != 0) o.real(42, x.bulge);
            o.integer(70, 0);
        }
        o.str(0, "SEQEND");
        o.str(8, e.layer());
    }

    // POLYLINE is already an R12 type, so its header and vertex tags are copied by code. Each
    // vertex is put on the polyline's layer.
    void copy_polyline(const Entity& e)
    {
        common(e, "POLYLINE");
        o.integer(66, 1);
        copy_codes(o, e, {10, 20, 30, 39, 40, 41, 70, 71, 72, 73, 74, 75});
        for (const Entity* v : e.children()) {
            o.str(0, "VERTEX");
            o.str(8, e.layer());
            copy_codes(o, *v, {10, 20, 30, 40, 41, 42, 50, 70, 71, 72, 73, 74});
        }
        o.str(0, "SEQEND");
        o.str(8, e.layer());
    }

    // Writes one TEXT per non-empty line of the plain text; empty lines are skipped but still take
    // up their line space. The attachment point (71, clamped to 1..9) gives the column (left,
    // centre, right) and the row (top, middle, bottom). A nonzero direction vector 11 overrides
    // the rotation 50.
    void mtext(const Entity& e)
    {
        const std::string plain = mtext_plain_text(e);
        std::vector<std::string> lines;
        std::size_t s = 0;
        for (;;) {
            const std::size_t n = plain.find('\n', s);
            lines.push_back(plain.substr(s, n == std::string::npos ? std::string::npos : n - s));
            if (n == std::string::npos) break;
            s = n + 1;
        }
        const double h = e.get_real(40).value_or(2.5) > 0 ? *e.get_real(40) : 2.5;
        double rot = e.get_real(50).value_or(0.0);
        if (auto dir = e.get_point(11); dir && (dir->x != 0 || dir->y != 0)) rot = std::atan2(dir->y, dir->x) * 180 / kPi;
        const int att = static_cast<int>(std::clamp<std::int64_t>(e.get_int(71).value_or(1), 1, 9));
        const int col = (att - 1) % 3, row = (att - 1) / 3;
        // The line pitch is 5/3 of the height times the spacing factor 44. total runs from the top
        // of the first line down to the last baseline.
        const double spacing = h * 5.0 / 3.0 * e.get_real(44).value_or(1.0);
        const double total = h + spacing * static_cast<double>(lines.size() - 1);
        const double top = row == 0 ? 0 : (row == 1 ? total / 2 : total);   // top of the text above the point
        const Vec3 ins = e.get_point(10).value_or(Vec3{});
        const double c = std::cos(rot * kPi / 180), sn = std::sin(rot * kPi / 180);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].empty()) continue;
            const double y = top - h - spacing * static_cast<double>(i);   // baseline of line i
            // The point (0, y) in the text's frame is turned by rot, so the offset runs along
            // (−sin, cos), across the baseline.
            const Vec3 p{ins.x - y * sn, ins.y + y * c, ins.z};
            common(e, "TEXT");
            o.point(10, p);
            o.real(40, h);
            o.str(1, lines[i]);
            if (rot != 0) o.real(50, rot);
            if (auto st = e.get_str(7)) o.str(7, *st);
            // Left text needs only group 10. Centre (72 = 1) and right (72 = 2) text is placed by
            // the alignment point 11 in R12, so the same point is written there as well.
            if (col != 0) {
                o.integer(72, col);
                o.point(11, p);
            }
        }
    }

    // A solid fill as trapezoids between consecutive vertex heights, by odd parity.
    void solid_fill(const Entity& e, const std::vector<std::vector<Vec3>>& polys)
    {
        // The distinct vertex heights cut the plane into bands with no vertex strictly inside any
        // band. An edge that crosses a band's middle therefore spans the whole band.
        std::vector<double> ys;
        for (const auto& p : polys)
            for (const Vec3& v : p) ys.push_back(v.y);
        std::sort(ys.begin(), ys.end());
        ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
        for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
            const double y0 = ys[k], y1 = ys[k + 1], ym = (y0 + y1) / 2;
            struct X { double mid, lo, hi; };
            std::vector<X> xs;
            for (const auto& p : polys)
                for (std::size_t i = 0; i + 1 < p.size(); ++i) {
                    const Vec3 a = p[i], b = p[i + 1];
                    // Edges that do not straddle ym, horizontal ones included, are skipped. This
                    // also keeps b.y − a.y away from zero in at().
                    if ((a.y > ym) == (b.y > ym)) continue;
                    auto at = [&](double y) { return a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y); };
                    xs.push_back({at(ym), at(y0), at(y1)});
                }
            // Sorted by their x at mid-band, crossings pair up by odd parity: the first with the
            // second, the third with the fourth. Each pair bounds one trapezoid, written as a
            // SOLID on layer 0 with its two corners at y0 first and its two corners at y1 after.
            std::sort(xs.begin(), xs.end(), [](const X& l, const X& r) { return l.mid < r.mid; });
            for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
                o.str(0, "SOLID");
                o.str(8, "0");
                o.point(10, {xs[i].lo, y0, 0});
                o.point(11, {xs[i + 1].lo, y0, 0});
                o.point(12, {xs[i].hi, y1, 0});
                o.point(13, {xs[i + 1].hi, y1, 0});
            }
        }
        (void)e;
    }

    // The fill is written into a fresh emitter while the current one is set aside and restored
    // afterwards. This works whether o holds model-space entities or a block's content. The block
    // goes into blocks_extra even when empty, but the INSERT that shows it is written only when
    // something was drawn.
    void hatch(const Entity& e)
    {
        const HatchData h = hatch_data(e);
        Emitter saved = std::move(o);
        o = Emitter{};
        std::string name;
        // *X names are numbered from next_anon, skipping any name the drawing already has a block
        // for.
        do {
            name = "*X" + std::to_string(next_anon++);
        } while (d.block(name));
        o.str(0, "BLOCK");
        o.str(8, "0");
        o.str(2, name);
        // Flag 1 marks the block as anonymous; its base point is the origin, so the INSERT at the
        // origin leaves the geometry where it was computed.
        o.integer(70, 1);
        o.point(10, {});
        o.str(3, name);
        bool any = false;
        if (h.solid) {
            std::vector<std::vector<Vec3>> polys;
            for (const HatchPath& p : h.paths) {
                auto poly = hatch_path_polygon(p, opt.deviation);
                if (poly.size() >= 4) polys.push_back(std::move(poly));
            }
            solid_fill(e, polys);
            any = !polys.empty();
        } else {
            try {
                auto gen = PatternLineGenerator::from_hatch(h, opt.deviation);
                // At most opt.max_hatch_lines segments are drawn, however dense the pattern. A
                // zero-length segment is a dot and is written as a POINT.
                for (std::size_t n = 0; n < opt.max_hatch_lines; ++n) {
                    auto s = gen.next();
                    if (!s) break;
                    any = true;
                    if (s->start == s->end) {
                        o.str(0, "POINT");
                        o.str(8, "0");
                        o.point(10, s->start);
                    } else {
                        o.str(0, "LINE");
                        o.str(8, "0");
                        o.point(10, s->start);
                        o.point(11, s->end);
                    }
                }
            } catch (const Error&) {
                // A pattern it cannot draw keeps the lines made so far.
            }
        }
        o.str(0, "ENDBLK");
        o.str(8, "0");
        blocks_extra += o.out;
        o = std::move(saved);
        if (!any) return;
        common(e, "INSERT");
        o.str(2, name);
        o.point(10, {});
    }

    void entity(const Entity& e)
    {
        const std::string_view t = e.type();
        try {
            // Types R12 already has are copied by code after the common tags. Codes not listed,
            // such as the extrusion 210, are dropped.
            if (t == "LINE") { common(e, t); copy_codes(o, e, {10, 20, 30, 11, 21, 31, 39}); }
            else if (t == "CIRCLE") { common(e, t); copy_codes(o, e, {10, 20, 30, 40, 39}); }
            else if (t == "ARC") { common(e, t); copy_codes(o, e, {10, 20, 30, 40, 50, 51, 39}); }
            else if (t == "POINT") { common(e, t); copy_codes(o, e, {10, 20, 30, 39}); }
            else if (t == "SOLID" || t == "TRACE") { common(e, t); copy_codes(o, e, {10, 20, 30, 11, 21, 31, 12, 22, 32, 13, 23, 33}); }
            else if (t == "TEXT") { common(e, t); copy_codes(o, e, {10, 20, 30, 40, 1, 50, 41, 51, 7, 71, 72, 11, 21, 31, 73}); }
            else if (t == "INSERT") {
                common(e, t);
                const auto attribs = insert_attribs(e);
                // 66 = 1 tells a reader that ATTRIB entities and a SEQEND follow the INSERT; it is
                // written only when attributes exist.
                if (!attribs.empty()) o.integer(66, 1);
                copy_codes(o, e, {2, 10, 20, 30, 41, 42, 43, 50, 70, 71, 44, 45});
                if (!attribs.empty()) {
                    for (const Entity* a : attribs) {
                        common(*a, "ATTRIB");
                        copy_codes(o, *a, {10, 20, 30, 40, 1, 2, 70, 50, 41, 51, 7, 71, 72, 11, 21, 31, 74});
                    }
                    o.str(0, "SEQEND");
                    o.str(8, e.layer());
                }
            }
            else if (t == "DIMENSION") {
                common(e, t);
                copy_codes(o, e, {2, 3, 10, 20, 30, 11, 21, 31, 12, 22, 32, 70, 1, 13, 23, 33, 14, 24, 34, 15, 25, 35,
                                  16, 26, 36, 40, 50, 51, 52, 53});
            }
            else if (t == "LWPOLYLINE") lwpolyline(e);
            else if (t == "POLYLINE") copy_polyline(e);
            else if (t == "ELLIPSE") {
                // Missing groups default to a unit circle at the origin: major axis (1, 0, 0),
                // ratio 1 and a full turn.
                const Vec3 c = e.get_point(10).value_or(Vec3{}), m = e.get_point(11).value_or(Vec3{1, 0, 0});
                const double s = e.get_real(41).value_or(0.0), en = e.get_real(42).value_or(2 * kPi);
                auto pts = flatten_ellipse(c, m, e.get_real(40).value_or(1.0), s, en, opt.deviation);
                // A span that is a whole number of turns (0 to 2π gives fmod 0) is a closed
                // ellipse. Its last flattened point repeats the first, so that point is dropped
                // and the polyline is flagged closed instead.
                const bool full = std::fabs(std::fmod(en - s, 2 * kPi)) < 1e-12;
                if (full && pts.size() > 1) pts.pop_back();
                polyline(e, pts, full, false);
            }
            else if (t == "SPLINE") {
                const SplineData s = spline_data(e);
                const auto pts = flatten_spline(s, opt.deviation);
                // A spline whose points all share one z stays a 2D polyline at that elevation;
                // otherwise it becomes a 3D polyline.
                bool flat = true;
                for (const Vec3& p : pts) flat = flat && p.z == pts.front().z;
                polyline(e, pts, false, !flat);
            }
            else if (t == "LEADER") {
                const auto v = leader_vertices(e);
                if (v.size() >= 2) polyline(e, v, false, false);
            }
            else if (t == "MTEXT") mtext(e);
            else if (t == "HATCH") hatch(e);
            // Other types have no R12 form and are left out.
        } catch (const Error&) {
            // An entity whose data cannot be converted is left out; the file stays valid.
        }
    }

    // Records with an empty name, or a name in skip (compared upper-cased), are left out. Codes 2
    // and 70 are written by the table itself and are therefore excluded from the copy. The same
    // 102-group rule as copy_codes applies.
    void table(std::string_view name, const std::vector<Entity*>& records, std::initializer_list<int> codes,
               const std::set<std::string>& skip = {})
    {
        o.str(0, "TABLE");
        o.str(2, name);
        o.integer(70, static_cast<std::int64_t>(records.size()));
        for (const Entity* r : records) {
            const std::string n = to_upper(r->get_str(2).value_or(""));
            if (n.empty() || skip.count(n)) continue;
            o.str(0, name);
            o.str(2, *r->get_str(2));
            o.integer(70, r->get_int(70).value_or(0) & 0x4f);
            bool group = false;
            for (std::size_t i = 0; i < r->xdata_start(); ++i) {
                const Tag& t = r->tags()[i];
                if (t.code == 102) { group = !t.text().empty() && t.text().front() == '{'; continue; }
                if (!group && t.code != 2 && t.code != 70 && in(t.code, codes)) o.tag(t);
            }
        }
        o.str(0, "ENDTAB");
    }

    std::vector<Entity*> records(std::string_view t) const
    {
        if (Table* tb = d.table(t)) return tb->records();
        return {};
    }

    void run()
    {
        // $DWGCODEPAGE names the code page Emitter::str encodes to, so a reader decodes the text
        // the way it was written.
        o.str(0, "SECTION");
        o.str(2, "HEADER");
        o.str(9, "$ACADVER");
        o.str(1, "AC1009");
        o.str(9, "$DWGCODEPAGE");
        o.str(3, kCodepage);
        o.str(9, "$INSBASE");
        o.point(10, d.header().get_point("$INSBASE").value_or(Vec3{}));
        for (std::string_view v : {"$LTSCALE", "$TEXTSIZE", "$DIMSCALE"})
            if (auto x = d.header().get_real(v)) {
                o.str(9, v);
                o.real(40, *x);
            }
        o.str(0, "ENDSEC");

        o.str(0, "SECTION");
        o.str(2, "TABLES");
        std::vector<Entity*> vports;
        // Only the viewport configuration named *ACTIVE is kept.
        for (Entity* v : records("VPORT"))
            if (iequals(v->get_str(2).value_or(""), "*ACTIVE")) vports.push_back(v);
        table("VPORT", vports, {10, 20, 11, 21, 12, 22, 13, 23, 14, 24, 15, 25, 16, 26, 36, 17, 27, 37, 40, 41, 42, 43, 44,
                                50, 51, 71, 72, 73, 74, 75, 76, 77, 78});
        // BYBLOCK and BYLAYER are left out of the linetype table.
        table("LTYPE", records("LTYPE"), {3, 72, 73, 40, 49}, {"BYBLOCK", "BYLAYER"});
        table("LAYER", records("LAYER"), {62, 6});
        table("STYLE", records("STYLE"), {40, 41, 50, 71, 42, 3, 4});
        // VIEW and UCS are written as empty tables.
        table("VIEW", {}, {});
        table("UCS", {}, {});
        table("APPID", records("APPID"), {});
        table("DIMSTYLE", records("DIMSTYLE"), {3, 4, 40, 41, 42, 43, 44, 45, 46, 47, 48, 140, 141, 142, 143, 144, 145,
                                                 146, 147, 71, 72, 73, 74, 75, 76, 77, 78, 170, 171, 172, 173, 174,
                                                 175, 176, 177, 178});
        o.str(0, "ENDSEC");

        // Entities first (hatches add blocks), then the sections in file order.
        Emitter head = std::move(o);
        o = Emitter{};
        if (const Layout* modelspace = d.block("*Model_Space")) {
            const auto& model = modelspace->entities();
            for (std::size_t i = 0; i < model.size(); ++i) {
                // Progress is reported at entity 0 and every 16384 entities after that, as the
                // fraction of model space converted.
                if (opt.progress && (i & 0x3FFF) == 0) opt.progress(double(i) / double(model.size()));
                // Only live entities are written, and ENTITIES receives model space alone.
                if (model[i]->alive()) entity(*model[i]);
            }
        }
        Emitter ents = std::move(o);
        o = Emitter{};
        // Each layout that is a block with a block record becomes a BLOCK … ENDBLK pair, keeping
        // only the low three bits of its flags.
        for (const auto& b : d.blocks()) {
            if (!b->is_block() || !b->block) continue;
            o.str(0, "BLOCK");
            o.str(8, "0");
            o.str(2, b->name());
            o.integer(70, b->block->get_int(70).value_or(0) & 0x7);
            o.point(10, b->base_point());
            o.str(3, b->name());
            for (const Entity* e : b->entities())
                if (e->alive()) entity(*e);
            o.str(0, "ENDBLK");
            o.str(8, "0");
        }
        Emitter blocks = std::move(o);
        o = std::move(head);
        o.str(0, "SECTION");
        o.str(2, "BLOCKS");
        o.out += blocks.out;
        // Hatch blocks made from both model space and block content follow the drawing's own
        // blocks.
        o.out += blocks_extra;
        o.str(0, "ENDSEC");
        o.str(0, "SECTION");
        o.str(2, "ENTITIES");
        o.out += ents.out;
        o.str(0, "ENDSEC");
        o.str(0, "EOF");
    }
};

}  // namespace

std::string write_r12_string(const Drawing& d, const R12Options& options)
{
    // next_anon starts at 1, so hatch blocks are named *X1, *X2 and so on, skipping names the
    // drawing already uses.
    Writer w{d, options, {}, {}, 1};
    w.run();
    return std::move(w.o.out);
}

void write_r12(const Drawing& d, std::ostream& out, const R12Options& options)
{
    // The whole file is built in memory before anything is written. A stream still failed after
    // the flush raises Error.
    const std::string s = write_r12_string(d, options);
    out.write(s.data(), static_cast<std::streamsize>(s.size()));
    out.flush();
    if (!out) throw Error("Écriture impossible : erreur du flux de sortie");
}

void save_r12(const Drawing& d, const std::string& path, const R12Options& options)
{
    // The same text is handed to replace_file in one piece through its sink.
    const std::string data = write_r12_string(d, options);
    replace_file(path, [&](const Sink& sink) { sink(data.data(), data.size()); });
}

}  // namespace dxf
