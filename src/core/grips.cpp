/*
 * Finds the draggable points of lines, circles, arcs, lightweight polylines, texts, block
 * references and points, applies the drag of one such point to the entity's data, and turns a
 * finished drag into one undo command. The grips of most types are read in the entity's own
 * coordinates and taken to the drawing through Plane; a drag maps its target back the other way
 * before writing it. A drag changes the entity in place, so grip_snapshot must be taken before the
 * first drag_grip. grip_command then compares the dragged state with that snapshot, puts the
 * snapshot back and returns a command that reapplies the change.
 */
#include "grips.h"

#include "edit_commands.h"
#include "freehand.h"
#include "geometry.h"

#include "dxf/attributes.h"
#include "dxf/entities.h"
#include "dxf/operations.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace korvel {

namespace {

// The attributes a grip can change, in the order a drag's changes are recorded. A move brings an
// entity of the mirrored extrusion to the drawing's own plane.
constexpr std::array<std::string_view, 10> GRIP_ATTRIBUTES = {"start",  "end",         "center",   "radius",
                                                              "start_angle", "end_angle", "insert", "align_point",
                                                              "location", "extrusion"};

// The entity's own coordinates and the drawing's: the two are the same but under an extrusion.
struct Plane {
    // Empty when the entity's coordinates are the drawing's, so to_world and to_own hand the point
    // back unchanged.
    std::optional<QTransform> ocs;
    explicit Plane(const dxf::Entity& e) : ocs(ocs_transform(e)) {}
    QPointF to_world(QPointF p) const { return ocs ? ocs->map(p) : p; }
    // None for a plane seen edge-on, where no point of the drawing is on it.
    std::optional<QPointF> to_own(QPointF p) const
    {
        if (!ocs) return p;
        bool invertible = false;
        const QTransform back = ocs->inverted(&invertible);
        if (!invertible) return std::nullopt;
        return back.map(p);
    }
};

// Grips work in the plane only; z is dropped here and kept apart where a point is written back.
QPointF planar(const dxf::Vec3& v) { return {v.x, v.y}; }

std::optional<QPointF> point_of(const dxf::Entity& e, int code)
{
    const std::optional<dxf::Vec3> p = e.get_point(code);
    if (!p) return std::nullopt;
    return planar(*p);
}

// The index N of a vertex role "vN"; none for another role.
std::optional<std::size_t> vertex_index(const QString& role)
{
    // "v12" gives 12; a role such as "vx", whose rest is not a whole number, gives none.
    if (!role.startsWith('v')) return std::nullopt;
    bool ok = false;
    const qulonglong n = role.mid(1).toULongLong(&ok);
    if (!ok) return std::nullopt;
    return static_cast<std::size_t>(n);
}

void circle_grips(const dxf::Entity& e, const Plane& plane, std::vector<Grip>& out)
{
    const std::optional<QPointF> c = point_of(e, 10);
    if (!c) return;
    // A missing radius counts as 1, and missing arc angles as 0 and 360.
    const double r = e.get_real(40).value_or(1.0);
    out.push_back({QStringLiteral("center"), plane.to_world(*c), GripKind::Move});
    if (e.type() == "CIRCLE") {
        for (int i = 0; i < 4; ++i)
            out.push_back({QStringLiteral("r%1").arg(i), plane.to_world(point_at(*c, r, 90.0 * i)), GripKind::Edit});
        return;
    }
    const double start = e.get_real(50).value_or(0.0), end = e.get_real(51).value_or(360.0);
    out.push_back({QStringLiteral("start"), plane.to_world(point_at(*c, r, start)), GripKind::Edit});
    out.push_back({QStringLiteral("end"), plane.to_world(point_at(*c, r, end)), GripKind::Edit});
    // The radius grip sits at the middle of the counter-clockwise sweep: start 30, end 90 gives a
    // span of 60 and a grip at 60 degrees.
    out.push_back({QStringLiteral("radius"), plane.to_world(point_at(*c, r, start + arc_span(start, end) / 2)),
                   GripKind::Edit});
}

// Grows `box` by the segment from vertex i to the next one, and `pad` by what its arc and widths
// reach beyond the chord.
void take_segment(const std::vector<dxf::LwVertex>& v, std::size_t i, std::size_t next, QRectF& box, double& pad)
{
    const QPointF a(v[i].x, v[i].y), b(v[next].x, v[next].y);
    box |= QRectF(a, b).normalized();
    const double chord = std::hypot(b.x() - a.x(), b.y() - a.y()), bulge = std::abs(v[i].bulge);
    // An arc stays within its sagitta of the chord up to a half circle, within its diameter beyond.
    const double reach = bulge <= 1 ? bulge * chord / 2 : chord * (1 + bulge * bulge) / (2 * bulge);
    // Half of a width reaches past the centre line, so the pad covers the widest end met.
    pad = std::max({pad, reach, v[i].start_width / 2, v[i].end_width / 2, v[next].start_width / 2});
}

void take_neighbours(const std::vector<dxf::LwVertex>& v, std::size_t n, bool closed, QRectF& box, double& pad)
{
    const std::size_t count = v.size();
    // The wrapped index joins the first vertex to the last on a closed polyline. With 5 vertices
    // and n = 0, it takes segments 4→0 and 0→1; an open polyline takes only 0→1.
    if (n > 0 || closed) take_segment(v, (n + count - 1) % count, n, box, pad);
    if (n + 1 < count || closed) take_segment(v, n, (n + 1) % count, box, pad);
}

std::optional<QPointF> grip_point(const dxf::Entity& e, const QString& role)
{
    // All grips are recomputed to find the role. A role grip_points does not produce, for example
    // on a freehand trace or a polyline past MAX_VERTEX_GRIPS, gives none.
    for (const Grip& g : grip_points(e))
        if (g.role == role) return g.point;
    return std::nullopt;
}

bool same_vertices(const std::vector<dxf::LwVertex>& a, const std::vector<dxf::LwVertex>& b)
{
    // The vertices must match exactly, field by field; lists of different lengths are never equal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const dxf::LwVertex& u, const dxf::LwVertex& v) {
        return u.x == v.x && u.y == v.y && u.start_width == v.start_width && u.end_width == v.end_width &&
               u.bulge == v.bulge;
    });
}

