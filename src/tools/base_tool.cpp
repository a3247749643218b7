/*
 * Turns typed text into numbers and points, and snaps directions to multiples of an angle step.
 * BaseTool builds on these helpers: its last point is the base for relative entries, and a typed
 * point is replayed as a click through the tool's own mouse handlers.
 */
#include "base_tool.h"

#include "core/document.h"

#include <QKeyEvent>
#include <QRegularExpression>

#include <cmath>
#include <numbers>

namespace korvel {

namespace {

// Radians per degree.
constexpr double DEGREE = std::numbers::pi / 180.0;

double round_half_even(double x)
{
    const double f = std::floor(x);
    const double rest = x - f;
    if (rest < 0.5) return f;
    if (rest > 0.5) return f + 1;
    return std::fmod(f, 2.0) == 0.0 ? f : f + 1;
}

}  // namespace

std::optional<double> parse_number(const QString& text)
{
    static const QRegularExpression number(R"(^\s*[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?\s*$)");
    if (!number.match(text).hasMatch()) return std::nullopt;
    bool ok = false;
    // Trimmed because the pattern allows blanks around the number.
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

double direction_deg(QPointF from, QPointF to) { return std::atan2(to.y() - from.y(), to.x() - from.x()) / DEGREE; }

// Every comma becomes a point, so "2,5" gives 2.5 and "1,2,3" fails as "1.2.3".
std::optional<double> parse_value(const QString& text) { return parse_number(QString(text).replace(',', '.')); }

std::optional<QPointF> parse_typed_point(const QString& text, std::optional<QPointF> last_point, QPointF cursor)
{
    QString t = text.trimmed();
    const bool relative = t.startsWith('@');
    if (relative) t = t.mid(1).trimmed();
    // Absolute entries start from the origin. A relative entry with no last point does too, so
    // "@3,4" then gives (3, 4).
    const std::optional<QPointF> base = relative ? last_point : std::nullopt;
    const QPointF origin = base.value_or(QPointF());

    // The polar form is tried first, so "2,5<30" reads a distance of 2.5 at 30°.
    if (t.contains('<')) {
        const QStringList pieces = t.split('<');
        if (pieces.size() != 2) return std::nullopt;
        const auto distance = parse_number(QString(pieces[0]).replace(',', '.'));
        const auto angle = parse_number(QString(pieces[1]).replace(',', '.'));
        if (!distance || !angle) return std::nullopt;
        // For example, "@10<90" from (1, 1) gives about (1, 11).
        return origin + QPointF(*distance * std::cos(*angle * DEGREE), *distance * std::sin(*angle * DEGREE));
    }
    if (t.contains(',')) {
        const QStringList pieces = t.split(',');
        // Pieces past the second are ignored, so "1,2,3" gives (1, 2).
        if (pieces.size() < 2) return std::nullopt;
        const auto x = parse_number(pieces[0]);
        const auto y = parse_number(pieces[1]);
        if (!x || !y) return std::nullopt;
        return origin + QPointF(*x, *y);
    }
    // A bare distance is a signed decimal with no exponent and no blanks.
    static const QRegularExpression plain(R"(^-?\d+(\.\d+)?$)");
    if (!last_point || !plain.match(t).hasMatch()) return std::nullopt;
    const QPointF d = cursor - *last_point;
    const double length = std::hypot(d.x(), d.y());
    // With the cursor on the last point there is no direction to go along.
    if (length < 1e-9) return std::nullopt;
    // For example, with last (0, 0), cursor (3, 4) and "10", the length is 5 and the scale 2,
    // giving (6, 8). A negative distance goes away from the cursor.
    return *last_point + d * (t.toDouble() / length);
}

double constrained_direction(double degrees, double step)
{
    if (step == 0) step = 45.0;
    // With step 45, 50° gives 1.11, which rounds to 1, so 45°; 67.5° gives 1.5, which rounds to 2,
    // so 90°.
    return round_half_even(degrees / step) * step;
}

QPointF constrain_to_step(QPointF base, QPointF position, double step)
{
    const QPointF d = position - base;
    const double length = std::hypot(d.x(), d.y());
    // At zero distance there is no direction, so the position is kept.
    if (length < 1e-12) return position;
    const double angle = constrained_direction(std::atan2(d.y(), d.x()) / DEGREE, step) * DEGREE;
    return base + QPointF(length * std::cos(angle), length * std::sin(angle));
}

BaseTool::BaseTool(ToolContext* context) : context(context), document(context->document)
{
    Q_ASSERT(document);
}

std::optional<QPointF> BaseTool::get_last_point() const
{
    for (const auto* p : {&start_point, &p1, &center, &prev_point, &base_point})
        if (*p) return *p;
    if (!points.empty()) return points.back();
    return std::nullopt;
}

QString BaseTool::active_layer() const
{
    // An empty active layer name falls back to layer "0".
    return document->active_layer.isEmpty() ? QStringLiteral("0") : document->active_layer;
}

QPointF BaseTool::constrain(const std::optional<QPointF>& base, QPointF position, const ToolEvent& event) const
{
    if (!base) return position;
    const bool shift = event.modifiers & Qt::ShiftModifier;
    // The constraint is off when ORTHO and Shift agree: both off, or ORTHO on with Shift held.
    if (context->ortho_enabled == shift) return position;
    return constrain_to_step(*base, position, context->polar_step);
}

bool BaseTool::handle_command(const QString& text)
{
    // The cursor matters only for a bare distance.
    const std::optional<QPointF> point = parse_typed_point(text, get_last_point(), context->cursor_position());
    if (!point) return false;
    point_typed(*point);
    return true;
}

void BaseTool::point_typed(QPointF point)
{
    context->set_current_point(point);
    // The event carries the point as both its snapped and raw position, with the left button
    // pressed and no modifier.
    ToolEvent event{point, point, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, true};
    mousePressEvent(event);
    // The buttons are cleared for the release, then the button too for the move, so the tool sees
    // a hover at the point afterwards.
    event.buttons = Qt::NoButton;
    mouseReleaseEvent(event);
    event.button = Qt::NoButton;
    mouseMoveEvent(event);
}

// cancel is called only for Escape; any other key returns false.
bool BaseTool::cancel_on_escape(QKeyEvent* event) { return event->key() == Qt::Key_Escape && cancel(); }

}  // namespace korvel
