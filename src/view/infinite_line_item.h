// The item of a construction line or a ray. It holds the standing segment of the core's geometry
// (its bounds, picking and styling are a line's), but paints only the part of the infinite line
// inside the area being painted, so that no path of ten million units reaches the engine and the
// line reaches the view's edges at any zoom.
#pragma once

#include "entity_items.h"

#include <memory>

namespace korvel {

class InfiniteLineItem : public LineItem {
public:
    enum { Type = UserType + 107 };
    int type() const override { return Type; }
    explicit InfiniteLineItem(const InfiniteLine& line, QGraphicsItem* parent = nullptr);
    std::unique_ptr<InfiniteLineItem> clone() const;
    const InfiniteLine& infinite_line() const { return line_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    InfiniteLine line_;
};

// Whether the item's bounds are the drawing's extent: the infinite ones are not, as other
// programs leave them out of a zoom to the extent.
bool counts_in_extent(const QGraphicsItem& item);

}  // namespace korvel
