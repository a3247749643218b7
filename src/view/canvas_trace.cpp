// The hand-drawn trace under way, in pieces: a move redraws the newest piece only, so the cost of a
// move stays the same however long the trace grows.
#include "canvas.h"

#include <QGraphicsPathItem>
#include <QGraphicsScene>

namespace korvel {

void Canvas::show_trace_piece(std::size_t index, const QPainterPath& path)
{
    Q_ASSERT(index <= trace_pieces.size());
    if (index == trace_pieces.size()) {
        QPen pen(get_preview_color(), 1.5);
        pen.setCosmetic(true);
        trace_pieces.push_back(scene->addPath(path, pen));
        trace_pieces.back()->setZValue(900);
        return;
    }
    trace_pieces[index]->setPath(path);
}

void Canvas::clear_trace()
{
    for (QGraphicsPathItem* piece : trace_pieces) delete piece;   // leaves the scene on deletion
    trace_pieces.clear();
}

double Canvas::view_scale() const { return zoom(); }

}  // namespace korvel