std::vector<std::pair<std::string_view, dxf::Value>> grip_values(const dxf::Entity& e)
{
    std::vector<std::pair<std::string_view, dxf::Value>> out;
    // The pairs follow GRIP_ATTRIBUTES and skip attributes the entity lacks, so two reads of the
    // same entity pair up by index.
    for (const std::string_view name : GRIP_ATTRIBUTES)
        if (std::optional<dxf::Value> v = dxf::get_attribute(e, name)) out.emplace_back(name, std::move(*v));
    return out;
}

}  // namespace

std::vector<Grip> grip_points(const dxf::Entity& e)
{
    std::vector<Grip> out;
    const std::string_view type = e.type();
    const Plane plane(e);
    if (type == "LINE") {
        const std::optional<QPointF> a = point_of(e, 10), b = point_of(e, 11);
        if (!a || !b) return out;
        out.push_back({QStringLiteral("start"), *a, GripKind::Edit});
        out.push_back({QStringLiteral("end"), *b, GripKind::Edit});
        // A line's points are taken as they stand, not through the plane.
        out.push_back({QStringLiteral("mid"), (*a + *b) / 2, GripKind::Move});
    } else if (type == "CIRCLE" || type == "ARC") {
        circle_grips(e, plane, out);
    } else if (type == "LWPOLYLINE") {
        if (freehand::is_freehand(&e)) return out;
        const std::vector<dxf::LwVertex> vertices = dxf::lwpolyline_vertices(e);
        // Past the limit the polyline gets no grips at all, not the first MAX_VERTEX_GRIPS of
        // them.
        if (vertices.size() > MAX_VERTEX_GRIPS) return out;
        for (std::size_t i = 0; i < vertices.size(); ++i)
            out.push_back({QStringLiteral("v%1").arg(i), plane.to_world({vertices[i].x, vertices[i].y}), GripKind::Edit});
    } else if (type == "TEXT" || type == "INSERT") {
        if (const auto p = point_of(e, 10)) out.push_back({QStringLiteral("insert"), plane.to_world(*p), GripKind::Move});
    } else if (type == "POINT") {
        if (const auto p = point_of(e, 10)) out.push_back({QStringLiteral("location"), *p, GripKind::Move});
    }
    return out;
}

