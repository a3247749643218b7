// The hatch item: boundary, clipped pattern lines generated when first needed, and the veil.
#include "entity_items.h"
#include "logging.h"

#include "entity_style.h"
#include "item_painting.h"
#include "span_fill.h"

#include "dxf/curves.h"
#include "dxf/entities.h"
#include "dxf/hatch_lines.h"
#include "dxf/patterns.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <cmath>
#include <memory>

namespace korvel {

using namespace item_detail;

// --- Hatches ------------------------------------------------------------------------------

namespace {

QPainterPath boundary_of(const dxf::HatchData& data)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    for (const dxf::HatchPath& p : data.paths) {
        if (p.is_polyline) {
            if (p.vertices.empty()) continue;
            path.moveTo(p.vertices[0].x, p.vertices[0].y);
            for (std::size_t i = 1; i < p.vertices.size(); ++i) path.lineTo(p.vertices[i].x, p.vertices[i].y);
            path.closeSubpath();
            continue;
        }
        bool started = false;
        for (const dxf::HatchEdge& e : p.edges) {
            if (e.type != dxf::HatchEdge::Line) continue;
            if (!started) path.moveTo(xy(e.start));
            started = true;
            path.lineTo(xy(e.end));
        }
        if (started) path.closeSubpath();
    }
    return path;
}

// Whether the drawn boundary (straight segments only) differs from the one the pattern
// generator clips to (bulges and curved edges followed).
bool has_curved_boundary(const dxf::HatchData& data)
{
    for (const dxf::HatchPath& p : data.paths) {
        if (p.is_polyline) {
            for (const dxf::LwVertex& v : p.vertices)
                if (v.bulge != 0) return true;
        } else {
            for (const dxf::HatchEdge& e : p.edges)
                if (e.type != dxf::HatchEdge::Line) return true;
        }
    }
    return false;
}

std::vector<QLineF> generate_pattern(const dxf::HatchData& data, double dot, int max_lines)
{
    std::vector<QLineF> lines;
    if (data.solid) return lines;
    try {
        dxf::PatternLineGenerator gen = dxf::PatternLineGenerator::from_hatch(data);
        while (int(lines.size()) < max_lines) {
            const std::optional<dxf::Segment> s = gen.next();
            if (!s) break;
            if (std::hypot(s->end.x - s->start.x, s->end.y - s->start.y) < 1e-9)
                lines.emplace_back(s->start.x - dot / 2, s->start.y, s->start.x + dot / 2, s->start.y);
            else lines.emplace_back(xy(s->start), xy(s->end));
        }
    } catch (const std::exception& e) {
        // The lines made so far are drawn; the rest of the pattern is left out.
        qCWarning(view_log) << "Motif de hachure incomplet :" << e.what();
    }
    lines.shrink_to_fit();
    return lines;
}

double dot_length(const dxf::Entity& entity)
{
    double scale = entity.get_real(41).value_or(1.0);
    if (scale == 0) scale = 1.0;
    return std::max(0.06 * scale, 1e-9);
}

QPainterPath path_of(const std::vector<QLineF>& lines)
{
    QPainterPath path;
    path.reserve(int(lines.size()) * 2);
    for (const QLineF& l : lines) {
        path.moveTo(l.p1());
        path.lineTo(l.p2());
    }
    return path;
}

// The distance between neighbouring lines of the densest family of the pattern.
double pattern_spacing(const dxf::HatchData& data)
{
    std::vector<dxf::PatternLine> lines = data.pattern_lines;
    if (lines.empty())
        if (const dxf::PatternDef* def = dxf::find_standard_pattern(data.pattern_name))
            lines = dxf::pattern_lines_of(*def, data.pattern_scale > 0 ? data.pattern_scale : 1.0, data.pattern_angle);
    double spacing = 0;
    for (const dxf::PatternLine& l : lines) {
        const double a = l.angle * std::numbers::pi / 180;
        const double across = std::abs(-l.offset.x * std::sin(a) + l.offset.y * std::cos(a));
        if (across > 1e-12 && (spacing == 0 || across < spacing)) spacing = across;
    }
    return spacing;
}

}  // namespace

std::unique_ptr<HatchItem> make_hatch_item(const dxf::Entity& e)
{
    auto data = std::make_shared<dxf::HatchData>(dxf::hatch_data(e));
    auto item = std::make_unique<HatchItem>(boundary_of(*data));
    item->set_clip_pattern(has_curved_boundary(*data));
    if (data->solid) item->setBrush(Qt::SolidPattern);
    if (!data->solid) {
        const double spacing = pattern_spacing(*data);
        item->set_pattern_source(HatchPattern{std::move(data), dot_length(e), 20000, spacing});
    }
    return item;
}

QPainterPath hatch_pattern_path(const dxf::Entity& entity, int max_lines)
{
    return path_of(generate_pattern(dxf::hatch_data(entity), dot_length(entity), max_lines));
}

