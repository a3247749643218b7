// Drawing by hand: the trace follows the cursor while the left button is held and becomes, at the
// release, a smoothed open polyline that keeps its raw trace, so that its smoothing can be changed
// later without loss.
#pragma once

#include "core/entity_ref.h"
#include "tools/base_tool.h"

#include <cstddef>

namespace korvel {

class FreehandTool : public BaseTool {
public:
    // The smallest cursor movement that adds a point, in screen pixels.
    static constexpr double MIN_STEP_PX = 2.0;
    // Points per preview piece: a move redraws one short piece, never the whole trace.
    static constexpr std::size_t PREVIEW_CHUNK = 120;

    explicit FreehandTool(ToolContext* context);

    void activate() override;
    void deactivate() override;
    void mousePressEvent(const ToolEvent& event) override;
    void mouseMoveEvent(const ToolEvent& event) override;
    void mouseReleaseEvent(const ToolEvent& event) override;
    bool keyPressEvent(QKeyEvent* event) override;
    bool cancel() override;
    // A whole number from 0 to 10 typed while no trace is under way is a smoothing level: it
    // becomes the level of the next traces and is applied to the last trace this tool made, in one
    // undo step. Other text is a typed point, as in every tool.
    bool handle_command(const QString& text) override;
    // A hand-drawn trace aligns on nothing and measures from nothing.
    std::optional<QPointF> snap_base() const override { return std::nullopt; }
    std::optional<QPointF> tracking_base() const override { return std::nullopt; }

    bool drawing = false;
    // The preview pieces shown, and where in `points` the newest one starts.
    std::size_t pieces = 0;

private:
    void update_preview();
    void clear();
    // The smoothing level a new trace gets.
    static int level();

    std::size_t chunk_start_ = 0;
    EntityRef last_trace_;
};

}  // namespace korvel
