// The curve drawing tools: an ellipse by centre, major-axis end and minor half-axis; a curve
// (SPLINE) through clicked points; reference points (POINT).
#pragma once

#include "tools/base_tool.h"

namespace korvel {

class EllipseTool : public BaseTool {
public:
    explicit EllipseTool(ToolContext* context) : BaseTool(context) {}

    // From the centre to the end of the major axis, once given.
    std::optional<QPointF> major;

    void activate() override;
    void deactivate() override;
    void mousePressEvent(const ToolEvent& event) override;
    void mouseMoveEvent(const ToolEvent& event) override;
    bool keyPressEvent(QKeyEvent* event) override;
    bool cancel() override;
    // With the major axis given, a number is the minor half-axis.
    bool handle_command(const QString& text) override;

    // Minor to major, from the minor half-axis; kept within 0.001 to 1.
    double ratio_for(double minor_half_axis) const;
    // The minor half-axis that a point gives: its distance to the major axis's line.
    double minor_half_axis(QPointF point) const;

private:
    void create(double ratio);
    void clear();
};

class SplineTool : public BaseTool {
public:
    explicit SplineTool(ToolContext* context) : BaseTool(context) {}

    void activate() override;
    void deactivate() override;
    void mousePressEvent(const ToolEvent& event) override;
    void mouseMoveEvent(const ToolEvent& event) override;
    // Escape abandons; Return or Enter ends a curve of two points or more.
    bool keyPressEvent(QKeyEvent* event) override;
    bool cancel() override;
    bool finish() override;
    std::optional<QPointF> snap_base() const override { return get_last_point(); }

private:
    void create();
    void clear();
};

class PointTool : public BaseTool {
public:
    explicit PointTool(ToolContext* context) : BaseTool(context) {}

    void activate() override;
    void mousePressEvent(const ToolEvent& event) override;
};

}  // namespace korvel
