// The parallel copy of a line, circle, arc or lightweight polyline: the object clicked, then the
// side, the distance following the cursor with its preview until a click or a typed distance.
#pragma once

#include "tools/base_tool.h"

#include "core/offset.h"

namespace korvel {

class OffsetTool : public BaseTool {
public:
    explicit OffsetTool(ToolContext* context);

    // The last distance used, proposed at each activation.
    double distance = 1.0;
    // A distance typed during this activation, used instead of the cursor's.
    std::optional<double> locked_distance;
    dxf::Entity* target_entity = nullptr;

    void activate() override;
    void deactivate() override;
    void mousePressEvent(const ToolEvent& event) override;
    void mouseMoveEvent(const ToolEvent& event) override;
    bool keyPressEvent(QKeyEvent* event) override;
    bool cancel() override;
    // A distance, at any moment; nothing else is taken.
    bool handle_command(const QString& text) override;

private:
    void pick(QPointF at);
    void commit(QPointF at);
    // The preview and the tooltip for the cursor at `at`.
    void show_at(QPointF at);
    double distance_at(QPointF at) const;
    void forget_target();

    std::optional<OffsetSource> source_;
};

}  // namespace korvel
