#include "plot_condition.h"

#include "canvas.h"
#include "theme.h"

#include <QGraphicsItem>
#include <QGraphicsScene>

namespace korvel {

PlotCondition::PlotCondition(Canvas& canvas, double auto_width_px, double px_per_mm)
    : canvas_(canvas), grid_(canvas.show_grid), palette_(theme::current_name())
{
    canvas.show_grid = false;
    // The switch makes the print area's frame again: the items to hide are gathered after it.
    canvas.set_theme("light");
    std::vector<QGraphicsItem*> transient = canvas.overlay_items();
    transient.insert(transient.end(), {canvas.tool_preview, canvas.ghost});
    transient.insert(transient.end(), canvas.tracking_guides.begin(), canvas.tracking_guides.end());
    transient.insert(transient.end(), canvas.trace_pieces.begin(), canvas.trace_pieces.end());
    for (QGraphicsItem* item : transient)
        if (item && item->isVisible()) {
            item->hide();
            hidden_.push_back(item);
        }
    canvas.update_styles(auto_width_px, px_per_mm);
}

PlotCondition::~PlotCondition()
{
    // Shown again before the palette comes back: its switch replaces the print area's frame
    // hidden here with a new one.
    for (QGraphicsItem* item : hidden_) item->show();
    canvas_.show_grid = grid_;
    canvas_.set_theme(palette_);
    canvas_.update_styles();
    canvas_.on_selection_changed();
    canvas_.scene->update();
}

}  // namespace korvel
