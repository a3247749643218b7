#include "snapping.h"

#include "geometry.h"

#include "dxf/drawing.h"
#include "dxf/entities.h"

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <numbers>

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

// One search: the best candidate so far and the pieces collected for intersections.
class Search {
public:
    Search(const SnappingEngine& engine, QPointF cursor, unsigned modes, std::optional<QPointF> base)
        : engine_(engine), cursor_(cursor), modes_(modes), base_(base),
          tolerance2_(engine.tolerance * engine.tolerance)
    {
    }

    void entity(const dxf::Entity& e, const QTransform& m, int depth)
    {
        const EntityKind kind = kind_of(e);
        if (kind == EntityKind::BlockReference) {
            insert(e, m, depth);
            return;
        }
        if (kind == EntityKind::Ellipse) {
            ellipse(e, m);
            return;
        }
        if (kind == EntityKind::Spline) {
            spline(e, m);
            return;
        }
        // Unreadable data: this entity offers nothing; the others still snap.
        if (!read_geometry(e, geometry_)) return;
        const bool placed = !m.isIdentity();
        if (geometry_.location && active(Endpoint))
            offer(placed ? m.map(*geometry_.location) : *geometry_.location, Endpoint);
        for (const Piece& p : geometry_.pieces) piece(placed ? mapped(p, m) : p);
    }

    void intersections()
    {
        // A crossing lies on both pieces, so only pieces passing within the tolerance can give one
        // that is accepted, and none beats an endpoint already found: the pairs left out could not
        // change the result, and a plan seen whole gives hundreds of near pieces.
        if (!active(Intersection) || near_.size() < 2) return;
        if (found_ && best_mode_ == Endpoint) return;
        for (std::size_t i = 0; i < near_.size(); ++i)
            for (std::size_t j = i + 1; j < near_.size(); ++j)
                if (near_[i].box.meets(near_[j].box))
                    for (const QPointF& x : intersect(near_[i].piece, near_[j].piece)) offer(x, Intersection);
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
        const dxf::Layout* block = referenced_block(e);
        if (!block) return;
        for (const QTransform& cell : block_placements(e)) {
            const QTransform content = cell * m;
            for (const dxf::Entity* child : block->entities()) entity(*child, content, depth + 1);
        }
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
        if (active(Intersection)) collect_near(Segment{a, b}, distance2(nearest));
    }

    // An ellipse's centre, the ends of its axes within its range and, when it is open, its ends.
    void ellipse(const dxf::Entity& e, const QTransform& m)
    {
        constexpr double TURN = 2 * std::numbers::pi;
        const auto c = e.get_point(10), major = e.get_point(11);
        if (!c || !major) return;
        const double ratio = e.get_real(40).value_or(1.0);
        const double p0 = e.get_real(41).value_or(0.0), p1 = e.get_real(42).value_or(TURN);
        const QPointF center(c->x, c->y), u(major->x, major->y), v = ratio * QPointF(-u.y(), u.x());
        auto at = [&](double t) { return m.map(center + std::cos(t) * u + std::sin(t) * v); };
        auto turn = [&](double a) { return std::fmod(std::fmod(a, TURN) + TURN, TURN); };
        const double span = turn(p1 - p0);
        const bool full = span < 1e-9 || span > TURN - 1e-9;
        if (active(Center)) offer(m.map(center), Center);
        if (active(Quadrant))
            for (int k = 0; k < 4; ++k)
                if (full || turn(k * TURN / 4 - p0) <= span + 1e-9) offer(at(k * TURN / 4), Quadrant);
        if (!full && active(Endpoint)) {
            offer(at(p0), Endpoint);
            offer(at(p1), Endpoint);
        }
    }

    // A spline's two ends: its first and last fit points, else control points.
    void spline(const dxf::Entity& e, const QTransform& m)
    {
        if (!active(Endpoint)) return;
        const dxf::SplineData s = dxf::spline_data(e);
        const std::vector<dxf::Vec3>& ends = s.fit_points.empty() ? s.control_points : s.fit_points;
        if (ends.empty()) return;
        offer(m.map(QPointF(ends.front().x, ends.front().y)), Endpoint);
        offer(m.map(QPointF(ends.back().x, ends.back().y)), Endpoint);
    }

