// A tool context that records what the tools ask of their view, for testing tools without a
// view or a window.
#pragma once

#include "core/history.h"
#include "tools/base_tool.h"

#include <QPainterPath>
#include <QStringList>

#include <memory>
#include <optional>

namespace korvel::test {

// Keeps what the tools ask of their view, and runs their commands in a history of its own.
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
    void show_dimension_tooltip(QPointF, const QString& text) override { tooltip = text; }
    void hide_dimension_tooltip() override { tooltip.reset(); }
    QString format_length(double length) const override { return QString::number(length, 'f', 2); }
    QPointF cursor_position() const override { return cursor; }
    void set_current_point(QPointF point) override { current_point = point; }
    void remember_tracking_point(std::optional<QPointF>) override {}
    void set_cursor(Qt::CursorShape) override {}
    void set_rubber_band(RubberBand) override {}
    void set_active_tool(const QString& name) override { requested_tool = name; }
};

ToolEvent press(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
ToolEvent move(QPointF at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The key offered to the tool as the canvas offers it (not accepted); true when it took it.
bool key(BaseTool& tool, int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

}  // namespace korvel::test
