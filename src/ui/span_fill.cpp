#include "span_fill.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QVarLengthArray>

#include <algorithm>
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
void blend_span(quint32* pixels, int n, quint32 color, quint32 inverse_alpha)
{
    for (int i = 0; i < n; ++i) {
        const quint32 d = pixels[i];
        quint32 rb = (d & 0x00ff00ffu) * inverse_alpha;
        rb = ((rb + ((rb >> 8) & 0x00ff00ffu) + 0x00800080u) >> 8) & 0x00ff00ffu;
        quint32 ag = ((d >> 8) & 0x00ff00ffu) * inverse_alpha;
        ag = (ag + ((ag >> 8) & 0x00ff00ffu) + 0x00800080u) & 0xff00ff00u;
        pixels[i] = color + (rb | ag);
    }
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
    if (!painter || !painter->isActive() || count < 0 || (count > 0 && !points)) return false;
    QPaintEngine* engine = painter->paintEngine();
    QPaintDevice* device = painter->device();
    if (!engine || engine->type() != QPaintEngine::Raster || !device || device->devType() != QInternal::Image ||
        engine->paintDevice() != device)
        return false;
    QImage& image = *static_cast<QImage*>(device);
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_RGB32) return false;
    if (painter->compositionMode() != QPainter::CompositionMode_SourceOver || painter->opacity() != 1.0 ||
        painter->testRenderHint(QPainter::Antialiasing) || !color.isValid())
        return false;
    // The engine premultiplies at 16 bits and then rounds to 8.
    const quint32 src = qPremultiply(color.rgba64()).toArgb32();
    const quint32 alpha = qAlpha(src);
    if (alpha == 0 || alpha == 255) return false;
    const QTransform to_device = painter->deviceTransform();
    if (to_device.type() == QTransform::TxProject) return false;

    PixelRect area{0, 0, image.width(), image.height()};
    if (painter->hasClipping()) {
        const std::optional<PixelRect> clip = clip_pixels(painter, to_device);
        if (!clip) return false;
        area = {std::max(area.x0, clip->x0), std::max(area.y0, clip->y0), std::min(area.x1, clip->x1),
                std::min(area.y1, clip->y1)};
    }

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

}  // namespace korvel
