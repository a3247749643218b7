/*
 * Finds the closed area around a click and fills it with a HATCH. make_boundaries rasterises every
 * outline once at coarse resolution. find_hatch_area searches that mask first, then falls back to
 * a fine search in the visible area, then to the smallest closed entity around the point, and it
 * refines any coarse find with a fine search around it. fitted matches each traced contour to the
 * real entity pieces, so that arcs become bulges. HatchTool keeps the Boundaries between clicks,
 * rebuilding them only when the outline cache is stale, and turns each found area into one hatch
 * and one undo step.
 */
#include "hatch_tool.h"

#include "core/document.h"
#include "core/edit_commands.h"
#include "core/history.h"
#include "core/settings.h"

#include "dxf/drawing.h"
#include "dxf/entities.h"
#include "dxf/entity.h"
#include "dxf/hatch_lines.h"
#include "dxf/patterns.h"

#include <QPolygonF>

#include <algorithm>
#include <limits>

namespace korvel {

namespace {

// The standard patterns are defined in inches (ANSI31's lines 0.125 apart): a fiftieth of the
// area's size in those units gives about sixteen lines across it, where a fiftieth in drawing
// units would crowd four hundred into a blur.
constexpr double PATTERN_UNIT = 25.4;

QRectF enlarged(const QRectF& r, double share)
{
    // The margin is a share of the larger side, added on every side: a 100 × 40 box with a share
    // of 0.1 grows by 10 each way to 120 × 60.
    const double m = std::max(r.width(), r.height()) * share;
    return r.adjusted(-m, -m, m, m);
}

double larger_side(const QRectF& r) { return std::max(r.width(), r.height()); }

// Boxes that touch overlap: a horizontal line has a box of no height, which QRectF never finds
// intersecting anything.
bool overlap(const QRectF& a, const QRectF& b)
{
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

// The smallest closed entity around the point: a circle or a block reference as drawn, another
// curve or polyline when its ends nearly meet (a hand-drawn trace that comes back to its start).
std::optional<region::Contour> exact_boundary(const std::vector<BoundaryOutline>& outlines, QPointF point)
{
    std::optional<QPainterPath> best;
    double best_area = std::numeric_limits<double>::infinity();
    for (const BoundaryOutline& o : outlines) {
        // The point's own box has no size, which is why the touching test is used here.
        if (!overlap(o.box, QRectF(point, point))) continue;
        QPainterPath path = o.path;
        const EntityKind kind = kind_of(*o.entity);
        // A line encloses nothing.
        if (kind == EntityKind::Line) continue;
        if (kind != EntityKind::Circle && kind != EntityKind::BlockReference) {
            const QPointF start = path.elementAt(0), end = path.currentPosition();
            // An open curve counts only when the gap between its ends is within CLOSING_SHARE of
            // its box's larger side; it is then closed.
            if (QLineF(start, end).length() > CLOSING_SHARE * larger_side(o.box)) continue;
            path.closeSubpath();
        }
        // Among the outlines that contain the point, the smallest box wins, so a click inside a
        // circle that sits within a rectangle takes the circle.
        const double area = o.box.width() * o.box.height();
        if (area < best_area && path.contains(point)) {
            best_area = area;
            best = std::move(path);
        }
    }
    if (!best) return std::nullopt;
    QPolygonF polygon = best->toFillPolygon();
    // The fill polygon repeats its first point at the end; dropping it leaves each corner once,
    // and fewer than three corners make no area.
    if (polygon.size() > 2 && polygon.front() == polygon.back()) polygon.removeLast();
    if (polygon.size() < 3) return std::nullopt;
    return region::Contour(polygon.begin(), polygon.end());
}

// The search failed for want of pixels rather than of a closed outline: the area was below the
// smallest accepted, or the click fell on ink that the image could not tell from the area's walls.
bool below_resolution(const region::Search& s)
{
    using region::Failure;
    return s.failure == Failure::TooSmall || s.failure == Failure::NoSeed || (s.failure == Failure::Open && s.seed_moved);
}

std::vector<BoundaryPiece> pieces_near(const std::vector<BoundaryOutline>& outlines, const QRectF& area)
{
    std::vector<BoundaryPiece> pieces;
    for (const BoundaryOutline& o : outlines)
        if (overlap(o.box, area))
            for (const BoundaryPiece& p : boundary_pieces(*o.entity)) pieces.push_back(p);
    return pieces;
}

HatchArea fitted(const std::vector<region::Contour>& contours, const std::vector<BoundaryOutline>& outlines,
                 double tolerance, AreaPass pass, bool refined)
{
    HatchArea area{{}, 0, pass, refined, 0};
    const QRectF box = region::region_bounds(contours).value_or(QRectF());
    const std::vector<BoundaryPiece> pieces =
        pieces_near(outlines, box.adjusted(-tolerance, -tolerance, tolerance, tolerance));
    for (const region::Contour& contour : contours) {
        // A contour that fits the pieces within the tolerance takes their arcs as bulges. One that
        // does not fit keeps its traced corners with straight edges, all bulges 0.
        if (auto exact = region::fit_contour(contour, pieces, tolerance)) {
            area.contours.push_back(std::move(*exact));
            ++area.fitted;
        } else {
            area.contours.push_back({contour, std::vector<double>(contour.size(), 0.0)});
        }
    }
    std::vector<region::Contour> corners;
    for (const region::BulgedContour& c : area.contours) corners.push_back(c.points);
    // The size is the larger side of the result's bounds, and create uses it for the automatic
    // pattern scale.
    area.size = larger_side(region::region_bounds(corners).value_or(QRectF()));
    return area;
}

}  // namespace

Boundaries make_boundaries(std::vector<BoundaryOutline> outlines)
{
    Boundaries b;
    b.outlines = std::move(outlines);
    b.paths.reserve(b.outlines.size());
    for (const BoundaryOutline& o : b.outlines) {
        b.paths.push_back(o.path);
        // whole grows to the union of all the boxes, starting from the first one.
        b.whole = b.whole.isNull() ? o.box : b.whole.united(o.box);
    }
    // With no outlines nothing is rasterised, and find_hatch_area refuses every click as Outside.
    if (b.outlines.empty()) return b;
    b.whole = enlarged(b.whole, WHOLE_MARGIN);
    b.whole_mapping = region::pixel_mapping(b.whole, region::COARSE_PIXELS);
    // The coarse mask is built once here, so that each click only has to search it.
    b.whole_free = region::rasterise(b.paths, b.whole_mapping);
    return b;
}

std::variant<HatchArea, AreaRefusal> find_hatch_area(const Boundaries& boundaries, QPointF point,
                                                     const std::optional<QRectF>& visible)
{
    const std::vector<BoundaryOutline>& outlines = boundaries.outlines;
    const std::vector<QPainterPath>& paths = boundaries.paths;
    if (outlines.empty() || !boundaries.whole.contains(point)) return AreaRefusal::Outside;

    region::Search found = region::search_mask(boundaries.whole_free, boundaries.whole_mapping, point);
    AreaPass pass = AreaPass::Whole;
    bool too_small = below_resolution(found);
    // The visible-area pass runs only when the coarse pass found nothing and a non-empty visible
    // area is given.
    if (!found.contours && visible && !visible->isEmpty()) {
        found = region::search_region(paths, point, *visible, region::FINE_PIXELS);
        pass = AreaPass::Visible;
        // A visible pass that did not cover the point keeps the coarse pass's reason for failing.
        if (found.failure != region::Failure::Outside) too_small = below_resolution(found);
    }
    if (!found.contours) {
        if (const auto contour = exact_boundary(outlines, point)) {
            const double size = larger_side(region::region_bounds({*contour}).value_or(QRectF()));
            // The tolerance is FIT_PIXELS fine pixels, for a grid of FINE_PIXELS across the
            // contour's own size.
            return fitted({*contour}, outlines, FIT_PIXELS * size / region::FINE_PIXELS, AreaPass::Exact, false);
        }
        return too_small ? AreaRefusal::TooSmall : AreaRefusal::NotClosed;
    }

    bool refined = false;
    if (const auto box = region::region_bounds(*found.contours); box && !box->isEmpty()) {
        // The traced outline lies up to a pixel inside its walls: a coarse finding of a small
        // area needs a margin of pixels, not only a share of its size, to keep its walls.
        const double margin = std::max(REFINE_MARGIN * larger_side(*box), 3 * found.mapping.pixel_size());
        region::Search finer = region::search_region(paths, point, box->adjusted(-margin, -margin, margin, margin),
                                                     region::FINE_PIXELS);
        if (finer.contours) {
            // A fine result replaces the coarse one; when the fine search fails, the coarse
            // contours are kept and refined stays false.
            found = std::move(finer);
            refined = true;
        }
    }
    // The fit tolerance follows the pixel size of whichever pass produced the contours.
    return fitted(*found.contours, outlines, FIT_PIXELS * found.mapping.pixel_size(), pass, refined);
}

HatchTool::HatchTool(ToolContext* context) : BaseTool(context) { SNAPS = false; }

void HatchTool::activate()
{
    const QString name = settings::get_text("draw/hatch_pattern").trimmed();
    pattern = name.isEmpty() ? QStringLiteral("ANSI31") : name;
    const double setting = settings::get_real("draw/hatch_scale");
    // A positive scale setting is used as given; otherwise the first hatch computes a scale, which
    // is kept until the next activation.
    scale_computed = setting > 0;
    if (scale_computed) scale = setting;
    outlines_ = std::make_unique<BoundaryOutlineCache>(document);
    boundaries_.reset();
    // Built now so that the first click does not pay for the rasterising.
    boundaries();
    context->set_cursor(Qt::PointingHandCursor);
    message(QStringLiteral("Hachure (%1) : cliquez à l'intérieur d'une zone fermée.").arg(pattern));
}

void HatchTool::deactivate()
{
    outlines_.reset();
    boundaries_.reset();
}

const Boundaries& HatchTool::boundaries()
{
    if (!outlines_) outlines_ = std::make_unique<BoundaryOutlineCache>(document);
    // The Boundaries are rebuilt only when they are absent or when the outline cache reports
    // stale.
    if (!boundaries_ || outlines_->stale()) boundaries_ = make_boundaries(outlines_->outlines());
    return *boundaries_;
}

void HatchTool::mousePressEvent(const ToolEvent& event)
{
    if (event.button != Qt::LeftButton) return;
    const auto found = find_hatch_area(boundaries(), event.raw, context->visible_area());
    if (const auto* refusal = std::get_if<AreaRefusal>(&found)) {
        switch (*refusal) {
        case AreaRefusal::Outside:
            message(QStringLiteral("Clic en dehors du dessin : aucune zone fermée à cet emplacement."));
            break;
        case AreaRefusal::TooSmall:
            message(QStringLiteral("Zone trop petite pour être trouvée à ce zoom : zoomez dessus et cliquez à nouveau."));
            break;
        case AreaRefusal::NotClosed:
            message(QStringLiteral(
                "Aucune zone fermée à cet emplacement : vérifiez que le contour se referme bien."));
            break;
        }
        return;
    }
    create(std::get<HatchArea>(found));
}

void HatchTool::create(const HatchArea& area)
{
    const bool solid = pattern.toUpper() == QLatin1String("SOLID");
    // Patterns are looked up in upper case; SOLID needs no pattern.
    if (!solid && !dxf::find_standard_pattern(pattern.toUpper().toStdString())) {
        message(QStringLiteral("Motif de hachure inconnu : %1.").arg(pattern));
        return;
    }
    if (!scale_computed) {
        // An area 200 across gives 200 / 50 × 25.4 = 101.6; the floor of 0.01 keeps a zero size
        // from giving a zero scale.
        scale = std::max(0.01, area.size / 50 * PATTERN_UNIT);
        scale_computed = true;
        message(QStringLiteral("Échelle automatique de hachure : %1").arg(scale, 0, 'f', 2));
    }
    dxf::HatchData data;
    for (std::size_t i = 0; i < area.contours.size(); ++i) {
        const region::BulgedContour& c = area.contours[i];
        dxf::HatchPath path;
        // The first contour is the outer boundary and gets flag 1, the DXF external-boundary bit;
        // the rest are islands.
        path.flags = i == 0 ? 1 : 0;
        path.is_polyline = true;
        for (std::size_t k = 0; k < c.points.size(); ++k)
            path.vertices.push_back({c.points[k].x(), c.points[k].y(), 0, 0, c.bulges[k]});
        data.paths.push_back(std::move(path));
    }
    // Odd parity fills alternate nesting levels, so the islands stay empty.
    data.style = HATCH_STYLE_ODD_PARITY;
    dxf::Entity* hatch = dxf::add_hatch(document->modelspace(), data);
    hatch->set_layer(active_layer().toStdString());
    if (solid) dxf::set_solid_fill(*hatch, 256, HATCH_STYLE_ODD_PARITY);
    else dxf::set_pattern_fill(*hatch, pattern.toUpper().toStdString(), 256, scale, 0.0, HATCH_STYLE_ODD_PARITY);
    context->add_command(std::make_unique<AddEntityCommand>(document, hatch, QStringLiteral("Hachure")));
    // Every contour after the first is an island.
    const std::size_t islands = area.contours.size() - 1;
    if (islands == 0) message(QStringLiteral("Hachure %1 créée.").arg(pattern));
    else message(QStringLiteral("Hachure %1 créée (%2 îlot(s) laissé(s) vide(s)).").arg(pattern).arg(islands));
}

}  // namespace korvel
