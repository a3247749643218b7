#include "span_fill.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace korvel {

namespace {

// Past this many pixels from the image, Qt's own clipping is left to deal with the polygon.
constexpr double COORD_LIMIT = 1 << 24;

// Pixels as half-open ranges of columns and rows.
struct PixelRect {
    int x0, y0, x1, y1;
};

// The first pixel whose centre is past `v`: a pixel centred on an edge goes to the side of
// smaller coordinates, as with Qt's scan converter and its rounding of clip rectangles.
int first_pixel(double v) { return int(std::floor(v + 0.5)); }

bool near(double a, double b) { return std::abs(a - b) <= 1e-6 * (1 + std::abs(a)); }

// The pixels an axis-aligned rectangular clip leaves; none for any other clip.
std::optional<PixelRect> clip_pixels(const QPainter* painter, const QTransform& to_device)
{
    const QPainterPath clip = to_device.map(painter->clipPath());
    const int n = clip.elementCount();
    if (n < 4 || n > 5) return std::nullopt;
    const QRectF box = clip.controlPointRect();
    // A closed ring of at most five points, all on corners of its bounding box, every corner
    // visited and each step along an axis, is that box.
    unsigned corners = 0;
    QPointF previous = clip.elementAt(n - 1);
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element e = clip.elementAt(i);
        if (e.isMoveTo() != (i == 0) || e.isCurveTo() || e.type == QPainterPath::CurveToDataElement) return std::nullopt;
        const bool left = near(e.x, box.left()), right = near(e.x, box.right());
        const bool top = near(e.y, box.top()), bottom = near(e.y, box.bottom());
        if (!(left || right) || !(top || bottom)) return std::nullopt;
        if (!near(e.x, previous.x()) && !near(e.y, previous.y())) return std::nullopt;
        corners |= 1u << (int(right && !left) + 2 * int(bottom && !top));
        previous = QPointF(e.x, e.y);
    }
    if (corners != 15 || !(std::abs(box.left()) < COORD_LIMIT && std::abs(box.right()) < COORD_LIMIT &&
                           std::abs(box.top()) < COORD_LIMIT && std::abs(box.bottom()) < COORD_LIMIT))
        return std::nullopt;
    // The round trip through logical coordinates leaves whole pixel edges a hair off.
    auto snap = [](double v) { return near(v, std::round(v)) ? std::round(v) : v; };
    return PixelRect{first_pixel(snap(box.left())), first_pixel(snap(box.top())), first_pixel(snap(box.right())),
                     first_pixel(snap(box.bottom()))};
}

// dst = color + dst * (255 - alpha) / 255 per premultiplied channel, rounded as Qt rounds, two
// channels to a 32-bit multiplication.
quint32 blend(quint32 d, quint32 color, quint32 inverse_alpha)
{
    quint32 rb = (d & 0x00ff00ffu) * inverse_alpha;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu) + 0x00800080u) >> 8) & 0x00ff00ffu;
    quint32 ag = ((d >> 8) & 0x00ff00ffu) * inverse_alpha;
    ag = (ag + ((ag >> 8) & 0x00ff00ffu) + 0x00800080u) & 0xff00ff00u;
    return color + (rb | ag);
}

void blend_span(quint32* pixels, int n, quint32 color, quint32 inverse_alpha)
{
    for (int i = 0; i < n; ++i) pixels[i] = blend(pixels[i], color, inverse_alpha);
}

// What a painter lets us draw into its image ourselves, pixels as it would set them.
struct Target {
    QImage* image;
    QTransform to_device;
    PixelRect area;  // the image less what the clip leaves out
    quint32 color;   // premultiplied
    quint32 alpha;
};

