/*
 * Shows a Document's drawing in an EntityScene and turns mouse, wheel and key input into view
 * changes, selection changes and tool events. The constructor connects the document's signals, so
 * that entity changes, batches and reloads update the scene, the entity layer and items_map. Input
 * handlers first call settle_scene, then give the event to the first owner that takes it: an
 * editor on the drawing, pan, zoom window, the transform overlay, the active tool, and finally
 * rubber-band selection. mouseMoveEvent computes current_snap_pos from the snapping engine or
 * tracking, and tool_event reads it. Painting fills the view's brush, draws the grid and the
 * entity layer, then draws the scale bar in viewport pixels.
 */
#include "canvas.h"
#include "editing_overlay.h"
#include "inplace_text.h"

#include "entity_layer.h"
#include "theme.h"
#include "view_math.h"
#include "view_shell.h"

#include "core/document.h"
#include "core/history.h"
#include "core/settings.h"
#include "core/units.h"
#include "dxf/drawing.h"
#include "tools/base_tool.h"

#include <QCursor>
#include <QGraphicsPathItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPen>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

namespace korvel {

// The y flip below makes drawing y grow upward on screen. The document's signals are connected
// last, once the overlays and the layer looks exist.
Canvas::Canvas(Document* doc, QWidget* parent)
    : QGraphicsView(parent), ToolContext(doc), scene(new EntityScene(this)),
      background(std::make_unique<BackgroundImage>(scene))
{
    // Qt's index would hold the few overlay and preview items only: the entity items are found
    // through the entity layer (see EntityRoot).
    scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    setScene(scene);
    setRenderHint(QPainter::Antialiasing);
    setDragMode(QGraphicsView::NoDrag);
    setMouseTracking(true);
    // With no anchor, wheelEvent keeps the point under the cursor in place with its own translate.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    // Every item sets the painter state it paints with.
    setOptimizationFlag(QGraphicsView::DontSavePainterState);
    // The flip is in m22, so zoom(), which reads m11, stays positive.
    scale(1, -1);

    apply_snap_settings();
    setBackgroundBrush(theme::color("background"));
    create_overlays();
    // The layer looks are rebuilt from the document's layers here and again after each load.
    layer_looks_.reset(document->dxf_doc());
    connect(document, &Document::entity_added, this, &Canvas::on_entity_added);
    connect(document, &Document::entity_removed, this, &Canvas::on_entity_removed);
    connect(document, &Document::entity_modified, this, &Canvas::on_entity_modified);
    connect(document, &Document::entity_restyled, this, &Canvas::on_entity_restyled);
    connect(document, &Document::batch_started, this, &Canvas::on_batch_started);
    connect(document, &Document::batch_finished, this, &Canvas::on_batch_finished);
    connect(document, &Document::document_loaded, this, &Canvas::on_document_loaded);
    connect(scene, &QGraphicsScene::selectionChanged, this, &Canvas::on_selection_changed);
}

// The scene outlives the canvas's fields (it is a child, deleted by QWidget): its last
// selection change, while its items go, must not reach them.
Canvas::~Canvas()
{
    disconnect(scene, nullptr, this, nullptr);
    drop_overlay();
    // The scene's end takes the focus from an editor on the drawing, which would validate it into
    // a canvas that is going: it is abandoned first.
    close_inplace_editor();
    // After the editor has been closed, an editor item that still holds the scene's focus is
    // cancelled, so it does not validate into this canvas.
    if (auto* editor = dynamic_cast<InPlaceTextEditor*>(scene->focusItem())) editor->cancel();
    // These items have not joined the scene yet, so the scene's destruction would not delete them.
    for (QGraphicsItem* item : unsettled_) delete item;
}

// The horizontal scale factor of the view, in pixels per drawing unit for a view that is not
// turned.
double Canvas::zoom() const { return transform().m11(); }

void Canvas::print_msg(const QString& text)
{
    // Without a shell the message is dropped.
    if (shell_) shell_->print_msg(text);
}

void Canvas::set_active_tool(const QString& name)
{
    if (shell_) shell_->set_active_tool(name);
}

void Canvas::add_command(std::unique_ptr<Command> command)
{
    // A command that fails changes nothing (the history's rule); the user is told why.
    try {
        document->history().add_command(std::move(command));
    } catch (const std::exception& error) {
        // The error's text follows the prefix, so the user sees the history's reason.
        print_msg(QString::fromUtf8("Modification impossible : ") + QString::fromUtf8(error.what()));
    }
}

// The overlay, preview, ghost and trace of the previous tool are removed before the pointer
// changes, so none of them survive into the next tool.
void Canvas::set_tool(BaseTool* tool)
{
    drop_overlay();
    clear_preview();
    clear_ghost();
    clear_trace();
    current_tool = tool;
}

void Canvas::clear_preview()
{
    delete tool_preview;   // leaves the scene on deletion
    tool_preview = nullptr;
}

void Canvas::show_preview(const QPainterPath& path, PreviewPen pen)
{
    // Cosmetic, so the width stays 2 or 1 pixels at any zoom. The colour follows the active layer
    // (see get_preview_color).
    QPen dashed(get_preview_color(), pen == PreviewPen::Wide ? 2 : 1, Qt::DashLine);
    dashed.setCosmetic(true);
    if (!tool_preview) {
        // Drawn at z 900: below the zoom window (960), the snap marker (1000), its label (1001)
        // and the dimension tooltip (2000).
        tool_preview = scene->addPath(path, dashed);
        tool_preview->setZValue(900);
        return;
    }
    // The pen is replaced only when its colour or width changed; the path is replaced at every
    // call.
    if (tool_preview->pen() != dashed) tool_preview->setPen(dashed);
    tool_preview->setPath(path);
}

// The point can lie outside the viewport when the cursor has left it.
QPointF Canvas::cursor_position() const { return to_drawing(viewport()->mapFromGlobal(QCursor::pos())); }

void Canvas::set_cursor(Qt::CursorShape shape) { viewport()->setCursor(shape); }

void Canvas::set_rubber_band(RubberBand mode)
{
    // Off turns Qt's rubber band off. Window selects only the items the band fully contains; any
    // other mode selects the items it touches.
    const DragMode drag = mode == RubberBand::Off ? QGraphicsView::NoDrag : QGraphicsView::RubberBandDrag;
    const bool changed = drag != dragMode();
    setDragMode(drag);
    setRubberBandSelectionMode(mode == RubberBand::Window ? Qt::ContainsItemShape : Qt::IntersectsItemShape);
    // The overlay lives with the selection tool, which turns the rubber band on and off.
    if (changed) update_grip_overlay();
}

ToolEvent Canvas::tool_event(const QMouseEvent& event) const
{
    const QPointF raw = to_drawing(event.position());
    // Without a snap position the point is the pixel's, whole pixels as the view maps them.
    const QPointF point = current_snap_pos ? *current_snap_pos : to_drawing(event.position().toPoint());
    return {point, raw, event.button(), event.buttons(), event.modifiers(), false};
}

QPointF Canvas::to_drawing(QPointF viewport_pos) const
{
    // The inverse of the complete view mapping (scroll, zoom and y flip), so it works for any
    // viewport position.
    return viewportTransform().inverted().map(viewport_pos);
}

void Canvas::create_overlays()
{
    // A 10-pixel square centred on its position. Because it ignores transformations, it keeps that
    // size at every zoom.
    snap_marker = new QGraphicsRectItem(-5, -5, 10, 10);
    snap_marker->setFlag(QGraphicsItem::ItemIgnoresTransformations);
    snap_marker->setZValue(1000);
    snap_marker->setBrush(Qt::NoBrush);
    snap_marker->setPen(QPen(theme::color("snap_marker"), 2));
    snap_marker->hide();
    scene->addItem(snap_marker);

    snap_label = new QGraphicsTextItem;
    // The new label item has no text yet: clearing the remembered mode makes the next non-grid
    // snap lay out its HTML.
    snap_label_mode_.clear();
    snap_label->setFlag(QGraphicsItem::ItemIgnoresTransformations);
    snap_label->setZValue(1001);
    snap_label->hide();
    scene->addItem(snap_label);

    // It also ignores transformations, so the tooltip's text keeps its pixel size at every zoom.
    dim_tooltip = new QGraphicsTextItem;
    dim_tooltip->setFlag(QGraphicsItem::ItemIgnoresTransformations);
    dim_tooltip->setZValue(2000);
    dim_tooltip->hide();
    scene->addItem(dim_tooltip);
}

void Canvas::on_document_loaded()
{
    // The map and the entity layer are emptied first: clearing the scene announces the end of
    // the selection while the items go. The entities of the previous drawing are gone, and an address may come back
    // for a new one.
    close_inplace_editor();
    // The entity it edits went with the previous drawing; the scene's end deletes it.
    if (current_transform_overlay) current_transform_overlay->forget_drawing();
    // Items of the previous scene are only forgotten here; scene->clear() below deletes them.
    current_transform_overlay = nullptr;
    dragged_entity_ = nullptr;
    overlay_held_ = overlay_swallow_release_ = false;
    items_map.clear();
    entity_layer(scene).clear();
    hovered_ = nullptr;
    pick_cycle_ = {};
    highlighted_.clear();
    // The list is emptied by the exchange before its items are deleted; they were never in the
    // scene.
    for (QGraphicsItem* item : std::exchange(unsettled_, {})) delete item;
    background->clear();
    // Deletes every item left in the scene, the overlays, preview, ghost, zoom window and print
    // area included. That is why the pointers around this line are only set to null.
    scene->clear();
    entity_root_ = nullptr;
    zoom_window_item_ = nullptr;
    tool_preview = nullptr;
    ghost = nullptr;
    trace_pieces.clear();
    zoom_window_origin_.reset();
    print_area_item = nullptr;
    print_area_rect.reset();
    // The lineweight scale returns to the screen's pixels per millimetre.
    lineweight_px_per_mm = SCREEN_PX_PER_MM;
    setBackgroundBrush(theme::color("background"));
    current_snap_pos.reset();
    // The guide lines left with the scene.
    tracking_guides.clear();
    // The overlays were deleted with the scene; they are made again before the new drawing's items
    // are added.
    create_overlays();
    snapping_engine.document = document;
    // Builds the items of the new document's entities.
    populate_scene();
    layer_looks_.reset(document->dxf_doc());
}

std::vector<QGraphicsItem*> Canvas::overlay_items() const
{
    // Entries can be null: the print area and the transform overlay exist only while they are in
    // use.
    return {snap_marker, snap_label, dim_tooltip, print_area_item, current_transform_overlay};
}

void Canvas::show_dimension_tooltip(QPointF position, const QString& text)
{
    // The text is HTML-escaped, so a "<" in a dimension shows as written. white-space:pre keeps
    // its line breaks and runs of spaces.
    dim_tooltip->setHtml(QString("<div style=\"background:%1; color:%2; padding:3px 6px; border:1px solid %3; "
                                 "border-radius:4px; font-family:Consolas, monospace; font-size:11px; "
                                 "font-weight:bold; white-space:pre;\">%4</div>")
                             .arg(theme::css("tooltip_bg"), theme::css("tooltip_fg"), theme::css("tooltip_border"),
                                  text.toHtmlEscaped()));
    dim_tooltip->setPos(position);
    dim_tooltip->show();
}

void Canvas::hide_dimension_tooltip() { dim_tooltip->hide(); }

void Canvas::show_snap_marker(QPointF position, const QString& mode)
{
    // An empty mode counts as a grid snap: the marker takes the grid colour and no label is shown.
    const bool grid = mode.isEmpty() || mode == "grid";
    snap_marker->setPos(position);
    snap_marker->setPen(QPen(theme::color(grid ? "snap_grid_marker" : "snap_marker"), 2));
    snap_marker->show();
    if (grid) {
        snap_label->hide();
        return;
    }
    // Laying out the rich text costs more than the whole snap search: only a new mode pays it.
    if (mode != snap_label_mode_) {
        snap_label_mode_ = mode;
        snap_label->setHtml(QString("<span style=\"background:%1; color:%2; padding:1px 4px; border-radius:3px; "
                                    "font-size:10px;\">%3</span>")
                                .arg(theme::css("snap_label_bg"), theme::css("snap_label_fg"),
                                     korvel::snap_label(mode).toHtmlEscaped()));
    }
    snap_label->setPos(position);
    snap_label->show();
}

void Canvas::hide_snap_marker()
{
    snap_marker->hide();
    snap_label->hide();
}

QString Canvas::format_length(double length) const
{
    // A zero or negative length shows as "0" without going through the document's unit formatting.
    return length <= 0 ? QStringLiteral("0") : document->format_length(length);
}

QString Canvas::format_dimensions(double w, double h) const
{
    return korvel::format_dimensions(w, h, document->units());
}

QColor Canvas::get_preview_color() const
{
    const dxf::Table* layers = document->dxf_doc().layers();
    // An empty active layer name means layer "0".
    const QString name = document->active_layer.isEmpty() ? QStringLiteral("0") : document->active_layer;
    const dxf::Entity* layer = layers ? layers->get(name.toStdString()) : nullptr;
    if (!layer) return theme::color("preview");
    // Group code 62 holds the layer's colour number, 7 when it is absent. For example, 62 = 1
    // gives aci_to_qcolor(1).
    const int aci = static_cast<int>(layer->get_int(62).value_or(7));
    // By-layer (256), by-block (0) and colour 7 take the theme's preview colour instead.
    if (aci == 256 || aci == 0 || aci == 7) return theme::color("preview");
    return theme::aci_to_qcolor(aci);
}

void Canvas::apply_snap_settings()
{
    active_snap_modes = settings::snap_modes();
    snapping_enabled = settings::get_bool("snap/enabled");
    snap_to_grid = settings::get_bool("snap/to_grid");
    ortho_enabled = settings::get_bool("snap/ortho");
    polar_step = settings::get_real("snap/polar_step");
    tracking_enabled = settings::get_bool("snap/tracking");
    hover_highlight = settings::get_bool("view/hover_highlight");
    pick_tolerance_px = settings::get_real("view/pick_tolerance_px");
    snap_tolerance_px = settings::get_real("snap/tolerance_px");
    // When highlighting is turned off, the entity highlighted at that moment is released at once.
    if (!hover_highlight) set_hovered(nullptr);
}

void Canvas::toggle_grid(bool checked)
{
    show_grid = checked;
    // The grid is painted in drawBackground, so only a repaint shows the change.
    viewport()->update();
}

void Canvas::toggle_snap_grid(bool checked) { snap_to_grid = checked; }

void Canvas::toggle_snapping(bool checked)
{
    snapping_enabled = checked;
    // Snapping off hides the marker now, before the next move.
    if (!checked) hide_snap_marker();
}

double Canvas::get_dynamic_grid_size() const { return view::dynamic_grid_step(zoom()); }

void Canvas::set_theme(const QString& name)
{
    theme::set_current(name);
    setBackgroundBrush(theme::color("background"));
    // show_snap_marker picks the pen again on its next call; this covers a marker shown right now.
    snap_marker->setPen(QPen(theme::color("snap_marker"), 2));
    // Forces the label's HTML to be laid out again with the new theme's colours.
    snap_label_mode_.clear();
    // The print area is set again so that its item takes the new theme.
    if (print_area_rect) set_print_area(print_area_rect);
    update_grip_overlay();
    viewport()->update();
}

void Canvas::update_scene_rect(const QRectF& also)
{
    // The visible area in drawing units.
    const QRectF visible = viewportTransform().inverted().mapRect(QRectF(viewport()->rect()));
    const double z = zoom();
    // The scene rect extends three times the larger visible side on each side, so the scroll bars
    // can always pan further. For a visible area of 100 by 50 the margin is 300 and the rect is
    // 700 by 650.
    const double margin = 3.0 * std::max(visible.width(), visible.height());
    QRectF r = visible.adjusted(-margin, -margin, margin, margin);
    if (!also.isNull()) r = r.united(also);
    // The drawing's extent joins the rectangle while it stays within the scroll bars' range.
    const QRectF items = scene->sceneRect();
    // At zoom 2, a drawing 1e7 units wide takes 2e7 pixels and joins; one 1e9 wide takes 2e9 and
    // is left out.
    if (z > 0 && std::max(items.width(), items.height()) * z < 1e8) r = r.united(items);
    setSceneRect(r);
}

void Canvas::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    update_scene_rect();
    // Centres the origin once, on the first resize that gives the viewport a width.
    if (!centred_ && viewport()->width() > 0) {
        centred_ = true;
        centerOn(0, 0);
    }
}

