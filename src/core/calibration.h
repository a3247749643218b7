// Calibrating a traced image: two points whose real distance apart is known give the scaling
// that brings them that far apart.
#pragma once

#include <QPointF>
#include <QTransform>

#include <optional>

namespace korvel {

// The scaling about `a` (drawing coordinates to drawing coordinates) after which `a` and `b` are
// `real_distance` apart; none when the points coincide (closer than 1e-9) or the distance is not
// a positive finite number. No rotation: the image keeps its orientation.
std::optional<QTransform> calibration_transform(QPointF a, QPointF b, double real_distance);

}  // namespace korvel
