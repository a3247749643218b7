// Painting helpers shared by the entity items' sources.
#pragma once

#include "dxf/entity.h"
#include "dxf/types.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionGraphicsItem>
#include <QVarLengthArray>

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

// Straight paths go to the engine as polylines or polygons: drawPath would keep a converted
// copy of every path it is given for the rest of the run. False for a path with curves, and
// for a filled path of several subpaths under the winding rule.
inline bool draw_straight_path(QPainter* painter, const QPainterPath& path, bool fill)
{
    const int n = path.elementCount();
    int subpaths = 0;
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isCurveTo()) return false;
        subpaths += e.isMoveTo();
    }
    QVarLengthArray<QPointF, 64> points;
    if (fill && subpaths > 1) {
        // Holes need the subpaths filled together: one polygon through every ring, each closed,
        // back to the first point after each ring, so that the edges joining the rings run both
        // ways and cancel out under the odd-even rule.
        if (path.fillRule() != Qt::OddEvenFill) return false;
        QPointF anchor, ring_start;
        auto close_ring = [&] {
            if (points.last() != ring_start) points.append(ring_start);
            if (points.last() != anchor) points.append(anchor);
        };
        for (int i = 0; i < n; ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            const QPointF p(e.x, e.y);
            if (e.isMoveTo()) {
                if (i == 0) anchor = p;
                else close_ring();
                ring_start = p;
            }
            points.append(p);
        }
        close_ring();
        painter->drawPolygon(points.data(), int(points.size()), Qt::OddEvenFill);
        return true;
    }
    auto flush = [&] {
        if (points.size() > 1) {
            if (fill) painter->drawPolygon(points.data(), int(points.size()), path.fillRule());
            else painter->drawPolyline(points.data(), int(points.size()));
        }
        points.clear();
    };
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) flush();
        points.append(QPointF(e.x, e.y));
    }
    flush();
    return true;
}

}  // namespace korvel::item_detail