void Canvas::fit(const QRectF& box)
{
    // The rect first grows to hold the box, so that fitInView and centerOn can reach it. It is
    // computed again for the new zoom.
    update_scene_rect(box);
    fitInView(box, Qt::KeepAspectRatio);
    update_scene_rect();
    centerOn(box.center());
    // Grip handles keep their pixel size: the overlay rescales them after every zoom change.
    if (current_transform_overlay) current_transform_overlay->update_handles_scale();
}

void Canvas::zoom_by(double factor)
{
    const double z = zoom() * factor;
    // A zoom that would leave the limits is refused, not clamped.
    if (z < MIN_ZOOM || z > MAX_ZOOM) return;
    scale(factor, factor);
    update_scene_rect();
    if (current_transform_overlay) current_transform_overlay->update_handles_scale();
}

bool Canvas::calibrate_underlay(QPointF a, QPointF b, double real_distance)
{
    // When the underlay refuses the calibration, the view is left unchanged.
    if (!background->calibrate(a, b, real_distance)) return false;
    // Measured 50 units apart for a real 100 gives a factor of 2.
    const double factor = real_distance / QLineF(a, b).length();
    const QPointF shown = mapToScene(viewport()->rect().center());
    // With factor 2, a zoom of 1 becomes 0.5 and a centre of (10, 0) with a at the origin becomes
    // (20, 0). When that zoom is out of range the view stays as it is, and true is still returned.
    const double z = zoom() / factor;
    if (z >= MIN_ZOOM && z <= MAX_ZOOM) {
        zoom_by(1.0 / factor);
        centerOn(a + (shown - a) * factor);
    }
    return true;
}

