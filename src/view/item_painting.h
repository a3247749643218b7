// Painting helpers shared by the entity items' sources.
#pragma once

#include "dxf/entity.h"
#include "dxf/types.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <optional>

#include <string_view>

namespace korvel::item_detail {

inline QPointF xy(dxf::Vec3 v) { return {v.x, v.y}; }

inline QPointF point_of(const dxf::Entity& e, int code) { return xy(e.get_point(code).value_or(dxf::Vec3{})); }

inline QString to_qstring(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Device pixels per item unit of the painter's current transformation.
inline double pixels_per_unit(const QStyleOptionGraphicsItem* option, const QPainter* painter)
{
    return option->levelOfDetailFromTransform(painter->worldTransform());
}

// How many segments stand for a curve whose control polygon is `pixels` long: a quarter circle
// so drawn strays less than a quarter of a pixel from the true arc.
inline int curve_segments(double pixels)
{
    if (!(pixels > 0)) return 1;
    return int(std::clamp(std::ceil(std::sqrt(pixels)), 1.0, 256.0));
}

// Appends the cubic from `p0` through the controls to `p3` as `n` segments (`p0` excluded).
template <class Points>
void append_cubic(Points& points, QPointF p0, QPointF c1, QPointF c2, QPointF p3, int n)
{
    for (int k = 1; k < n; ++k) {
        const double t = double(k) / n, u = 1 - t;
        const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        points.append(QPointF(a * p0.x() + b * c1.x() + c * c2.x() + d * p3.x(),
                              a * p0.y() + b * c1.y() + c * c2.y() + d * p3.y()));
    }
    points.append(p3);
}

// A solid cosmetic pen of one to three pixels stroked with square ends and mitred joins: at such
// widths they differ from round ones by a fraction of a pixel, and round ones cost the engine's
// stroker many curves. None when the pen is kept.
inline std::optional<QPen> plain_thick_pen(const QPen& pen)
{
    if (!pen.isCosmetic() || pen.widthF() <= 1.0 || pen.widthF() > 3.0 ||
        (pen.capStyle() != Qt::RoundCap && pen.joinStyle() != Qt::RoundJoin))
        return std::nullopt;
    QPen plain = pen;
    plain.setCapStyle(Qt::SquareCap);
    plain.setJoinStyle(Qt::MiterJoin);
    return plain;
}

// A copy of `path` with data of its own. The engine keeps a converted form of a path inside the
// path's shared data when it draws or clips with it: two threads painting the same item would
// both write it.
inline QPainterPath unshared(const QPainterPath& path)
{
    QPainterPath copy;
    copy.addPath(path);
    copy.setFillRule(path.fillRule());
    return copy;
}

// Appends the points of `path`, curves cut into as many segments as their size in pixels
// (`pixels_per_unit` of the painter's transformation) needs; `ring(start)` is called at the
// start of every subpath but the first.
template <class Points, class Ring>
void walk_flat_path(const QPainterPath& path, double pixels_per_unit, Points& points, Ring&& ring)
{
    const int n = path.elementCount();
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF p(e.x, e.y);
        if (e.isCurveTo() && i + 2 < n && !points.isEmpty()) {
            const QPointF p0 = points.last(), c1 = p, c2 = path.elementAt(i + 1), p3 = path.elementAt(i + 2);
            const double length = QLineF(p0, c1).length() + QLineF(c1, c2).length() + QLineF(c2, p3).length();
            append_cubic(points, p0, c1, c2, p3, curve_segments(length * pixels_per_unit));
            i += 2;
            continue;
        }
        if (e.isMoveTo() && i > 0) ring(p);
        points.append(p);
    }
}

// The one polygon that fills `path` (flattened as walk_flat_path does) and its fill rule;
// none for a path of several subpaths under the winding rule.
template <class Points>
std::optional<Qt::FillRule> flat_fill_polygon(const QPainterPath& path, double pixels_per_unit, Points& points)
{
    const int n = path.elementCount();
    int subpaths = 0;
    for (int i = 0; i < n; ++i) subpaths += path.elementAt(i).isMoveTo();
    if (subpaths <= 1) {
        walk_flat_path(path, pixels_per_unit, points, [](QPointF) {});
        return path.fillRule();
    }
    if (path.fillRule() != Qt::OddEvenFill) return std::nullopt;
    // Holes need the subpaths filled together: one polygon through every ring, each closed,
    // back to the first point after each ring, so that the edges joining the rings run both
    // ways and cancel out under the odd-even rule.
    const QPointF anchor = path.elementAt(0);
    QPointF ring_start = anchor;
    auto close_ring = [&] {
        if (points.last() != ring_start) points.append(ring_start);
        if (points.last() != anchor) points.append(anchor);
    };
    walk_flat_path(path, pixels_per_unit, points, [&](QPointF start) {
        close_ring();
        ring_start = start;
    });
    close_ring();
    return Qt::OddEvenFill;
}

// Paths go to the engine as polylines or polygons, curves cut into as many segments as their
// size in pixels (`pixels_per_unit` of the painter's transformation) needs: drawPath would keep
// a converted copy of every path it is given for the rest of the run and flatten its curves
// finely at every paint. False for a filled path of several subpaths under the winding rule.
inline bool draw_flat_path(QPainter* painter, const QPainterPath& path, bool fill, double pixels_per_unit)
{
    QVarLengthArray<QPointF, 64> points;
    if (fill) {
        const std::optional<Qt::FillRule> rule = flat_fill_polygon(path, pixels_per_unit, points);
        if (!rule) return false;
        if (points.size() > 1) painter->drawPolygon(points.data(), int(points.size()), *rule);
        return true;
    }
    auto flush = [&] {
        if (points.size() > 1) painter->drawPolyline(points.data(), int(points.size()));
        points.clear();
    };
    walk_flat_path(path, pixels_per_unit, points, [&](QPointF) { flush(); });
    flush();
    return true;
}

}  // namespace korvel::item_detail
