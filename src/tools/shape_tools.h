// The two- and three-click drawing tools: a circle by centre and radius or by a diameter, an
// axis-aligned rectangle (a closed LWPOLYLINE), an arc by centre, start point and end direction.
#pragma once

#include "tools/base_tool.h"

namespace korvel {

class CircleTool : public BaseTool {
public:
    explicit CircleTool(ToolContext* context) : BaseTool(context) {}

    static constexpr const char* CENTER_RADIUS = "center_radius";
    // Any mode but CENTER_RADIUS ("2points" from the tool panel) draws by two points of a
    // diameter. Kept across activations.
    QString mode = CENTER_RADIUS;

    void set_mode(const QString& new_mode) { mode = new_mode; }
    void set_sub_mode(const QString& sub_mode) override { set_mode(sub_mode); }
    void activate() override;
    void deactivate() override;
    void mousePressEvent(const ToolEvent& event) override;
    void mouseMoveEvent(const ToolEvent& event) override;
    bool keyPressEvent(QKeyEvent* event) override;
    bool cancel() override;
    // "2P" and "CR" choose the mode; with a first point, a number is the radius (the diameter in
    // the two-point mode).
    bool handle_command(const QString& text) override;

private:
    bool by_center() const { return mode == CENTER_RADIUS; }
    void create(QPointF center, double radius);
    void clear();
};

class RectangleTool : public BaseTool {
public:
    explicit RectangleTool(ToolContext* context) : BaseTool(context) {}

    void activate() override;
    void deactivate() override;
    void mousePressEvent(const ToolEvent& event) override;
    void mouseMoveEvent(const ToolEvent& event) override;
    bool keyPressEvent(QKeyEvent* event) override;
    bool cancel() override;

private:
    // Shift squares the rectangle on the larger side.
    QPointF corner(const ToolEvent& event) const;
    void clear();
};

class ArcTool : public BaseTool {
public:
    explicit ArcTool(ToolContext* context) : BaseTool(context) {}

    void activate() override;
    void deactivate() override;
    void mousePressEvent(const ToolEvent& event) override;
    void mouseMoveEvent(const ToolEvent& event) override;
    bool keyPressEvent(QKeyEvent* event) override;
    bool cancel() override;
    // With the start point given, a number is the included angle in degrees, counter-clockwise
    // from the start (clockwise when negative).
    bool handle_command(const QString& text) override;

private:
    void create(double start_deg, double end_deg);
    void clear();
};

}  // namespace korvel
