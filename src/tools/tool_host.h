// What a tool sees of the drawing view it works in. The tools sit below the user interface, so
// they reach the view through this base class, which the canvas implements; the fields are the
// view's own state that the tools read and, for the cursor position, write.
#pragma once

#include <QColor>
#include <QPointF>
#include <QString>

#include <optional>

class QGraphicsScene;
class QGraphicsView;

namespace korvel {

class Document;
class HistoryManager;

class ToolHost {
public:
    ToolHost(Document* document, QGraphicsScene* scene) : document(document), scene(scene) {}
    virtual ~ToolHost() = default;
    ToolHost(const ToolHost&) = delete;
    ToolHost& operator=(const ToolHost&) = delete;

    Document* document;
    HistoryManager* history_manager = nullptr;
    QGraphicsScene* scene;
    // The cursor position the tools use (snapped, tracked or raw), in drawing coordinates.
    std::optional<QPointF> current_snap_pos;
    bool ortho_enabled = false;
    double polar_step = 45.0;

    // The view itself: coordinate mapping, cursor shape, drag mode.
    virtual QGraphicsView* view() = 0;
    virtual QColor get_preview_color() const = 0;
    virtual void show_dimension_tooltip(QPointF position, const QString& text) = 0;
    virtual void hide_dimension_tooltip() = 0;
    virtual QString format_length(double length) const = 0;
    // A point the cursor will align on (alignment tracking); the three latest are kept.
    virtual void remember_tracking_point(std::optional<QPointF> point) = 0;
    // The main window's services; they do nothing when the view is not in one.
    virtual void print_msg(const QString& text) = 0;
    virtual void set_active_tool(const QString& name) = 0;
};

}  // namespace korvel
