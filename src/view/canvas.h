// The drawing view: a QGraphicsView scaled (1, -1) so that scene coordinates are drawing
// coordinates. It draws the grid, the axes and the scale bar, zooms and pans, shows the
// feedback overlays, and routes every mouse and key event in a fixed priority.
#pragma once

#include "core/snapping.h"
#include "dxf/entity.h"
#include "tools/tool_context.h"

#include <QGraphicsView>
#include <QPointer>
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <QPainterPath>
#include <QPen>

#include "entity_layer.h"
#include "entity_style.h"
#include "layer_looks.h"
#include "underlay.h"

class QGraphicsItem;
class QGraphicsItemGroup;
class QGraphicsLineItem;
class QGraphicsPathItem;
class QGraphicsRectItem;
class QGraphicsTextItem;

namespace korvel {

class BaseTool;
class EditingOverlay;
class InPlaceTextEditor;
class ViewShell;

class Canvas : public QGraphicsView, public ToolContext {
    Q_OBJECT

public:
    static constexpr double MIN_ZOOM = 0.0001;
    static constexpr double MAX_ZOOM = 1000000.0;
    static constexpr double SCREEN_PX_PER_MM = korvel::SCREEN_PX_PER_MM;
    // The entity types whose outline can bound a region.
    static constexpr std::array<std::string_view, 8> BOUNDARY_TYPES = {
        "LINE", "ARC", "CIRCLE", "ELLIPSE", "SPLINE", "LWPOLYLINE", "POLYLINE", "INSERT"};

    explicit Canvas(Document* document, QWidget* parent = nullptr);
    ~Canvas() override;

    // Holds the entity items, the overlays and the tools' preview; the field, not
    // QGraphicsView::scene().
    QGraphicsScene* scene;
    // The position the tools act at: snapped, tracked, typed or raw, in drawing coordinates.
    std::optional<QPointF> current_snap_pos;

    // Entity -> top-level item and back; both always hold the same pairs. The way back is read
    // from the entity layer's records.
    std::unordered_map<dxf::Entity*, QGraphicsItem*> items_map;
    const ItemEntities entity_from_item{entity_layer(scene)};
    // Set while one entity's item is replaced: selection changes are then not acted on.
    bool rebuilding = false;

    bool show_grid = true;
    bool show_axes = true;
    bool show_scale_bar = true;
    bool snap_to_grid = true;
    double lineweight_px_per_mm = SCREEN_PX_PER_MM;
    // The folder of the drawing's file, where the pictures of its images are looked for; set
    // before the drawing is loaded, empty for a drawing of no file.
    QString drawing_folder;

    double snap_tolerance_px = 10.0;
    SnappingEngine snapping_engine{10.0, 10.0, document};
    QStringList active_snap_modes;
    bool snapping_enabled = true;
    bool tracking_enabled = true;
    // At most three, oldest first.
    std::vector<QPointF> tracking_origins;
    // The guide lines of the last mouse move.
    std::vector<QGraphicsLineItem*> tracking_guides;
    bool hover_highlight = true;
    // Told the share done while a loaded drawing's items are built (a long wait on large files).
    std::function<void(double)> build_progress;
    double pick_tolerance_px = 6.0;

    // The grips or shape handles of the one selected entity, while the selection tool is active
    // (canvas_overlay.cpp). A press on one of its handles drags it; the handle also follows the
    // cursor after a click on it without a move, until the next click, a typed point or Escape.
    EditingOverlay* current_transform_overlay = nullptr;
    // Builds the overlay again for the selected entities (those given, or the scene's).
    void update_grip_overlay(std::optional<std::vector<dxf::Entity*>> selected = std::nullopt);
    // A point typed on the command line while a handle is dragged or held: the handle goes there
    // and the drag ends. "@dx,dy" counts from where the handle was. False when no handle is
    // dragged or the text is not a point.
    bool overlay_point_typed(const QString& text);
    // The entity a handle drags, whose item is built again at each move (none when no drag). Its
    // item stands apart from the other entity items meanwhile: after a change of one child of
    // theirs, Qt looks through all of them.
    void set_dragged_entity(dxf::Entity* entity);

