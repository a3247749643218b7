// Translucent polygon fills and thin lines drawn straight into the painter's image: Qt's raster
// engine blends a translucent solid colour several times slower than a plain loop does, and
// spends more on each line than on its pixels.
#pragma once

#include <QColor>
#include <QLineF>
#include <QPointF>

#include <optional>

class QPainter;
class QPen;

namespace korvel {

// Fills the polygon through `points` (logical coordinates, implicitly closed) with `color` as
// the painter would with antialiasing off: a pixel is filled when its centre is inside.
// False, with nothing drawn, unless the painter draws with the raster engine into a premultiplied
// ARGB32 or RGB32 image, composes SourceOver at full opacity without antialiasing, has an affine
// transformation and no clip but an axis-aligned rectangle, and the colour is translucent:
// the caller then draws with Qt. Safe on different images from several threads at once.
bool blend_polygon(QPainter* painter, const QPointF* points, int count, Qt::FillRule rule, const QColor& color);

// The colour of a pen whose lines draw_plain_lines can draw: solid, cosmetic, at most a pixel
// wide and with caps (the ends are drawn).
std::optional<QColor> plain_line_color(const QPen& pen);

// Draws the lines (logical coordinates) a pixel wide in `color`, setting the pixels Qt's own
// drawing without antialiasing sets. False, with nothing drawn, under the same conditions as
// blend_polygon, except that an opaque colour is drawn too. Lines with a coordinate that is not
// finite are left out.
bool draw_plain_lines(QPainter* painter, const QLineF* lines, int count, const QColor& color);

}  // namespace korvel
