// The print-area tool: two clicks give the rectangle of the drawing that page setup and export
// print; the view keeps it and shows it.
#pragma once

#include "tools/base_tool.h"

namespace korvel {

class PrintAreaTool : public BaseTool {
public:
    explicit PrintAreaTool(ToolContext* context) : BaseTool(context) {}

    void activate() override;
    void deactivate() override;
    bool cancel() override;
    bool keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(const ToolEvent& event) override;
    void mouseMoveEvent(const ToolEvent& event) override;

private:
    void clear();
};

}  // namespace korvel
