#include "editing_overlay.h"

#include "canvas.h"

#include "dxf/drawing.h"
#include "dxf/operations.h"

namespace korvel {

EditingOverlay::EditingOverlay(Canvas* canvas, dxf::Entity* entity) : canvas(canvas), entity(entity)
{
    Q_ASSERT(canvas && entity);
    setZValue(Z_VALUE);
    // The canvas routes the mouse itself: Qt must not hand a press to a handle or start a drag.
    setAcceptedMouseButtons(Qt::NoButton);
    setHandlesChildEvents(false);
}

EditingOverlay::~EditingOverlay() { finish(); }

void EditingOverlay::forget_drawing()
{
    drawing_gone_ = true;
    stand_in_ = nullptr;
    dragging_.reset();
}

bool EditingOverlay::entity_alive() const { return !drawing_gone_ && entity->alive() && entity->owner() != 0; }

void EditingOverlay::begin(const QString& handle)
{
    finish();
    dragging_ = handle;
    stand_in_ = dxf::copy_entity(*entity);
    canvas->set_dragged_entity(entity);
}

void EditingOverlay::finish()
{
    if (dragging_ && !drawing_gone_) canvas->set_dragged_entity(nullptr);
    dragging_.reset();
    if (stand_in_ && !drawing_gone_) stand_in_->drawing().destroy(stand_in_);
    stand_in_ = nullptr;
}

}  // namespace korvel
