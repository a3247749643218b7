// The tools that move, copy, turn and mirror whole entities, and the rule of the tools that work
// on a prior selection. Each shows a ghost of the entities following the cursor and records one
// undo step when it is done, then hands over to the selection tool.
#pragma once

#include "tools/base_tool.h"

#include <utility>
#include <vector>

namespace korvel {

class SelectionRequiredMixin {
protected:
    // The selected entities. When there are none, the refusal "Erreur : selectionnez des objets
    // avant de {verb}." and the selection tool; the list is then empty.
    static std::vector<dxf::Entity*> collect_selection(ToolContext& context, const QString& verb);
};

// A tool that takes a prior selection, then a base point at which the ghost of the selection
// appears, and ends at a last click or a typed value.
class SelectionGhostTool : public SelectionRequiredMixin, public BaseTool {
public:
    std::vector<dxf::Entity*> selected_entities;

    void deactivate() override;
    bool keyPressEvent(QKeyEvent* event) override;
    bool cancel() override;

protected:
    // `verb` for the refusal; `cancelled` tells an abandoned operation.
    SelectionGhostTool(ToolContext* context, QString verb, QString cancelled)
        : BaseTool(context), verb_(std::move(verb)), cancelled_(std::move(cancelled))
    {
    }
    // True when there is a selection to work on.
    bool start();
    // True when the click gave the base point (then the ghost shows and `prompt` is told).
    bool take_base_point(const ToolEvent& event, const QString& prompt);
    void clear();
    const QString verb_;

private:
    const QString cancelled_;
};

// Moves the ghost from the base point to the cursor; the last click hands over the displacement.
class DisplacementTool : public SelectionGhostTool {
public:
    void activate() override;
    void mousePressEvent(const ToolEvent& event) override;
    void mouseMoveEvent(const ToolEvent& event) override;

protected:
    using SelectionGhostTool::SelectionGhostTool;
    virtual void commit(QPointF offset) = 0;
};

class MoveTool : public DisplacementTool {
public:
    explicit MoveTool(ToolContext* context) : DisplacementTool(context, "Déplacer", "Déplacement annulé.") {}

private:
    void commit(QPointF offset) override;
};

class CopyTool : public DisplacementTool {
public:
    explicit CopyTool(ToolContext* context) : DisplacementTool(context, "Copier", "Copie annulée.") {}

private:
    // The copies are made at the last click: nothing is allocated while the user hesitates.
    void commit(QPointF offset) override;
};

class RotateTool : public SelectionGhostTool {
public:
    explicit RotateTool(ToolContext* context) : SelectionGhostTool(context, "Tourner", "Rotation annulée.") {}

    void activate() override;
    void mousePressEvent(const ToolEvent& event) override;
    void mouseMoveEvent(const ToolEvent& event) override;
    // Only an angle in degrees, once the base point is given.
    bool handle_command(const QString& text) override;

private:
    void apply(double angle_deg);
};

class MirrorTool : public SelectionRequiredMixin, public BaseTool {
public:
    explicit MirrorTool(ToolContext* context) : BaseTool(context) {}

    std::vector<dxf::Entity*> selected_entities;

    void activate() override;
    void deactivate() override;
    void mousePressEvent(const ToolEvent& event) override;
    void mouseMoveEvent(const ToolEvent& event) override;
    bool keyPressEvent(QKeyEvent* event) override;
    bool cancel() override;

private:
    void clear();
};

// Takes a prior selection, or lets the user designate the entities one click at a time.
class MoveReferenceTool : public BaseTool {
public:
    enum Stage { PICK = 0, REFERENCE = 1, TARGET = 2 };

    explicit MoveReferenceTool(ToolContext* context) : BaseTool(context) {}

    std::vector<dxf::Entity*> entities;
    Stage stage = PICK;

    void activate() override;
    void deactivate() override;
    void mousePressEvent(const ToolEvent& event) override;
    void mouseMoveEvent(const ToolEvent& event) override;
    bool keyPressEvent(QKeyEvent* event) override;
    bool cancel() override;
    bool finish() override;

private:
    void toggle(dxf::Entity* entity);
    bool validate_designation();
    void clear();
};

}  // namespace korvel
