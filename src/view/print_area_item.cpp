#include "print_area_item.h"

#include "view/theme.h"

#include <QPen>

namespace korvel {

namespace {
// Above the entities and the hatches, below the snap marker and the tooltips.
constexpr double PRINT_AREA_Z = 900;
}  // namespace

PrintAreaItem::PrintAreaItem(const QRectF& rect) : QGraphicsRectItem(rect)
{
    QPen pen(theme::color("print_area"), 2, Qt::DashLine);
    pen.setCosmetic(true);
    setPen(pen);
    setZValue(PRINT_AREA_Z);
    setAcceptedMouseButtons(Qt::NoButton);
}

}  // namespace korvel
