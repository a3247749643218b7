/*
 * Finds the area around a clicked point on a raster. pixel_mapping sizes an image over the bounds,
 * and rasterise clears the pixels under every path. flood_fill then spreads from a free seed pixel
 * in four-connected spans, and trace_outlines turns the filled spans back into polygons along
 * pixel edges. search_region and search_mask chain these steps and report why a search fails;
 * their outlines are simplified in pixel units and mapped back to drawing coordinates, largest
 * first.
 */
#include "regions.h"

#include "freehand.h"

#include <QLineF>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numeric>
#include <unordered_map>

namespace korvel::region {

PixelMapping pixel_mapping(const QRectF& bounds, int longest)
{
    const QRectF b = bounds.normalized();
    // A zero width or height is floored so that the scale stays finite.
    const double w = std::max(b.width(), 1e-9), h = std::max(b.height(), 1e-9);
    PixelMapping m;
    m.origin = b.topLeft();
    // The longer side spans `longest` pixels, MARGIN pixels are added on each side, and neither
    // side gets fewer than 8. Example: bounds of 200 × 50 with longest 1000 give scale 5, 1000 +
    // 2·MARGIN columns and 250 + 2·MARGIN rows.
    m.scale = longest / std::max(w, h);
    m.columns = std::max(8, static_cast<int>(std::ceil(w * m.scale)) + 2 * MARGIN);
    m.rows = std::max(8, static_cast<int>(std::ceil(h * m.scale)) + 2 * MARGIN);
    return m;
}

namespace {

// The free mask being drawn: one byte per pixel, cleared under the outlines.
class Mask {
public:
    // Every pixel starts free (1); only a reference to the mapping is kept, so the mapping must
    // outlive the mask.
    explicit Mask(const PixelMapping& m) : m_(m), free_(static_cast<std::size_t>(m.columns) * m.rows, 1) {}

    QPointF pixel(QPointF p) const { return m_.to_pixel(p); }

    // A line one pixel wide, each step to one of the eight neighbours, so that a four-connected
    // fill never crosses it.
    void line(QPointF a, QPointF b)
    {
        if (!clip(a, b)) return;
        // Bresenham between the end pixels: steps in floating point would skip a pixel where
        // they fall a hair either side of a whole number.
        int c = static_cast<int>(std::floor(a.x())), r = static_cast<int>(std::floor(a.y()));
        const int c1 = static_cast<int>(std::floor(b.x())), r1 = static_cast<int>(std::floor(b.y()));
        // This is the error form of Bresenham with dr kept negative: twice ≥ dr steps the column,
        // twice ≤ dc steps the row, and both in one pass make a diagonal step.
        const int dc = std::abs(c1 - c), dr = -std::abs(r1 - r);
        const int sc = c < c1 ? 1 : -1, sr = r < r1 ? 1 : -1;
        int error = dc + dr;
        for (;;) {
            set(c, r);
            if (c == c1 && r == r1) break;
            const int twice = 2 * error;
            if (twice >= dr) {
                error += dr;
                c += sc;
            }
            if (twice <= dc) {
                error += dc;
                r += sr;
            }
        }
    }

    // A cubic curve in chords a fraction of a pixel from it.
    void curve(QPointF p0, QPointF c1, QPointF c2, QPointF p3)
    {
        const double hull = QLineF(p0, c1).length() + QLineF(c1, c2).length() + QLineF(c2, p3).length();
        // The control polygon is at least as long as the curve, so the chord count follows its
        // length; a hull of 50 pixels gives 10 chords, and the count stays between 1 and 512.
        const int n = std::clamp(static_cast<int>(std::ceil(std::sqrt(2 * hull))), 1, 512);
        QPointF previous = p0;
        for (int i = 1; i <= n; ++i) {
            const double t = static_cast<double>(i) / n, u = 1 - t;
            const QPointF p = u * u * u * p0 + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * p3;
            line(previous, p);
            previous = p;
        }
    }