void Canvas::zoom_extents()
{
    QRectF box = drawing_bounds().united(background->scene_rect());
    // An empty or flat extent, a single horizontal line for example, is replaced by a 100 by 100
    // square around the origin.
    if (box.width() <= 0 || box.height() <= 0) box = QRectF(-50, -50, 100, 100);
    // A 200 by 50 box gets a margin of 20 on every side.
    double margin = 0.1 * std::max(box.width(), box.height());
    if (margin == 0) margin = 1.0;
    fit(box.adjusted(-margin, -margin, margin, margin));
}

void Canvas::zoom_selection()
{
    const QList<QGraphicsItem*> selected = scene->selectedItems();
    if (selected.isEmpty()) {
        print_msg(QString::fromUtf8("Aucun objet sélectionné : rien à cadrer."));
        return;
    }
    QRectF box;
    // Joining a null rect gives the other rect, so the box starts from the first item.
    for (const QGraphicsItem* item : selected) box |= item->sceneBoundingRect();
    if (box.isNull()) return;
    // A wider margin than zoom_extents uses: 20% of the larger side.
    double margin = 0.2 * std::max(box.width(), box.height());
    if (margin == 0) margin = 1.0;
    fit(box.adjusted(-margin, -margin, margin, margin));
}

void Canvas::start_zoom_window()
{
    // The next left press starts the window (see mousePressEvent).
    zoom_window_armed_ = true;
    viewport()->setCursor(Qt::CrossCursor);
    print_msg(QString::fromUtf8("Zoom fenêtre : encadrez la zone à agrandir (Échap pour annuler)."));
}

