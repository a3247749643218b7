// A traced area laid back onto the exact geometry that bounds it: the traced outline lies about a
// pixel inside the lines it follows, which shows as a white seam between a hatch and its walls on
// paper. Where every part of an outline follows a line, an arc or a circle, its corners become the
// crossings of those pieces and its arcs become bulges, so the outline meets its walls exactly.
#pragma once

#include "region_outlines.h"
#include "regions.h"

#include <optional>
#include <vector>

namespace korvel::region {

// A closed outline as a polyline: bulges[i] bends the side from points[i] to the next point (the
// tangent of a quarter of its sweep, positive counter-clockwise, 0 for a straight side).
struct BulgedContour {
    std::vector<QPointF> points;
    std::vector<double> bulges;
};

// The contour fitted onto the pieces; none when some side of it lies farther than `tolerance`
// from every exact piece (it follows an ellipse, a spline or a hand-drawn trace) or the pieces do
// not meet where its corners are.
std::optional<BulgedContour> fit_contour(const Contour& contour, const std::vector<BoundaryPiece>& pieces,
                                         double tolerance);

// The area the outline encloses, its bulges included.
double bulged_area(const BulgedContour& contour);

}  // namespace korvel::region
