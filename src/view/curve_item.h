// The item of an ellipse or a spline: flattened once for the whole drawing, and again, finer,
// when the zoom shows its chords, so that it stays smooth at any scale.
#pragma once

#include "entity_items.h"

#include "core/curve_flattener.h"

#include <memory>
#include <mutex>

namespace korvel {

class CurveItem : public PathItem {
public:
    // `size` sets the first flattening: the extent of the curve's control points.
    CurveItem(CurveFlattener flatten, double size);
    std::unique_ptr<CurveItem> clone() const;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Chords stay within this many pixels of the curve.
    static constexpr double DEVIATION_PX = 0.25;
    // The finest flattening is this many times finer than the first one.
    static constexpr int MAX_REFINEMENT = 4096;

private:
    CurveItem(std::shared_ptr<const CurveFlattener> flatten, double deviation, const QPainterPath& path);
    // The path within `deviation`, made when first asked for and kept until another is asked.
    QPainterPath finer(double deviation) const;

    std::shared_ptr<const CurveFlattener> flatten_;
    double deviation_;
    // The view may paint from two threads at once.
    mutable std::mutex lock_;
    mutable double fine_deviation_ = 0;
    mutable QPainterPath fine_;
};

}  // namespace korvel
