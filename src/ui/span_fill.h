// Translucent polygon fills blended straight into the painter's image: Qt's raster engine
// blends a translucent solid colour several times slower than a plain loop does.
#pragma once

#include <QColor>
#include <QPointF>

class QPainter;

namespace korvel {

// Fills the polygon through `points` (logical coordinates, implicitly closed) with `color` as
// the painter would with antialiasing off: a pixel is filled when its centre is inside.
// False, with nothing drawn, unless the painter draws with the raster engine into a premultiplied
// ARGB32 or RGB32 image, composes SourceOver at full opacity without antialiasing, has an affine
// transformation and no clip but an axis-aligned rectangle, and the colour is translucent:
// the caller then draws with Qt. Safe on different images from several threads at once.
bool blend_polygon(QPainter* painter, const QPointF* points, int count, Qt::FillRule rule, const QColor& color);

}  // namespace korvel