void Canvas::cancel_zoom_window()
{
    zoom_window_armed_ = false;
    zoom_window_origin_.reset();
    if (zoom_window_item_) {
        if (zoom_window_item_->scene() == scene) scene->removeItem(zoom_window_item_);
        delete zoom_window_item_;
        zoom_window_item_ = nullptr;
    }
    viewport()->setCursor(Qt::ArrowCursor);
}

void Canvas::start_pan_mode()
{
    pan_armed_ = true;
    viewport()->setCursor(Qt::OpenHandCursor);
    print_msg(QString::fromUtf8("Panoramique : glissez avec le bouton gauche (Échap pour sortir)."));
}

void Canvas::stop_pan_mode()
{
    pan_armed_ = false;
    viewport()->setCursor(Qt::ArrowCursor);
}

void Canvas::escape()
{
    // The focus comes back to the canvas, so later keys are routed by keyPressEvent.
    setFocus();
    // Each step undoes only the innermost state and returns: zoom window, pan mode, handle drag,
    // editor on the drawing, then the tool's own cancel. Only when the tool declines is the
    // selection cleared and the selection tool chosen.
    if (zoom_window_armed_ || zoom_window_origin_) {
        cancel_zoom_window();
        return;
    }
    if (pan_armed_) {
        stop_pan_mode();
        return;
    }
    if (current_transform_overlay && current_transform_overlay->dragging_handle()) {
        current_transform_overlay->cancel_drag();
        overlay_held_ = false;
        return;
    }
    close_inplace_editor();
    if (current_tool && current_tool->cancel()) return;
    scene->clearSelection();
    set_active_tool("selection");
}

