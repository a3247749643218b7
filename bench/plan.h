// A generator of realistic building plans, shared by gen_plan and the benchmarks: a grid of
// rooms with walls, doors, windows, furniture, floor hatches, texts, dimensions and services on
// more than 20 layers. Deterministic: the same size gives the same drawing.
#pragma once

#include "dxf/entities.h"
#include "dxf/structure.h"
#include "dxf/writer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace plan {

// A fixed-seed generator with the same sequence on every platform (xorshift64*).
class Random {
public:
    // A zero seed leaves the state at zero for good, so every next() then returns 0; the generator
    // below always passes a non-zero constant.
    explicit Random(std::uint64_t seed) : s_(seed) {}
    std::uint64_t next()
    {
        // Three xorshift steps scramble the 64-bit state in place; the multiply on the returned
        // copy wraps modulo 2^64 and leaves the state itself unchanged.
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        return s_ * 2685821657736338717ULL;
    }
    // The top 53 bits scaled by 2^-53 give a double in [0, 1), so the result lies in [lo, hi);
    // uniform(0, 1500) on a door gives an offset from 0 up to just under 1500 mm.
    double uniform(double lo, double hi) { return lo + (hi - lo) * double(next() >> 11) * 0x1.0p-53; }
    // n must be positive: 0 divides by zero. The result is in [0, n), e.g. below(10) picks one of
    // the ten room kinds.
    int below(int n) { return int(next() % std::uint64_t(n)); }
    // p of 0 or less is never true and p of 1 or more is always true.
    bool chance(double p) { return uniform(0, 1) < p; }

private:
    std::uint64_t s_;
};

struct LayerDef {
    const char* name;
    // Written as group 62 on the layer record.
    int color;
    int lineweight;   // 1/100 mm
};
inline const std::vector<LayerDef>& layers()
{
    // Built once, on the first call; the order here is the order in which the constructor adds the
    // layers.
    static const std::vector<LayerDef> defs{
        {"MURS", 7, 50},        {"MURS-PORTEURS", 8, 70}, {"CLOISONS", 9, 25},     {"PORTES", 3, 18},
        {"FENETRES", 4, 18},    {"MOBILIER", 30, 13},     {"SANITAIRES", 140, 13}, {"CUISINE", 32, 13},
        {"ELECTRICITE", 1, 13}, {"ECLAIRAGE", 2, 13},     {"PLOMBERIE", 5, 13},    {"CHAUFFAGE", 10, 13},
        {"VENTILATION", 150, 13}, {"SOLS", 253, 9},       {"HACHURES", 251, 9},    {"COTES", 6, 13},
        {"TEXTES", 7, 18},      {"NOMS-PIECES", 7, 25},   {"AXES", 1, 9},          {"POTEAUX", 8, 50},
        {"ESCALIERS", 42, 18},  {"RESEAUX", 94, 13},      {"CADRE", 7, 70},        {"ANNOTATIONS", 211, 13},
    };
    return defs;
}

class Generator {
public:
    // The order matters: layers and the KORVEL application id must exist before room() refers to
    // them by name, and the blocks before any insert uses them. Block contents are not counted
    // towards the target.
    Generator(std::size_t target, std::string_view version) : target_(target), d_(dxf::new_drawing(version))
    {
        d_->header().set_int("$INSUNITS", 70, 4);   // millimetres
        for (const LayerDef& l : layers()) {
            dxf::Entity* rec = d_->layers()->add(l.name);
            // Group 62 is the layer colour and group 370 its lineweight.
            rec->set_int(62, l.color);
            rec->set_int(370, l.lineweight);
        }
        // Registers the application name that room() uses for the walls' and partitions' extended
        // data.
        d_->table("APPID")->add("KORVEL");
        make_blocks();
    }

