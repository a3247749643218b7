// Places references to a block of the drawing, one per click, the block following the cursor as
// a ghost. The block is chosen outside the tool (the library panel); without one the tool waits.
#pragma once

#include "tools/base_tool.h"

#include <optional>

namespace korvel {

class InsertBlockTool : public BaseTool {
public:
    explicit InsertBlockTool(ToolContext* context) : BaseTool(context) {}

    std::optional<QString> block_name;

    // Chooses the block (none: no block). A block the drawing has shows its ghost at the cursor;
    // an unknown name is kept, and a click then says it is missing.
    void set_block_name(const std::optional<QString>& name);

    void activate() override;
    void deactivate() override;
    void mousePressEvent(const ToolEvent& event) override;
    void mouseMoveEvent(const ToolEvent& event) override;
    bool keyPressEvent(QKeyEvent* event) override;
    bool cancel() override;

private:
    void forget();
    void place(QPointF point);

    bool ghost_shown_ = false;
    // The block's base point, which the insertion point receives.
    QPointF base_;
};

}  // namespace korvel