bool drag_grip(dxf::Entity& e, const QString& role, QPointF target, std::optional<QRectF>* changed)
{
    const std::string_view type = e.type();
    const Plane plane(e);
    if (role == "mid" || role == "center" || role == "insert" || role == "location") {
        const std::optional<QPointF> from = grip_point(e, role);
        if (!from) return false;
        // The shift is measured in drawing coordinates from where the grip is now, so the grip
        // lands on the target whatever the entity's plane.
        const QPointF d = target - *from;
        try {
            dxf::translate(e, {d.x(), d.y(), 0.0});
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }
    if (type == "LINE" && (role == "start" || role == "end")) {
        const int code = role == "start" ? 10 : 11;
        // The end keeps its old z, or 0 when the point was missing; x and y take the target
        // unchanged.
        const dxf::Vec3 old = e.get_point(code).value_or(dxf::Vec3{});
        e.set_point(code, {target.x(), target.y(), old.z}, "AcDbLine");
        return true;
    }
    if (type == "LWPOLYLINE") {
        const std::optional<std::size_t> n = vertex_index(role);
        const std::optional<QPointF> own = plane.to_own(target);
        if (!n || !own) return false;
        std::vector<dxf::LwVertex> vertices = dxf::lwpolyline_vertices(e);
        if (*n >= vertices.size()) return false;
        const bool closed = dxf::is_closed(e);
        QRectF box;
        double pad = 0;
        // The box is grown before the vertex moves and again after, so it covers the old and the
        // new segments. Moving the vertex first would lose the old ones.
        take_neighbours(vertices, *n, closed, box, pad);
        vertices[*n].x = own->x();
        vertices[*n].y = own->y();
        take_neighbours(vertices, *n, closed, box, pad);
        dxf::set_lwpolyline_vertices(e, vertices);
        // The box is in the entity's own coordinates; mapRect gives its bounding rectangle in the
        // drawing.
        if (changed) *changed = plane.ocs ? plane.ocs->mapRect(box.adjusted(-pad, -pad, pad, pad))
                                          : box.adjusted(-pad, -pad, pad, pad);
        return true;
    }
    if (type != "CIRCLE" && type != "ARC") return false;
    const std::optional<QPointF> centre = point_of(e, 10);
    const std::optional<QPointF> own = plane.to_own(target);
    if (!centre || !own) return false;
    // A circle's radius grips are "r0" to "r3"; an arc has the single "radius".
    const bool radius = (type == "CIRCLE" && role.size() == 2 && role.startsWith('r') && role[1] >= '0' &&
                         role[1] <= '3') ||
                        (type == "ARC" && role == "radius");
    if (radius) {
        const double r = std::hypot(own->x() - centre->x(), own->y() - centre->y());
        // A radius this small would collapse the curve, so the drag is refused and the entity left
        // as it was.
        if (r <= 1e-9) return false;
        e.set_real(40, r, "AcDbCircle");
        return true;
    }
    if (type == "ARC" && (role == "start" || role == "end")) {
        // Only the angle changes: the target sets the direction from the centre, and the radius
        // stays.
        e.set_real(role == "start" ? 50 : 51, angle_of(*centre, *own), "AcDbArc");
        return true;
    }
    return false;
}

GripSnapshot grip_snapshot(const dxf::Entity& e)
{
    // The children's tags are copied in order, so restore_snapshot can put them back by index.
    GripSnapshot s{e.tags(), {}};
    for (const dxf::Entity* child : e.children()) s.children.push_back(child->tags());
    return s;
}

void restore_snapshot(dxf::Entity& e, const GripSnapshot& s)
{
    e.tags() = s.tags;
    Q_ASSERT(s.children.size() == e.children().size());
    // The bound on both sizes keeps the loop inside either list if the counts differ.
    for (std::size_t i = 0; i < s.children.size() && i < e.children().size(); ++i) e.children()[i]->tags() = s.children[i];
}

std::unique_ptr<Command> grip_command(Document* document, dxf::Entity& e, const GripSnapshot& before)
{
    const QString label = QString::fromUtf8("Poignée");
    if (e.type() == "LWPOLYLINE") {
        // The dragged vertices are taken before the restore; after it, the entity again holds the
        // snapshot's vertices to compare with.
        std::vector<dxf::LwVertex> now = dxf::lwpolyline_vertices(e);
        restore_snapshot(e, before);
        if (same_vertices(now, dxf::lwpolyline_vertices(e))) return nullptr;
        return std::make_unique<SetPointsCommand>(document, &e, std::move(now), QStringLiteral("Sommet de polyligne"));
    }
    // The dragged values and their insertion point are read first. After the restore the same
    // attributes are read again in the same order.
    const auto now = grip_values(e);
    const std::optional<QPointF> moved_to = point_of(e, 10);
    const Plane moved_plane(e);
    restore_snapshot(e, before);
    const auto old = grip_values(e);
    Q_ASSERT(now.size() == old.size());
    if (!e.children().empty()) {
        // The attributes are entities of their own: the translation takes them along.
        const std::optional<QPointF> from = point_of(e, 10);
        if (!from || !moved_to || *from == *moved_to) return nullptr;
        // Each insertion point is taken to the drawing through its own plane, since the dragged
        // plane can differ from the snapshot's.
        const QPointF d = moved_plane.to_world(*moved_to) - Plane(e).to_world(*from);
        auto move = std::make_unique<TranslateCommand>(document, std::vector<dxf::Entity*>{&e}, d.x(), d.y());
        move->label = label;
        return move;
    }
    std::vector<std::unique_ptr<Command>> changes;
    // Pairs are matched by index, and only the attributes whose values differ become changes.
    for (std::size_t i = 0; i < now.size() && i < old.size(); ++i)
        if (now[i].second != old[i].second)
            changes.push_back(std::make_unique<ModifyEntityGeometryCommand>(
                document, &e, std::string(now[i].first), old[i].second, now[i].second, label));
    if (changes.empty()) return nullptr;
    // A single change is returned as it is, without a composite around it.
    if (changes.size() == 1) return std::move(changes.front());
    return std::make_unique<CompositeCommand>(std::move(changes), label);
}

}  // namespace korvel
