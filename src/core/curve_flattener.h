// Curves kept apart from their entity, to be flattened again as the view's zoom asks.
#pragma once

#include <QPointF>

#include <functional>
#include <optional>
#include <vector>

namespace dxf {
class Entity;
}

namespace korvel {

// An ellipse or a spline read once, flattened within any deviation (its ends included) each time
// it is called. May throw for data that makes no curve.
using CurveFlattener = std::function<std::vector<QPointF>(double deviation)>;
// None for kinds other than ellipses and splines.
std::optional<CurveFlattener> curve_flattener(const dxf::Entity& e);

}  // namespace korvel
