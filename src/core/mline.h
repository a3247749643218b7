// Multilines (MLINE) read as the lines other programs draw: each element of the style through the
// vertices at its offset, with the caps and miters the style asks for.
#pragma once

#include <QPointF>

#include <optional>
#include <vector>

namespace dxf {
class Entity;
}

namespace korvel {

// How a multiline style lays its elements: offsets from the middle, in its own order (the
// largest first), and its flags (group 70: 2 miters shown, 16 and 256 line caps at the start
// and end, 64 and 1024 round ones).
struct MlineStyle {
    std::vector<double> offsets;
    int flags = 0;
};
// The style a multiline names by handle (340), else by name (2); the default style, two
// elements at ±0.5 without caps, when the drawing has neither.
MlineStyle mline_style(const dxf::Entity& mline);

// The lines of a multiline, in drawing coordinates: one polyline per element, then the caps and
// miters. Where the file stores each element's distance from its vertex along the miter, that
// distance places it (the writer has applied scale and justification); where it does not, the
// style's offsets, the scale (40) and the justification (70: 0 top, 1 middle, 2 bottom) do.
// None for other entities.
std::optional<std::vector<std::vector<QPointF>>> mline_lines(const dxf::Entity& e);

}  // namespace korvel
