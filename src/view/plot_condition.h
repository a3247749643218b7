// The canvas as paper while a page is drawn from it: the light palette (entities without a
// colour of their own draw black), no grid, no marker, frame, preview or guide, and line widths
// at their size on paper in the output's pixels. Everything comes back when it ends, also when
// the output failed: the palette, the grid, the hidden items, the screen's widths and the
// selection's highlight.
#pragma once

#include <QString>

#include <vector>

class QGraphicsItem;

namespace korvel {

class Canvas;

class PlotCondition {
public:
    // `auto_width_px`: the width of lines without a lineweight of their own; `px_per_mm`: the
    // output's device pixels per millimetre.
    PlotCondition(Canvas& canvas, double auto_width_px, double px_per_mm);
    ~PlotCondition();
    PlotCondition(const PlotCondition&) = delete;
    PlotCondition& operator=(const PlotCondition&) = delete;

private:
    Canvas& canvas_;
    bool grid_;
    QString palette_;
    std::vector<QGraphicsItem*> hidden_;
};

}  // namespace korvel
