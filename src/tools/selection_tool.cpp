/*
 * Tracks a left-button drag only to choose the view's rubber band: crossing at rest and when
 * dragging left, window once the cursor is right of the press. Release forgets the press, and
 * deactivation turns the band off.
 */
#include "selection_tool.h"

namespace korvel {

void SelectionTool::activate()
{
    context->set_cursor(Qt::ArrowCursor);
    context->set_rubber_band(RubberBand::Crossing);
    message("Sélection : double-clic pour désigner, cliquer-glisser pour une zone.");
}

void SelectionTool::deactivate()
{
    context->set_rubber_band(RubberBand::Off);
    drag_start.reset();
}

void SelectionTool::mousePressEvent(const ToolEvent& event)
{
    if (event.button == Qt::LeftButton) drag_start = event.raw;
}

void SelectionTool::mouseMoveEvent(const ToolEvent& event)
{
    // Moves with no press seen by this tool, or without the left button held, change nothing.
    if (!drag_start || !(event.buttons & Qt::LeftButton)) return;
    // The drawing's x grows to the right on screen, as the view's does.
    context->set_rubber_band(event.raw.x() > drag_start->x() ? RubberBand::Window : RubberBand::Crossing);
}

void SelectionTool::mouseReleaseEvent(const ToolEvent& event)
{
    if (event.button == Qt::LeftButton) drag_start.reset();
}

}  // namespace korvel