void Canvas::finish_current_tool()
{
    // The right button comes here: a tool that does not take it hands over to selection.
    if (current_tool && current_tool->finish()) return;
    set_active_tool("selection");
}

std::vector<dxf::Entity*> Canvas::selected_entities() const
{
    // Settles the scene first, so items still waiting are counted.
    settle_scene();
    std::vector<dxf::Entity*> out;
    for (QGraphicsItem* item : scene->selectedItems())
        if (dxf::Entity* entity = entity_layer(scene).entity_of(item); entity && entity->alive())
            out.push_back(entity);
    return out;
}

void Canvas::delete_selected()
{
    std::vector<dxf::Entity*> entities = selected_entities();
    if (entities.empty()) return;
    // One selection change for the whole set, rather than one per item leaving the scene.
    scene->clearSelection();
    add_command(std::make_unique<DeleteMultipleEntitiesCommand>(document, std::move(entities)));
}

void Canvas::wheelEvent(QWheelEvent* event)
{
    settle_scene();
    // Shift scrolls horizontally by the raw delta, usually 120 per wheel notch.
    const int dy = event->angleDelta().y();
    if (event->modifiers() & Qt::ShiftModifier) {
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - dy);
        event->accept();
        return;
    }
    // Each notch zooms by 1.15 whatever the size of the delta: in if positive, out otherwise.
    const double factor = dy > 0 ? 1.15 : 1.0 / 1.15;
    const double z = zoom() * factor;
    if (z < MIN_ZOOM || z > MAX_ZOOM) {
        event->accept();
        return;
    }
    const QPointF pos = event->position();
    // The drawing point under the cursor is taken before and after the scale, and translating by
    // their difference brings it back under the cursor.
    const QPointF before = to_drawing(pos);
    scale(factor, factor);
    const QPointF after = to_drawing(pos);
    translate(after.x() - before.x(), after.y() - before.y());
    update_scene_rect();
    if (current_transform_overlay) current_transform_overlay->update_handles_scale();
    // A synthetic move with no button, so the snap marker, hover and tool preview follow the new
    // mapping without the mouse moving.
    QMouseEvent move(QEvent::MouseMove, pos, event->globalPosition(), Qt::NoButton, event->buttons(),
                     event->modifiers());
    mouseMoveEvent(&move);
    event->accept();
}

void Canvas::mousePressEvent(QMouseEvent* event)
{
    settle_scene();
    if (QGraphicsItem* editor = scene->focusItem()) {
        // A press inside the focused editor goes to Qt, so it reaches the editor.
        if (editor->sceneBoundingRect().contains(to_drawing(event->position()))) {
            QGraphicsView::mousePressEvent(event);
            return;
        }
        // A click beside an editor on the drawing validates it, as any loss of focus does.
        scene->clearFocus();
    }
    const Qt::MouseButton b = event->button();
    // The middle button always pans; the left button pans only in pan mode. Positions are kept in
    // viewport pixels.
    if (b == Qt::MiddleButton || (b == Qt::LeftButton && pan_armed_)) {
        pan_active_ = true;
        pan_start_ = event->position().toPoint();
        viewport()->setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    // While the zoom window is armed, each left press sets its first corner.
    if (b == Qt::LeftButton && (zoom_window_armed_ || zoom_window_origin_)) {
        zoom_window_origin_ = to_drawing(event->position());
        event->accept();
        return;
    }
    // The transform overlay's grips take the press before the tool sees it.
    if (overlay_press(event)) return;
    // The right button finishes the tool and never reaches it.
    if (b == Qt::RightButton) {
        finish_current_tool();
        event->accept();
        return;
    }
    if (current_tool) current_tool->mousePressEvent(tool_event(*event));
    // Without the rubber band the press stops here, and Qt's handling is skipped.
    if (dragMode() != QGraphicsView::RubberBandDrag) {
        event->accept();
        return;
    }
    if (b == Qt::LeftButton) {
        dxf::Entity* entity = entity_at_cycled(to_drawing(event->position()));
        const auto it = entity ? items_map.find(entity) : items_map.end();
        // A non-selectable item is treated as empty space and starts Qt's rubber band below.
        if (it != items_map.end() && (it->second->flags() & QGraphicsItem::ItemIsSelectable)) {
            QGraphicsItem* item = it->second;
            // Ctrl toggles a single item. A plain click on an unselected item replaces the
            // selection; on a selected one it keeps the rest of the selection.
            if (event->modifiers() & Qt::ControlModifier) {
                item->setSelected(!item->isSelected());
            } else {
                if (!item->isSelected()) scene->clearSelection();
                item->setSelected(true);
            }
            event->accept();
            return;
        }
    }
    QGraphicsView::mousePressEvent(event);
}

// The snap marker and the hover highlight follow the cursor: they go when it leaves the view.
bool Canvas::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave) {
        hide_snap_marker();
        set_hovered(nullptr);
    }
    return QGraphicsView::viewportEvent(event);
}

