// The resting tool: the view's rubber band, window selection when dragged to the right and
// crossing selection otherwise. Picking by click belongs to the canvas.
#pragma once

#include "tools/base_tool.h"

namespace korvel {

class SelectionTool : public BaseTool {
public:
    explicit SelectionTool(ToolContext* context) : BaseTool(context) {}

    // Where the left press of the drag under way was, in drawing coordinates.
    std::optional<QPointF> drag_start;

    void activate() override;
    void deactivate() override;
    void mousePressEvent(const ToolEvent& event) override;
    void mouseMoveEvent(const ToolEvent& event) override;
    void mouseReleaseEvent(const ToolEvent& event) override;
};

}  // namespace korvel