    // Moves the pixels out, and the mask holds nothing afterwards.
    std::vector<std::uint8_t> take() { return std::move(free_); }

private:
    void set(int c, int r)
    {
        // Pixels off the image are ignored, which covers the end pixel of a line clipped exactly
        // onto the right or bottom edge.
        if (c >= 0 && r >= 0 && c < m_.columns && r < m_.rows) free_[static_cast<std::size_t>(r) * m_.columns + c] = 0;
    }

    // Liang-Barsky onto the image: parts outside cost nothing.
    bool clip(QPointF& a, QPointF& b) const
    {
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        double t0 = 0, t1 = 1;
        const auto edge = [&](double p, double q) {
            // A line parallel to this edge lies wholly inside it when q ≥ 0, and wholly outside
            // otherwise.
            if (p == 0) return q >= 0;
            const double r = q / p;
            if (p < 0) {
                if (r > t1) return false;
                t0 = std::max(t0, r);
            } else {
                if (r < t0) return false;
                t1 = std::min(t1, r);
            }
            return true;
        };
        // Keeps the part of the line within 0..columns and 0..rows, and returns false when no part
        // of it is.
        if (!edge(-dx, a.x()) || !edge(dx, m_.columns - a.x()) || !edge(-dy, a.y()) || !edge(dy, m_.rows - a.y()))
            return false;
        const QPointF from = a;
        a = from + t0 * QPointF(dx, dy);
        b = from + t1 * QPointF(dx, dy);
        return true;
    }

