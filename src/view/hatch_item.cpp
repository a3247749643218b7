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

// The boundary as the pattern generator clips to it: bulges and curved edges followed within
// the same deviation, so that pattern lines end on the drawn outline without a clip.
QPainterPath boundary_of(const dxf::HatchData& data)
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    const double deviation = dxf::boundary_deviation(data);
    for (const dxf::HatchPath& p : data.paths) {
        const std::vector<dxf::Vec3> polygon = dxf::hatch_path_polygon(p, deviation);
        if (polygon.size() < 2) continue;
        path.moveTo(xy(polygon[0]));
        for (std::size_t i = 1; i < polygon.size(); ++i) path.lineTo(xy(polygon[i]));
        path.closeSubpath();
    }
    return path;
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

// The spacing of plain lines that would ink the area as much as the pattern does: each family
// adds its share of inked length (dashes, not gaps; a dot counts as `dot` long) over the
// distance between its lines. Patterns of sparse dashes in close families (gravel, stones) thus
// stay drawn as lines until they would really blur.
double pattern_spacing(const dxf::HatchData& data, double dot)
{
    std::vector<dxf::PatternLine> lines = data.pattern_lines;
    if (lines.empty())
        if (const dxf::PatternDef* def = dxf::find_standard_pattern(data.pattern_name))
            lines = dxf::pattern_lines_of(*def, data.pattern_scale > 0 ? data.pattern_scale : 1.0, data.pattern_angle);
    double ink_per_unit = 0;
    for (const dxf::PatternLine& l : lines) {
        const double a = l.angle * std::numbers::pi / 180;
        const double across = std::abs(-l.offset.x * std::sin(a) + l.offset.y * std::cos(a));
        if (across <= 1e-12) continue;
        double period = 0, inked = 0;
        for (const double d : l.dashes) {
            period += std::max(std::abs(d), d == 0 ? dot : 0.0);
            inked += d > 0 ? d : d == 0 ? dot : 0.0;
        }
        const double share = period > 0 ? std::min(1.0, inked / period) : 1.0;
        ink_per_unit += share / across;
    }
    return ink_per_unit > 0 ? 1.0 / ink_per_unit : 0.0;
}

}  // namespace

std::unique_ptr<HatchItem> make_hatch_item(const dxf::Entity& e)
{
    auto data = std::make_shared<dxf::HatchData>(dxf::hatch_data(e));
    auto item = std::make_unique<HatchItem>(boundary_of(*data));
    // Boundary and pattern lie in the hatch's own plane: the mirrored extrusion turns x round.
    if (const auto ocs = ocs_transform(e)) item->setTransform(*ocs);
    if (data->solid) item->setBrush(Qt::SolidPattern);
    if (!data->solid) {
        const double spacing = pattern_spacing(*data, dot_length(e));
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
    // Below a few pixels a pattern is a blur of its own lines; lines closer than a few pixels, or
    // than one and a half times their width (a page's lines have their width on paper), show as
    // a tint of their colour, as dense as they would cover.
    if (has_pattern && std::max(bounds_.width(), bounds_.height()) * ppu >= 4.0) {
        const double spacing_px = spacing_ * ppu;
        const double line_px = std::max(1.0, pattern_pen_.widthF());
        if (spacing_ > 0 && spacing_px < std::max(3.0, 1.5 * line_px)) {
            QColor tint = pattern_pen_.color();
            tint.setAlphaF(tint.alphaF() * std::min(1.0, line_px / spacing_px));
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
            // Thin parallel lines: antialiasing would cost several times more and show little.
            const bool smooth = painter->testRenderHint(QPainter::Antialiasing);
            painter->setRenderHint(QPainter::Antialiasing, false);
            painter->setPen(pattern_pen_);
            const std::optional<QColor> plain = plain_line_color(pattern_pen_);
            if (!plain || !draw_plain_lines(painter, lines.data(), int(lines.size()), *plain))
                painter->drawLines(lines.data(), int(lines.size()));
            painter->setRenderHint(QPainter::Antialiasing, smooth);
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