std::optional<Target> direct_target(QPainter* painter, const QColor& color)
{
    if (!painter || !painter->isActive() || !color.isValid()) return std::nullopt;
    QPaintEngine* engine = painter->paintEngine();
    QPaintDevice* device = painter->device();
    if (!engine || engine->type() != QPaintEngine::Raster || !device || device->devType() != QInternal::Image ||
        engine->paintDevice() != device)
        return std::nullopt;
    QImage& image = *static_cast<QImage*>(device);
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32)
        return std::nullopt;
    if (painter->compositionMode() != QPainter::CompositionMode_SourceOver || painter->opacity() != 1.0 ||
        painter->testRenderHint(QPainter::Antialiasing))
        return std::nullopt;
    // The engine premultiplies at 16 bits and then rounds to 8.
    const quint32 src = qPremultiply(color.rgba64()).toArgb32();
    if (qAlpha(src) == 0) return std::nullopt;
    const QTransform to_device = painter->deviceTransform();
    if (to_device.type() == QTransform::TxProject) return std::nullopt;

    PixelRect area{0, 0, image.width(), image.height()};
    if (painter->hasClipping()) {
        const std::optional<PixelRect> clip = clip_pixels(painter, to_device);
        if (!clip) return std::nullopt;
        area = {std::max(area.x0, clip->x0), std::max(area.y0, clip->y0), std::min(area.x1, clip->x1),
                std::min(area.y1, clip->y1)};
    }
    return Target{&image, to_device, area, src, quint32(qAlpha(src))};
}

struct Edge {
    double xa, ya, xb, yb;  // ya < yb
    int row0, row1;         // rows whose centres it crosses, half-open
    int dir;
};

struct Crossing {
    double x;
    int dir;
};

}  // namespace

bool blend_polygon(QPainter* painter, const QPointF* points, int count, Qt::FillRule rule, const QColor& color)
{
    if (count < 0 || (count > 0 && !points)) return false;
    const std::optional<Target> target = direct_target(painter, color);
    if (!target || target->alpha == 255) return false;
    QImage& image = *target->image;
    const QTransform& to_device = target->to_device;
    const PixelRect area = target->area;
    const quint32 src = target->color, alpha = target->alpha;

    QVarLengthArray<QPointF, 256> device_points(count);
    for (int i = 0; i < count; ++i) {
        const QPointF p = to_device.map(points[i]);
        if (!(std::abs(p.x()) < COORD_LIMIT && std::abs(p.y()) < COORD_LIMIT)) return false;
        device_points[i] = p;
    }
    if (count < 3 || area.x0 >= area.x1 || area.y0 >= area.y1) return true;

    QVarLengthArray<Edge, 256> edges;
    for (int i = 0; i < count; ++i) {
        QPointF a = device_points[i], b = device_points[i + 1 < count ? i + 1 : 0];
        if (a.y() == b.y()) continue;
        const int dir = a.y() < b.y() ? 1 : -1;
        if (dir < 0) std::swap(a, b);
        const int row0 = std::max(first_pixel(a.y()), area.y0), row1 = std::min(first_pixel(b.y()), area.y1);
        if (row0 < row1) edges.append(Edge{a.x(), a.y(), b.x(), b.y(), row0, row1, dir});
    }
    if (edges.isEmpty()) return true;
    std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.row0 < b.row0; });
    int last_row = 0;
    for (const Edge& e : edges) last_row = std::max(last_row, e.row1);

    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const quint32 inverse_alpha = 255 - alpha;
    QVarLengthArray<const Edge*, 64> active;
    QVarLengthArray<Crossing, 64> crossings;
    qsizetype next = 0;
    for (int row = edges.front().row0; row < last_row; ++row) {
        active.erase(std::remove_if(active.begin(), active.end(), [row](const Edge* e) { return e->row1 <= row; }),
                     active.end());
        while (next < edges.size() && edges[next].row0 == row) active.append(&edges[next++]);
        if (active.isEmpty()) {
            if (next < edges.size()) row = edges[next].row0 - 1;
            continue;
        }
        const double y = row + 0.5;
        crossings.clear();
        for (const Edge* e : active) {
            // Interpolated rather than stepped by a slope: nearly flat edges stay finite and exact.
            const double t = (y - e->ya) / (e->yb - e->ya);
            crossings.append(Crossing{e->xa + t * (e->xb - e->xa), e->dir});
        }
        std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        auto* line = reinterpret_cast<quint32*>(bits + row * stride);
        int winding = 0;
        double start = 0;
        for (const Crossing& c : crossings) {
            const bool was_inside = rule == Qt::OddEvenFill ? (winding & 1) : winding != 0;
            winding += c.dir;
            const bool inside = rule == Qt::OddEvenFill ? (winding & 1) : winding != 0;
            if (inside && !was_inside) start = c.x;
            if (was_inside && !inside) {
                const int x0 = std::max(first_pixel(start), area.x0), x1 = std::min(first_pixel(c.x), area.x1);
                if (x0 < x1) blend_span(line + x0, x1 - x0, src, inverse_alpha);
            }
        }
    }
    return true;
}

