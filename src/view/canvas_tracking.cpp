// Alignment tracking: guides through remembered points that the cursor locks onto.
#include "canvas.h"

#include "theme.h"

#include "tools/base_tool.h"

#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QPen>

#include <cmath>

namespace korvel {

namespace {
// Pixels, turned into drawing units by dividing by the zoom (a zoom of 0 counts as 1): 8 px at
// zoom 2 gives 4 units.
constexpr double TRACKING_TOLERANCE_PX = 8.0;
constexpr std::size_t MAX_TRACKING_ORIGINS = 3;
}  // namespace

// The previous guides are always removed first. The current tool's tracking base joins the
// remembered origins; when several origins match the same axis, the last one sets the coordinate
// but each draws its own guide.
QPointF Canvas::apply_tracking(QPointF point)
{
    clear_tracking_guides();
    if (!tracking_enabled) return point;
    const double z = zoom();
    const double tolerance = TRACKING_TOLERANCE_PX / (z != 0 ? z : 1.0);

    std::vector<QPointF> origins = tracking_origins;
    if (current_tool)
        if (const std::optional<QPointF> base = current_tool->tracking_base()) origins.push_back(*base);

    QPointF aligned = point;
    std::vector<QLineF> guides;
    for (const QPointF& origin : origins) {
        // Tested against the raw point: an origin never aligns on what an earlier one aligned.
        if (std::abs(point.x() - origin.x()) < tolerance) {
            aligned.setX(origin.x());
            guides.emplace_back(origin, QPointF(origin.x(), aligned.y()));
        }
        if (std::abs(point.y() - origin.y()) < tolerance) {
            aligned.setY(origin.y());
            guides.emplace_back(origin, QPointF(aligned.x(), origin.y()));
        }
    }
    if (guides.empty()) return aligned;

    QPen pen(theme::color("tracking"), 0, Qt::DashLine);
    pen.setCosmetic(true);
    for (const QLineF& line : guides) {
        auto* item = new QGraphicsLineItem(line);
        item->setPen(pen);
        item->setZValue(950);
        scene->addItem(item);
        tracking_guides.push_back(item);
    }
    return aligned;
}

void Canvas::clear_tracking_guides()
{
    for (QGraphicsLineItem* item : tracking_guides) {
        scene->removeItem(item);
        delete item;
    }
    tracking_guides.clear();
}

// Only the newest three points are kept: remembering a fourth erases the oldest.
void Canvas::remember_tracking_point(std::optional<QPointF> point)
{
    if (!point) return;
    tracking_origins.push_back(*point);
    if (tracking_origins.size() > MAX_TRACKING_ORIGINS)
        tracking_origins.erase(tracking_origins.begin(), tracking_origins.end() - MAX_TRACKING_ORIGINS);
}

}  // namespace korvel
