/*
 * Builds the table of standard hatch patterns once, on first use, and turns a pattern's definition
 * lines into the lines a HATCH stores. Most patterns are written out as literal line families. The
 * stone and dot textures are generated by add_stone and add_dots, which turn polygons and points
 * on a square tile into line families that recur exactly once per tile. standard_patterns owns the
 * table until the program exits, so the pointers find_standard_pattern returns stay valid.
 * pattern_lines_of applies a hatch's scale and angle to one definition.
 */
#include "patterns.h"

#include <cmath>
#include <numeric>

namespace dxf {

namespace {

constexpr double kPi = 3.14159265358979323846;

using L = PatternDefLine;

// Closed outlines repeated on a square tile of side `tile`: each edge becomes a line family whose
// direction is a lattice direction of the tile, so the edge recurs exactly once per tile. The
// vertices are given on a grid of `grid` steps per tile side.
struct GridPoint { int i, j; };

// Each edge p→q is reduced to its primitive lattice step (a, b) = (di, dj)/g. The family through p
// runs along (a, b) and repeats along itself every tile·|(a, b)|. It steps to the next line by
// tile·(pp, qq), the second basis vector, so each lattice translate of the edge is drawn once and
// only once.
void add_stone(std::vector<L>& out, const std::vector<GridPoint>& poly, int grid, double tile)
{
    const double step = tile / grid;
    for (std::size_t k = 0; k < poly.size(); ++k) {
        const GridPoint p = poly[k], q = poly[(k + 1) % poly.size()];
        const int di = q.i - p.i, dj = q.j - p.j;
        const int g = std::gcd(std::abs(di), std::abs(dj));
        // A repeated vertex gives a zero edge with no direction, so it is skipped. The polygon
        // closes through the wrap of k + 1, so no vertex needs repeating.
        if (g == 0) continue;
        const long a = di / g, b = dj / g;
        // v = (pp, qq) with a*qq - b*pp = 1 completes (a, b) to a basis of the integer lattice.
        long pp = 0, qq = 0;
        {
            // Extended Euclid on (a, b), whose gcd is 1: the loop keeps a*old_s + b*old_t ==
            // old_r. Division truncating toward zero can end with old_r = −1, and multiplying by
            // old_r makes a*qq − b*pp = old_r² = 1 either way. For (5, −1): quo = −5, the loop
            // ends at old_r = −1, old_s = 0, old_t = 1, so qq = 0 and pp = 1.
            long old_r = a, r = b, old_s = 1, s = 0, old_t = 0, t = 1;
            while (r != 0) {
                const long quo = old_r / r;
                long tmp = old_r - quo * r; old_r = r; r = tmp;
                tmp = old_s - quo * s; old_s = s; s = tmp;
                tmp = old_t - quo * t; old_t = t; t = tmp;
            }
            // a*old_s + b*old_t = old_r = +-1
            qq = old_s * old_r;
            pp = -old_t * old_r;
        }
        // Example edge (2,2)→(7,1), grid 20, tile 1: a = 5, b = −1, len_ab = √26 ≈ 5.099, angle ≈
        // −11.3°. The family repeats every 5.099 along itself, with a dash of 0.255 (the edge) and
        // a gap of 4.844, which together fill the period.
        const double len_ab = std::hypot(double(a), double(b));
        const double ux = a / len_ab, uy = b / len_ab;
        const double period = tile * len_ab;
        const double edge = step * g * len_ab;
        L line;
        line.angle = std::atan2(double(b), double(a)) * 180.0 / kPi;
        line.base_x = p.i * step;
        line.base_y = p.j * step;
        // shift and spacing are tile·(pp, qq) measured along and across the unit direction.
        // spacing reduces to tile/len_ab because a*qq − b*pp = 1, so it is always positive. For
        // the example edge: shift ≈ 0.981, spacing ≈ 0.196.
        line.shift = tile * (pp * ux + qq * uy);
        line.spacing = tile * (qq * ux - pp * uy);
        line.dashes = {edge, -(period - edge)};
        out.push_back(std::move(line));
    }
}

// Each dot becomes a horizontal family through it, with lines a tile apart and a zero-length dash
// followed by a gap of one tile. The dot therefore recurs once per tile in both directions.
void add_dots(std::vector<L>& out, const std::vector<GridPoint>& dots, int grid, double tile)
{
    for (const GridPoint d : dots)
        out.push_back({0.0, d.i * tile / grid, d.j * tile / grid, 0.0, tile, {0.0, -tile}});
}

// Generated textures on a 20-step grid: GRAVEL has four stones on a unit tile, AR-CONC four
// triangles and seven dots on a tile of 2, and AR-SAND nine dots on a tile of 0.75.
std::vector<L> gravel()
{
    std::vector<L> v;
    add_stone(v, {{2, 2}, {7, 1}, {9, 5}, {6, 8}, {2, 6}}, 20, 1.0);
    add_stone(v, {{12, 3}, {17, 2}, {18, 7}, {13, 8}}, 20, 1.0);
    add_stone(v, {{4, 11}, {9, 10}, {10, 15}, {5, 17}, {2, 14}}, 20, 1.0);
    add_stone(v, {{13, 12}, {18, 11}, {19, 16}, {15, 18}, {12, 16}}, 20, 1.0);
    return v;
}

std::vector<L> concrete()
{
    std::vector<L> v;
    add_stone(v, {{2, 2}, {8, 3}, {4, 7}}, 20, 2.0);
    add_stone(v, {{11, 9}, {16, 12}, {10, 14}}, 20, 2.0);
    add_stone(v, {{13, 2}, {18, 1}, {17, 5}}, 20, 2.0);
    add_stone(v, {{3, 13}, {7, 17}, {1, 18}}, 20, 2.0);
    add_dots(v, {{10, 3}, {6, 10}, {15, 7}, {19, 15}, {9, 18}, {2, 9}, {13, 17}}, 20, 2.0);
    return v;
}

std::vector<L> sand()
{
    std::vector<L> v;
    add_dots(v, {{1, 2}, {7, 1}, {14, 4}, {4, 8}, {11, 9}, {17, 11}, {2, 15}, {9, 16}, {15, 18}}, 20, 0.75);
    return v;
}

// Each initialiser lists the PatternDefLine fields in order: angle, base_x, base_y, shift,
// spacing, dashes. An empty dash list draws a continuous line, and SOLID has no lines at all.
std::vector<PatternDef> build()
{
    const double r3 = std::sqrt(3.0);
    std::vector<PatternDef> p;
    p.push_back({"SOLID", "Aplat plein", {}});
    p.push_back({"ANSI31", "ANSI fer, brique, pierre", {{45, 0, 0, 0, 0.125, {}}}});
    p.push_back({"ANSI32", "ANSI acier", {{45, 0, 0, 0, 0.375, {}}, {45, 0.176776695, 0, 0, 0.375, {}}}});
    p.push_back({"ANSI33", "ANSI bronze, laiton, cuivre",
                 {{45, 0, 0, 0, 0.25, {}}, {45, 0.176776695, 0, 0, 0.25, {0.125, -0.0625}}}});
    p.push_back({"ANSI34", "ANSI plastique, caoutchouc",
                 {{45, 0, 0, 0, 0.75, {}}, {45, 0.176776695, 0, 0, 0.75, {}},
                  {45, 0.353553391, 0, 0, 0.75, {}}, {45, 0.530330086, 0, 0, 0.75, {}}}});
    p.push_back({"ANSI35", "ANSI brique réfractaire",
                 {{45, 0, 0, 0, 0.25, {}}, {45, 0.176776695, 0, 0, 0.25, {0.3125, -0.0625, 0, -0.0625}}}});
    p.push_back({"ANSI36", "ANSI marbre, ardoise, verre", {{45, 0, 0, 0.21875, 0.125, {0.3125, -0.0625, 0, -0.0625}}}});
    p.push_back({"ANSI37", "ANSI plomb, zinc, magnésium", {{45, 0, 0, 0, 0.125, {}}, {135, 0, 0, 0, 0.125, {}}}});
    p.push_back({"ANSI38", "ANSI aluminium",
                 {{45, 0, 0, 0, 0.125, {}}, {135, 0, 0, 0.25, 0.125, {0.3125, -0.1875}}}});
    p.push_back({"NET", "Quadrillage horizontal et vertical", {{0, 0, 0, 0, 0.125, {}}, {90, 0, 0, 0, 0.125, {}}}});
    p.push_back({"NET3", "Quadrillage à 0, 60 et 120 degrés",
                 {{0, 0, 0, 0, 0.125, {}}, {60, 0, 0, 0, 0.125, {}}, {120, 0, 0, 0, 0.125, {}}}});
    p.push_back({"BRICK", "Maçonnerie de briques",
                 {{0, 0, 0, 0, 0.25, {}}, {90, 0, 0, 0, 0.5, {0.25, -0.25}}, {90, 0.25, 0, 0, 0.5, {-0.25, 0.25}}}});
    const double hs = 0.1875, hd = 0.1875 / r3;   // hexagon side 0.125: rows 0.1875 apart along the line
    p.push_back({"HONEY", "Nid d'abeille",
                 {{0, 0, 0, hs, hd, {0.125, -0.25}}, {120, 0, 0, hs, hd, {0.125, -0.25}},
                  {60, 0, 0, hs, hd, {-0.25, 0.125}}}});
    p.push_back({"AR-CONC", "Beton : granulats et points", concrete()});
    p.push_back({"GRAVEL", "Gravier", gravel()});
    p.push_back({"EARTH", "Terre",
                 {{0, 0, 0, 0.25, 0.25, {0.25, -0.25}}, {0, 0, 0.09375, 0.25, 0.25, {0.25, -0.25}},
                  {0, 0, 0.1875, 0.25, 0.25, {0.25, -0.25}}, {90, 0.03125, 0.21875, 0.25, 0.25, {0.25, -0.25}},
                  {90, 0.125, 0.21875, 0.25, 0.25, {0.25, -0.25}}, {90, 0.21875, 0.21875, 0.25, 0.25, {0.25, -0.25}}}});
    p.push_back({"AR-SAND", "Sable : points", sand()});
    p.push_back({"CLAY", "Argile",
                 {{0, 0, 0, 0, 0.1875, {}}, {0, 0, 0.03125, 0, 0.1875, {}}, {0, 0, 0.0625, 0, 0.1875, {}},
                  {0, 0, 0.125, 0, 0.1875, {0.1875, -0.125}}}});
    p.push_back({"STEEL", "Acier", {{45, 0, 0, 0, 0.125, {}}, {45, 0, 0.0625, 0, 0.125, {}}}});
    p.push_back({"INSUL", "Isolant",
                 {{0, 0, 0, 0, 0.375, {}}, {0, 0, 0.125, 0, 0.375, {0.125, -0.125}},
                  {0, 0, 0.25, 0, 0.375, {0.125, -0.125}}}});
    p.push_back({"PLAST", "Plastique",
                 {{0, 0, 0, 0, 0.25, {}}, {0, 0, 0.03125, 0, 0.25, {}}, {0, 0, 0.0625, 0, 0.25, {}}}});
    p.push_back({"GRASS", "Herbe",
                 {{90, 0, 0, 0.707106781, 0.707106781, {0.1875, -1.226713563}},
                  {45, 0, 0, 0, 1, {0.1875, -0.8125}}, {135, 0, 0, 0, 1, {0.1875, -0.8125}}}});
    p.push_back({"DOTS", "Points", {{0, 0, 0, 0.03125, 0.0625, {0, -0.0625}}}});
    p.push_back({"SQUARE", "Petits carrés alignés",
                 {{0, 0, 0, 0, 0.125, {0.125, -0.125}}, {90, 0, 0, 0, 0.125, {0.125, -0.125}}}});
    // The horizontal family sits one height up and half a side left, and all three families repeat
    // every two heights.
    const double th = 0.1875 * r3 / 2;   // triangle height
    p.push_back({"TRIANG", "Triangles équilatéraux",
                 {{60, 0, 0, 0.1875, 2 * th, {0.1875, -0.1875}}, {120, 0, 0, 0.1875, 2 * th, {0.1875, -0.1875}},
                  {0, -0.09375, th, 0.1875, 2 * th, {0.1875, -0.1875}}}});
    const double sh = 0.125 * r3 / 2;
    p.push_back({"STARS", "Étoiles à six branches",
                 {{0, 0, 0, 0, 2 * sh, {0.125, -0.125}}, {60, 0, 0, 0, 2 * sh, {0.125, -0.125}},
                  {120, 0.0625, sh, 0, 2 * sh, {0.125, -0.125}}}});
    p.push_back({"ANGLE", "Cornière d'acier",
                 {{0, 0, 0, 0, 0.275, {0.2, -0.075}}, {90, 0, 0, 0, 0.275, {0.2, -0.075}}}});
    p.push_back({"ZIGZAG", "Escalier",
                 {{0, 0, 0, 0.125, 0.125, {0.125, -0.125}}, {90, 0.125, 0, 0.125, 0.125, {0.125, -0.125}}}});
    return p;
}

}  // namespace

// A function-local static is built on the first call, with thread-safe initialisation, and kept
// until exit, so references and pointers into it never dangle.
const std::vector<PatternDef>& standard_patterns()
{
    static const std::vector<PatternDef> defs = build();
    return defs;
}

// Linear scan in table order; returns the first entry whose name matches ignoring case.
const PatternDef* find_standard_pattern(std::string_view name)
{
    for (const PatternDef& d : standard_patterns())
        if (iequals(d.name, name)) return &d;
    return nullptr;
}

// The base point is turned by the hatch angle and then scaled. The offset (shift along, spacing
// across) is given in the line's own frame, so it is turned by the line's full angle l.angle +
// angle. Example: a 45° line with spacing 0.125, hatch angle 0 and scale 1 gives an offset of
// about (−0.0884, 0.0884).
std::vector<PatternLine> pattern_lines_of(const PatternDef& def, double scale, double angle)
{
    std::vector<PatternLine> out;
    out.reserve(def.lines.size());
    const double ra = angle * kPi / 180.0;
    const double ca = std::cos(ra), sa = std::sin(ra);
    for (const PatternDefLine& l : def.lines) {
        PatternLine pl;
        // fmod keeps the sign of its argument, so a negative sum is brought back into [0, 360).
        // For example, 45 + (−90) gives −45, which becomes 315.
        pl.angle = std::fmod(l.angle + angle, 360.0);
        if (pl.angle < 0) pl.angle += 360.0;
        pl.base = {(l.base_x * ca - l.base_y * sa) * scale, (l.base_x * sa + l.base_y * ca) * scale, 0};
        const double la = (l.angle + angle) * kPi / 180.0;
        const double c = std::cos(la), s = std::sin(la);
        pl.offset = {(l.shift * c - l.spacing * s) * scale, (l.shift * s + l.spacing * c) * scale, 0};
        for (double d : l.dashes) pl.dashes.push_back(d * scale);
        out.push_back(std::move(pl));
    }
    return out;
}

}  // namespace dxf
