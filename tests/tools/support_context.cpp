#include "support_context.h"

#include <QKeyEvent>

namespace korvel::test {

ToolEvent press(QPointF at, Qt::KeyboardModifiers modifiers)
{
    return {at, at, Qt::LeftButton, Qt::LeftButton, modifiers, false};
}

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
