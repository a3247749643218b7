// The drawing view: a QGraphicsView scaled (1, -1) so that scene coordinates are drawing
// coordinates. It draws the grid, the axes and the scale bar, zooms and pans, shows the
// feedback overlays, and routes every mouse and key event in a fixed priority.
#pragma once

#include "tools/tool_host.h"

#include <QGraphicsView>
#include <QColor>
#include <QPointF>
#include <QStringList>

#include <optional>
#include <vector>

class QGraphicsRectItem;
class QGraphicsTextItem;

namespace dxf { class Entity; }

namespace korvel {

class BaseTool;
class MainWindow;

class Canvas : public QGraphicsView, public ToolHost {
    Q_OBJECT

public:
    static constexpr double MIN_ZOOM = 0.0001;
    static constexpr double MAX_ZOOM = 1000000.0;
    static constexpr double SCREEN_PX_PER_MM = 96.0 / 25.4;

    explicit Canvas(Document* document, QWidget* parent = nullptr);

    // The field, not QGraphicsView::scene().
    using ToolHost::scene;

    bool show_grid = true;
    bool show_axes = true;
    bool snap_to_grid = true;
    double lineweight_px_per_mm = SCREEN_PX_PER_MM;

    double snap_tolerance_px = 10.0;
    QStringList active_snap_modes;
    bool snapping_enabled = true;
    bool tracking_enabled = true;
    std::vector<QPointF> tracking_origins;
    bool hover_highlight = true;
    double pick_tolerance_px = 6.0;

    QGraphicsRectItem* snap_marker = nullptr;
    QGraphicsTextItem* snap_label = nullptr;
    QGraphicsTextItem* dim_tooltip = nullptr;

    BaseTool* current_tool = nullptr;

    double zoom() const;
    void set_tool(BaseTool* tool) { current_tool = tool; }

    QGraphicsView* view() override { return this; }
    void show_dimension_tooltip(QPointF position, const QString& text) override;
    void hide_dimension_tooltip() override;
    void show_snap_marker(QPointF position, const QString& mode);
    void hide_snap_marker();
    QString format_length(double length) const override;
    // The colour of the tools' preview pens: the active layer's, unless that is black/white or
    // BYLAYER/BYBLOCK, which give the theme's preview colour.
    QColor get_preview_color() const override;
    QString format_dimensions(double w, double h) const;

    void apply_snap_settings();
    void toggle_grid(bool checked);
    void toggle_snap_grid(bool checked);
    void toggle_snapping(bool checked);
    double get_dynamic_grid_size() const;
    void set_theme(const QString& name);

    void zoom_by(double factor);
    void zoom_extents();
    void start_zoom_window();
    void cancel_zoom_window();
    void start_pan_mode();
    void stop_pan_mode();
    void escape();
    // Removes the selected entities in one undoable step.
    void delete_selected();
    void print_msg(const QString& text) override;
    void set_active_tool(const QString& name) override;

    bool zoom_window_armed() const { return zoom_window_armed_; }
    bool pan_armed() const { return pan_armed_; }

    std::vector<QGraphicsItem*> overlay_items() const;

signals:
    void mouse_moved(QPointF position);

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void create_overlays();
    void on_document_loaded();
    MainWindow* main_window() const;
    QPointF to_drawing(QPointF viewport_pos) const;
    // Keeps the view's scene rectangle a few viewports larger than what is shown, so that
    // zooming about the cursor and panning are never blocked by Qt centring a small scene.
    void update_scene_rect(const QRectF& also = {});
    void fit(const QRectF& box);
    void finish_current_tool();
    bool forward_to_command_line(QKeyEvent* event);

    std::optional<QPointF> zoom_window_origin_;
    QGraphicsRectItem* zoom_window_item_ = nullptr;
    bool zoom_window_armed_ = false;
    bool pan_armed_ = false;
    bool pan_active_ = false;
    std::optional<QPoint> pan_start_;
    bool centred_ = false;
};

}  // namespace korvel
