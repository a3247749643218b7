/*
 * Two dimension tools that collect clicks in points and hand them to the document when the last
 * one arrives, recording the new dimension as one undo step. The linear tool takes two measured
 * points and a third click for the dimension line, and shows a rubber line and a length tooltip
 * between clicks. The angular tool takes the vertex, a point on each side and the placement, with
 * messages but no preview. Both size their text with auto_dimension_text_height, and both return
 * to their first prompt after each dimension so that the next one can follow.
 */
#include "dimension_tools.h"

#include "tools/draw_tools.h"
#include "tools/tool_paths.h"

#include "core/document.h"
#include "core/settings.h"

#include <QPainterPath>

#include <cmath>

namespace korvel {

namespace {

// Pixels on screen of a dimension text whose height the settings leave to the zoom.
constexpr double AUTO_DIMENSION_PIXELS = 18.0;

QString linear_prompt() { return DimensionTool::LABEL + QString::fromUtf8(" : cliquez le premier point de mesure."); }
QString angular_prompt() { return QString::fromUtf8("Cotation angulaire : cliquez le sommet de l'angle."); }

}  // namespace

double auto_dimension_text_height(const ToolContext& context)
{
    // A positive setting wins; a zero or unset one defers to the zoom. With a view scale of 4, 18
    // / 4 gives 4.5 units; a scale of zero or less falls back to 2.5.
    const double wanted = settings::get("draw/dim_text_height").toDouble();
    if (wanted > 0) return wanted;
    const double scale = context.view_scale();
    return scale > 0 ? AUTO_DIMENSION_PIXELS / scale : 2.5;
}

// ---- Linear

void DimensionTool::activate()
{
    points.clear();
    context->set_cursor(Qt::CrossCursor);
    message(linear_prompt());
}

void DimensionTool::clear()
{
    context->clear_preview();
    context->hide_dimension_tooltip();
    points.clear();
}

void DimensionTool::deactivate() { clear(); }

void DimensionTool::mousePressEvent(const ToolEvent& event)
{
    if (event.button != Qt::LeftButton) return;
    const QPointF p = event.point;
    points.push_back(p);
    // Every clicked point, the placement click included, goes to the context's tracking points.
    context->remember_tracking_point(p);
    if (points.size() == 1) {
        context->show_preview(polygon_path({p}, p));
        message(QString::fromUtf8("Cliquez le deuxième point de mesure."));
    } else if (points.size() == 2) {
        message(QString::fromUtf8("Cliquez pour placer la ligne de cote."));
    } else {
        // The two measured points are copied before clear() empties the list; the third click, p,
        // places the line.
        const QPointF p1 = points[0], p2 = points[1];
        clear();
        // A null result records nothing, but the tool still returns to its first prompt.
        if (dxf::Entity* dim = document->add_linear_dim(p, p1, p2, auto_text_height()))
            record_new_entity(*context, dim, QStringLiteral("Cotation"));
        message(linear_prompt());
    }
}

void DimensionTool::mouseMoveEvent(const ToolEvent& event)
{
    if (points.size() == 1) {
        context->show_preview(polygon_path({points[0]}, event.point));
        const QPointF d = event.point - points[0];
        context->show_dimension_tooltip(event.point, context->format_length(std::hypot(d.x(), d.y())));
    } else if (points.size() == 2) {
        const QPointF d = points[1] - points[0];
        context->show_dimension_tooltip(event.point,
                                        QStringLiteral("Cote : ") + context->format_length(std::hypot(d.x(), d.y())));
    }
}

bool DimensionTool::keyPressEvent(QKeyEvent* event) { return cancel_on_escape(event); }

bool DimensionTool::cancel()
{
    if (points.empty()) return false;
    clear();
    message(QString::fromUtf8("Cotation annulée."));
    return true;
}

// ---- Angular

void AngularDimensionTool::activate()
{
    points.clear();
    context->set_cursor(Qt::CrossCursor);
    message(angular_prompt());
}

// This tool shows no preview, so emptying the points is the whole reset.
void AngularDimensionTool::deactivate() { points.clear(); }

void AngularDimensionTool::mousePressEvent(const ToolEvent& event)
{
    if (event.button != Qt::LeftButton) return;
    points.push_back(event.point);
    switch (points.size()) {
    case 1: message(QString::fromUtf8("Cotation angulaire : cliquez le premier côté.")); return;
    case 2: message(QString::fromUtf8("Cotation angulaire : cliquez le second côté.")); return;
    case 3: message(QString::fromUtf8("Cotation angulaire : cliquez pour placer la cote.")); return;
    default: break;
    }
    // Taking the points out first resets the tool whether or not the dimension can be made.
    const std::vector<QPointF> p = std::exchange(points, {});
    dxf::Entity* dim = document->add_angular_dim(p[0], p[1], p[2], p[3], auto_dimension_text_height(*context));
    if (!dim) {
        message(QString::fromUtf8("Cotation angulaire impossible."));
        return;
    }
    record_new_entity(*context, dim, QStringLiteral("Cotation"));
    message(angular_prompt());
}

bool AngularDimensionTool::keyPressEvent(QKeyEvent* event) { return cancel_on_escape(event); }

bool AngularDimensionTool::cancel()
{
    if (points.empty()) return false;
    points.clear();
    message(QString::fromUtf8("Cotation annulée."));
    return true;
}

}  // namespace korvel
