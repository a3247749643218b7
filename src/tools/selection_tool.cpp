#include "selection_tool.h"

#include <QGraphicsView>
#include <QMouseEvent>

namespace korvel {

void SelectionTool::activate()
{
    set_cursor(Qt::ArrowCursor);
    canvas->view()->setDragMode(QGraphicsView::RubberBandDrag);
    canvas->view()->setRubberBandSelectionMode(Qt::IntersectsItemShape);
    message("Selection : double-clic pour designer, cliquer-glisser pour une zone.");
}

void SelectionTool::deactivate()
{
    canvas->view()->setDragMode(QGraphicsView::NoDrag);
    drag_start.reset();
}

void SelectionTool::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) drag_start = event->position().toPoint();
}

void SelectionTool::mouseMoveEvent(QMouseEvent* event)
{
    if (!drag_start || !(event->buttons() & Qt::LeftButton)) return;
    const bool window = event->position().toPoint().x() > drag_start->x();
    canvas->view()->setRubberBandSelectionMode(window ? Qt::ContainsItemShape : Qt::IntersectsItemShape);
}

void SelectionTool::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) drag_start.reset();
}

}  // namespace korvel
