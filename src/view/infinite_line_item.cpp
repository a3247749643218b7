#include "infinite_line_item.h"

#include <QPaintDevice>
#include <QPainter>

namespace korvel {

InfiniteLineItem::InfiniteLineItem(const InfiniteLine& line, QGraphicsItem* parent)
    : LineItem(parent), line_(line)
{
    const Segment s = standing_segment(line);
    setLine(QLineF(s.a, s.b));
}

std::unique_ptr<InfiniteLineItem> InfiniteLineItem::clone() const
{
    auto copy = std::make_unique<InfiniteLineItem>(line_);
    copy->setPen(pen());
    return copy;
}

void InfiniteLineItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QTransform world = painter->worldTransform();
    if (!world.isInvertible() || !painter->device()) return;
    // The device, a few pixels wider so that no cap or dash end shows at its edge, seen in the
    // item's coordinates; within the clip when there is one.
    const QRectF device = QRectF(0, 0, painter->device()->width(), painter->device()->height()).adjusted(-4, -4, 4, 4);
    QRectF area = world.inverted().mapRect(device);
    if (painter->hasClipping()) area &= painter->clipBoundingRect();
    const std::optional<Segment> shown = visible_part(line_, area);
    if (!shown) return;
    painter->setPen(pen());
    painter->drawLine(QLineF(shown->a, shown->b));
}

bool counts_in_extent(const QGraphicsItem& item)
{
    // Asked of every item of a drawing being opened: the type is the cheap test.
    return item.type() != InfiniteLineItem::Type;
}

}  // namespace korvel