namespace {

// Lines are stepped as the raster engine's cosmetic stroker steps them, so that both set the
// same pixels: end points truncated to 26.6 fixed point, the line lengthened by half a pixel
// at each end, the minor coordinate stepped in 16.16 and taken at each row's (or column's)
// top edge, or its centre when it grows along the line.

// Past this many pixels the 16.16 minor coordinate would overflow.
constexpr int IMAGE_LIMIT = 32000;

int to_26_6(double v) { return int(v * 64); }

int fixed_div_16_16(int a, int b) { return int(qint64(a) * 65536 / b); }

// Cuts the segment to [lo, hi] along u; false when nothing is left of it.
bool clip_axis(double& u1, double& v1, double& u2, double& v2, double lo, double hi)
{
    if (u1 < lo) {
        if (u2 <= lo) return false;
        v1 += (v2 - v1) / (u2 - u1) * (lo - u1);
        u1 = lo;
    } else if (u1 > hi) {
        if (u2 >= hi) return false;
        v1 += (v2 - v1) / (u2 - u1) * (hi - u1);
        u1 = hi;
    }
    if (u2 < lo) {
        v2 += (v2 - v1) / (u2 - u1) * (lo - u2);
        u2 = lo;
    } else if (u2 > hi) {
        v2 += (v2 - v1) / (u2 - u1) * (hi - u2);
        u2 = hi;
    }
    return true;
}

// Cuts the segment to the box, axis by axis; false when nothing is left of it. Only rough: the
// box is wider than the pixels drawn, which are clipped one by one.
bool clip_segment(double& x1, double& y1, double& x2, double& y2, const double box[4])
{
    const auto [xmin, ymin, xmax, ymax] = std::array{box[0], box[1], box[2], box[3]};
    if (!clip_axis(x1, y1, x2, y2, xmin, xmax) || !clip_axis(y1, x1, y2, x2, ymin, ymax)) return false;
    // Huge or undefined coordinates end here as infinities or NaN.
    auto inside = [](double v, double lo, double hi) { return v >= lo - 1 && v <= hi + 1; };
    return inside(x1, xmin, xmax) && inside(x2, xmin, xmax) && inside(y1, ymin, ymax) && inside(y2, ymin, ymax);
}

struct Pixels {
    quint32* bits;
    qsizetype stride;  // in pixels
    PixelRect area;
    double box[4];  // the rough clip: the image and a pixel around it, as the engine has it
};

// The pixels of a line along its major axis, `first` to `end` (excluded) within [lo, hi), and
// its minor coordinate at the first in 16.16 with its step.
struct Run {
    int first, end, minor, inc;
};

Run run_of(int major1, int minor1, int major2, int minor2, int lo, int hi)
{
    if (major1 > major2) {
        std::swap(major1, major2);
        std::swap(minor1, minor2);
    }
    const int inc = fixed_div_16_16(minor2 - minor1, major2 - major1);
    major1 -= 32;
    major2 += 32;
    Run run{(major1 + 32) >> 6, std::min((major2 + 32) >> 6, hi), 0, inc};
    run.minor = minor1 * 1024 - (inc >> 1) + ((run.first * 64 + (inc > 0 ? 32 : 0) - major1) * inc >> 6);
    if (run.first < lo) {
        run.minor += int(qint64(lo - run.first) * inc);
        run.first = lo;
    }
    return run;
}

// Steps a segment already clipped to `box`, calling `put` on each pixel inside `area`.
template <typename Put>
void step_segment(const Pixels& px, double fx1, double fy1, double fx2, double fy2, Put put)
{
    const int x1 = to_26_6(fx1), y1 = to_26_6(fy1), x2 = to_26_6(fx2), y2 = to_26_6(fy2);
    const PixelRect& a = px.area;
    if (std::abs(x2 - x1) < std::abs(y2 - y1)) {
        Run run = run_of(y1, x1, y2, x2, a.y0, a.y1);
        if (run.first >= run.end) return;
        const unsigned width = unsigned(a.x1 - a.x0);
        quint32* row = px.bits + run.first * px.stride;
        for (int y = run.first; y < run.end; ++y, run.minor += run.inc, row += px.stride) {
            const int column = run.minor >> 16;
            if (unsigned(column - a.x0) < width) put(row[column]);
        }
    } else if (x1 != x2) {
        Run run = run_of(x1, y1, x2, y2, a.x0, a.x1);
        const unsigned height = unsigned(a.y1 - a.y0);
        for (int x = run.first; x < run.end; ++x, run.minor += run.inc) {
            const int row = run.minor >> 16;
            if (unsigned(row - a.y0) < height) put(px.bits[row * px.stride + x]);
        }
    }
}

template <typename Put>
void draw_lines(const Pixels& px, const QTransform& t, const QLineF* lines, int count, Put put)
{
    const double m11 = t.m11(), m12 = t.m12(), m21 = t.m21(), m22 = t.m22(), dx = t.dx(), dy = t.dy();
    const PixelRect& a = px.area;
    for (int i = 0; i < count; ++i) {
        const QPointF p = lines[i].p1(), q = lines[i].p2();
        double x1 = m11 * p.x() + m21 * p.y() + dx, y1 = m12 * p.x() + m22 * p.y() + dy;
        double x2 = m11 * q.x() + m21 * q.y() + dx, y2 = m12 * q.x() + m22 * q.y() + dy;
        // Most lines lie wholly beside a band of rows.
        if (std::max(y1, y2) < a.y0 - 1 || std::min(y1, y2) > a.y1 + 1 || std::max(x1, x2) < a.x0 - 1 ||
            std::min(x1, x2) > a.x1 + 1)
            continue;
        if (x1 == x2 && y1 == y2) {
            // A point: the pixel whose corner is nearest, as the engine draws points.
            const double column = std::floor(x1 + 0.5), row = std::floor(y1 + 0.5);
            if (column >= a.x0 && column < a.x1 && row >= a.y0 && row < a.y1)
                put(px.bits[int(row) * px.stride + int(column)]);
            continue;
        }
        if (clip_segment(x1, y1, x2, y2, px.box)) step_segment(px, x1, y1, x2, y2, put);
    }
}

}  // namespace