void Canvas::mouseMoveEvent(QMouseEvent* event)
{
    settle_scene();
    if (zoom_window_origin_) {
        // The rectangle is normalized, so dragging up or left works the same.
        const QRectF r = QRectF(*zoom_window_origin_, to_drawing(event->position())).normalized();
        if (!zoom_window_item_) {
            // Created on the first move after the press, dashed and cosmetic, at z 960.
            zoom_window_item_ = new QGraphicsRectItem;
            QPen pen(theme::color("zoom_window"), 0, Qt::DashLine);
            pen.setCosmetic(true);
            zoom_window_item_->setPen(pen);
            zoom_window_item_->setZValue(960);
            scene->addItem(zoom_window_item_);
        }
        zoom_window_item_->setRect(r);
        event->accept();
        return;
    }
    if (pan_active_) {
        const QPoint p = event->position().toPoint();
        // Moving the mouse 10 pixels right lowers the horizontal scroll value by 10, so the
        // drawing follows the cursor.
        const QPoint d = p - *pan_start_;
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - d.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() - d.y());
        pan_start_ = p;
        event->accept();
        return;
    }
    const QPointF raw = to_drawing(event->position());
    // A tool that does not snap gets the raw point; the marker, guides and hover are cleared.
    if (current_tool && !current_tool->SNAPS) {
        current_snap_pos = raw;
        hide_snap_marker();
        clear_tracking_guides();
        set_hovered(nullptr);
        emit mouse_moved(raw);
        current_tool->mouseMoveEvent(tool_event(*event));
        move_view(event);
        return;
    }
    const double z = zoom();
    snapping_engine.base_tolerance_px = snap_tolerance_px;
    // The pixel tolerance in drawing units: 10 pixels at zoom 2 is 5 units.
    snapping_engine.tolerance = z > 0 ? snap_tolerance_px / z : snap_tolerance_px;
    snapping_engine.grid_size = get_dynamic_grid_size();
    snapping_engine.snap_to_grid = snap_to_grid;
    std::optional<SnapPoint> snap;
    if (snapping_enabled) {
        const std::optional<QPointF> base = current_tool ? current_tool->snap_base() : std::nullopt;
        snap = snapping_engine.find_snap_point(raw, snap_candidates(raw), active_snap_modes, base);
    }
    if (snap) {
        current_snap_pos = snap->point();
        show_snap_marker(snap->point(), snap->mode);
        clear_tracking_guides();
    } else {
        // Without a snap, tracking gives the point. current_snap_pos is always set on this path,
        // which the emit below relies on.
        current_snap_pos = apply_tracking(raw);
        hide_snap_marker();
    }
    // While a handle is dragged the snap marker tells what the cursor catches: the hover would
    // restyle entity items at every move.
    const bool dragging = current_transform_overlay && current_transform_overlay->dragging_handle();
    // The hover highlight applies only when the rubber band is on or the tool picks entities.
    if (hover_highlight && current_tool && !dragging) {
        const bool picking = dragMode() == QGraphicsView::RubberBandDrag || current_tool->PICKS_ENTITIES;
        set_hovered(picking ? entity_at(raw) : nullptr);
    }
    emit mouse_moved(*current_snap_pos);
    // A grip drag under way takes the move before the tool.
    if (overlay_move(event)) return;
    if (current_tool) current_tool->mouseMoveEvent(tool_event(*event));
    move_view(event);
}

void Canvas::move_view(QMouseEvent* event)
{
    // Qt's own handling applies unless the rubber band is on with the left button held.
    if (dragMode() != QGraphicsView::RubberBandDrag || !(event->buttons() & Qt::LeftButton)) {
        QGraphicsView::mouseMoveEvent(event);
        return;
    }
    // Qt's rubber band unselects the entity items it cannot see before the band selects them
    // again: the move announces one selection change, and only when the selection changed.
    auto selection = [this] {
        QList<QGraphicsItem*> items = scene->selectedItems();
        // Sorting makes the before and after comparison independent of Qt's order.
        std::sort(items.begin(), items.end());
        return items;
    };
    const QList<QGraphicsItem*> before = selection();
    {
        // Signals are blocked during Qt's unselect and reselect, so listeners never see the brief
        // empty state.
        const QSignalBlocker quiet(scene);
        QGraphicsView::mouseMoveEvent(event);
        select_in_rubber_band();
    }
    if (selection() != before) emit scene->selectionChanged();
}