    // Builds the whole plan and hands the drawing over.
    std::unique_ptr<dxf::Drawing> build()
    {
        // Rooms of about 4 x 3.5 m on a square grid big enough for the target.
        const std::size_t rooms = target_ / 45 + 1;
        // For 100 000 entities: 2223 rooms, sqrt about 47.15, so 48 columns.
        const int side = int(std::ceil(std::sqrt(double(rooms))));
        // The loop stops only on the count, not on the room estimate: rows keep growing (i / side)
        // until enough entities are placed, and the room that crosses the target is cut short
        // because every helper returns null once full.
        for (int i = 0; !full(); ++i) room(i % side, i / side);
        // The height estimates the rows used from an average of 45 entities per room: 100 000 / 45
        // / 48 + 1 gives about 47.3 rows of 3687.45 mm.
        const double w = side * pitch_x, h = (double(count_) / 45.0 / side + 1) * pitch_y;
        // Extents get a 1 m margin and are shifted into site coordinates like every point.
        d_->header().set_point("$EXTMIN", at({-1000, -1000, 0}));
        d_->header().set_point("$EXTMAX", at({w + 1000, h + 1000, 0}));
        // Moving the drawing out leaves d_ null, so build() can be called only once per Generator.
        return std::move(d_);
    }

private:
    // Room grid step in x and y and wall thickness, all in millimetres.
    static constexpr double pitch_x = 4213.7, pitch_y = 3687.45, wall = 203.2;

    bool full() const { return count_ >= target_; }

    // Each returns null once the target count is reached.
    dxf::Entity* on(dxf::Entity* e, const char* layer)
    {
        // Passes a null through so callers can test the result.
        if (!e) return nullptr;
        // Layer names are literals: the tag can point at them, no copy in the arena per entity.
        bool placed = false;
        // Rewriting an existing group 8 in place keeps the layer at the position the entity
        // already gave it; set_layer is the fallback when no such tag exists.
        for (dxf::Tag& t : e->tags())
            if (t.code == 8) {
                t = dxf::Tag::make_str(8, layer);
                placed = true;
                break;
            }
        if (!placed) e->set_layer(layer);
        // count_ counts every model-space entity placed through these helpers and dimension(); it
        // is the only measure checked against the target.
        ++count_;
        return e;
    }
    dxf::Layout& msp() { return d_->modelspace(); }
    dxf::Entity* line(const char* layer, dxf::Vec3 a, dxf::Vec3 b)
    {
        return full() ? nullptr : on(dxf::add_line(msp(), at(a), at(b)), layer);
    }
    dxf::Entity* circle(const char* layer, dxf::Vec3 c, double r)
    {
        return full() ? nullptr : on(dxf::add_circle(msp(), at(c), r), layer);
    }
    dxf::Entity* arc(const char* layer, dxf::Vec3 c, double r, double a0, double a1)
    {
        return full() ? nullptr : on(dxf::add_arc(msp(), at(c), r, a0, a1), layer);
    }
    dxf::Entity* poly(const char* layer, const std::vector<dxf::LwVertex>& v, bool closed)
    {
        return full() ? nullptr : on(dxf::add_lwpolyline(msp(), at(v), closed), layer);
    }
    dxf::Entity* text(const char* layer, const std::string& s, dxf::Vec3 p, double h, double rot = 0)
    {
        return full() ? nullptr : on(dxf::add_text(msp(), s, at(p), h, rot), layer);
    }
    dxf::Entity* mtext(const char* layer, const std::string& s, dxf::Vec3 p, double h)
    {
        return full() ? nullptr : on(dxf::add_mtext(msp(), s, at(p), h, 1), layer);
    }
    dxf::Entity* insert(const char* layer, const char* block, dxf::Vec3 p, double rot, double sx = 1)
    {
        // sx goes to the block reference as its scale, so the -1 given to some doors mirrors the
        // block.
        return full() ? nullptr : on(dxf::add_blockref(msp(), block, at(p), sx, 1, rot), layer);
    }
    dxf::Entity* hatch(const char* layer, dxf::HatchData h)
    {
        if (full()) return nullptr;
        // Only boundary vertices are shifted here; seed points must already be in site
        // coordinates, as room() does.
        for (dxf::HatchPath& path : h.paths) path.vertices = at(path.vertices);
        return on(dxf::add_hatch(msp(), h), layer);
    }

    // Plans are drawn in site coordinates (Lambert-93 metres, here in millimetres).
    static constexpr dxf::Vec3 origin{652341287.4, 6861290551.2, 0};
    static dxf::Vec3 at(dxf::Vec3 p) { return p + origin; }
    static std::vector<dxf::LwVertex> at(std::vector<dxf::LwVertex> v)
    {
        // Only x and y move; any other vertex values stay as given.
        for (dxf::LwVertex& x : v) x.x += origin.x, x.y += origin.y;
        return v;
    }

