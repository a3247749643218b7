// Places a predefined shape with one click: a reference to the shape's unit block, scaled to 100
// screen pixels at the zoom of the click, then hands over to the selection tool, where the shape
// is resized and turned.
#pragma once

#include "tools/base_tool.h"

namespace korvel {

class ShapeTool : public BaseTool {
public:
    explicit ShapeTool(ToolContext* context) : BaseTool(context) {}

    static constexpr double SIZE_PIXELS = 100.0;
    // The size without a view to measure it by, in drawing units.
    static constexpr double SIZE_WITHOUT_VIEW = 10.0;

    // Kept across activations.
    QString shape_type = "rectangle";

    // Chooses the shape and makes its block when the drawing lacks it.
    void set_shape_type(const QString& type);
    void set_sub_mode(const QString& sub_mode) override { set_shape_type(sub_mode); }
    void activate() override;
    void deactivate() override;
    void mousePressEvent(const ToolEvent& event) override;
    void mouseMoveEvent(const ToolEvent& event) override;

    // The side of the shape placed now, in drawing units.
    double size() const;
};

}  // namespace korvel
