/*
 * Scales the underlay image from two clicked points and a real distance typed afterwards. A first
 * click starts a rubber-band preview and a live length, and a second click fixes the measured
 * length. handle_command then takes the typed distance, calls calibrate_underlay and hands control
 * back to the selection tool.
 */
#include "calibrate_tool.h"

#include "tools/tool_paths.h"

#include <QKeyEvent>
#include <QLineF>

namespace korvel {

void CalibrateImageTool::activate()
{
    points.clear();
    // With no image loaded, the tool hands over to selection at once.
    if (!context->underlay_loaded()) {
        message(QString::fromUtf8("Aucune image de fond chargée (Insertion ▸ Image de fond)."));
        context->set_active_tool("selection");
        return;
    }
    context->set_cursor(Qt::CrossCursor);
    message(QString::fromUtf8("Calage : cliquez deux points dont vous connaissez la distance réelle."));
}

void CalibrateImageTool::clear()
{
    context->clear_preview();
    context->hide_dimension_tooltip();
    points.clear();
}

void CalibrateImageTool::deactivate() { clear(); }

void CalibrateImageTool::mousePressEvent(const ToolEvent& event)
{
    // Once two points are held, further clicks are ignored until a distance is typed or the tool
    // is cancelled.
    if (event.button != Qt::LeftButton || points.size() >= 2) return;
    points.push_back(event.point);
    if (points.size() == 1) {
        // The preview follows the cursor from the first point.
        context->show_preview(polygon_path(points, event.point), PreviewPen::Thin);
        message(QString::fromUtf8("Calage : cliquez le second point."));
        return;
    }
    context->show_preview(polygon_path(points), PreviewPen::Thin);
    context->hide_dimension_tooltip();
    message(QString::fromUtf8("Distance mesurée : %1. Tapez maintenant la distance réelle.")
                .arg(context->format_length(QLineF(points[0], points[1]).length())));
}

void CalibrateImageTool::mouseMoveEvent(const ToolEvent& event)
{
    // The preview follows the cursor only between the first and second click.
    if (points.size() != 1) return;
    context->show_preview(polygon_path(points, event.point), PreviewPen::Thin);
    context->show_dimension_tooltip(event.point, context->format_length(QLineF(points[0], event.point).length()));
}

bool CalibrateImageTool::keyPressEvent(QKeyEvent* event) { return cancel_on_escape(event); }

bool CalibrateImageTool::cancel()
{
    if (points.empty()) return false;
    clear();
    message(QString::fromUtf8("Calage annulé."));
    return true;
}

bool CalibrateImageTool::handle_command(const QString& text)
{
    // Text typed before both clicks is not taken.
    if (points.size() < 2) return false;
    const std::optional<double> distance = parse_value(text);
    // Zero and negative distances are refused; "2,5" counts as 2.5.
    if (!distance || *distance <= 0) return false;
    const bool done = context->calibrate_underlay(points[0], points[1], *distance);
    // The points are cleared and the tool leaves whether or not the calibration succeeded.
    clear();
    message(done ? QString::fromUtf8("Image calée : %1 entre les deux points.").arg(context->format_length(*distance))
                 : QString::fromUtf8("Calage impossible."));
    context->set_active_tool("selection");
    return true;
}

}  // namespace korvel
