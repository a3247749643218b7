// A drawing's model space painted into an image without a window, by the view's own code, in
// the light palette, without grid or axes: for comparisons with other renderers and for tests.
#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>

namespace korvel {

class Canvas;

struct OffscreenPicture {
    QImage image;
    // The drawing rectangle the image shows, left to right and bottom to top.
    QRectF shown;
};

// Sets the canvas up for pictures of `size` pixels: light palette, no grid, axes, scale bar,
// scroll bars or frame, shown.
void set_up_offscreen(Canvas& canvas, QSize size);
// What the canvas shows, painted over white.
QImage paint_canvas(Canvas& canvas);

// Reads the DXF file and paints it fitted whole (as "zoom extents" does), or over `view` in
// drawing coordinates. Throws what reading the file throws.
OffscreenPicture paint_offscreen(const QString& path, QSize size, std::optional<QRectF> view = std::nullopt);

}  // namespace korvel
