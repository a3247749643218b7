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