    QGraphicsRectItem* snap_marker = nullptr;
    QGraphicsTextItem* snap_label = nullptr;
    QGraphicsTextItem* dim_tooltip = nullptr;
    // The active tool's construction, while it shows one.
    QGraphicsPathItem* tool_preview = nullptr;

    BaseTool* current_tool = nullptr;
    // The image traced over; dropped when another drawing is loaded.
    std::unique_ptr<BackgroundImage> background;

    // The window the canvas works in; none leaves messages, tool changes and window keys unheard.
    void set_shell(ViewShell* shell) { shell_ = shell; }

    double zoom() const;
    // The tool the mouse and keys go to; the previous tool's preview goes.
    void set_tool(BaseTool* tool);

    // The tool's context.
    void add_command(std::unique_ptr<Command> command) override;
    void message(const QString& text) override { print_msg(text); }
    void show_preview(const QPainterPath& path, PreviewPen pen) override;
    using ToolContext::show_preview;
    void clear_preview() override;
    // The pieces of a hand-drawn trace (canvas_trace.cpp).
    void show_trace_piece(std::size_t index, const QPainterPath& path) override;
    void clear_trace() override;
    std::vector<QGraphicsPathItem*> trace_pieces;
    double view_scale() const override;
    void show_dimension_tooltip(QPointF position, const QString& text) override;
    void hide_dimension_tooltip() override;
    QPointF cursor_position() const override;
    void set_current_point(QPointF point) override { current_snap_pos = point; }
    void set_cursor(Qt::CursorShape shape) override;
    void set_rubber_band(RubberBand mode) override;
    // The ghost of the modification tools (canvas_ghost.cpp). Beyond GHOST_LIMIT entities it shows
    // the first ones and the frame of them all: building a ghost of a whole plan would cost more
    // than the change itself.
    static constexpr std::size_t GHOST_LIMIT = 2000;
    void show_ghost(const std::vector<dxf::Entity*>& entities) override;
    void place_ghost(const QTransform& placement) override;
    void clear_ghost() override;
    dxf::Entity* entity_under(QPointF point) const override { return entity_at(point, pick_tolerance_px); }
    void set_entity_selected(dxf::Entity* entity, bool selected) override;
    void clear_selection() override;
    QGraphicsItemGroup* ghost = nullptr;
    bool underlay_loaded() const override { return background->is_loaded(); }
    // The view follows the calibration, so that the image stays where it was on screen.
    bool calibrate_underlay(QPointF a, QPointF b, double real_distance) override;

    // The in-place editor opened on a text by a double click (canvas_text_edit.cpp). `edit_entity`
    // abandons the one open, then opens one on a TEXT or MTEXT; false for another entity.
    bool edit_entity(dxf::Entity* entity);
    void close_inplace_editor();
    std::function<void()> open_text_editor(QPointF position, double height, std::function<void(const QString&)> commit,
                                           std::function<void()> cancel) override;
    QPointer<InPlaceTextEditor> inplace_editor;

    void show_snap_marker(QPointF position, const QString& mode);
    void hide_snap_marker();
    QString format_length(double length) const override;
    // The colour of the tools' preview pens: the active layer's, unless that is black/white or
    // BYLAYER/BYBLOCK, which give the theme's preview colour.
    QColor get_preview_color() const;
    QString format_dimensions(double w, double h) const;

    void apply_snap_settings();
    void toggle_grid(bool checked);
    void toggle_snap_grid(bool checked);
    void toggle_snapping(bool checked);
    double get_dynamic_grid_size() const;
    void set_theme(const QString& name);