HatchItem::HatchItem(const QPainterPath& boundary, QGraphicsItem* parent) : PathItem(boundary, parent)
{
    setPen(QPen(Qt::transparent));
    bounds_ = boundary.controlPointRect();
}

std::unique_ptr<HatchItem> HatchItem::clone() const
{
    auto copy = std::make_unique<HatchItem>(path());
    copy->setPen(pen());
    copy->setBrush(brush());
    copy->lines_ = lines_;
    copy->source_ = source_;
    copy->spacing_ = spacing_;
    copy->pattern_pen_ = pattern_pen_;
    copy->emphasis_ = emphasis_;
    copy->clip_pattern_ = clip_pattern_;
    copy->bounds_ = bounds_;
    return copy;
}

void HatchItem::update_bounds()
{
    prepareGeometryChange();
    bounds_ = path().controlPointRect();
    for (const QLineF& l : lines_) bounds_ = bounds_.united(QRectF(l.p1(), l.p2()).normalized());
}

void HatchItem::set_pattern_source(HatchPattern source)
{
    lines_.clear();
    spacing_ = source.spacing;
    source_ = std::move(source);
    update_bounds();
    update();
    repaint_item(this);
}

void HatchItem::set_pattern_pen(const QPen& pen)
{
    pattern_pen_ = pen;
    update();
    repaint_item(this);
}

const std::vector<QLineF>& HatchItem::pattern_lines() const
{
    const std::lock_guard lock(lines_lock_);
    if (source_) {
        lines_ = generate_pattern(*source_->data, source_->dot_length, source_->max_lines);
        source_.reset();
    }
    return lines_;
}

QPainterPath HatchItem::pattern_path() const { return path_of(pattern_lines()); }

void HatchItem::set_emphasis(const std::optional<QColor>& color)
{
    if (!color && !emphasis_) return;
    emphasis_ = color;
    update();
    repaint_item(this);
}

QRectF HatchItem::boundingRect() const { return bounds_; }

QPainterPath HatchItem::shape() const
{
    QPainterPath s = path();
    s.setFillRule(Qt::WindingFill);
    return s;
}

void HatchItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*)
{
    const QPainterPath& boundary = path();
    const double ppu = pixels_per_unit(option, painter);
    auto fill = [&](const QBrush& b) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(b);
        if (!draw_flat_path(painter, boundary, true, ppu)) painter->drawPath(unshared(boundary));
    };
    if (brush().style() != Qt::NoBrush) fill(brush());
    const bool has_pattern = [&] {
        const std::lock_guard lock(lines_lock_);
        return source_ || !lines_.empty();
    }();
    // Below a few pixels a pattern is a blur of its own lines; lines closer than a few pixels
    // show as a tint of their colour, as dense as they would cover.
    if (has_pattern && std::max(bounds_.width(), bounds_.height()) * ppu >= 4.0) {
        const double spacing_px = spacing_ * ppu;
        if (spacing_ > 0 && spacing_px < 3.0) {
            QColor tint = pattern_pen_.color();
            tint.setAlphaF(tint.alphaF() * std::min(1.0, 1.0 / spacing_px));
            // A tint stands for lines drawn without antialiasing: its edges need none either,
            // and the plain fill costs a fraction, a smaller one still blended by our own loop.
            const bool smooth = painter->testRenderHint(QPainter::Antialiasing);
            painter->setRenderHint(QPainter::Antialiasing, false);
            QVarLengthArray<QPointF, 64> points;
            const std::optional<Qt::FillRule> rule = flat_fill_polygon(boundary, ppu, points);
            if (!rule || !blend_polygon(painter, points.data(), int(points.size()), *rule, tint)) fill(tint);
            painter->setRenderHint(QPainter::Antialiasing, smooth);
        } else {
            const std::vector<QLineF>& lines = pattern_lines();
            if (clip_pattern_) {
                painter->save();
                painter->setClipPath(unshared(boundary), Qt::IntersectClip);
            }
            // Thin parallel lines: antialiasing would cost several times more and show little.
            const bool smooth = painter->testRenderHint(QPainter::Antialiasing);
            painter->setRenderHint(QPainter::Antialiasing, false);
            painter->setPen(pattern_pen_);
            const std::optional<QColor> plain = clip_pattern_ ? std::nullopt : plain_line_color(pattern_pen_);
            if (!plain || !draw_plain_lines(painter, lines.data(), int(lines.size()), *plain))
                painter->drawLines(lines.data(), int(lines.size()));
            painter->setRenderHint(QPainter::Antialiasing, smooth);
            if (clip_pattern_) painter->restore();
        }
    }
    if (emphasis_ && !boundary.isEmpty()) {
        QColor veil = *emphasis_;
        veil.setAlpha(EMPHASIS_ALPHA);
        fill(veil);
        QPen outline(*emphasis_, 2.0);
        outline.setCosmetic(true);
        painter->setPen(outline);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(unshared(boundary));
    }
}

}  // namespace korvel
