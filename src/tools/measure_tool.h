// Measuring on the drawing: the length and direction of each segment clicked, the length of the
// whole path, and from the third point the area of the polygon it closes. Creates nothing.
#pragma once

#include "tools/base_tool.h"

namespace korvel {

// The area enclosed by the polygon closed from the last point back to the first (absolute).
double polygon_area(const std::vector<QPointF>& points);
double path_length(const std::vector<QPointF>& points);

class MeasureTool : public BaseTool {
public:
    explicit MeasureTool(ToolContext* context) : BaseTool(context) {}

    void activate() override;
    void deactivate() override;
    void mousePressEvent(const ToolEvent& event) override;
    void mouseMoveEvent(const ToolEvent& event) override;
    bool keyPressEvent(QKeyEvent* event) override;
    // Starts the measure again from nothing.
    bool cancel() override;
    std::optional<QPointF> snap_base() const override { return get_last_point(); }

private:
    void clear();
};

}  // namespace korvel
