// The grips of the one selected entity: squares on its characteristic points (core/grips.h) that
// reshape or move it when dragged. The entity follows the cursor live, each move announced so
// the canvas redraws it; the drag becomes one undo step when it ends.
#pragma once

#include "editing_overlay.h"

#include "core/grips.h"

#include <QGraphicsRectItem>

#include <vector>

namespace korvel {

// One grip: a square of GRIP_SIZE pixels centred on its point, whatever the zoom.
class GripItem : public QGraphicsRectItem {
public:
    static constexpr double GRIP_SIZE = 9;
    GripItem(QString role, GripKind kind, QGraphicsItem* parent);
    const QString role;
    const GripKind kind;
    // Colours of the current theme.
    void restyle();
};

class GripOverlay : public EditingOverlay {
public:
    GripOverlay(Canvas* canvas, dxf::Entity* entity);

    // In the order of grip_points.
    const std::vector<GripItem*>& grips() const { return grips_; }

    std::optional<QString> check_handle_under_mouse(QPointF position) const override;
    void start_drag(const QString& handle, QPointF position) override;
    void do_drag(QPointF position) override;
    void end_drag() override;
    void cancel_drag() override;
    void update_handles_scale() override;
    void update_geometry() override;
    std::optional<QPointF> drag_base() const override { return dragging_handle() ? std::optional(origin_) : std::nullopt; }

private:
    std::vector<GripItem*> grips_;
    // The dragged grip's point when the drag began.
    QPointF origin_;
    std::optional<GripSnapshot> snapshot_;
};

}  // namespace korvel