    void zoom_by(double factor);
    void zoom_extents();
    // Fits the selected items with a margin; with nothing selected, says so.
    void zoom_selection();
    void start_zoom_window();
    void cancel_zoom_window();
    void start_pan_mode();
    void stop_pan_mode();
    void escape();
    // The entities of the selected items, in the scene's order, when mapped and alive.
    std::vector<dxf::Entity*> selected_entities() const override;
    // Snap candidates: entities whose items' bounding rectangles meet the square of half-side
    // `radius` about the position, through the entity layer's grid, topmost first.
    std::vector<dxf::Entity*> nearby_entities(QPointF position, double radius) const;
    // The entity under the position within `tolerance_px`, climbing from block content to the
    // reference; none when nothing visible is there.
    dxf::Entity* entity_at(QPointF position, double tolerance_px = 6.0) const;
    // Every entity under the position within the pick tolerance, topmost first.
    std::vector<dxf::Entity*> entities_at(QPointF position) const;
    // The click-selection pick: repeated clicks at one spot walk down the stacked entities.
    dxf::Entity* entity_at_cycled(QPointF position);
    // Restyles the previous highlights, highlights the selected items and tells the window.
    void on_selection_changed();
    // The selection and hover colours: a hatch's veil, a text's colour, a pen's colour, through
    // a group's whole content.
    void highlight(QGraphicsItem* item) const;
    void hover_style(QGraphicsItem* item) const;
    // The hovered entity (none clears the hover).
    void set_hovered(dxf::Entity* entity);
    dxf::Entity* hovered_entity() const { return hovered_; }
    // An empty or absent rectangle clears the print area.
    void set_print_area(std::optional<QRectF> rect) override;
    std::optional<QRectF> visible_area() const override { return mapToScene(viewport()->rect()).boundingRect(); }
    void clear_print_area() { set_print_area(std::nullopt); }
    std::optional<QRectF> print_area_rect;
    QGraphicsRectItem* print_area_item = nullptr;
    // The union of the visible entity items' scene rectangles; empty when there is none.
    QRectF drawing_bounds() const;
    // The raw cursor aligned on the tracking origins (the guides are drawn meanwhile).
    QPointF apply_tracking(QPointF point);
    void clear_tracking_guides();
    void remember_tracking_point(std::optional<QPointF> point) override;
    // Removes the selected entities in one undoable step.
    void delete_selected();
    void print_msg(const QString& text);
    void set_active_tool(const QString& name) override;

    bool zoom_window_armed() const { return zoom_window_armed_; }
    bool pan_armed() const { return pan_armed_; }

    std::vector<QGraphicsItem*> overlay_items() const;

    // Scene items of the entities (canvas_scene.cpp), built with the options of `item_options`.
    StyleOptions item_options() const;
    QGraphicsItem* create_item(dxf::Entity* entity);
    // A ghost of the entity for a tool, not selectable; `pen` replaces the pens of the item and of
    // a group's direct children. The caller adds it to the scene and removes it.
    QGraphicsItem* create_preview_item(dxf::Entity* entity, const std::optional<QPen>& pen = std::nullopt);
    std::optional<QPainterPath> boundary_path(dxf::Entity* entity) const;
    std::vector<std::pair<dxf::Entity*, QPainterPath>> boundary_paths() const;

    // Styles (canvas_scene.cpp).
    QColor get_entity_color(dxf::Entity* entity) const;
    std::int64_t get_entity_lineweight(dxf::Entity* entity) const;
    void apply_style(QGraphicsItem* item, dxf::Entity* entity,
                     std::optional<double> export_auto_width_px = std::nullopt) const;
    void update_styles(std::optional<double> export_auto_width_px = std::nullopt,
                       std::optional<double> px_per_mm = std::nullopt);
    void apply_layer_state(dxf::Entity* entity, QGraphicsItem* item) const;
    void update_layer_states();
    // After a change of the layer table: restyles, shows or hides only the items of the layers
    // that changed.
    void on_layers_changed();

public slots:
    // While the document sends a batch, the entity signals are gathered and the items of the
    // entities concerned are rebuilt together at its end (canvas_batch.cpp).
    void on_batch_started();
    void on_batch_finished();
    void on_entity_added(dxf::Entity* entity);
    void on_entity_removed(dxf::Entity* entity);
    void on_entity_modified(dxf::Entity* entity);
    // The item keeps its shape: restyled, shown or hidden by its layer (canvas_batch.cpp).
    void on_entity_restyled(dxf::Entity* entity);
    void on_document_loaded();

signals:
    void mouse_moved(QPointF position);
    // The selected entities, after every change of the selection.
    void selection_changed(const std::vector<dxf::Entity*>& entities);
    // A passing note for the status bar's information area.
    void status_info(const QString& text);

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;
    void draw_grid(QPainter* painter, const QRectF& rect);
    void resizeEvent(QResizeEvent* event) override;

private:
    void create_overlays();
    // The editing overlay's share of the mouse routing: true when it took the event.
    bool overlay_press(QMouseEvent* event);
    bool overlay_move(QMouseEvent* event);
    bool overlay_release(QMouseEvent* event);
    // Removes the editing overlay; a drag under way is cancelled.
    void drop_overlay();
    // The entities the snaps look at near `raw`: while a handle is dragged, its entity as the drag
    // found it stands in for the entity itself.
    std::vector<dxf::Entity*> snap_candidates(QPointF raw) const;
    // Items of every model-space entity, the scene rectangle set from their extent first.
    void populate_scene();
    void add_entity_item(dxf::Entity* entity);
    // Adds the item of `entity` to the scene and to the entity layer that paints it.
    void join_scene(QGraphicsItem* item, dxf::Entity* entity);
    // Puts under the entity root the items of a loaded drawing that only the entity layer holds
    // yet. Whatever asks about entity items (selection, picking), or changes them, calls it first.
    void settle_scene() const;
    void remove_entity_item(dxf::Entity* entity);
    // The parent of the entity items, made when the first one joins the scene.
    QGraphicsItem* entity_root() const;
    // Selects what the view's rubber band meets in its selection mode: Qt's own rubber band does
    // not see the entity items (see EntityRoot).
    void select_in_rubber_band();
    // Hands a mouse move to QGraphicsView, its rubber band selecting the entity items.
    void move_view(QMouseEvent* event);
    // Grows the scene rectangle to hold `rect`.
    void grow_scene_rect(const QRectF& rect);
    QPointF to_drawing(QPointF viewport_pos) const;
    // Keeps the view's scene rectangle a few viewports larger than what is shown, so that
    // zooming about the cursor and panning are never blocked by Qt centring a small scene.
    void update_scene_rect(const QRectF& also = {});
    void fit(const QRectF& box);
    void finish_current_tool();
    bool forward_to_command_line(QKeyEvent* event);
    // The event the tool receives for a mouse event, at the current snap position.
    ToolEvent tool_event(const QMouseEvent& event) const;

