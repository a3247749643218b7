/*
 * Loads a DXF file into a new Document shown by a Canvas, prepares the canvas for pictures, frames
 * either the whole drawing or a given rectangle, and renders the viewport into an image.
 * paint_offscreen calls the other two functions in that order: set up, load, frame, paint.
 */
#include "offscreen.h"

#include "canvas.h"

#include "core/document.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>

namespace korvel {

void set_up_offscreen(Canvas& canvas, QSize size)
{
    canvas.set_theme("light");
    canvas.show_grid = false;
    canvas.show_axes = false;
    canvas.show_scale_bar = false;
    canvas.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    canvas.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    canvas.setFrameShape(QFrame::NoFrame);
    canvas.resize(size);
    canvas.show();
}

QImage paint_canvas(Canvas& canvas)
{
    QImage image(canvas.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // Scoped so that the painter ends its painting before the image is returned.
        QPainter p(&image);
        canvas.viewport()->render(&p);
    }
    return image;
}

OffscreenPicture paint_offscreen(const QString& path, QSize size, std::optional<QRectF> view)
{
    Document doc;
    Canvas canvas(&doc);
    set_up_offscreen(canvas, size);
    // Lets the pending show and resize take effect before the drawing is loaded and framed.
    QApplication::processEvents();
    canvas.drawing_folder = QFileInfo(path).absolutePath();
    doc.load_dxf(path);
    if (view) {
        // Exactly the view, without the margin of fitInView: a picture made over the rectangle
        // this function reported is made again over the same pixels.
        const double s = std::min(size.width() / view->width(), size.height() / view->height());
        // The scene is grown to three times the view each way, so that centerOn is not held back
        // by the scene's edges.
        const QRectF room = view->adjusted(-view->width(), -view->height(), view->width(), view->height());
        canvas.setSceneRect(canvas.sceneRect() | room);
        canvas.setTransform(QTransform::fromScale(s, -s));
        canvas.centerOn(view->center());
    } else {
        canvas.zoom_extents();
    }
    OffscreenPicture out{paint_canvas(canvas), {}};
    // Mapped back from the viewport, so it covers the whole image, which can be wider or taller
    // than the view asked for.
    out.shown = canvas.mapToScene(canvas.viewport()->rect()).boundingRect();
    return out;
}

}  // namespace korvel