    const PixelMapping& m_;
    std::vector<std::uint8_t> free_;
};

}  // namespace

std::vector<std::uint8_t> rasterise(const std::vector<QPainterPath>& paths, const PixelMapping& mapping)
{
    Mask mask(mapping);
    const double pixel = mapping.pixel_size();
    // The image's area in the drawing, grown by one pixel; paths whose control box misses it are
    // skipped without drawing.
    const QRectF seen = QRectF(mapping.to_drawing({0, 0}), mapping.to_drawing(QPointF(mapping.columns, mapping.rows)))
                            .adjusted(-pixel, -pixel, pixel, pixel);
    for (const QPainterPath& path : paths) {
        const QRectF box = path.controlPointRect();
        if (box.right() < seen.left() || box.left() > seen.right() || box.bottom() < seen.top() ||
            box.top() > seen.bottom())
            continue;
        QPointF at;
        for (int i = 0, n = path.elementCount(); i < n; ++i) {
            const QPainterPath::Element& e = path.elementAt(i);
            const QPointF p = mask.pixel(e);
            if (e.isMoveTo()) {
                at = p;
            } else if (e.isLineTo()) {
                mask.line(at, p);
                at = p;
            } else if (e.isCurveTo() && i + 2 < n) {
                const QPointF c2 = mask.pixel(path.elementAt(i + 1)), end = mask.pixel(path.elementAt(i + 2));
                mask.curve(at, p, c2, end);
                at = end;
                i += 2;
            }
        }
        // A path smaller than a pixel is a dot.
        if (path.elementCount() == 1) mask.line(at, at);
    }
    return mask.take();
}

// Scanline fill from the seed, which is given column first but stacked row first. Each popped
// pixel grows to its whole open run, which is closed and recorded. One seed is then pushed for
// each open run directly above and below it within the same columns, so only edge neighbours join.
// Example: a row 0 1 1 1 0 seeded at column 2 fills columns 1 to 3.
Fill flood_fill(const std::vector<std::uint8_t>& free, int columns, int rows, int seed_column, int seed_row)
{
    Q_ASSERT(free.size() == static_cast<std::size_t>(columns) * rows);
    Fill fill;
    // Free and not yet filled: filling a span clears it, so one array answers both questions.
    std::vector<std::uint8_t> open(free);
    const auto row_of = [&](int r) { return open.data() + static_cast<std::size_t>(r) * columns; };
    std::vector<std::pair<int, int>> stack{{seed_row, seed_column}};
    while (!stack.empty()) {
        const auto [r, c] = stack.back();
        stack.pop_back();
        std::uint8_t* row = row_of(r);
        // The pixel was already filled from another seed, or it is blocked.
        if (!row[c]) continue;
        const auto left = std::find(std::make_reverse_iterator(row + c), std::make_reverse_iterator(row), 0);
        // The reverse search stops at the nearest blocked pixel left of c; base() is one past that
        // pixel, or the row start when there is none.
        const int first = static_cast<int>(left.base() - row);
        const void* right = std::memchr(row + c, 0, static_cast<std::size_t>(columns - c));
        const int last = right ? static_cast<int>(static_cast<const std::uint8_t*>(right) - row) - 1 : columns - 1;
        std::memset(row + first, 0, static_cast<std::size_t>(last - first + 1));
        fill.spans.push_back({r, first, last});
        fill.pixels += static_cast<std::size_t>(last - first + 1);
        // Touching the image edge means the area is not closed within the bounds.
        if (first == 0 || last == columns - 1 || r == 0 || r == rows - 1) fill.border = true;
        for (const int next : {r - 1, r + 1}) {
            if (next < 0 || next >= rows) continue;
            const std::uint8_t* slice = row_of(next);
            const std::uint8_t* const end = slice + last + 1;
            const std::uint8_t* p = slice + first;
            while (p < end) {
                p = std::find_if(p, end, [](std::uint8_t v) { return v != 0; });
                if (p == end) break;
                // One seed per open run is enough, since the rest of the run is reached when that
                // seed's span grows.
                stack.emplace_back(next, static_cast<int>(p - slice));
                const void* zero = std::memchr(p, 0, static_cast<std::size_t>(end - p));
                p = zero ? static_cast<const std::uint8_t*>(zero) : end;
            }
        }
    }
    return fill;
}

namespace {

// Directions on the pixel lattice, turning a quarter towards the inside at each step: the filled
// pixels lie on the side of (−dy, dx).
enum Direction : std::uint8_t { PlusX, PlusY, MinusX, MinusY };

struct Edge {
    // These are lattice point ids y·stride + x, with stride columns + 1, since a row of pixels has
    // columns + 1 corners.
    std::int64_t from, to;
    Direction dir;
    bool used = false;
};

}  // namespace

std::vector<std::vector<QPointF>> trace_outlines(const std::vector<Span>& spans, int columns, int rows)
{
    std::vector<std::uint8_t> filled(static_cast<std::size_t>(columns) * rows, 0);
    for (const Span& s : spans)
        std::memset(filled.data() + static_cast<std::size_t>(s.row) * columns + s.first, 1,
                    static_cast<std::size_t>(s.last - s.first + 1));
    const auto at = [&](int r, int c) {
        return r >= 0 && r < rows && c >= 0 && c < columns && filled[static_cast<std::size_t>(r) * columns + c];
    };
    const std::int64_t stride = columns + 1;
    const auto vertex = [&](int x, int y) { return y * stride + x; };

    // The boundary as edges of the lattice, runs along a row merged into one edge (no other edge
    // meets a run between its ends).
    std::vector<Edge> edges;
    const auto runs_outside = [&](const Span& s, int other_row, auto add) {
        int c = s.first;
        while (c <= s.last) {
            if (at(other_row, c)) {
                ++c;
                continue;
            }
            const int start = c;
            while (c <= s.last && !at(other_row, c)) ++c;
            add(start, c);
        }
    };
    for (const Span& s : spans) {
        const int r = s.row;
        // Top sides under an open row above run +x along y = r, bottom sides run −x along y = r +
        // 1, and vertical sides appear only at a span's ends, −y on the left and +y on the right.
        runs_outside(s, r - 1, [&](int x0, int x1) { edges.push_back({vertex(x0, r), vertex(x1, r), PlusX}); });
        runs_outside(s, r + 1, [&](int x0, int x1) { edges.push_back({vertex(x1, r + 1), vertex(x0, r + 1), MinusX}); });
        if (!at(r, s.first - 1)) edges.push_back({vertex(s.first, r + 1), vertex(s.first, r), MinusY});
        // Example: one pixel at row 0, column 0 gives (0,0)→(1,0) +x, (1,0)→(1,1) +y, (1,1)→(0,1)
        // −x and (0,1)→(0,0) −y, a square of area 1.
        if (!at(r, s.last + 1)) edges.push_back({vertex(s.last + 1, r), vertex(s.last + 1, r + 1), PlusY});
    }

    // At most two edges leave a lattice point: two filled pixels touching by a corner only.
    std::unordered_map<std::int64_t, std::array<int, 2>> leaving;
    leaving.reserve(edges.size() * 2);
    for (int i = 0; i < static_cast<int>(edges.size()); ++i) {
        auto [it, added] = leaving.try_emplace(edges[i].from, std::array<int, 2>{i, -1});
        // A second edge from the same point fills the other slot, and −1 marks a point that has
        // only one.
        if (!added) it->second[1] = i;
    }

    std::vector<std::vector<QPointF>> outlines;
    const auto point_of = [&](std::int64_t v) {
        return QPointF(static_cast<double>(v % stride), static_cast<double>(v / stride));
    };
    for (Edge& start : edges) {
        if (start.used) continue;
        std::vector<QPointF> polygon;
        Edge* e = &start;
        Direction previous = start.dir;
        bool first = true;
        while (!e->used) {
            e->used = true;
            // Only points where the direction changes become vertices, so a straight run of
            // several edges gives one side.
            if (first || e->dir != previous) polygon.push_back(point_of(e->from));
            first = false;
            previous = e->dir;
            const std::array<int, 2>& out = leaving.at(e->to);
            // Pixels meeting by a corner only are not connected: the outline turns inwards round
            // the pixel it follows instead of crossing over to the other one.
            int next = out[0];
            // out[0] is kept when it is the quarter turn (dir + 1) % 4 in the order PlusX, PlusY,
            // MinusX, MinusY; otherwise the other edge is taken.
            if (out[1] >= 0 && edges[out[0]].dir != static_cast<Direction>((e->dir + 1) % 4)) next = out[1];
            e = &edges[next];
        }
        // When the walk ends in the direction it began with, the first point lies midway on a
        // straight side and is dropped.
        if (polygon.size() > 1 && previous == start.dir) polygon.erase(polygon.begin());
        if (polygon.size() >= 3) outlines.push_back(std::move(polygon));
    }
    std::vector<double> areas(outlines.size());
    std::transform(outlines.begin(), outlines.end(), areas.begin(), polygon_area);
    std::vector<std::size_t> order(outlines.size());
    std::iota(order.begin(), order.end(), 0);
    // Largest area comes first, with ties kept in tracing order; within one connected fill, the
    // outer outline encloses its holes and so comes before them.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return areas[a] > areas[b]; });
    std::vector<std::vector<QPointF>> sorted;
    sorted.reserve(order.size());
    for (std::size_t i : order) sorted.push_back(std::move(outlines[i]));
    return sorted;
}

double signed_area(const std::vector<QPointF>& polygon)
{
    double twice = 0;
    for (std::size_t i = 0, n = polygon.size(); i < n; ++i) {
        const QPointF& a = polygon[i];
        const QPointF& b = polygon[(i + 1) % n];
        // Shoelace sum: positive for a counter-clockwise polygon in y-up coordinates, and 0 for
        // fewer than three points.
        twice += a.x() * b.y() - b.x() * a.y();
    }
    return twice / 2;
}

double polygon_area(const std::vector<QPointF>& polygon) { return std::abs(signed_area(polygon)); }

namespace {

// A free pixel at the point, or the first one in the squares of half-width 1 to 4 around it.
std::optional<std::pair<int, int>> seed_pixel(const std::vector<std::uint8_t>& free, const PixelMapping& m,
                                              QPointF point)
{
    const QPointF p = m.to_pixel(point);
    // Truncation acts as flooring here because search_mask first checks that the point lies on the
    // image.
    const int c = static_cast<int>(p.x()), r = static_cast<int>(p.y());
    const auto is_free = [&](int row, int col) {
        return row >= 0 && row < m.rows && col >= 0 && col < m.columns &&
               free[static_cast<std::size_t>(row) * m.columns + col];
    };
    if (is_free(r, c)) return std::pair{r, c};
    // The squares grow one pixel at a time and are scanned row by row from the top left; inner
    // pixels are checked again, which costs only time.
    for (int half = 1; half <= 4; ++half)
        for (int dr = -half; dr <= half; ++dr)
            for (int dc = -half; dc <= half; ++dc)
                if (is_free(r + dr, c + dc)) return std::pair{r + dr, c + dc};
    return std::nullopt;
}

}  // namespace

Search search_region(const std::vector<QPainterPath>& paths, QPointF point, const QRectF& bounds, int longest)
{
    Search refused;
    refused.failure = Failure::NoSearch;
    if (paths.empty() || bounds.isEmpty()) return refused;
    const PixelMapping mapping = pixel_mapping(bounds, longest);
    // The product is taken in size_t, so a large image cannot overflow int before it is compared
    // with PIXEL_BUDGET.
    if (static_cast<std::size_t>(mapping.columns) * static_cast<std::size_t>(mapping.rows) > PIXEL_BUDGET)
        return refused;
    const QPointF at = mapping.to_pixel(point);
    if (!(at.x() >= 0 && at.y() >= 0 && at.x() < mapping.columns && at.y() < mapping.rows)) {
        Search outside;
        outside.failure = Failure::Outside;
        outside.mapping = mapping;
        return outside;
    }
    return search_mask(rasterise(paths, mapping), mapping, point);
}

// Searches a free mask that rasterise made with the same mapping.
Search search_mask(const std::vector<std::uint8_t>& free, const PixelMapping& mapping, QPointF point)
{
    Search search;
    search.mapping = mapping;
    const auto fail = [&](Failure why) {
        search.failure = why;
        return search;
    };
    const QPointF at = mapping.to_pixel(point);
    if (!(at.x() >= 0 && at.y() >= 0 && at.x() < mapping.columns && at.y() < mapping.rows))
        return fail(Failure::Outside);
    const auto seed = seed_pixel(free, mapping, point);
    if (!seed) return fail(Failure::NoSeed);
    // seed_moved tells whether the seed was taken from around the point rather than from under it.
    search.seed_moved = *seed != std::pair{static_cast<int>(at.y()), static_cast<int>(at.x())};
    const Fill fill = flood_fill(free, mapping.columns, mapping.rows, seed->second, seed->first);
    // An area that reaches the image edge fails as Open before its size is looked at.
    if (fill.border) return fail(Failure::Open);
    if (fill.pixels < MIN_AREA_PIXELS) return fail(Failure::TooSmall);

    std::vector<std::pair<double, Contour>> found;
    for (const std::vector<QPointF>& outline : trace_outlines(fill.spans, mapping.columns, mapping.rows)) {
        // Simplified in pixel units, so SIMPLIFY_PX is a pixel tolerance whatever the drawing's
        // scale.
        const freehand::Points kept = freehand::simplify(outline, SIMPLIFY_PX);
        if (kept.size() < 3) continue;
        Contour contour;
        contour.reserve(kept.size());
        for (QPointF p : kept) contour.push_back(mapping.to_drawing(p));
        found.emplace_back(polygon_area(kept), std::move(contour));
    }
    if (found.empty()) return fail(Failure::TooSmall);
    // The outlines are sorted again by their simplified pixel area, largest first.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<Contour> contours;
    contours.reserve(found.size());
    for (auto& [area, contour] : found) contours.push_back(std::move(contour));
    search.contours = std::move(contours);
    return search;
}

std::optional<std::vector<Contour>> find_region(const std::vector<QPainterPath>& paths, QPointF point,
                                                const QRectF& bounds, int longest)
{
    // Returns only the contours of the search; the failure reason and the mapping are dropped.
    return search_region(paths, point, bounds, longest).contours;
}

std::optional<QRectF> region_bounds(const std::vector<Contour>& contours)
{
    std::optional<std::pair<QPointF, QPointF>> corners;
    for (const Contour& contour : contours)
        for (QPointF p : contour) {
            // The first point starts both corners.
            if (!corners) corners.emplace(p, p);
            corners->first = QPointF(std::min(corners->first.x(), p.x()), std::min(corners->first.y(), p.y()));
            corners->second = QPointF(std::max(corners->second.x(), p.x()), std::max(corners->second.y(), p.y()));
        }
    // None when no contour has a point.
    if (!corners) return std::nullopt;
    return QRectF(corners->first, corners->second);
}

}  // namespace korvel::region
