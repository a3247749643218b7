// The drawing tools that make straight segments: a chain of LINEs, or one LWPOLYLINE.
// A preview item, once added, belongs to the scene; the tool deletes it when it is done with it.
#pragma once

#include "tools/base_tool.h"

#include <QPen>

class QGraphicsLineItem;
class QGraphicsPathItem;

namespace korvel {

// The dashed, cosmetic pen of every preview of the drawing tools.
QPen preview_pen(const ToolHost& canvas);
// "{length}  ∠{direction}°", the direction from `from` to `to` with one decimal.
QString length_and_direction(const ToolHost& canvas, QPointF from, QPointF to);

class LineTool : public BaseTool {
public:
    explicit LineTool(ToolHost* canvas) : BaseTool(canvas) {}

    QGraphicsLineItem* preview_item = nullptr;

    void activate() override;
    void deactivate() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool keyPressEvent(QKeyEvent* event) override;
    bool cancel() override;

private:
    void clear();
};

class PolylineTool : public BaseTool {
public:
    explicit PolylineTool(ToolHost* canvas) : BaseTool(canvas) {}

    QGraphicsPathItem* preview_item = nullptr;

    void activate() override;
    void deactivate() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool keyPressEvent(QKeyEvent* event) override;
    bool cancel() override;
    bool finish() override;

private:
    // The path through the vertices, and on to `rubber` when given.
    void rebuild_preview(const std::optional<QPointF>& rubber = std::nullopt);
    void finish_polyline(bool closed);
    void clear();
};

}  // namespace korvel