void Canvas::mouseReleaseEvent(QMouseEvent* event)
{
    settle_scene();
    const Qt::MouseButton b = event->button();
    if (b == Qt::LeftButton && zoom_window_origin_) {
        const QRectF r = QRectF(*zoom_window_origin_, to_drawing(event->position())).normalized();
        cancel_zoom_window();
        // A rectangle with no width or no height, as a simple click gives, only cancels the
        // window.
        if (r.width() > 1e-9 && r.height() > 1e-9) fit(r);
        event->accept();
        return;
    }
    if ((b == Qt::MiddleButton || b == Qt::LeftButton) && pan_active_) {
        pan_active_ = false;
        pan_start_.reset();
        // While pan mode stays armed the cursor returns to the open hand.
        viewport()->setCursor(pan_armed_ ? Qt::OpenHandCursor : Qt::ArrowCursor);
        // The scene rect follows the new view once the drag ends.
        update_scene_rect();
        event->accept();
        return;
    }
    // The overlay first, then the tool; Qt still receives the release when the tool has it.
    if (overlay_release(event)) return;
    if (current_tool) current_tool->mouseReleaseEvent(tool_event(*event));
    QGraphicsView::mouseReleaseEvent(event);
}

void Canvas::mouseDoubleClickEvent(QMouseEvent* event)
{
    settle_scene();
    if (event->button() == Qt::LeftButton) {
        dxf::Entity* entity = entity_at(to_drawing(event->position()));
        // Editing has priority. An entity that cannot be edited is selected instead; Ctrl adds it
        // to the selection.
        if (edit_entity(entity)) {
            event->accept();
            return;
        }
        if (const auto it = entity ? items_map.find(entity) : items_map.end(); it != items_map.end()) {
            if (!(event->modifiers() & Qt::ControlModifier)) scene->clearSelection();
            it->second->setSelected(true);
            event->accept();
            return;
        }
    }
    QGraphicsView::mouseDoubleClickEvent(event);
}

bool Canvas::forward_to_command_line(QKeyEvent* event)
{
    // Space is not forwarded, because keyPressEvent uses it to repeat the last command.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = event->text();
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (!c.isPrint() || c.isSpace()) return false;
    // True only when a shell exists and takes the text.
    return shell_ && shell_->append_to_command_line(text);
}

// Every key pressed while the canvas has the focus comes here, the window's shortcuts included
// (the canvas claims them in `event`), and goes to the first of these that takes it:
//   1. an item of the scene holding the keyboard focus (an editor on the drawing);
//   2. the active tool, so that a construction under way sees its keys (Ctrl+Z inside a polyline);
//   3. the canvas: Escape, Return/Enter/Space (repeat the last command), Delete;
//   4. the command line, for a printable character typed without Ctrl, Alt or Meta;
//   5. the window's shortcuts (undo, redo, files, drawing aids ...).
void Canvas::keyPressEvent(QKeyEvent* event)
{
    settle_scene();
    if (scene->focusItem()) {
        QGraphicsView::keyPressEvent(event);
        return;
    }
    if (current_tool) {
        // The event is ignored before the call, so the tool can claim the key either by returning
        // true or by accepting the event.
        event->ignore();
        if (current_tool->keyPressEvent(event) || event->isAccepted()) {
            event->accept();
            return;
        }
    }
    event->accept();
    switch (event->key()) {
    case Qt::Key_Escape:
        escape();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (shell_) shell_->repeat_last_command();
        return;
    case Qt::Key_Delete:
        delete_selected();
        return;
    default:
        break;
    }
    if (forward_to_command_line(event)) return;
    if (shell_ && shell_->handle_window_key(*event)) return;
    QGraphicsView::keyPressEvent(event);
}

bool Canvas::event(QEvent* event)
{
    // Claiming the shortcut makes the key arrive as a key press, routed above. Alt and Meta
    // combinations stay with the window (menu mnemonics).
    if (event->type() == QEvent::ShortcutOverride) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & (Qt::AltModifier | Qt::MetaModifier))) {
            event->accept();
            return true;
        }
    }
    return QGraphicsView::event(event);
}

void Canvas::drawBackground(QPainter* painter, const QRectF& rect)
{
    // The view's brush rather than the scene's background, which paints the entity layer.
    painter->fillRect(rect, backgroundBrush());
    draw_grid(painter, rect);
    // The cached paint is used only when drawing to the viewport itself; other devices, such as an
    // image render, get the direct paint.
    if (painter->device() == viewport()) entity_layer(scene).paint_cached(painter, rect, viewport());
    else entity_layer(scene).paint(painter, rect, viewport());
    // The frame shows the drawing: the items join the scene once it is on screen.
    if (!unsettled_.empty() && !settle_queued_) {
        settle_queued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                settle_queued_ = false;
                settle_scene();
            },
            Qt::QueuedConnection);
    }
}

