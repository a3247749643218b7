/*
 * Shows the chosen block as a ghost that follows the cursor and adds one block reference per left
 * click, each recorded as an undoable command. The ghost is offset so that the block's base point
 * sits under the cursor. set_block_name builds the ghost and places it at once, and mouse moves
 * re-place it. cancel drops the block and hands over to the selection tool. ghost_shown_ keeps
 * place from moving a ghost that was never shown.
 */
#include "insert_tool.h"

#include "core/document.h"
#include "core/history.h"

#include <QKeyEvent>

namespace korvel {

namespace {

const dxf::Layout* block_of(const Document& document, const QString& name)
{
    return document.dxf_doc().block(name.toStdString());
}

}  // namespace

void InsertBlockTool::set_block_name(const std::optional<QString>& name)
{
    // The previous ghost is cleared first, so switching blocks or passing none never leaves the
    // old one on screen.
    context->clear_ghost();
    ghost_shown_ = false;
    block_name = name;
    if (!name) return;
    const dxf::Layout* block = block_of(*document, *name);
    // An unknown name stays in block_name with no ghost, so a later click reports it as missing.
    if (!block) return;
    const dxf::Vec3 base = block->base_point();
    base_ = QPointF(base.x, base.y);
    context->show_ghost(block->entities());
    ghost_shown_ = true;
    // Placed at once so the ghost appears under the cursor without waiting for a mouse move.
    place(context->cursor_position());
    message(QString::fromUtf8("Bloc « %1 » : cliquez pour l'insérer (Échap pour sortir).").arg(*name));
}

void InsertBlockTool::activate() { context->set_cursor(Qt::CrossCursor); }

void InsertBlockTool::deactivate() { forget(); }

void InsertBlockTool::forget()
{
    context->clear_ghost();
    ghost_shown_ = false;
    block_name.reset();
}

void InsertBlockTool::place(QPointF point)
{
    // Translates by the cursor minus the base point: with base (10,5) and cursor (100,50) the
    // ghost moves by (90,45), putting the base point under the cursor.
    if (ghost_shown_) context->place_ghost(QTransform::fromTranslate(point.x() - base_.x(), point.y() - base_.y()));
}

void InsertBlockTool::mouseMoveEvent(const ToolEvent& event) { place(event.point); }

void InsertBlockTool::mousePressEvent(const ToolEvent& event)
{
    if (event.button != Qt::LeftButton || !block_name) return;
    // The name is looked up again at each click, because set_block_name keeps names the document
    // does not have.
    if (!block_of(*document, *block_name)) {
        message(QString::fromUtf8("Bloc « %1 » introuvable dans ce document.").arg(*block_name));
        return;
    }
    dxf::Entity* insert = document->add_blockref(*block_name, event.point);
    context->add_command(std::make_unique<AddEntityCommand>(document, insert, QStringLiteral("Bloc")));
}

bool InsertBlockTool::keyPressEvent(QKeyEvent* event) { return cancel_on_escape(event); }

bool InsertBlockTool::cancel()
{
    // With no block chosen there is nothing to cancel, and the tool stays active.
    if (!block_name) return false;
    forget();
    context->set_active_tool("selection");
    return true;
}

}  // namespace korvel
