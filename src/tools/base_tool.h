// The base of every interactive tool: the protocol through which the canvas and the command
// line drive a tool, the services every tool gets, the angular constraint (ORTHO and its Shift
// inversion), the last point of a tool and the typed coordinates.
#pragma once

#include "tools/tool_context.h"

#include <QPointF>
#include <QString>

#include <optional>
#include <vector>

class QKeyEvent;

namespace korvel {

// A decimal number with optional sign, fraction and exponent, blanks around allowed; finite only.
std::optional<double> parse_number(const QString& text);
// A value typed for a tool (a radius, an angle, a length): a number whose decimal separator may
// be a comma, so "2,5" is 2.5 here, where a coordinate entry would read the point (2, 5).
std::optional<double> parse_value(const QString& text);
// The direction from `from` to `to`, in degrees counter-clockwise from +x (-180 to 180).
double direction_deg(QPointF from, QPointF to);

// The point a typed entry stands for: "x,y", "@dx,dy", "dist<angle", "@dist<angle", or a bare
// distance from `last_point` toward `cursor`. None when the text is not a coordinate.
std::optional<QPointF> parse_typed_point(const QString& text, std::optional<QPointF> last_point, QPointF cursor);

// Rounds a direction in degrees to the nearest multiple of `step` (0 counts as 45), exact halves
// to the even multiple.
double constrained_direction(double degrees, double step);
// `position` turned about `base` onto the nearest allowed direction, at the same distance.
QPointF constrain_to_step(QPointF base, QPointF position, double step);

class BaseTool {
public:
    explicit BaseTool(ToolContext* context);
    virtual ~BaseTool() = default;
    BaseTool(const BaseTool&) = delete;
    BaseTool& operator=(const BaseTool&) = delete;

    ToolContext* context;
    Document* document;

    // Read by the canvas on every mouse move.
    bool PICKS_ENTITIES = false;
    bool SNAPS = true;

    // The construction under way; the last-point rule reads these in this order.
    std::optional<QPointF> start_point;
    std::optional<QPointF> p1;
    std::optional<QPointF> center;
    std::optional<QPointF> prev_point;
    std::optional<QPointF> base_point;
    std::vector<QPointF> points;

    // A variant of the tool chosen with it (the circle's two ways); the default has none.
    virtual void set_sub_mode(const QString&) {}
    virtual void activate() {}
    virtual void deactivate() {}
    virtual void mousePressEvent(const ToolEvent&) {}
    virtual void mouseMoveEvent(const ToolEvent&) {}
    virtual void mouseReleaseEvent(const ToolEvent&) {}
    // True when the tool consumed the key.
    virtual bool keyPressEvent(QKeyEvent*) { return false; }
    // Escape abandons the operation under way; true when there was one.
    bool cancel_on_escape(QKeyEvent* event);
    // True when an operation under way was abandoned.
    virtual bool cancel() { return false; }
    // True when an operation under way was ended.
    virtual bool finish() { return cancel(); }
    // A typed coordinate, handed to `point_typed`. True when the text was taken.
    virtual bool handle_command(const QString& text);
    // A typed point: by default a left press, a left release and a move at the point, with no
    // modifier, so that it acts as a click there.
    virtual void point_typed(QPointF point);

    // The point perpendicular and tangent snaps are measured from.
    virtual std::optional<QPointF> snap_base() const { return start_point; }
    virtual std::optional<QPointF> tracking_base() const { return get_last_point(); }
    // The first set of start_point, p1, center, prev_point, base_point; else the last of points.
    std::optional<QPointF> get_last_point() const;

protected:
    void message(const QString& text) const { context->message(text); }
    QString active_layer() const;
    // The angular constraint: active when exactly one of ORTHO and Shift holds.
    QPointF constrain(const std::optional<QPointF>& base, QPointF position, const ToolEvent& event) const;
};

}  // namespace korvel