    // A rotated linear dimension built from its tags; its geometry block is left to readers.
    dxf::Entity* dimension(dxf::Vec3 p1, dxf::Vec3 p2, dxf::Vec3 line_point, double angle)
    {
        if (full()) return nullptr;
        // All three points move by the same origin, so the differences used below are unchanged.
        p1 = at(p1), p2 = at(p2), line_point = at(line_point);
        dxf::Drawing& d = *d_;
        dxf::Entity* e = d.new_entity("DIMENSION");
        // The angle is in degrees for group 50 and in radians for the trigonometry.
        const double dx = p2.x - p1.x, dy = p2.y - p1.y, a = angle * std::numbers::pi / 180;
        // The measurement is the projection of p1->p2 on the dimension direction: at 0° from ix0
        // to ix1 it is 4213.7 - 203.2 = 4010.5 mm, at 90° up the room 3484.25 mm.
        const double measure = std::abs(dx * std::cos(a) + dy * std::sin(a));
        // The text point is the midpoint moved by the dimension line's offset across the measured
        // direction: at 0° the x term vanishes and the y term is -80, so the text sits 80 mm below
        // the midpoint, then 60 mm up.
        const dxf::Vec3 mid{(p1.x + p2.x) / 2 + (line_point.x - p1.x) * std::abs(std::sin(a)),
                            (p1.y + p2.y) / 2 + (line_point.y - p1.y) * std::abs(std::cos(a)), 0};
        using dxf::Tag;
        // The whole tag list is replaced, so the layer is set here as a literal rather than
        // through on(). Per the DXF format, 70 = 0 is a rotated dimension, 71 = 5 a middle-centre
        // text, 42 the measurement, 3 the style name, 13/14 the measured points.
        e->tags() = {Tag::make_str(100, "AcDbEntity"),
                     Tag::make_str(8, "COTES"),
                     Tag::make_str(100, "AcDbDimension"),
                     Tag::make_real(10, line_point.x),
                     Tag::make_real(20, line_point.y),
                     Tag::make_real(30, 0),
                     Tag::make_real(11, mid.x),
                     Tag::make_real(21, mid.y + 60),
                     Tag::make_real(31, 0),
                     Tag::make_int(70, 0),
                     Tag::make_int(71, 5),
                     Tag::make_real(42, measure),
                     Tag::make_str(3, "Standard"),
                     Tag::make_str(100, "AcDbAlignedDimension"),
                     Tag::make_real(13, p1.x),
                     Tag::make_real(23, p1.y),
                     Tag::make_real(33, 0),
                     Tag::make_real(14, p2.x),
                     Tag::make_real(24, p2.y),
                     Tag::make_real(34, 0),
                     Tag::make_real(50, angle),
                     Tag::make_str(100, "AcDbRotatedDimension")};
        // Attached and counted by hand because this path bypasses on().
        msp().attach(e);
        ++count_;
        return e;
    }

    // Corners run counter-clockwise from (x0, y0) when x0 < x1 and y0 < y1; the caller decides
    // whether the polyline is closed.
    static std::vector<dxf::LwVertex> rect(double x0, double y0, double x1, double y1)
    {
        return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    }