std::optional<QColor> plain_line_color(const QPen& pen)
{
    if (pen.style() != Qt::SolidLine || pen.brush().style() != Qt::SolidPattern || !pen.isCosmetic() ||
        pen.widthF() > 1 || pen.capStyle() == Qt::FlatCap)
        return std::nullopt;
    return pen.color();
}

bool draw_plain_lines(QPainter* painter, const QLineF* lines, int count, const QColor& color)
{
    if (count < 0 || (count > 0 && !lines)) return false;
    const std::optional<Target> target = direct_target(painter, color);
    if (!target) return false;
    QImage& image = *target->image;
    if (image.width() > IMAGE_LIMIT || image.height() > IMAGE_LIMIT) return false;
    if (target->area.x0 >= target->area.x1 || target->area.y0 >= target->area.y1) return true;
    const Pixels px{reinterpret_cast<quint32*>(image.bits()), image.bytesPerLine() / 4, target->area,
                    {-1.0, -1.0, image.width() + 1.0, image.height() + 1.0}};
    const quint32 src = target->color;
    if (target->alpha == 255) draw_lines(px, target->to_device, lines, count, [src](quint32& d) { d = src; });
    else {
        const quint32 inverse_alpha = 255 - target->alpha;
        draw_lines(px, target->to_device, lines, count,
                   [src, inverse_alpha](quint32& d) { d = blend(d, src, inverse_alpha); });
    }
    return true;
}

}  // namespace korvel
