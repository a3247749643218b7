// What a tool sees of the drawing view it works in, and the events it receives. The tools sit
// below the view: they work in drawing coordinates, record their changes as commands and show
// their construction as geometry, through this context, which the canvas implements and a test
// can fake.
#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dxf { class Entity; }

namespace korvel {

class Command;
class Document;

// A mouse event as a tool receives it, in drawing coordinates.
struct ToolEvent {
    // The position the tool acts at: the snapped or tracked cursor, or a typed point.
    QPointF point;
    // The cursor itself, before snapping and tracking.
    QPointF raw;
    // The button pressed or released; none for a move.
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons = Qt::NoButton;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    // A point typed on the command line, replayed as a click.
    bool typed = false;
};

// How the view's rubber band selects while the button is held: not at all, what lies wholly
// inside (dragged to the right), or what it crosses (dragged to the left).
enum class RubberBand { Off, Window, Crossing };

// The dashed pens of a preview: the drawing tools' two pixels, or one pixel for the curves and
// the measure, whose construction lines must not hide what they follow.
enum class PreviewPen { Wide, Thin };

class ToolContext {
public:
    explicit ToolContext(Document* document) : document(document) {}
    virtual ~ToolContext() = default;
    ToolContext(const ToolContext&) = delete;
    ToolContext& operator=(const ToolContext&) = delete;

    Document* document;
    // The angular constraint (ORTHO) and its step in degrees.
    bool ortho_enabled = false;
    double polar_step = 45.0;

    // Records a change of the drawing as one undoable step (executing it).
    virtual void add_command(std::unique_ptr<Command> command) = 0;
    // A one-line message to the user.
    virtual void message(const QString& text) = 0;

    // The construction under way, in drawing coordinates, drawn in a dashed preview pen (the wide
    // one by default) until it is replaced or cleared.
    virtual void show_preview(const QPainterPath& path, PreviewPen pen) = 0;
    void show_preview(const QPainterPath& path) { show_preview(path, PreviewPen::Wide); }
    virtual void clear_preview() = 0;
    // A trace drawn by hand, shown in pieces so that a growing trace redraws only its newest
    // piece: the piece at `index` (0 first) is set to `path`, in drawing coordinates.
    virtual void show_trace_piece(std::size_t, const QPainterPath&) {}
    virtual void clear_trace() {}
    virtual void show_dimension_tooltip(QPointF position, const QString& text) = 0;
    virtual void hide_dimension_tooltip() = 0;
    // A length as the drawing's unit shows it; "0" for zero or less.
    virtual QString format_length(double length) const = 0;

    // Screen pixels per drawing unit; 0 when there is no screen.
    virtual double view_scale() const { return 0.0; }
    // The raw cursor position, in drawing coordinates, wherever the cursor is.
    virtual QPointF cursor_position() const = 0;
    // The position the next press acts at, until the cursor moves (a typed point).
    virtual void set_current_point(QPointF point) = 0;
    // A point the cursor will align on (alignment tracking).
    virtual void remember_tracking_point(std::optional<QPointF> point) = 0;

    virtual void set_cursor(Qt::CursorShape shape) = 0;
    virtual void set_rubber_band(RubberBand mode) = 0;
    virtual void set_active_tool(const QString& name) = 0;

    // The selection and the ghost of the modification tools. A context without a view (a test of
    // the drawing tools) has no selection, picks nothing and shows no ghost.

    // The selected entities that are still alive, in the view's order.
    virtual std::vector<dxf::Entity*> selected_entities() const { return {}; }
    // The entity drawn at the point, within the pick tolerance.
    virtual dxf::Entity* entity_under(QPointF) const { return nullptr; }
    virtual void set_entity_selected(dxf::Entity*, bool) {}
    virtual void clear_selection() {}
    // A ghost of the entities in the dashed preview pen, built once and then only placed by
    // `placement` (drawing coordinates to drawing coordinates) until it is cleared.
    virtual void show_ghost(const std::vector<dxf::Entity*>&) {}
    virtual void place_ghost(const QTransform&) {}
    virtual void clear_ghost() {}

    // An editor on the drawing where a text is typed at its real size, the first line's baseline
    // starting at `position`, `height` high. `commit` receives the text when the user validates
    // it, `cancel` is called when it is abandoned. Returns what abandons it from outside (nothing
    // once it has closed); empty when there is no view to type in.
    virtual std::function<void()> open_text_editor(QPointF, double, std::function<void(const QString&)>,
                                                   std::function<void()>)
    {
        return {};
    }
    // The part of the drawing the view shows; none without a view.
    virtual std::optional<QRectF> visible_area() const { return std::nullopt; }
    // The rectangle that page setup and export print, shown on the view; none clears it.
    virtual void set_print_area(std::optional<QRectF>) {}

    // The image traced over, held by the view. A context without a view has none.
    virtual bool underlay_loaded() const { return false; }
    // Scales the image so that the drawing points `a` and `b` end up `real_distance` apart; false
    // when there is no image or the points or the distance cannot calibrate it.
    virtual bool calibrate_underlay(QPointF, QPointF, double) { return false; }
};

}  // namespace korvel
