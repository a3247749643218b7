// Fillet and chamfer: two lines clicked on the parts to keep, both trimmed or extended to a tangent
// arc or a straight cut between them, in one undo step. The radius or distance is typed and kept
// for the following corners.
#pragma once

#include "tools/base_tool.h"

#include "core/corners.h"

namespace korvel {

class CornerTool : public BaseTool {
public:
    double value = 0.0;
    // The first line and where it was clicked.
    dxf::Entity* first = nullptr;
    QPointF first_click;

    void activate() override;
    void deactivate() override;
    void mousePressEvent(const ToolEvent& event) override;
    bool keyPressEvent(QKeyEvent* event) override;
    bool cancel() override;
    // A value of at least zero, at any moment; a pending first line stays.
    bool handle_command(const QString& text) override;

protected:
    // `verb` names the tool and its undo step, `label` its value, `too_large` the refusal of a
    // value that does not fit the lines.
    CornerTool(ToolContext* context, QString verb, QString label, QString too_large);
    virtual CornerResult construct(const Segment& line1, QPointF click1, const Segment& line2, QPointF click2) const = 0;

private:
    void make_corner(dxf::Entity* second, QPointF click);

    const QString verb_, label_, too_large_;
};

class FilletTool : public CornerTool {
public:
    explicit FilletTool(ToolContext* context);

private:
    CornerResult construct(const Segment& line1, QPointF click1, const Segment& line2, QPointF click2) const override;
};

class ChamferTool : public CornerTool {
public:
    explicit ChamferTool(ToolContext* context);

private:
    CornerResult construct(const Segment& line1, QPointF click1, const Segment& line2, QPointF click2) const override;
};

}  // namespace korvel
