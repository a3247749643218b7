/*
 * Two left clicks give a print area: the first stores corner p1 and starts an empty preview, moves
 * outline the rectangle to the snapped cursor, and the second hands it to the context and switches
 * to the selection tool. Escape or cancel drops the first corner.
 */
#include "print_area_tool.h"

#include "tools/tool_paths.h"

#include <QRectF>

namespace korvel {

namespace {

// Normalised, so a drag in any direction gives positive sides, e.g. (5,5) to (1,2) gives x 1, y 2,
// width 4, height 3.
QRectF spanned(QPointF a, QPointF b) { return QRectF(a, b).normalized(); }

}  // namespace

void PrintAreaTool::activate()
{
    context->set_cursor(Qt::CrossCursor);
    p1.reset();
    message(QStringLiteral("Zone d'impression : cliquez sur le premier coin."));
}

void PrintAreaTool::clear()
{
    context->clear_preview();
    p1.reset();
}

void PrintAreaTool::deactivate() { clear(); }

bool PrintAreaTool::cancel()
{
    // False when no corner was given, so Escape can fall through.
    if (!p1) return false;
    clear();
    return true;
}

bool PrintAreaTool::keyPressEvent(QKeyEvent* event) { return cancel_on_escape(event); }

void PrintAreaTool::mousePressEvent(const ToolEvent& event)
{
    if (event.button != Qt::LeftButton) return;
    if (!p1) {
        p1 = event.point;
        context->show_preview(QPainterPath());
        message(QStringLiteral("Zone d'impression : cliquez sur le coin opposé."));
        return;
    }
    const QRectF area = spanned(*p1, event.point);
    clear();
    // A flat rectangle clears the print area.
    context->set_print_area(area.width() > 0 && area.height() > 0 ? std::optional(area) : std::nullopt);
    message(QStringLiteral("Zone d'impression définie."));
    context->set_active_tool(QStringLiteral("selection"));
}

void PrintAreaTool::mouseMoveEvent(const ToolEvent& event)
{
    if (!p1) return;
    const QRectF area = spanned(*p1, event.point);
    // The first corner is repeated to close the outline.
    context->show_preview(polygon_path({area.topLeft(), area.topRight(), area.bottomRight(), area.bottomLeft(),
                                        area.topLeft()}));
}

}  // namespace korvel