    void piece(const Piece& p)
    {
        if (const auto* s = std::get_if<Segment>(&p))
            segment(s->a, s->b);
        else if (const auto* c = std::get_if<Circle>(&p))
            circle(c->center, c->radius, std::nullopt, p);
        else if (const auto* a = std::get_if<Arc>(&p))
            circle(a->center, a->radius, std::pair{a->start, a->end}, p);
    }

    // `d2`: the squared distance from the cursor to the piece. The margin covers the rounding of
    // a crossing computed on the piece.
    void collect_near(const Piece& p, double d2)
    {
        if (d2 <= tolerance2_ * (1 + 1e-8) + 1e-12) near_.push_back({p, box_near_cursor(p)});
    }

    // A circle, or an arc from `arc->first` counter-clockwise to `arc->second` (degrees).
    void circle(QPointF c, double r, std::optional<std::pair<double, double>> arc, const Piece& p)
    {
        if (active(Center)) offer(c, Center);
        if (r <= 1e-12) return;
        const double s = arc ? arc->first : 0.0;
        const double span = arc ? arc_span(arc->first, arc->second) : 360.0;
        auto on_arc = [&](double degrees) { return !arc || angle_in_arc(s, arc->second, degrees, 1e-9); };
        auto at = [&](double degrees) { return point_at(c, r, degrees); };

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
        if ((active(Nearest) || active(Intersection)) && distance2(c) > 1e-18) {
            const double a = angle_of(c, cursor_);
            if (on_arc(a)) {
                const QPointF nearest = at(a);
                if (active(Nearest)) offer(nearest, Nearest);
                if (active(Intersection)) collect_near(p, distance2(nearest));
            } else if (active(Intersection)) {
                collect_near(p, std::min(distance2(at(s)), distance2(at(arc->second))));
            }
        }
        if (!base_) return;
        const double d = std::hypot(base_->x() - c.x(), base_->y() - c.y());
        const double beta = angle_of(c, *base_);
        if (active(Perpendicular) && d > 1e-9)
            for (double a : {beta, normalized_degrees(beta + 180.0)})
                if (on_arc(a)) offer(at(a), Perpendicular);
        if (active(Tangent) && d > r + 1e-9) {
            const double gamma = std::acos(r / d) * 180.0 / std::numbers::pi;
            for (double a : {normalized_degrees(beta + gamma), normalized_degrees(beta - gamma)})
                if (on_arc(a)) offer(at(a), Tangent);
        }
    }

    const SnappingEngine& engine_;
    QPointF cursor_;
    unsigned modes_;
    std::optional<QPointF> base_;
    double tolerance2_;
    // An accepted crossing lies within the tolerance of the cursor: two pieces whose boxes, cut
    // to that square, do not meet cannot give one, and need no intersecting.
    struct Box {
        double x0, y0, x1, y1;
        bool meets(const Box& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
    };
    struct Near {
        Piece piece;
        Box box;
    };
    Box box_near_cursor(const Piece& p) const
    {
        Box b;
        if (const auto* s = std::get_if<Segment>(&p)) {
            b = {std::min(s->a.x(), s->b.x()), std::min(s->a.y(), s->b.y()), std::max(s->a.x(), s->b.x()),
                 std::max(s->a.y(), s->b.y())};
        } else {
            const auto* c = std::get_if<Circle>(&p);
            const QPointF center = c ? c->center : std::get<Arc>(p).center;
            const double r = c ? c->radius : std::get<Arc>(p).radius;
            b = {center.x() - r, center.y() - r, center.x() + r, center.y() + r};
        }
        // The margin keeps crossings rounded onto the edge of the square.
        const double reach = engine_.tolerance * (1 + 1e-8) + 1e-9;
        return {std::max(b.x0, cursor_.x() - reach), std::max(b.y0, cursor_.y() - reach),
                std::min(b.x1, cursor_.x() + reach), std::min(b.y1, cursor_.y() + reach)};
    }
    std::vector<Near> near_;
    // Each entity's geometry in turn, in one storage.
    Geometry geometry_;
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
