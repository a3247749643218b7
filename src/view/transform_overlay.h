// The handles of a predefined shape, a reference to a block whose name starts with "SHAPE_":
// square handles on the shape's points stretch it by the reference's x and y scales, each point
// following the cursor along the shape's own axes, and a round handle above it turns it about its
// insertion point. The shape follows the cursor live; the drag becomes one TransformEntityCommand.
#pragma once

#include "editing_overlay.h"

#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QRectF>

#include <string_view>
#include <vector>

class QGraphicsItem;

namespace korvel {

// The block names of the predefined shapes start with it.
inline constexpr std::string_view SHAPE_PREFIX = "SHAPE_";
// Whether the entity is a reference to a predefined shape.
bool is_shape(const dxf::Entity& entity);

// The points of the shape's block that get handles, in block coordinates from its base point, in
// the block's order: a polyline's vertices, a line's ends, a circle's points at 0, 180, 90 and 270
// degrees; a point within 1e-5 of an earlier one on both axes is left out.
std::vector<QPointF> shape_handle_points(const dxf::Entity& insert);

class HandleItem : public QGraphicsRectItem {
public:
    static constexpr double HANDLE_SIZE = 8;
    HandleItem(QString role, QPointF block_point, QGraphicsItem* parent);
    const QString role;
    const QPointF block_point;
};

class RotateHandleItem : public QGraphicsEllipseItem {
public:
    explicit RotateHandleItem(QGraphicsItem* parent);
};

class TransformOverlay : public EditingOverlay {
public:
    // The entity must have an item on the canvas.
    TransformOverlay(Canvas* canvas, dxf::Entity* insert);

    const std::vector<HandleItem*>& handles() const { return handles_; }
    RotateHandleItem* rotate_handle() const { return rotate_; }
    QGraphicsLineItem* guide() const { return guide_; }

    std::optional<QString> check_handle_under_mouse(QPointF position) const override;
    void start_drag(const QString& handle, QPointF position) override;
    void do_drag(QPointF position) override;
    void end_drag() override;
    void cancel_drag() override;
    void update_handles_scale() override;
    void update_geometry() override;
    std::optional<QPointF> drag_base() const override;

private:
    QPointF insertion() const;
    void write(double xscale, double yscale, double rotation);

    std::vector<HandleItem*> handles_;
    RotateHandleItem* rotate_ = nullptr;
    QGraphicsLineItem* guide_ = nullptr;
    // The shape's extent in block coordinates, from its base point.
    QRectF block_box_;
    double start_xscale_ = 1, start_yscale_ = 1, start_rotation_ = 0;
    QPointF origin_;
};

}  // namespace korvel
