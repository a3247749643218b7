// The resting tool: the view's rubber band, window selection when dragged to the right and
// crossing selection otherwise. Picking by click belongs to the canvas.
#pragma once

#include "tools/base_tool.h"

#include <QPoint>

namespace korvel {

class SelectionTool : public BaseTool {
public:
    explicit SelectionTool(ToolHost* canvas) : BaseTool(canvas) {}

    // View position of the left press of the drag under way.
    std::optional<QPoint> drag_start;

    void activate() override;
    void deactivate() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace korvel
