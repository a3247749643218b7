// Calibrating the image traced over: two clicked points, then their real distance typed on the
// command line; the image is scaled so that the points end up that far apart.
#pragma once

#include "tools/base_tool.h"

namespace korvel {

class CalibrateImageTool : public BaseTool {
public:
    explicit CalibrateImageTool(ToolContext* context) : BaseTool(context) {}

    void activate() override;
    void deactivate() override;
    void mousePressEvent(const ToolEvent& event) override;
    void mouseMoveEvent(const ToolEvent& event) override;
    bool keyPressEvent(QKeyEvent* event) override;
    // Forgets the points clicked; false when there was none.
    bool cancel() override;
    // The real distance, once both points are clicked; a text that is not a positive number is
    // not taken.
    bool handle_command(const QString& text) override;

private:
    void clear();
};

}  // namespace korvel
