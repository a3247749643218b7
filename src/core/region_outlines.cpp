/*
 * Collects what can bound a clicked area. visit walks one entity, expanding block references into
 * their placed content and flattening ellipses and splines into chords, and hands each piece to a
 * sink in drawing coordinates. boundary_outlines feeds the pieces of each shown entity into one
 * QPainterPath, while boundary_pieces keeps them as pieces for fitting. BoundaryOutlineCache keeps
 * the model space outlines and rebuilds them on the first request after a relevant change.
 */
#include "region_outlines.h"

#include "document.h"

#include "dxf/drawing.h"
#include "dxf/entity.h"
#include "dxf/operations.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace korvel {

namespace {

// Nested blocks deeper than this are taken as a cycle and left out.
constexpr int MAX_DEPTH = 16;
// A curve is followed within this share of its size, finer than the finest search's pixel.
constexpr double CURVE_DEVIATION = 1.0 / 4000;

bool on_shown_layer(const dxf::Entity& e)
{
    const dxf::Table* layers = e.drawing().layers();
    const dxf::Entity* layer = layers ? layers->get(e.layer()) : nullptr;
    // No layer table, or no such layer, counts as shown; otherwise a negative colour (group 62,
    // layer off) or bit 1 of group 70 (frozen) hides the entity.
    return !layer || (layer->get_int(62).value_or(7) >= 0 && (layer->get_int(70).value_or(0) & 1) == 0);
}

using PieceSink = std::function<void(const BoundaryPiece&)>;

void visit(const dxf::Entity& e, const QTransform& m, int depth, const PieceSink& sink)
{
    const EntityKind kind = kind_of(e);
    if (kind == EntityKind::Ellipse || kind == EntityKind::Spline) {
        const auto box = dxf::bounding_box(e);
        if (!box) return;
        // The flattening tolerance scales with the curve's larger extent; the 1e-9 floor keeps a
        // point-sized curve from asking for a zero tolerance.
        const double size = std::max({box->max.x - box->min.x, box->max.y - box->min.y, 1e-9});
        const auto points = flattened_curve(e, size * CURVE_DEVIATION);
        if (!points) return;
        for (std::size_t i = 1; i < points->size(); ++i)
            sink({Segment{m.map((*points)[i - 1]), m.map((*points)[i])}, false});
    } else if (kind == EntityKind::BlockReference) {
        const dxf::Layout* block = depth < MAX_DEPTH ? referenced_block(e) : nullptr;
        if (!block) return;
        // Each placement the reference makes repeats the whole block, with the cell transform
        // applied before the outer one; only children that can bound areas are followed.
        for (const QTransform& cell : block_placements(e))
            for (const dxf::Entity* child : block->entities())
                if (bounds_areas(*child)) visit(*child, cell * m, depth + 1, sink);
    } else if (const auto g = geometry_of(e)) {
        for (const Piece& p : g->pieces) sink({mapped(p, m), true});
    }
}

void add_to_path(QPainterPath& path, const Piece& piece)
{
    if (const auto* s = std::get_if<Segment>(&piece)) {
        // A segment continues the current subpath when it starts where the last one ended, so a
        // polyline stays one connected subpath.
        if (path.elementCount() == 0 || path.currentPosition() != s->a) path.moveTo(s->a);
        path.lineTo(s->b);
        return;
    }
    // The path's arcs turn clockwise in y-up drawing coordinates: the angles go in negated.
    const auto arc = [&](QPointF c, double r, double start, double span) {
        const QRectF square(c.x() - r, c.y() - r, 2 * r, 2 * r);
        // arcMoveTo starts a new subpath at the arc's start point.
        path.arcMoveTo(square, -start);
        path.arcTo(square, -start, -span);
    };
    if (const auto* a = std::get_if<Arc>(&piece)) arc(a->center, a->radius, a->start, arc_span(a->start, a->end));
    else if (const auto* c = std::get_if<Circle>(&piece)) arc(c->center, c->radius, 0, 360);
}

}  // namespace

bool bounds_areas(const dxf::Entity& e)
{
    switch (kind_of(e)) {
    case EntityKind::Line:
    case EntityKind::Circle:
    case EntityKind::Arc:
    case EntityKind::LwPolyline:
    case EntityKind::Polyline:
    case EntityKind::Ellipse:
    case EntityKind::Spline:
    case EntityKind::BlockReference: return true;
    default: return false;
    }
}

std::vector<BoundaryOutline> boundary_outlines(const dxf::Layout& space)
{
    std::vector<BoundaryOutline> out;
    for (const dxf::Entity* e : space.entities()) {
        if (!bounds_areas(*e) || !on_shown_layer(*e)) continue;
        QPainterPath path;
        // All the pieces of one entity, block content included, go into the same path.
        visit(*e, QTransform(), 0, [&](const BoundaryPiece& p) { add_to_path(path, p.piece); });
        if (path.isEmpty()) continue;
        // The box is the control point rectangle, which holds every curve but may be larger than
        // it.
        out.push_back({e, path, path.controlPointRect()});
    }
    return out;
}

std::vector<BoundaryPiece> boundary_pieces(const dxf::Entity& e)
{
    std::vector<BoundaryPiece> out;
    // Unlike boundary_outlines, no layer check is made here.
    visit(e, QTransform(), 0, [&](const BoundaryPiece& p) { out.push_back(p); });
    return out;
}

BoundaryOutlineCache::BoundaryOutlineCache(Document* document) : document_(document)
{
    const auto entity = [this](dxf::Entity* e) { on_entity(e); };
    const auto all = [this] { stale_ = true; };
    // listener_ is the connection context, so the connections end when the cache is destroyed.
    QObject::connect(document, &Document::entity_added, &listener_, entity);
    QObject::connect(document, &Document::entity_removed, &listener_, entity);
    QObject::connect(document, &Document::entity_modified, &listener_, entity);
    QObject::connect(document, &Document::layers_changed, &listener_, all);
    QObject::connect(document, &Document::document_loaded, &listener_, all);
}

void BoundaryOutlineCache::on_entity(const dxf::Entity* e)
{
    // Changes to entities that cannot bound areas, such as hatches, leave the outlines as they
    // are.
    if (e && bounds_areas(*e)) stale_ = true;
}

const std::vector<BoundaryOutline>& BoundaryOutlineCache::outlines()
{
    if (stale_) {
        outlines_ = boundary_outlines(document_->modelspace());
        stale_ = false;
    }
    return outlines_;
}

}  // namespace korvel
