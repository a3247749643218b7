// Creating entities and typed access to the entity types the program uses.
#pragma once

#include "drawing.h"

#include <string>
#include <vector>

namespace dxf {

// Creation: each makes a complete entity of the type with the subclass markers its version
// needs and attaches it to `layout`. Angles in degrees except ellipse parameters (radians).
Entity* add_line(Layout& layout, Vec3 start, Vec3 end);
Entity* add_circle(Layout& layout, Vec3 center, double radius);
Entity* add_arc(Layout& layout, Vec3 center, double radius, double start_angle, double end_angle);
Entity* add_point(Layout& layout, Vec3 location);
Entity* add_text(Layout& layout, std::string_view text, Vec3 insert, double height = 2.5, double rotation = 0.0);
Entity* add_mtext(Layout& layout, std::string_view text, Vec3 insert, double char_height = 2.5,
                  int attachment = 7, double rotation = 0.0);
Entity* add_ellipse(Layout& layout, Vec3 center, Vec3 major_axis, double ratio, double start_param = 0.0,
                    double end_param = 6.283185307179586);
Entity* add_solid(Layout& layout, Vec3 p1, Vec3 p2, Vec3 p3, Vec3 p4);
Entity* add_blockref(Layout& layout, std::string_view block_name, Vec3 insert, double xscale = 1.0,
                     double yscale = 1.0, double rotation = 0.0);
// A construction line through `base`, infinite both ways, and a ray from `base`; the direction is
// stored as the unit vector readers expect.
Entity* add_xline(Layout& layout, Vec3 base, Vec3 direction);
Entity* add_ray(Layout& layout, Vec3 base, Vec3 direction);

struct LwVertex {
    double x = 0, y = 0, start_width = 0, end_width = 0, bulge = 0;
};
Entity* add_lwpolyline(Layout& layout, const std::vector<LwVertex>& vertices, bool closed = false);
std::vector<LwVertex> lwpolyline_vertices(const Entity& e);
void set_lwpolyline_vertices(Entity& e, const std::vector<LwVertex>& vertices);
bool is_closed(const Entity& e);   // LWPOLYLINE or POLYLINE flag 70 bit 1
void set_closed(Entity& e, bool closed);

// POLYLINE with VERTEX children (2-D or 3-D); x, y, widths and bulge of each vertex.
std::vector<LwVertex> polyline_vertices(const Entity& e);

// SPLINE
struct SplineData {
    int degree = 3;
    int flags = 0;                  // 70: 1 closed, 2 periodic, 4 rational, 8 planar
    std::vector<double> knots;
    std::vector<Vec3> control_points;
    std::vector<double> weights;    // empty when all are 1
    std::vector<Vec3> fit_points;
};
SplineData spline_data(const Entity& e);
// A spline through the fit points, with the control points and knots that make every reader
// draw it through them.
Entity* add_spline(Layout& layout, const std::vector<Vec3>& fit_points, int degree = 3);
Entity* add_spline_control(Layout& layout, const SplineData& data);

// LEADER vertices (group 10).
std::vector<Vec3> leader_vertices(const Entity& e);

// HATCH boundary paths and pattern definition lines.
struct HatchEdge {
    enum Type { Line = 1, Arc = 2, Ellipse = 3, Spline = 4 } type = Line;
    Vec3 start, end;                       // line
    Vec3 center;                           // arc, ellipse
    double radius = 0;                     // arc
    Vec3 major_axis;                       // ellipse (relative to centre)
    double ratio = 1;                      // ellipse
    double start_angle = 0, end_angle = 0; // degrees (arc, ellipse)
    bool ccw = true;
    SplineData spline;                     // spline edge
};
struct HatchPath {
    int flags = 0;                         // 92: 1 external, 2 polyline, 16 outermost ...
    bool is_polyline = false;
    std::vector<LwVertex> vertices;        // polyline path (x, y, bulge)
    bool closed = true;
    std::vector<HatchEdge> edges;          // edge path
};
struct PatternLine {
    double angle = 0;                      // degrees
    Vec3 base, offset;
    std::vector<double> dashes;
};
struct HatchData {
    std::string pattern_name;
    bool solid = false;
    int style = 0;                         // 75
    int pattern_type = 1;                  // 76
    double pattern_angle = 0, pattern_scale = 1;
    std::vector<HatchPath> paths;
    std::vector<PatternLine> pattern_lines;
    std::vector<Vec3> seed_points;
};
HatchData hatch_data(const Entity& e);
Entity* add_hatch(Layout& layout, const HatchData& data);
// Rewrites the whole AcDbHatch subclass from `data` (keeps the common tags and extended data).
void set_hatch_data(Entity& e, const HatchData& data);

// MTEXT: the full text (groups 3 then 1) and the plain text without formatting codes.
std::string mtext_text(const Entity& e);
std::string mtext_plain_text(const Entity& e);
// The distance between the baselines of an MTEXT's lines at line spacing 1, in character heights.
inline constexpr double MTEXT_LINE_PITCH = 5.0 / 3.0;
// The content that shows `plain` as it is: line breaks as paragraph breaks, the backslash and
// braces escaped, so that mtext_plain_text gives `plain` back.
std::string mtext_from_plain(std::string_view plain);
// Replaces the text, split into groups 3 and 1 as the format requires.
void set_mtext_text(Entity& e, std::string_view text);

// DIMENSION definition points and type without flag bits.
int dimension_type(const Entity& e);

// INSERT attributes (ATTRIB children).
std::vector<Entity*> insert_attribs(const Entity& e);

}  // namespace dxf
