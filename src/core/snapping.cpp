#include "snapping.h"

#include "document.h"

#include "dxf/construction.h"
#include "dxf/drawing.h"
#include "dxf/entities.h"

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace korvel {

namespace {

// In rank order: an enumerator is its mode's rank and index in SNAP_MODES.
enum Mode : int { Endpoint, Intersection, Center, Midpoint, Quadrant, Perpendicular, Tangent, Nearest, Grid };
constexpr bool ranks_in_order()
{
    for (std::size_t i = 0; i < SNAP_MODES.size(); ++i)
        if (SNAP_MODES[i].rank != int(i)) return false;
    return SNAP_MODES.size() == Grid + 1;
}
static_assert(ranks_in_order());

constexpr unsigned bit(Mode m) { return 1u << m; }

constexpr double DEG = std::numbers::pi / 180.0;

// Angles in [0, 360).
double normalized_degrees(double a)
{
    a = std::fmod(a, 360.0);
    return a < 0 ? a + 360.0 : a;
}

struct Segment {
    QPointF a, b;
    bool within = false;   // passes within the tolerance of the cursor
};

// Block placement: base point removed, scaled, rotated counter-clockwise, moved to the insertion
// point; the same placement as the drawn item, so that snaps fall on what is shown.
QTransform placement(const dxf::Entity& insert, const dxf::Layout& block)
{
    const dxf::Vec3 base = block.base_point();
    const dxf::Vec3 at = insert.get_point(10).value_or(dxf::Vec3{});
    QTransform t = QTransform::fromTranslate(-base.x, -base.y);
    t *= QTransform::fromScale(insert.get_real(41).value_or(1.0), insert.get_real(42).value_or(1.0));
    t *= QTransform().rotate(insert.get_real(50).value_or(0.0));
    t *= QTransform::fromTranslate(at.x, at.y);
    return t;
}

double uniform_scale(const QTransform& m)
{
    return std::max(std::hypot(m.m11(), m.m12()), std::hypot(m.m21(), m.m22()));
}

// The direction of angle `degrees` of the block seen through the placement, in degrees.
double mapped_angle(const QTransform& m, double degrees)
{
    const double x = std::cos(degrees * DEG), y = std::sin(degrees * DEG);
    return std::atan2(m.m12() * x + m.m22() * y, m.m11() * x + m.m21() * y) / DEG;
}

QPointF required_point(const dxf::Entity& e, int code)
{
    const auto p = e.get_point(code);
    if (!p) throw std::runtime_error("point manquant");
    return {p->x, p->y};
}

double required_real(const dxf::Entity& e, int code)
{
    const auto v = e.get_real(code);
    if (!v) throw std::runtime_error("valeur manquante");
    return *v;
}

// One search: the best candidate so far and the segments collected for intersections.
class Search {
public:
    Search(const SnappingEngine& engine, QPointF cursor, unsigned modes, std::optional<QPointF> base)
        : engine_(engine), cursor_(cursor), modes_(modes), base_(base),
          tolerance2_(engine.tolerance * engine.tolerance)
    {
    }

    void entity(const dxf::Entity& e, const QTransform& m, int depth)
    {
        const std::string_view type = e.type();
        if (type == "INSERT") {
            insert(e, m, depth);
            return;
        }
        try {
            if (type == "LINE") {
                segment(m.map(required_point(e, 10)), m.map(required_point(e, 11)));
            } else if (type == "CIRCLE" || type == "ARC") {
                const QPointF c = m.map(required_point(e, 10));
                const double r = required_real(e, 40) * uniform_scale(m);
                if (type == "CIRCLE") {
                    circle(c, r, std::nullopt);
                } else {
                    double s = e.get_real(50).value_or(0.0), end = e.get_real(51).value_or(0.0);
                    if (m.type() > QTransform::TxTranslate) {
                        s = mapped_angle(m, s);
                        end = mapped_angle(m, end);
                        // A mirror reverses the direction of travel.
                        if (m.determinant() < 0) std::swap(s, end);
                    }
                    circle(c, r, std::pair{normalized_degrees(s), normalized_degrees(end)});
                }
            } else if (type == "LWPOLYLINE" || type == "POLYLINE") {
                const auto vertices = type == "LWPOLYLINE" ? dxf::lwpolyline_vertices(e) : dxf::polyline_vertices(e);
                std::vector<QPointF> points;
                points.reserve(vertices.size());
                for (const dxf::LwVertex& v : vertices) points.push_back(m.map(QPointF(v.x, v.y)));
                for (std::size_t i = 1; i < points.size(); ++i) segment(points[i - 1], points[i]);
                if (dxf::is_closed(e) && points.size() >= 2) segment(points.back(), points.front());
            } else if (type == "POINT" || type == "TEXT" || type == "MTEXT") {
                if (active(Endpoint)) offer(m.map(required_point(e, 10)), Endpoint);
            }
        } catch (const std::exception&) {
            // Unreadable data: this entity offers nothing more; the others still snap.
        }
    }

    void intersections()
    {
        if (!active(Intersection) || near_.size() < 2) return;
        // A crossing lies on both segments, so only segments passing within the tolerance can give
        // one that is accepted, and none beats an endpoint already found: the pairs left out
        // could not change the result, and a plan seen whole gives hundreds of near segments.
        if (found_ && best_mode_ == Endpoint) return;
        std::vector<Segment> close;
        for (const Segment& s : near_)
            if (s.within) close.push_back(s);
        auto v3 = [](QPointF p) { return dxf::Vec3{p.x(), p.y(), 0}; };
        for (std::size_t i = 0; i < close.size(); ++i)
            for (std::size_t j = i + 1; j < close.size(); ++j)
                if (const auto x = dxf::intersect_lines(v3(close[i].a), v3(close[i].b), v3(close[j].a), v3(close[j].b)))
                    offer({x->x, x->y}, Intersection);
    }

    void grid()
    {
        const double g = engine_.grid_size;
        if (!engine_.snap_to_grid || !(g > 0)) return;
        // nearbyint in the default rounding mode sends exact halves to the even neighbour.
        offer({std::nearbyint(cursor_.x() / g) * g, std::nearbyint(cursor_.y() / g) * g}, Grid);
    }

    std::optional<SnapPoint> result() const
    {
        if (!found_) return std::nullopt;
        return SnapPoint{best_.x(), best_.y(), QString::fromLatin1(SNAP_MODES[best_mode_].name)};
    }

private:
    bool active(Mode m) const { return modes_ & bit(m); }

    double distance2(QPointF p) const
    {
        const double dx = p.x() - cursor_.x(), dy = p.y() - cursor_.y();
        return dx * dx + dy * dy;
    }

    // Squared distances compare as the distances do, without a root per candidate.
    void offer(QPointF p, Mode m)
    {
        const double d2 = distance2(p);
        if (!(d2 <= tolerance2_)) return;
        if (found_ && (m > best_mode_ || (m == best_mode_ && d2 >= best_distance2_))) return;
        found_ = true;
        best_ = p;
        best_mode_ = m;
        best_distance2_ = d2;
    }

    void insert(const dxf::Entity& e, const QTransform& m, int depth)
    {
        if (depth >= SnappingEngine::MAX_BLOCK_DEPTH || !engine_.document) return;
        const auto name = e.get_str(2);
        const dxf::Layout* block = name ? engine_.document->dxf_doc().block(*name) : nullptr;
        if (!block) return;
        const QTransform content = placement(e, *block) * m;
        for (const dxf::Entity* child : block->entities()) entity(*child, content, depth + 1);
    }

    // The point on the segment at the clamped parameter of `p`'s projection.
    static QPointF clamped_projection(QPointF a, QPointF b, QPointF p, double length2)
    {
        const QPointF ab = b - a;
        const double t = std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0);
        return a + t * ab;
    }

    void segment(QPointF a, QPointF b)
    {
        if (active(Endpoint)) {
            offer(a, Endpoint);
            offer(b, Endpoint);
        }
        if (active(Midpoint)) offer((a + b) / 2, Midpoint);
        const QPointF ab = b - a;
        const double length2 = QPointF::dotProduct(ab, ab);
        if (length2 <= 1e-12) return;
        const QPointF nearest = clamped_projection(a, b, cursor_, length2);
        if (active(Nearest)) offer(nearest, Nearest);
        if (active(Perpendicular) && base_) offer(clamped_projection(a, b, *base_, length2), Perpendicular);
        if (active(Intersection)) {
            const double d2 = distance2(nearest);
            // The margin covers the rounding of a crossing computed on the segment.
            if (d2 <= 25 * tolerance2_) near_.push_back({a, b, d2 <= tolerance2_ * (1 + 1e-8) + 1e-12});
        }
    }

    // A circle, or an arc from `arc->first` counter-clockwise to `arc->second` (degrees).
    void circle(QPointF c, double r, std::optional<std::pair<double, double>> arc)
    {
        if (active(Center)) offer(c, Center);
        if (r <= 1e-12) return;
        const double s = arc ? arc->first : 0.0;
        double span = arc ? normalized_degrees(arc->second - arc->first) : 360.0;
        if (span == 0) span = 360.0;
        auto on_arc = [&](double degrees) { return !arc || normalized_degrees(degrees - s) <= span + 1e-9; };
        auto at = [&](double degrees) { return c + r * QPointF(std::cos(degrees * DEG), std::sin(degrees * DEG)); };

        if (arc) {
            if (active(Endpoint)) {
                offer(at(s), Endpoint);
                offer(at(arc->second), Endpoint);
            }
            if (active(Midpoint)) offer(at(s + span / 2), Midpoint);
        }
        if (active(Quadrant))
            for (double q : {0.0, 90.0, 180.0, 270.0})
                if (on_arc(q)) offer(at(q), Quadrant);
        auto direction = [&](QPointF p) { return normalized_degrees(std::atan2(p.y() - c.y(), p.x() - c.x()) / DEG); };
        if (active(Nearest) && distance2(c) > 1e-18) {
            const double a = direction(cursor_);
            if (on_arc(a)) offer(at(a), Nearest);
        }
        if (!base_) return;
        const double d = std::hypot(base_->x() - c.x(), base_->y() - c.y());
        const double beta = direction(*base_);
        if (active(Perpendicular) && d > 1e-9)
            for (double a : {beta, normalized_degrees(beta + 180.0)})
                if (on_arc(a)) offer(at(a), Perpendicular);
        if (active(Tangent) && d > r + 1e-9) {
            const double gamma = std::acos(r / d) / DEG;
            for (double a : {normalized_degrees(beta + gamma), normalized_degrees(beta - gamma)})
                if (on_arc(a)) offer(at(a), Tangent);
        }
    }

    const SnappingEngine& engine_;
    QPointF cursor_;
    unsigned modes_;
    std::optional<QPointF> base_;
    double tolerance2_;
    std::vector<Segment> near_;
    bool found_ = false;
    QPointF best_;
    Mode best_mode_ = Grid;
    double best_distance2_ = 0;
};

unsigned mode_bits(const QStringList& modes)
{
    unsigned bits = 0;
    for (const QString& name : modes)
        for (std::size_t i = 0; i < SNAP_MODES.size(); ++i)
            if (name == QLatin1String(SNAP_MODES[i].name) && i != Grid) bits |= bit(Mode(i));
    return bits;
}

}  // namespace

int snap_priority(QStringView mode)
{
    for (const SnapModeInfo& m : SNAP_MODES)
        if (mode == QLatin1String(m.name)) return m.rank;
    return 9;
}

QString snap_label(QStringView mode)
{
    for (const SnapModeInfo& m : SNAP_MODES)
        if (mode == QLatin1String(m.name)) return QString::fromUtf8(m.label);
    return mode.toString();
}

std::optional<SnapPoint> SnappingEngine::find_snap_point(QPointF mouse_pos, const std::vector<dxf::Entity*>& entities,
                                                         const QStringList& active_modes,
                                                         std::optional<QPointF> base_point) const
{
    const unsigned bits = mode_bits(active_modes);
    Search search(*this, mouse_pos, bits, base_point);
    if (bits) {
        const QTransform identity;
        for (const dxf::Entity* e : entities)
            if (e) search.entity(*e, identity, 0);
        search.intersections();
    }
    search.grid();
    return search.result();
}

}  // namespace korvel