    // Block geometry is in block-local millimetres, not shifted by the origin and not counted.
    void make_blocks()
    {
        dxf::Drawing& d = *d_;
        {   // a 900 mm door leaf with its swing
            dxf::Layout& b = dxf::new_block(d, "PORTE");
            dxf::add_lwpolyline(b, rect(0, 0, 40, 900), true);
            dxf::add_arc(b, {0, 0, 0}, 900, 0, 90);
            dxf::add_line(b, {0, 0, 0}, {900, 0, 0});
        }
        {   // a 1200 mm window in a 200 mm wall
            dxf::Layout& b = dxf::new_block(d, "FENETRE");
            dxf::add_lwpolyline(b, rect(0, 0, 1200, 200), true);
            dxf::add_line(b, {0, 90, 0}, {1200, 90, 0});
            dxf::add_line(b, {0, 110, 0}, {1200, 110, 0});
        }
        {   // a table with four chairs
            dxf::Layout& b = dxf::new_block(d, "TABLE");
            dxf::add_lwpolyline(b, rect(0, 0, 1400, 800), true);
            for (double x : {350.0, 1050.0})
                for (double y : {-250.0, 1050.0}) dxf::add_circle(b, {x, y, 0}, 200);
        }
        {   // a double bed
            dxf::Layout& b = dxf::new_block(d, "LIT");
            dxf::add_lwpolyline(b, rect(0, 0, 1600, 2000), true);
            // The non-zero last value on a vertex curves the segment that leaves it, rounding the
            // pillow corners.
            dxf::add_lwpolyline(b, {{100, 1650, 0, 0, 0.3}, {750, 1650}, {750, 1900, 0, 0, 0.3}, {100, 1900}}, true);
            dxf::add_lwpolyline(b, {{850, 1650, 0, 0, 0.3}, {1500, 1650}, {1500, 1900, 0, 0, 0.3}, {850, 1900}}, true);
            dxf::add_line(b, {0, 1500, 0}, {1600, 1500, 0});
        }
        {   // a washbasin
            dxf::Layout& b = dxf::new_block(d, "LAVABO");
            dxf::add_lwpolyline(b, rect(0, 0, 600, 450), true);
            // Centre, major axis end relative to the centre (220 mm), then the minor-to-major
            // ratio.
            dxf::add_ellipse(b, {300, 200, 0}, {220, 0, 0}, 0.7);
            dxf::add_circle(b, {300, 380, 0}, 25);
        }
        {   // a socket outlet symbol
            dxf::Layout& b = dxf::new_block(d, "PRISE");
            dxf::add_arc(b, {0, 0, 0}, 100, 0, 180);
            dxf::add_line(b, {-100, 0, 0}, {100, 0, 0});
            dxf::add_line(b, {0, 0, 0}, {0, -150, 0});
        }
    }

