// Scale and array of a prior selection. Scale shows the ghost of the selection scaled about a
// fixed point by the cursor's distance against a reference length, or takes a typed factor; array
// copies the selection in rows and columns or around a centre from parameters asked of the user.
// Each records one undo step and hands over to the selection tool.
#pragma once

#include "tools/modify_tools.h"

#include "core/array.h"
#include "core/stretch.h"

#include <QRectF>

#include <functional>
#include <optional>

namespace korvel {

class ScaleTool : public SelectionGhostTool {
public:
    explicit ScaleTool(ToolContext* context)
        : SelectionGhostTool(context, QString::fromUtf8("mettre à l'échelle"), QString::fromUtf8("Échelle annulée."))
    {
    }

    // The length that stands for the factor 1, once clicked.
    std::optional<double> reference;

    void activate() override;
    void deactivate() override;
    void mousePressEvent(const ToolEvent& event) override;
    void mouseMoveEvent(const ToolEvent& event) override;
    bool cancel() override;
    // A factor, once the fixed point is given.
    bool handle_command(const QString& text) override;

private:
    double factor_at(QPointF at) const;
    void apply(double factor);
};

// Frames the vertices to move with a window, then takes a displacement: what the window holds
// wholly moves, lines and polylines partly framed are deformed. Needs no selection.
class StretchTool : public BaseTool {
public:
    enum Stage { WINDOW = 0, BASE = 1, TARGET = 2 };

    explicit StretchTool(ToolContext* context) : BaseTool(context) {}

    Stage stage = WINDOW;
    std::optional<QPointF> window_origin;
    std::vector<StretchChange> changes;

    void activate() override;
    void deactivate() override;
    void mousePressEvent(const ToolEvent& event) override;
    void mouseMoveEvent(const ToolEvent& event) override;
    bool keyPressEvent(QKeyEvent* event) override;
    bool cancel() override;

private:
    void reset();
};

class ArrayTool : public SelectionRequiredMixin, public BaseTool {
public:
    explicit ArrayTool(ToolContext* context) : BaseTool(context) {}

    // Asks the user for the parameters; none when the user gives up. The window sets it.
    std::function<std::optional<ArrayParameters>()> ask_parameters;

    // Does the whole work: the selection, the parameters, the copies.
    void activate() override;
};

}  // namespace korvel
