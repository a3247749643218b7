// What can bound an area the user clicks into: the outlines of the visible lines, arcs, circles,
// ellipses, splines, polylines of either kind and block references of a space, in drawing
// coordinates, and their exact pieces, onto which a traced area is fitted.
#pragma once

#include "geometry.h"

#include <QObject>
#include <QPainterPath>
#include <QRectF>

#include <vector>

namespace dxf {
class Entity;
class Layout;
}  // namespace dxf

namespace korvel {

class Document;

// A straight or circular piece of a boundary, or a chord of a flattened curve (an ellipse, a
// spline), which no exact geometry follows.
struct BoundaryPiece {
    Piece piece;
    bool exact = true;
};

struct BoundaryOutline {
    const dxf::Entity* entity = nullptr;
    QPainterPath path;
    QRectF box;
};

// Whether the entity's kind can bound an area.
bool bounds_areas(const dxf::Entity& e);
// The outlines of the entities of `space` that can bound an area and whose layer is shown, in
// drawing order; a block reference gives one path of the content it places.
std::vector<BoundaryOutline> boundary_outlines(const dxf::Layout& space);
// The pieces of one such entity (block content placed), in drawing coordinates.
std::vector<BoundaryPiece> boundary_pieces(const dxf::Entity& e);

// The outlines of a document's model space, read again only when an entity that can bound an
// area or a layer changed: the hatches a tool adds one after the other leave them as they are, so
// a click does not read a large drawing again.
class BoundaryOutlineCache {
public:
    explicit BoundaryOutlineCache(Document* document);
    // The outlines must be read again before use.
    bool stale() const { return stale_; }
    const std::vector<BoundaryOutline>& outlines();

private:
    void on_entity(const dxf::Entity* e);

    Document* document_;
    QObject listener_;
    std::vector<BoundaryOutline> outlines_;
    bool stale_ = true;
};

}  // namespace korvel
