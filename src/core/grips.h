// The grips of one entity: the characteristic points a user drags to reshape or move it, what a
// drag to a point does to the entity, and the one undo step a finished drag becomes. Pure work on
// the entity; the view shows the grips and routes the mouse (view/grips.h).
#pragma once

#include "history.h"

#include "dxf/types.h"

#include <QPointF>
#include <QRectF>
#include <QString>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace dxf { class Entity; }

namespace korvel {

class Document;

// The types that get grips. A predefined shape (a reference to a "SHAPE_" block) gets the
// transform overlay's handles instead.
inline constexpr std::array<std::string_view, 7> GRIP_TYPES = {"LINE", "CIRCLE", "ARC", "LWPOLYLINE",
                                                              "TEXT", "POINT", "INSERT"};
// A polyline with more vertices shows no grips: hundreds of squares hide the drawing.
inline constexpr std::size_t MAX_VERTEX_GRIPS = 200;

// An edit grip reshapes the entity; a move grip moves it whole.
enum class GripKind { Edit, Move };

struct Grip {
    QString role;
    QPointF point;   // drawing coordinates
    GripKind kind;
};

// The grips of the entity in their order: a line's "start", "end" (edit) and "mid" (move); a
// circle's "center" (move) and "r0".."r3" at 0, 90, 180 and 270 degrees (edit); an arc's "center"
// (move), "start", "end" and "radius" at the middle of its sweep (edit); a polyline's "v0", "v1"
// ... (edit), none beyond MAX_VERTEX_GRIPS vertices or for a hand-drawn trace; a text's or block
// reference's "insert" and a point's "location" (move). Empty for other types.
std::vector<Grip> grip_points(const dxf::Entity& entity);

// Drags the grip `role` to `target`: a move grip moves the entity so the grip lands there; an
// end, a vertex or an arc's end takes the target's place or direction; a radius grip makes the
// radius the target's distance from the centre. False, the entity untouched, when nothing
// changes: an unknown role, a vertex index past the end, a radius dragged onto the centre, a move
// the library refuses. For a polyline's vertex, `changed` gets the part of the drawing the change
// reaches: the segments on either side of the vertex as they were and as they are, with what
// their arcs and widths reach; the rest of the polyline is as it was.
bool drag_grip(dxf::Entity& entity, const QString& role, QPointF target, std::optional<QRectF>* changed = nullptr);

// The state a drag starts from, to compare with and to put back.
struct GripSnapshot {
    std::vector<dxf::Tag> tags;
    // The entity's sub-entities (a reference's attributes), each its own data.
    std::vector<std::vector<dxf::Tag>> children;
};
GripSnapshot grip_snapshot(const dxf::Entity& entity);
// Puts the entity back as the snapshot holds it, without announcing it.
void restore_snapshot(dxf::Entity& entity, const GripSnapshot& snapshot);

// The undo step of a drag that took the entity from `before` to its present state: none when
// nothing changed. The entity is put back to `before`, so that the history's add_command, which
// runs the step, gives the dragged state again and the undo gives `before` exactly. A polyline's
// vertices make one SetPointsCommand "Sommet de polyligne"; the other types one
// ModifyEntityGeometryCommand per changed attribute, several in one CompositeCommand, labelled
// "Poignée". A reference carrying attributes moves as one translation "Poignée", which takes
// them along.
std::unique_ptr<Command> grip_command(Document* document, dxf::Entity& entity, const GripSnapshot& before);

}  // namespace korvel
