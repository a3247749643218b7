/*
 * Three click-driven drawing tools share one pattern: the points given so far are kept between
 * clicks, moves show a preview and a dimension tooltip, and clear() resets preview, tooltip and
 * points before each creation. cancel() returns false when nothing was started, so Escape can fall
 * through. Each created entity is recorded with record_new_entity and the tool stays active for
 * the next one. For the circle and the arc, a typed number can replace the last click.
 */
#include "shape_tools.h"

#include "tools/draw_tools.h"
#include "tools/tool_paths.h"

#include "core/document.h"
#include "core/units.h"

#include <QKeyEvent>
#include <QLineF>

#include <cmath>
#include <numbers>

namespace korvel {

// ---- Circle

void CircleTool::activate()
{
    p1.reset();
    context->set_cursor(Qt::CrossCursor);
    message(by_center() ? "Cercle (Centre, Rayon) : spécifiez le centre."
                        : "Cercle (2 Points) : spécifiez le premier point.");
}

void CircleTool::clear()
{
    context->clear_preview();
    context->hide_dimension_tooltip();
    p1.reset();
}

void CircleTool::deactivate() { clear(); }

void CircleTool::mousePressEvent(const ToolEvent& event)
{
    if (event.button != Qt::LeftButton) return;
    if (!p1) {
        p1 = event.point;
        // A zero-radius preview at the first point, until the next move draws the real one.
        context->show_preview(circle_path(*p1, 0));
        message("Cercle : spécifiez le second point.");
        return;
    }
    // In two-point mode the clicks are the ends of a diameter, e.g. (0,0) and (4,0) give center
    // (2,0) and radius 2.
    const QPointF center = by_center() ? *p1 : (*p1 + event.point) / 2;
    create(center, QLineF(center, event.point).length());
}

void CircleTool::create(QPointF center, double radius)
{
    clear();
    // Also catches two clicks on the same point and a typed value of zero or less.
    if (radius <= 0) {
        message("Cercle : rayon nul, rien n'a été créé.");
        return;
    }
    record_new_entity(*context, document->add_circle(center, radius), "Cercle");
    message(QString("Cercle créé (R = %1).").arg(context->format_length(radius)));
}

void CircleTool::mouseMoveEvent(const ToolEvent& event)
{
    if (!p1) return;
    const QPointF center = by_center() ? *p1 : (*p1 + event.point) / 2;
    const double radius = QLineF(center, event.point).length();
    context->show_preview(circle_path(center, radius));
    context->show_dimension_tooltip(event.point, by_center() ? "R = " + context->format_length(radius)
                                                             : "D = " + context->format_length(2 * radius));
}

bool CircleTool::handle_command(const QString& text)
{
    // The mode can also be chosen from the keyboard, as with the panel's buttons: a point already
    // given is kept.
    const QString keyword = text.trimmed().toUpper();
    if (keyword == "2P" || keyword == "CR") {
        set_mode(keyword == "2P" ? "2points" : CENTER_RADIUS);
        message(by_center() ? (p1 ? "Cercle (Centre, Rayon) : spécifiez le second point."
                                  : "Cercle (Centre, Rayon) : spécifiez le centre.")
                            : (p1 ? "Cercle (2 Points) : spécifiez le second point."
                                  : "Cercle (2 Points) : spécifiez le premier point."));
        return true;
    }
    // A number is read only once a first point exists; otherwise, or when it does not parse, the
    // text goes to BaseTool::handle_command.
    const std::optional<double> value = p1 ? parse_value(text) : std::nullopt;
    if (!value) return BaseTool::handle_command(text);
    if (by_center()) {
        create(*p1, *value);
        return true;
    }
    // The diameter runs from the first point toward the cursor (along +x when it is on the point).
    QPointF d = context->cursor_position() - *p1;
    const double length = std::hypot(d.x(), d.y());
    // E.g. first point (0,0), cursor (3,4) and value 10 give d (0.6,0.8), center (3,4) and radius
    // 5.
    d = length < 1e-9 ? QPointF(1, 0) : d / length;
    create(*p1 + d * (*value / 2), *value / 2);
    return true;
}

bool CircleTool::keyPressEvent(QKeyEvent* event) { return cancel_on_escape(event); }

bool CircleTool::cancel()
{
    if (!p1) return false;
    clear();
    message("Cercle annulé.");
    return true;
}

// ---- Rectangle

void RectangleTool::activate()
{
    context->set_cursor(Qt::CrossCursor);
    p1.reset();
    message("Rectangle : cliquez sur le premier coin (Maj = carré).");
}

void RectangleTool::clear()
{
    context->clear_preview();
    context->hide_dimension_tooltip();
    p1.reset();
}

void RectangleTool::deactivate() { clear(); }

QPointF RectangleTool::corner(const ToolEvent& event) const
{
    // Shift applies only to the second corner, e.g. p1 (0,0) and cursor (3,-5) give side 5 and
    // corner (5,-5).
    if (!p1 || !(event.modifiers & Qt::ShiftModifier)) return event.point;
    const QPointF d = event.point - *p1;
    const double side = std::max(std::abs(d.x()), std::abs(d.y()));
    return *p1 + QPointF(d.x() < 0 ? -side : side, d.y() < 0 ? -side : side);
}

void RectangleTool::mousePressEvent(const ToolEvent& event)
{
    if (event.button != Qt::LeftButton) return;
    const QPointF q = corner(event);
    if (!p1) {
        p1 = q;
        context->show_preview(QPainterPath());
        message("Rectangle : cliquez sur le coin opposé.");
        return;
    }
    const QPointF a = *p1;
    clear();
    // Rejects a zero width or a zero height, within 1e-9.
    if (std::abs(q.x() - a.x()) < 1e-9 || std::abs(q.y() - a.y()) < 1e-9) {
        message("Rectangle : surface nulle, rien n'a été créé.");
        return;
    }
    // Corners in the order first, same row, opposite, same column, so the winding follows the
    // drag's direction.
    const std::vector<std::vector<double>> vertices{{a.x(), a.y()}, {q.x(), a.y()}, {q.x(), q.y()}, {a.x(), q.y()}};
    record_new_entity(*context, document->add_lwpolyline(vertices, true), "Rectangle");
    message("Rectangle créé. Cliquez le premier coin du suivant.");
}

void RectangleTool::mouseMoveEvent(const ToolEvent& event)
{
    if (!p1) return;
    const QPointF q = corner(event);
    // Normalised so the tooltip shows positive width and height whatever the drag's direction.
    const QRectF rect = QRectF(*p1, q).normalized();
    QPainterPath path;
    path.addRect(rect);
    context->show_preview(path);
    context->show_dimension_tooltip(event.point, format_dimensions(rect.width(), rect.height(), document->units()));
}

bool RectangleTool::keyPressEvent(QKeyEvent* event) { return cancel_on_escape(event); }

bool RectangleTool::cancel()
{
    if (!p1) return false;
    clear();
    message("Rectangle annulé.");
    return true;
}

// ---- Arc

void ArcTool::activate()
{
    context->set_cursor(Qt::CrossCursor);
    center.reset();
    p1.reset();
    message("Arc : spécifiez le centre.");
}

void ArcTool::clear()
{
    context->clear_preview();
    context->hide_dimension_tooltip();
    center.reset();
    p1.reset();
}

void ArcTool::deactivate() { clear(); }

void ArcTool::mousePressEvent(const ToolEvent& event)
{
    if (event.button != Qt::LeftButton) return;
    // The second click gives radius and start angle; the third gives only the end direction, its
    // distance from the centre is ignored.
    if (!center) {
        center = event.point;
        message("Arc : spécifiez le point de départ (rayon et angle de départ).");
    } else if (!p1) {
        p1 = event.point;
        context->show_preview(QPainterPath());
        message("Arc : spécifiez l'angle de fin (sens anti-horaire).");
    } else {
        create(direction_deg(*center, *p1), direction_deg(*center, event.point));
    }
}

void ArcTool::create(double start_deg, double end_deg)
{
    const QPointF c = *center;
    // Taken before clear() resets center and p1.
    const double radius = QLineF(c, *p1).length();
    clear();
    if (radius <= 0) {
        message("Arc : rayon nul, rien n'a été créé.");
        return;
    }
    record_new_entity(*context, document->add_arc(c, radius, start_deg, end_deg), "Arc");
    message("Arc créé. Spécifiez le centre du suivant.");
}

void ArcTool::mouseMoveEvent(const ToolEvent& event)
{
    if (!center) return;
    if (!p1) {
        context->show_dimension_tooltip(event.point, "R = " + context->format_length(QLineF(*center, event.point).length()));
        return;
    }
    const double radius = QLineF(*center, *p1).length();
    const double start = direction_deg(*center, *p1);
    double span = direction_deg(*center, event.point) - start;
    // Counter-clockwise span in [0, 360), e.g. start 170 and cursor at -170 give -340 + 360 = 20.
    if (span < 0) span += 360;
    context->show_preview(swept_arc_path(*center, radius, start, span));
    context->show_dimension_tooltip(event.point, QString("R = %1, A = %2").arg(context->format_length(radius))
                                                         .arg(QString::number(span, 'f', 1) + QString::fromUtf8("°")));
}

bool ArcTool::handle_command(const QString& text)
{
    const std::optional<double> span = center && p1 ? parse_value(text) : std::nullopt;
    if (!span) return BaseTool::handle_command(text);
    // Angles as a click gives them, from -180 to 180.
    const double start = direction_deg(*center, *p1);
    // remainder keeps the end within -180 to 180, e.g. start 170 and span 30 give -160; start 10
    // and span -30 give -20, passed first, so the arc still runs counter-clockwise from -20 to 10.
    const double other = std::remainder(start + *span, 360.0);
    if (*span >= 0) create(start, other);
    else create(other, start);
    return true;
}

bool ArcTool::keyPressEvent(QKeyEvent* event) { return cancel_on_escape(event); }

bool ArcTool::cancel()
{
    // True as soon as a centre exists, even before the start point.
    if (!center) return false;
    clear();
    message("Arc annulé.");
    return true;
}

}  // namespace korvel
