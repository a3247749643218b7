// The drawing's entities read as plane geometry: value types in drawing coordinates (x, y), and
// the pure computations on them (placements of block references, angles, intersections). Every
// reader of entity geometry goes through here, so display, snaps and extents agree.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <optional>
#include <variant>
#include <vector>

namespace dxf {
class Entity;
class Layout;
}  // namespace dxf

namespace korvel {

// What an entity is, as far as geometry goes.
enum class EntityKind {
    Line, Circle, Arc, LwPolyline, Polyline, Point, Text, MText, Ellipse, Spline,
    BlockReference, Dimension, Hatch, Solid, Leader, Other
};
EntityKind kind_of(const dxf::Entity& e);

struct Segment {
    QPointF a, b;
};

// From `start` counter-clockwise to `end`, in degrees within [0, 360); equal angles make the
// whole circle.
struct Arc {
    QPointF center;
    double radius = 0;
    double start = 0;
    double end = 0;
};

struct Circle {
    QPointF center;
    double radius = 0;
};

using Piece = std::variant<Segment, Arc, Circle>;

// An entity's snapping geometry: its straight and circular pieces in drawing order (a polyline's
// bulged segments are arcs), and the one point of a point or a text.
struct Geometry {
    std::vector<Piece> pieces;
    std::optional<QPointF> location;
};

// The geometry of a line, circle, arc, polyline (either kind), point, text or multi-line text;
// the standing segment of a construction line or a ray, the edges of faces and meshes
// (wireframe.h), the lines of multileaders and multilines (mline.h, multileader.h), the frames
// of images and wipeouts (raster.h) and the graphics of unknown kinds (proxy_graphics.h); empty
// for the other kinds (block references are expanded by their placements). None when the entity
// lacks the data its kind needs.
std::optional<Geometry> geometry_of(const dxf::Entity& e);
// The same into `out`, whose storage is reused (false, and `out` left partial, when unreadable):
// for readers of many entities in a row.
bool read_geometry(const dxf::Entity& e, Geometry& out);

// Where the entity's own coordinates (its object coordinate system, group 210) lie in the
// drawing's plane; none when they are the drawing's (the +z extrusion, world-coordinate types).
// The mirrored extrusion (0, 0, -1) of older writers turns x round.
std::optional<QTransform> ocs_transform(const dxf::Entity& e);

// An ellipse or a spline as points within `deviation`, its ends included; none for other kinds
// or for data that makes no curve.
std::optional<std::vector<QPointF>> flattened_curve(const dxf::Entity& e, double deviation);

// The block a reference names, or none when it names no block of its drawing.
const dxf::Layout* referenced_block(const dxf::Entity& insert);
// How the reference places its block: one transform per cell of its grid (columns, then rows; a
// single insertion has one cell). Each takes a point of the block to the drawing: base point
// removed, scaled, moved to its cell, rotated counter-clockwise, moved to the insertion point.
std::vector<QTransform> block_placements(const dxf::Entity& insert);

// The larger of the transform's x and y scales: what a radius is multiplied by.
double uniform_scale(const QTransform& m);
// The piece as the transform shows it. A circle or arc keeps its shape with the uniform scale;
// an arc's range follows the rotation, and turns round under a mirror.
Piece mapped(const Piece& piece, const QTransform& m);

// The arc that a polyline segment from `a` to `b` with the bulge of `a` follows; a straight
// segment when the bulge is zero.
Piece bulge_piece(QPointF a, QPointF b, double bulge);

// Angles in degrees in [0, 360), negative ones included.
double normalized_degrees(double degrees);
// The direction of `point` seen from `center`, in [0, 360).
double angle_of(QPointF center, QPointF point);
// The counter-clockwise sweep of the arc; equal angles sweep 360.
double arc_span(double start_deg, double end_deg);
// True when the angle lies in the sector swept counter-clockwise from start to end; the
// tolerance widens the sector at its end only.
bool angle_in_arc(double start_deg, double end_deg, double angle_deg, double tol = 1e-6);
QPointF point_at(QPointF center, double radius, double degrees);

// The straight pieces of an entity and its circle or arc (none for other kinds).
std::vector<Segment> segments_of(const dxf::Entity& e);
std::optional<Piece> curve_of(const dxf::Entity& e);

// Where segment a1a2 crosses segment b1b2 (zero or one point); `extended`, where their infinite
// lines cross. Parallel segments give nothing.
std::vector<QPointF> intersect_segments(QPointF a1, QPointF a2, QPointF b1, QPointF b2, bool extended = false);
std::optional<QPointF> line_intersection(QPointF p1, QPointF p2, QPointF p3, QPointF p4);
// Where two pieces cross: points on both, arcs within their sectors. `extended` takes straight
// segments as their infinite lines (arcs stay within their sectors).
std::vector<QPointF> intersect(const Piece& a, const Piece& b, bool extended = false);
// Every point where the pieces of one entity cross those of the other, in the order of a's
// pieces, then b's. Duplicates are kept.
std::vector<QPointF> intersect_entities(const dxf::Entity& a, const dxf::Entity& b);

// The length of the segment that stands for a ray.
inline constexpr double RAY_LENGTH = 1e7;

// A construction line (XLINE), infinite both ways, or a ray (RAY), infinite from its base point
// along its unit direction. Snapping and intersections take it as the segment of RAY_LENGTH each
// way it runs; the view draws only its part inside the visible area.
struct InfiniteLine {
    QPointF base;
    QPointF direction;
    bool ray = false;
};
// None for other kinds, and for a direction of zero length.
std::optional<InfiniteLine> infinite_line_of(const dxf::Entity& e);
// The segment that stands for it in snapping and intersections.
Segment standing_segment(const InfiniteLine& line);
// Its part inside `rect`; none when it misses the rectangle.
std::optional<Segment> visible_part(const InfiniteLine& line, const QRectF& rect);
// The points strictly ahead of `origin` where the half-line along `direction` meets the entity.
std::vector<QPointF> intersect_ray(QPointF origin, QPointF direction, const dxf::Entity& e);

}  // namespace korvel
