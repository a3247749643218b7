// Alignment tracking: guides through remembered points that the cursor locks onto.
#include "canvas.h"

namespace korvel {

QPointF Canvas::apply_tracking(QPointF point) { return point; }

void Canvas::clear_tracking_guides() {}

}  // namespace korvel
