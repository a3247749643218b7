// The corner between two lines replaced by a tangent arc (a fillet) or a straight cut (a
// chamfer): pure computations on the lines and the points where the user clicked them.
#pragma once

#include "core/geometry.h"

#include <QPointF>

#include <optional>

namespace korvel {

// What a fillet or chamfer makes of the two lines: each line's new ends (its kept end stays
// where it was, the other moved to the new point; start and end keep their roles), and the arc
// or segment put between them, none for a sharp corner.
struct CornerCut {
    Segment first, second;
    std::optional<Piece> joint;
};

// Why a corner cannot be made: the lines are parallel or collinear, one lies on the corner or
// they meet almost straight; or the value does not fit the lines.
enum class CornerRefusal { NoCorner, TooLarge };

struct CornerResult {
    std::optional<CornerCut> cut;
    CornerRefusal refusal = CornerRefusal::NoCorner;
};

// The lines are clicked at `click1` and `click2`, the corner is where their supports meet. A
// line that the corner cuts in two keeps the part on the side of its click; a line wholly on one
// side keeps its far end.

// The arc of radius `radius` tangent to both lines, counter-clockwise over less than half a
// turn; a radius of zero joins the lines at their corner. Refused when a tangent point would lie
// past the kept end of its line.
CornerResult fillet(const Segment& line1, QPointF click1, const Segment& line2, QPointF click2, double radius);
// The segment cutting `distance` off each line from the corner; zero joins the lines at their
// corner. Refused when the cut would pass the kept end of a line.
CornerResult chamfer(const Segment& line1, QPointF click1, const Segment& line2, QPointF click2, double distance);

}  // namespace korvel
