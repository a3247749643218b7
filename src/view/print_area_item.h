// The print area on the drawing: the rectangle page setup and export print, as a dashed frame in
// the theme's colour above the entities. It is never picked and never printed itself.
#pragma once

#include <QGraphicsRectItem>

namespace korvel {

class PrintAreaItem : public QGraphicsRectItem {
public:
    explicit PrintAreaItem(const QRectF& rect);
};

}  // namespace korvel