    std::vector<dxf::Entity*> entities_meeting(QPointF position, double half, Qt::ItemSelectionMode mode,
                                               bool first_only = false) const;
    // Restyles the entity's item to its own colours, the selection colour when it is selected.
    void restyle(dxf::Entity* entity) const;

    // Gathers an entity signal during a batch; false when there is none.
    bool gathered(dxf::Entity* entity);
    void rebuild_items(const std::vector<dxf::Entity*>& entities);
    void restyle_items(const std::vector<dxf::Entity*>& entities);

    ViewShell* shell_ = nullptr;
    int batch_depth_ = 0;
    std::vector<dxf::Entity*> batch_entities_;
    std::unordered_set<dxf::Entity*> batch_seen_;
    std::vector<dxf::Entity*> batch_restyled_;
    dxf::Entity* hovered_ = nullptr;
    // The entities found under the click that started the cycle, that click's position and the
    // index picked last.
    struct PickCycle {
        std::vector<dxf::Entity*> entities;
        std::optional<QPointF> position;
        std::size_t index = 0;
    } pick_cycle_;
    // The entities whose items carry the selection colour; emptied when every item is restyled.
    std::unordered_set<dxf::Entity*> highlighted_;
    // Items of a loaded drawing, in the drawing's order, painted by the entity layer but not yet
    // in Qt's scene: a canvas on screen shows the drawing before they join it.
    mutable std::vector<QGraphicsItem*> unsettled_;
    mutable QGraphicsItem* entity_root_ = nullptr;
    bool settle_queued_ = false;

    // The press on a handle of the editing overlay: where it was, whether the cursor has left it,
    // whether the handle was then released in place to follow the cursor, and whether the release
    // of the click that placed such a handle is still to come.
    QPoint overlay_press_pixel_;
    bool overlay_moved_ = false;
    bool overlay_held_ = false;
    bool overlay_swallow_release_ = false;
    dxf::Entity* dragged_entity_ = nullptr;

    std::optional<QPointF> zoom_window_origin_;
    QGraphicsRectItem* zoom_window_item_ = nullptr;
    bool zoom_window_armed_ = false;
    bool pan_armed_ = false;
    bool pan_active_ = false;
    std::optional<QPoint> pan_start_;
    bool centred_ = false;
    // The mode whose label the snap label holds (empty: none yet, or stale colours).
    QString snap_label_mode_;
    LayerLooks layer_looks_;
};

}  // namespace korvel
