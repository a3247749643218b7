/*
 * Builds the uniform scaling about `a` that brings `b` to the real distance from `a`.
 */
#include "calibration.h"

#include <cmath>

namespace korvel {

std::optional<QTransform> calibration_transform(QPointF a, QPointF b, double real_distance)
{
    const double measured = std::hypot(b.x() - a.x(), b.y() - a.y());
    if (!(measured >= 1e-9) || !(real_distance > 0) || !std::isfinite(real_distance)) return std::nullopt;
    const double factor = real_distance / measured;
    // The translation keeps `a` fixed. For example, a=(10,0), b=(20,0) and real 50 give factor 5,
    // so b goes to (60,0).
    return QTransform(factor, 0, 0, factor, a.x() - factor * a.x(), a.y() - factor * a.y());
}

}  // namespace korvel
