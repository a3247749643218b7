/*
 * Draws a curve that a flattener callback turns into points. The constructor keeps a coarse
 * polyline sized to the curve's extent. When the zoom makes its chords visible, paint asks for a
 * finer one, cached under a mutex for one deviation at a time. Clones share the flattener but
 * start with an empty cache. A flattening that throws logs a warning and draws nothing.
 */
#include "curve_item.h"

#include "item_painting.h"
#include "logging.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <exception>

namespace korvel {

using namespace item_detail;

namespace {

QPainterPath polyline_through(const std::vector<QPointF>& points)
{
    QPainterPath path;
    if (points.empty()) return path;
    path.reserve(int(points.size()));
    path.moveTo(points[0]);
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    return path;
}

// Exceptions from the flattener end here, so a bad curve paints as an empty path instead of
// breaking the paint.
QPainterPath flattened(const CurveFlattener& flatten, double deviation)
{
    try {
        return polyline_through(flatten(deviation));
    } catch (const std::exception& e) {
        qCWarning(view_log) << "Courbe impossible à tracer :" << e.what();
        return {};
    }
}

// The first flattening: a few hundredths of the curve's size, enough for a whole view of it.
double first_deviation(double size) { return std::max(size, 1e-9) / 400; }

}  // namespace

CurveItem::CurveItem(CurveFlattener flatten, double size)
    : CurveItem(std::make_shared<const CurveFlattener>(std::move(flatten)), first_deviation(size), {})
{
    // Set only after delegation, once flatten_ owns the moved flattener.
    setPath(flattened(*flatten_, deviation_));
}

CurveItem::CurveItem(std::shared_ptr<const CurveFlattener> flatten, double deviation, const QPainterPath& path)
    : PathItem(path), flatten_(std::move(flatten)), deviation_(deviation)
{
}

std::unique_ptr<CurveItem> CurveItem::clone() const
{
    auto copy = std::unique_ptr<CurveItem>(new CurveItem(flatten_, deviation_, path()));
    copy->setPen(pen());
    copy->setBrush(brush());
    return copy;
}

QPainterPath CurveItem::finer(double deviation) const
{
    const std::lock_guard lock(lock_);
    // The cache starts at zero, which no positive request matches, so the first call always
    // flattens.
    if (fine_deviation_ != deviation) {
        fine_ = flattened(*flatten_, deviation);
        fine_deviation_ = deviation;
    }
    return fine_;
}

void CurveItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    const double ppu = pixels_per_unit(option, painter);
    const double wanted = DEVIATION_PX / std::max(ppu, 1e-300);
    // The coarse path is enough when it strays at most twice the wanted deviation, or when the
    // whole curve fits within a pixel.
    if (deviation_ <= 2 * wanted || std::max(boundingRect().width(), boundingRect().height()) * ppu < 1.0) {
        PathItem::paint(painter, option, widget);
        return;
    }
    // Refined by powers of two, so that a zoom in small steps reuses the same path.
    const int steps = std::min(int(std::ceil(std::log2(deviation_ / wanted))), int(std::log2(MAX_REFINEMENT)));
    const QPainterPath path = finer(deviation_ / std::ldexp(1.0, steps));
    const QPen current = pen();
    painter->setPen(plain_thick_pen(current).value_or(current));
    painter->setBrush(Qt::NoBrush);
    if (!draw_flat_path(painter, path, false, ppu)) painter->drawPath(unshared(path));
}

}  // namespace korvel
