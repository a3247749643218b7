// The drawing tools that make straight segments: a chain of LINEs, or one LWPOLYLINE.
#pragma once

#include "tools/base_tool.h"

namespace dxf { class Entity; }

namespace korvel {

// Records a new entity, already in the drawing, as one undoable step under `label`.
void record_new_entity(ToolContext& context, dxf::Entity* entity, const QString& label);

// "{length}  ∠{direction}°", the direction from `from` to `to` with one decimal.
QString length_and_direction(const ToolContext& context, QPointF from, QPointF to);

class LineTool : public BaseTool {
public:
    explicit LineTool(ToolContext* context) : BaseTool(context) {}

    void activate() override;
    void deactivate() override;
    void mousePressEvent(const ToolEvent& event) override;
    void mouseMoveEvent(const ToolEvent& event) override;
    bool keyPressEvent(QKeyEvent* event) override;
    bool cancel() override;

private:
    void clear();
};

class PolylineTool : public BaseTool {
public:
    explicit PolylineTool(ToolContext* context) : BaseTool(context) {}

    void activate() override;
    void deactivate() override;
    void mousePressEvent(const ToolEvent& event) override;
    void mouseMoveEvent(const ToolEvent& event) override;
    bool keyPressEvent(QKeyEvent* event) override;
    bool cancel() override;
    bool finish() override;
    std::optional<QPointF> snap_base() const override { return get_last_point(); }

private:
    // The path through the vertices, and on to `rubber` when given.
    void show_path(const std::optional<QPointF>& rubber = std::nullopt);
    void finish_polyline(bool closed);
    void clear();
};

}  // namespace korvel