    void room(int col, int row)
    {
        static const char* names[] = {"Séjour", "Cuisine", "Chambre", "Salle de bain", "Bureau",
                                      "Entrée", "Dégagement", "Cellier", "WC", "Buanderie"};
        // The cell's outer corner; the inner outline is inset by half a wall on each side, leaving
        // 4010.5 x 3484.25 mm, so every room reports about 13.97 m².
        const double x0 = col * pitch_x, y0 = row * pitch_y;
        const double w = pitch_x - wall, h = pitch_y - wall;
        const double ix0 = x0 + wall / 2, iy0 = y0 + wall / 2, ix1 = x0 + w + wall / 2, iy1 = y0 + h + wall / 2;
        // Indexes both names and furniture, which have ten entries each.
        const int kind = rnd_.below(10);
        // Every fourth column and every fourth row of cells has bearing walls.
        const bool load_bearing = (col % 4 == 0) || (row % 4 == 0);

        // Walls: outer and inner outlines; some rooms have a rounded bay on the south wall.
        std::vector<dxf::LwVertex> outer = rect(x0, y0, x0 + pitch_x, y0 + pitch_y);
        // Drawn in every room, whether or not the target is already reached, so the random
        // sequence does not depend on how many entities get placed.
        if (rnd_.chance(0.2)) {
            outer = {{x0, y0}, {x0 + 1200, y0, 0, 0, -0.4}, {x0 + 2800, y0}, {x0 + pitch_x, y0},
                     {x0 + pitch_x, y0 + pitch_y}, {x0, y0 + pitch_y}};
        }
        using dxf::Tag;
        // Extended data groups: 1000 a string, 1040 a real, 1070 an integer.
        if (dxf::Entity* e = poly(load_bearing ? "MURS-PORTEURS" : "MURS", outer, true))
            e->set_xdata("KORVEL", {Tag::make_str(1000, load_bearing ? "Mur porteur" : "Mur"),
                                    Tag::make_real(1040, wall), Tag::make_int(1070, load_bearing ? 60 : 30)});
        // The suffix is row * 1000 + col: row 2, column 5 gives "2005".
        const std::string name = std::string(names[kind]) + " " + std::to_string(row * 1000 + col);
        const double area_m2 = (ix1 - ix0) * (iy1 - iy0) / 1e6;
        if (dxf::Entity* e = poly("CLOISONS", rect(ix0, iy0, ix1, iy1), true))
            e->set_xdata("KORVEL", {Tag::make_str(1000, d_->intern(name)), Tag::make_real(1040, area_m2),
                                    Tag::make_int(1070, kind)});

        // Floor hatches with their pattern definition lines, as drawing programs write them.
        dxf::HatchData hd;
        dxf::HatchPath path;
        // Per the DXF format, 1 marks an external boundary and 2 a polyline path.
        path.flags = 1 | 2;
        path.is_polyline = true;
        path.vertices = rect(ix0, iy0, ix1, iy1);
        hd.paths.push_back(path);
        auto pattern = [&](double angle, dxf::Vec3 base, dxf::Vec3 offset, std::vector<double> dashes) {
            dxf::PatternLine pl;
            pl.angle = angle;
            pl.base = base;
            pl.offset = offset;
            pl.dashes = std::move(dashes);
            hd.pattern_lines.push_back(pl);
        };
        const double s45 = std::sqrt(0.5);
        // Kind 8 is solid; 1, 3, 9 tiles; 0, 2, 4 parquet; 5, 6, 7 the ANSI hatches, crossed for
        // kind 6.
        if (kind == 8) {
            hd.pattern_name = "SOLID";
            hd.solid = true;
        } else if (kind == 1 || kind == 3 || kind == 9) {   // 300 mm tiles with joints
            hd.pattern_name = "CARRELAGE";
            pattern(0, {0, 0, 0}, {0, 300, 0}, {});
            pattern(90, {0, 0, 0}, {-300, 0, 0}, {});
            pattern(0, {0, 5, 0}, {0, 300, 0}, {295, -5});
            pattern(90, {5, 0, 0}, {-300, 0, 0}, {295, -5});
        } else if (kind == 0 || kind == 2 || kind == 4) {   // herringbone parquet
            hd.pattern_name = "PARQUET";
            hd.pattern_scale = 1.25;
            // With the 1.25 scale: board width b = 87.5 mm and length l = 525 mm.
            const double b = 70 * hd.pattern_scale, l = 420 * hd.pattern_scale;
            pattern(45, {0, 0, 0}, {-b * s45, b * s45, 0}, {l, -l});
            pattern(45, {b * s45, b * s45, 0}, {-b * s45, b * s45, 0}, {l, -l});
            pattern(135, {0, 0, 0}, {-b * s45, -b * s45, 0}, {l, -l});
            pattern(135, {-b * s45, b * s45, 0}, {-b * s45, -b * s45, 0}, {l, -l});
            pattern(45, {l * s45, l * s45, 0}, {-b * s45, b * s45, 0}, {b, -2 * l + b});
            pattern(135, {-l * s45, l * s45, 0}, {-b * s45, -b * s45, 0}, {b, -2 * l + b});
        } else {
            hd.pattern_name = kind == 6 ? "ANSI37" : "ANSI31";
            hd.pattern_scale = 50;
            pattern(45, {0, 0, 0}, {-3.175 * 50 * s45, 3.175 * 50 * s45, 0}, {});
            if (kind == 6) pattern(135, {0, 0, 0}, {-3.175 * 50 * s45, -3.175 * 50 * s45, 0}, {});
        }
        // Shifted here because hatch() shifts only the boundary vertices.
        if (!hd.solid) hd.seed_points.push_back(at({(ix0 + ix1) / 2, (iy0 + iy1) / 2, 0}));
        // Solid and tiled floors go on SOLS, the others on HACHURES.
        hatch(hd.solid || kind == 1 || kind == 3 || kind == 9 ? "SOLS" : "HACHURES", hd);

        // The walls' poché: the band between the outer and inner outlines.
        dxf::HatchData walls;
        walls.pattern_name = "ANSI31";
        walls.pattern_scale = 20;
        // Copies keep the polyline settings; the outer path is always the plain cell rectangle,
        // even when the wall polyline has a bay, and the inner one keeps the room outline with
        // only the polyline flag.
        dxf::HatchPath out_path = path, in_path = path;
        out_path.vertices = rect(x0, y0, x0 + pitch_x, y0 + pitch_y);
        in_path.flags = 2;
        walls.paths = {out_path, in_path};
        dxf::PatternLine poche;
        poche.angle = 45;
        poche.offset = {-3.175 * 20 * s45, 3.175 * 20 * s45, 0};
        walls.pattern_lines.push_back(poche);
        hatch(load_bearing ? "MURS-PORTEURS" : "MURS", walls);

        // Door on the west wall, one or two windows on the north wall.
        insert("PORTES", "PORTE", {x0 + wall / 2, y0 + 400 + rnd_.uniform(0, 1500), 0}, 0, rnd_.chance(0.5) ? 1 : -1);
        // One or two windows, the second 1700 mm further east.
        const int windows = 1 + rnd_.below(2);
        for (int k = 0; k < windows; ++k)
            insert("FENETRES", "FENETRE", {x0 + 500 + k * 1700 + rnd_.uniform(0, 300), y0 + pitch_y - wall, 0}, 0);

        // Furniture by kind of room.
        static const char* furniture[] = {"TABLE", "TABLE", "LIT", "LAVABO", "TABLE",
                                          "PRISE", "PRISE", "LAVABO", "LAVABO", "LAVABO"};
        // Bathrooms and WCs go on SANITAIRES, the kitchen on CUISINE, the rest on MOBILIER.
        insert(kind == 3 || kind == 8 ? "SANITAIRES" : (kind == 1 ? "CUISINE" : "MOBILIER"), furniture[kind],
               {ix0 + 600 + rnd_.uniform(0, 800), iy0 + 500 + rnd_.uniform(0, 600), 0}, rnd_.below(4) * 90.0);
        for (int k = 0; k < 3; ++k)
            insert("ELECTRICITE", "PRISE", {ix0 + 300 + k * 1200, iy0 + 120, 0}, 0);

        // Names and notes.
        if (dxf::Entity* e = text("NOMS-PIECES", name, {ix0 + 300, iy1 - 600, 0}, 180)) {
            // The alignment point given as group 11 below is what places the text once it is
            // centred.
            e->set_int(72, 1, "AcDbText");   // centred on its alignment point
            e->set_point(11, at({(ix0 + ix1) / 2, iy1 - 600, 0}), "AcDbText");
        }
        char area[64];
        // Two decimals with a dot, e.g. 13.97; the loop below turns every dot of the note into a
        // comma, giving 13,97.
        std::snprintf(area, sizeof area, "%.2f", (ix1 - ix0) * (iy1 - iy0) / 1e6);
        // MTEXT inline codes: \f sets the font, \P starts a paragraph, \A1 centres vertically.
        std::string note = std::string("{\\fArial|b1|i0|c0|p34;") + names[kind] + "}\\P\\A1;Surface : " + area +
                           " m²\\PSol : " + (kind == 3 ? "carrelage grès cérame" : "parquet chêne massif") +
                           "\\PHauteur : 2,50 m";
        for (char& c : note)
            if (c == '.') c = ',';
        mtext("TEXTES", note, {ix0 + 300, iy1 - 900, 0}, 100);
        if (rnd_.chance(0.3)) text("ANNOTATIONS", "Niveau +0,00", {ix1 - 1200, iy0 + 300, 0}, 80, 0);

        // Dimensions of the room.
        dimension({ix0, iy0, 0}, {ix1, iy0, 0}, {ix0, iy0 - 80, 0}, 0);
        dimension({ix0, iy0, 0}, {ix0, iy1, 0}, {ix0 - 80, iy0, 0}, 90);

        // Lighting: a ceiling light with its switch wiring.
        const dxf::Vec3 light{(ix0 + ix1) / 2, (iy0 + iy1) / 2, 0};
        // Group 420 gives the circle a 24-bit colour on top of its layer colour.
        if (dxf::Entity* e = circle("ECLAIRAGE", light, 150)) e->set_int(420, 0xFFB000, "AcDbEntity");
        // 106 is about 150 / sqrt 2, so the cross ends on the light's circle.
        line("ECLAIRAGE", {light.x - 106, light.y - 106, 0}, {light.x + 106, light.y + 106, 0});
        line("ECLAIRAGE", {light.x - 106, light.y + 106, 0}, {light.x + 106, light.y - 106, 0});
        // Centred 300 mm in from the west wall, its radius reaches the light's centre, which the
        // arc crosses at 0°.
        arc("ELECTRICITE", {ix0 + 300, light.y, 0}, light.x - ix0 - 300, -30, 30);
        // The wire stops at the light circle's west edge, 150 mm left of the centre.
        poly("RESEAUX", {{ix0 + 100, iy0 + 100}, {ix0 + 100, light.y}, {light.x - 150, light.y}}, false);

        // Heating and plumbing.
        poly("CHAUFFAGE", rect(ix1 - 1000, iy1 - 120, ix1 - 200, iy1 - 40), true);
        if (kind == 1 || kind == 3 || kind == 8 || kind == 9) {
            circle("PLOMBERIE", {ix1 - 150, iy0 + 150, 0}, 50);
            // Runs south past the inner outline to a wall thickness below it.
            line("PLOMBERIE", {ix1 - 150, iy0 + 150, 0}, {ix1 - 150, iy0 - wall, 0});
            arc("PLOMBERIE", {ix1 - 150, iy0 + 150, 0}, 80, 0, 270);
        }
        circle("VENTILATION", {ix1 - 300, iy1 - 300, 0}, 62.5);

        // Floor joints every 600 mm on hatched rooms, columns at grid corners, axis lines.
        // A built-in cupboard or counter with rounded ends along the east wall.
        const double cx = ix1 - 650, cy = iy0 + 700 + rnd_.uniform(0, 400), len = 1200 + rnd_.uniform(0, 600);
        poly(kind == 1 ? "CUISINE" : "MOBILIER",
             {{cx, cy}, {cx + 300, cy}, {cx + 600, cy, 0, 0, 0.4142}, {cx + 600, cy + len}, {cx + 300, cy + len},
              {cx, cy + len, 0, 0, 0.4142}, {cx, cy + len - 300}, {cx, cy + 300}},
             true);
        // Joints every 900 mm while under 100 mm from the north side: three per room, at 900, 1800
        // and 2700 mm.
        for (double y = iy0 + 900; y < iy1 - 100; y += 900)
            if (dxf::Entity* e = line("SOLS", {ix0, y, 0}, {ix1, y, 0})) {
                // Entity-level colour and lineweight override the SOLS layer's.
                e->set_color(8);
                e->set_lineweight(9);
            }
        // Only at cells where both column and row are multiples of 4; the label counts these
        // columns, so column 8 is axis "3".
        if (load_bearing && col % 4 == 0 && row % 4 == 0) {
            poly("POTEAUX", rect(x0 - 150, y0 - 150, x0 + 150, y0 + 150), true);
            line("AXES", {x0, y0 - 600, 0}, {x0, y0 + 600, 0});
            line("AXES", {x0 - 600, y0, 0}, {x0 + 600, y0, 0});
            circle("AXES", {x0 - 800, y0, 0}, 200);
            text("AXES", std::to_string(col / 4 + 1), {x0 - 850, y0 - 50, 0}, 100);
        }
        if (kind == 6 && rnd_.chance(0.5)) {   // stairs in some corridors
            // Twelve treads 250 mm apart, from 300 to 3050 mm above the inner south side, within
            // the 3484.25 mm room.
            for (int k = 0; k < 12; ++k)
                line("ESCALIERS", {ix0 + 400, iy0 + 300 + k * 250, 0}, {ix0 + 1400, iy0 + 300 + k * 250, 0});
            poly("ESCALIERS", {{ix0 + 900, iy0 + 300}, {ix0 + 900, iy0 + 3000}}, false);
        }
    }

    // count_ is compared with target_ before each entity is added.
    std::size_t target_, count_ = 0;
    std::unique_ptr<dxf::Drawing> d_;
    // A fixed seed, so the same target always gives the same drawing.
    Random rnd_{0x4b6f7276656cULL};
};

// "R2018" or "AC1032" -> the version code; empty when not writable.
inline std::string_view version_code(std::string_view name)
{
    static const std::pair<std::string_view, std::string_view> versions[] = {
        {"R2000", dxf::R2000}, {"R2004", dxf::R2004}, {"R2007", dxf::R2007},
        {"R2010", dxf::R2010}, {"R2013", dxf::R2013}, {"R2018", dxf::R2018}};
    // Matches either the release name or the version code, ignoring case, and always returns the
    // code.
    for (const auto& [n, code] : versions)
        if (dxf::iequals(name, n) || dxf::iequals(name, code)) return code;
    // An empty view tells the caller the name is not one of the six writable versions.
    return {};
}

inline std::unique_ptr<dxf::Drawing> generate(std::size_t entities, std::string_view version = dxf::R2018)
{
    // The generator is a temporary: the drawing outlives it because build() hands it over.
    return Generator(entities, version).build();
}

}  // namespace plan
