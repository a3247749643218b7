// The in-place editor a double click opens on a text of the drawing.
#include "canvas.h"
#include "inplace_text.h"

namespace korvel {

// Only TEXT and MTEXT are edited. Any open editor is closed first, so at most one is open; the
// result tells whether edit_text_entity gave an editor.
bool Canvas::edit_entity(dxf::Entity* entity)
{
    if (!entity || (entity->type() != "TEXT" && entity->type() != "MTEXT")) return false;
    close_inplace_editor();
    inplace_editor = edit_text_entity(*this, entity);
    return !inplace_editor.isNull();
}

// The returned function cancels the editor only while the QPointer still holds it, so calling it
// after the editor is gone does nothing.
std::function<void()> Canvas::open_text_editor(QPointF position, double height,
                                               std::function<void(const QString&)> commit, std::function<void()> cancel)
{
    QPointer<InPlaceTextEditor> editor =
        new InPlaceTextEditor(scene, position, height, {}, std::move(commit), std::move(cancel));
    return [editor] {
        if (editor) editor->cancel();
    };
}

// The field is emptied before cancel is called, so during the cancel it no longer names the
// editor.
void Canvas::close_inplace_editor()
{
    InPlaceTextEditor* editor = inplace_editor;
    inplace_editor = nullptr;
    if (editor) editor->cancel();
}

}  // namespace korvel
