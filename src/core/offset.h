// Parallel copies of lines, circles, arcs and lightweight polylines at a distance: pure
// computations on plane geometry, and the reading of the entities they start from.
#pragma once

#include "core/geometry.h"

#include <QPointF>

#include <optional>
#include <variant>
#include <vector>

namespace dxf { class Entity; }

namespace korvel {

// A polyline vertex and the bulge of the segment that leaves it.
struct ContourVertex {
    QPointF point;
    double bulge = 0;
};

struct Contour {
    std::vector<ContourVertex> vertices;
    bool closed = false;
};

// What an offset starts from and gives: a line as its segment, a circle, an arc, a polyline.
using OffsetShape = std::variant<Segment, Circle, Arc, Contour>;

// The shape of a LINE, CIRCLE, ARC or LWPOLYLINE; none for other types or unreadable data.
std::optional<OffsetShape> offset_shape_of(const dxf::Entity& e);

struct OffsetSpan;

// A shape read once for the many offsets of a cursor that moves: a polyline's pieces are
// prepared at construction. A polyline is offset as a whole on one side: each piece moved
// parallel (an arc stays an arc about the same centre), neighbours joined where their supports
// cross (extended or trimmed), a piece that the joins turn round or an arc shrunk past its
// centre dropped and its neighbours joined together, and a corner too sharp for a mitre within
// ten times the distance cut straight.
class OffsetSource {
public:
    explicit OffsetSource(OffsetShape shape);
    ~OffsetSource();
    OffsetSource(OffsetSource&&) noexcept;
    OffsetSource& operator=(OffsetSource&&) noexcept;

    // The distance from the point to the shape: to a circle or an arc's whole circle, to the
    // nearest piece of a polyline (its bulged segments as arcs); 0 for a shape of no piece.
    double distance(QPointF point) const;
    // The copy of the shape `distance` away on the side of `toward`; none when there is none (a
    // distance of zero, a line of no length, a circle or arc shrunk past its centre, a polyline
    // with no piece left).
    std::optional<OffsetShape> toward(QPointF toward, double distance) const;

private:
    OffsetShape shape_;
    std::vector<OffsetSpan> spans_;
};


}  // namespace korvel
