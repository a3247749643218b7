/*
 * Places a reference to a shape's unit block. Moves preview a square of the size to be placed, and
 * a left click inserts the reference at the cursor scaled by size() on both axes, records it as a
 * command and hands over to the selection tool. ensure_shape_block runs on a change of type, on
 * activation and on each click, so the block exists before a reference names it.
 */
#include "shape_tool.h"

#include "core/document.h"
#include "core/history.h"
#include "core/shapes.h"

namespace korvel {

void ShapeTool::set_shape_type(const QString& type)
{
    shape_type = type;
    ensure_shape_block(document->dxf_doc(), shape_type);
}

void ShapeTool::activate()
{
    context->set_cursor(Qt::CrossCursor);
    ensure_shape_block(document->dxf_doc(), shape_type);
    message(QString::fromUtf8("Forme « %1 » : cliquez pour la poser.").arg(shape_type));
}

void ShapeTool::deactivate() { context->clear_preview(); }

double ShapeTool::size() const
{
    const double scale = context->view_scale();
    // E.g. 4 pixels per unit gives a side of 25 units; with no view, 10.
    return scale > 0 ? SIZE_PIXELS / scale : SIZE_WITHOUT_VIEW;
}

// The same square whatever the shape: it shows where the shape lands and how big it will be.
void ShapeTool::mouseMoveEvent(const ToolEvent& event)
{
    const double side = size();
    QPainterPath square;
    square.addRect(QRectF(event.point.x() - side / 2, event.point.y() - side / 2, side, side));
    context->show_preview(square, PreviewPen::Thin);
}

void ShapeTool::mousePressEvent(const ToolEvent& event)
{
    if (event.button != Qt::LeftButton) return;
    const QString block = shape_block_name(shape_type);
    ensure_shape_block(document->dxf_doc(), shape_type);
    const double side = size();
    dxf::Entity* insert =
        document->add_blockref(block, event.point, {{"xscale", side}, {"yscale", side}, {"rotation", 0.0}});
    context->clear_preview();
    context->add_command(std::make_unique<AddEntityCommand>(document, insert, QStringLiteral("Forme")));
    message(QString::fromUtf8("Forme « %1 » insérée. Poignées disponibles en sélection.").arg(shape_type));
    context->set_active_tool("selection");
}

}  // namespace korvel