void Canvas::draw_grid(QPainter* painter, const QRectF& rect)
{
    const double z = zoom();
    if (!show_grid || z <= 0) return;
    const double g = view::dynamic_grid_step(z);
    // Indices reach one step past each side of the rect. With a left side at -35 and a step of 10,
    // floor(-3.5) is -4, so x0 is -5.
    const long long x0 = static_cast<long long>(std::floor(rect.left() / g)) - 1;
    const long long x1 = static_cast<long long>(std::ceil(rect.right() / g)) + 1;
    const long long y0 = static_cast<long long>(std::floor(rect.top() / g)) - 1;
    const long long y1 = static_cast<long long>(std::ceil(rect.bottom() / g)) + 1;
    const QColor minor = theme::color("grid_minor"), major = theme::color("grid_major");
    const QTransform to_device = painter->worldTransform();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    // Only translation and scale: the view is not turned.
    if (to_device.type() <= QTransform::TxScale) {
        // The view is not turned: each grid line is a row or a column of pixels, filled as a
        // rectangle a pixel wide. The engine strokes lines pixel by pixel, several times slower,
        // and the grid is under every repaint.
        painter->resetTransform();
        const QRectF shown = to_device.mapRect(rect);
        // One device pixel in logical units: 0.5 at a pixel ratio of 2. Ratios below 1 are treated
        // as 1.
        const double pixel = 1.0 / std::max(painter->device()->devicePixelRatioF(), 1.0);
        auto column = [&](double x, const QColor& c) {
            // floor puts each line on a whole device pixel.
            painter->fillRect(QRectF(std::floor(to_device.map(QPointF(x, 0)).x()), shown.top(), pixel, shown.height()), c);
        };
        auto row = [&](double y, const QColor& c) {
            painter->fillRect(QRectF(shown.left(), std::floor(to_device.map(QPointF(0, y)).y()), shown.width(), pixel), c);
        };
        for (long long i = x0; i <= x1; ++i) column(double(i) * g, view::is_major_index(i) ? major : minor);
        for (long long j = y0; j <= y1; ++j) row(double(j) * g, view::is_major_index(j) ? major : minor);
        if (show_axes) {
            row(0, theme::color("axis_x"));
            column(0, theme::color("axis_y"));
        }
        painter->restore();
        return;
    }
    // Width 0 and cosmetic: one pixel wide whatever the transform.
    QPen minor_pen(minor, 0), major_pen(major, 0);
    minor_pen.setCosmetic(true);
    major_pen.setCosmetic(true);
    QVector<QLineF> minor_lines, major_lines;
    for (long long i = x0; i <= x1; ++i)
        (view::is_major_index(i) ? major_lines : minor_lines).append(QLineF(i * g, y0 * g, i * g, y1 * g));
    for (long long j = y0; j <= y1; ++j)
        (view::is_major_index(j) ? major_lines : minor_lines).append(QLineF(x0 * g, j * g, x1 * g, j * g));
    painter->setPen(minor_pen);
    painter->drawLines(minor_lines);
    painter->setPen(major_pen);
    painter->drawLines(major_lines);
    if (show_axes) {
        QPen ax(theme::color("axis_x"), 0);
        ax.setCosmetic(true);
        painter->setPen(ax);
        painter->drawLine(QLineF(rect.left(), 0, rect.right(), 0));
        QPen ay(theme::color("axis_y"), 0);
        ay.setCosmetic(true);
        painter->setPen(ay);
        painter->drawLine(QLineF(0, rect.top(), 0, rect.bottom()));
    }
    painter->restore();
}

void Canvas::drawForeground(QPainter* painter, const QRectF& rect)
{
    QGraphicsView::drawForeground(painter, rect);
    const double z = zoom();
    if (z <= 0 || !show_scale_bar) return;
    // The bar is drawn in viewport pixels once the painter's transform is reset. It starts 20
    // pixels from the left and 20 above the bottom, and is bar.length pixels long.
    const view::ScaleBar bar = view::scale_bar(z);
    const int h = viewport()->height();
    const int x0 = 20, y = h - 20, x1 = static_cast<int>(20 + bar.length);
    const QColor bg = theme::color("background");
    // A dark halo on a dark background, a light one otherwise, so the bar stands out from the grid
    // and the entities under it.
    const QColor halo = bg.lightness() < 128 ? QColor(0, 0, 0, 170) : QColor(255, 255, 255, 210);
    const QColor fg = theme::color("scale_bar");

    painter->save();
    painter->resetTransform();
    auto lines = [&](const QPen& pen) {
        painter->setPen(pen);
        painter->drawLine(x0, y, x1, y);
        painter->drawLine(x0, y - 5, x0, y + 5);
        painter->drawLine(x1, y - 5, x1, y + 5);
    };
    lines(QPen(halo, 4));
    lines(QPen(fg, 2));

    QFont font = painter->font();
    font.setPixelSize(12);
    font.setBold(true);
    painter->setFont(font);
    // The label shows the bar's value in drawing units, formatted by format_length.
    const QString label = format_length(bar.value);
    const int tw = painter->fontMetrics().horizontalAdvance(label);
    // The label is centred over the bar, 10 pixels above it; a label wider than the bar overhangs
    // on both ends.
    const int tx = static_cast<int>(20 + (bar.length - tw) / 2), ty = y - 10;
    painter->setPen(QPen(halo, 3));
    // The halo is the same text drawn one pixel off in four directions, under the text itself.
    for (const QPoint d : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
        painter->drawText(tx + d.x(), ty + d.y(), label);
    painter->setPen(QPen(fg, 1));
    painter->drawText(tx, ty, label);
    painter->restore();
}

}  // namespace korvel
