// A tool's view for the tests of the tools, without a view or a window: keeps what the tools ask
// of it, holds a selection and a ghost, and runs their commands in a history of its own.
#pragma once

#include "core/history.h"
#include "tools/base_tool.h"

#include <QPainterPath>
#include <QStringList>
#include <QTransform>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace korvel::test {

// Lengths are shown as bare numbers with two decimals.
class RecordingContext : public ToolContext {
public:
    explicit RecordingContext(Document* document) : ToolContext(document) {}

    HistoryManager history;
    QStringList messages;
    QPainterPath preview;
    std::optional<PreviewPen> preview_pen;
    std::optional<QString> tooltip;
    QPointF cursor;
    std::optional<QPointF> current_point;
    QString requested_tool;
    std::vector<dxf::Entity*> selection;
    // What a click at a point designates.
    std::map<std::pair<double, double>, dxf::Entity*> pickable;
    // The ghost's entities and placement; none when no ghost is shown.
    std::optional<std::vector<dxf::Entity*>> ghost;
    QTransform ghost_placement;
    // The pieces of a hand-drawn trace, by index, and the screen pixels per drawing unit.
    std::map<std::size_t, QPainterPath> trace;
    double scale = 1.0;
    // The text editors opened, in order; the user types into the last one with `type_text`.
    struct TextEditor {
        QPointF position;
        double height = 0;
        std::function<void(const QString&)> commit;
        std::function<void()> cancel;
        bool open = true;
    };
    std::vector<TextEditor> editors;
    // Validates the open editor with `text`; false when none is open.
    bool type_text(const QString& text);
    // The part of the drawing the view shows, and the print area last set (none before).
    std::optional<QRectF> visible;
    std::optional<std::optional<QRectF>> print_area;

    void add_command(std::unique_ptr<Command> command) override { history.add_command(std::move(command)); }
    void message(const QString& text) override { messages << text; }
    using ToolContext::show_preview;
    void show_preview(const QPainterPath& path, PreviewPen pen) override
    {
        preview = path;
        preview_pen = pen;
    }
    void clear_preview() override
    {
        preview = {};
        preview_pen.reset();
    }
    void show_trace_piece(std::size_t index, const QPainterPath& path) override { trace[index] = path; }
    void clear_trace() override { trace.clear(); }
    double view_scale() const override { return scale; }
    void show_dimension_tooltip(QPointF, const QString& text) override { tooltip = text; }
    void hide_dimension_tooltip() override { tooltip.reset(); }
    QString format_length(double length) const override { return QString::number(length, 'f', 2); }
    QPointF cursor_position() const override { return cursor; }
    void set_current_point(QPointF point) override { current_point = point; }
    void remember_tracking_point(std::optional<QPointF>) override {}
    void set_cursor(Qt::CursorShape) override {}
    void set_rubber_band(RubberBand) override {}
    void set_active_tool(const QString& name) override { requested_tool = name; }
    std::optional<QRectF> visible_area() const override { return visible; }
    void set_print_area(std::optional<QRectF> area) override { print_area = area; }

    std::vector<dxf::Entity*> selected_entities() const override { return selection; }
    dxf::Entity* entity_under(QPointF point) const override;
    void set_entity_selected(dxf::Entity* entity, bool selected) override;
    void clear_selection() override { selection.clear(); }
    void show_ghost(const std::vector<dxf::Entity*>& entities) override;
    void place_ghost(const QTransform& placement) override { ghost_placement = placement; }
    void clear_ghost() override { ghost.reset(); }
    std::function<void()> open_text_editor(QPointF position, double height, std::function<void(const QString&)> commit,
                                           std::function<void()> cancel) override;
};

ToolEvent press(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
ToolEvent right_press(QPointF at);
ToolEvent move(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The key offered to the tool as the canvas offers it (not accepted); true when it took it.
bool key(BaseTool& tool, int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

}  // namespace korvel::test
