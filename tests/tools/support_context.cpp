/*
 * Records what the tools ask of a view. Picking is an exact lookup of the point's coordinates in
 * `pickable`, and selection keeps each entity at most once, with the latest one last. Text editors
 * are recorded in order: `open_text_editor` returns a closer bound to its editor's index, while
 * `type_text` commits into the last editor. Each editor runs commit or cancel at most once, since
 * both paths clear its open flag first.
 */
#include "support_context.h"

#include <QKeyEvent>

#include <algorithm>

namespace korvel::test {

dxf::Entity* RecordingContext::entity_under(QPointF point) const
{
    const auto it = pickable.find({point.x(), point.y()});
    return it == pickable.end() ? nullptr : it->second;
}

void RecordingContext::set_entity_selected(dxf::Entity* entity, bool selected)
{
    std::erase(selection, entity);
    if (selected) selection.push_back(entity);
}

void RecordingContext::show_ghost(const std::vector<dxf::Entity*>& entities)
{
    ghost = entities;
    ghost_placement = {};
}

std::function<void()> RecordingContext::open_text_editor(QPointF position, double height,
                                                        std::function<void(const QString&)> commit,
                                                        std::function<void()> cancel)
{
    const std::size_t index = editors.size();
    editors.push_back({position, height, std::move(commit), std::move(cancel)});
    // The closer holds an index rather than a reference, because later editors may reallocate the
    // vector.
    return [this, index] {
        TextEditor& editor = editors[index];
        if (!editor.open) return;
        editor.open = false;
        if (editor.cancel) editor.cancel();
    };
}

bool RecordingContext::type_text(const QString& text)
{
    if (editors.empty() || !editors.back().open) return false;
    editors.back().open = false;
    editors.back().commit(text);
    return true;
}

ToolEvent press(QPointF at, Qt::KeyboardModifiers modifiers)
{
    return {at, at, Qt::LeftButton, Qt::LeftButton, modifiers, false};
}

ToolEvent right_press(QPointF at) { return {at, at, Qt::RightButton, Qt::RightButton, Qt::NoModifier, false}; }

ToolEvent move(QPointF at, Qt::KeyboardModifiers modifiers)
{
    return {at, at, Qt::NoButton, Qt::NoButton, modifiers, false};
}

bool key(BaseTool& tool, int k, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent event(QEvent::KeyPress, k, modifiers);
    event.ignore();
    return tool.keyPressEvent(&event);
}

}  // namespace korvel::test
