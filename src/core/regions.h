// The closed area of the drawing around a point, found as the user sees it: the outlines that can
// bound an area are drawn into an image, the image is flood-filled from the point, and the outline
// of the filled blob is traced back into drawing coordinates. No assumption is made about what
// bounds the area (lines that cross without meeting, curves, hand-drawn traces, block content):
// whatever looks closed is closed, and a fill that leaks to the image's border is not closed.
#pragma once

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvel::region {

// Pixels along the longer side of the image for a search over the whole drawing.
inline constexpr int COARSE_PIXELS = 900;
// For a search over the visible area or a refinement.
inline constexpr int FINE_PIXELS = 1600;
// Blank pixels added on every side of the searched rectangle.
inline constexpr int MARGIN = 3;
// Tolerance, in pixels, of the simplification of each traced contour.
inline constexpr double SIMPLIFY_PX = 1.2;
// Smallest filled blob accepted, in pixels.
inline constexpr std::size_t MIN_AREA_PIXELS = 12;
// Above this many pixels no search is made.
inline constexpr std::size_t PIXEL_BUDGET = 12'000'000;

// Points in drawing coordinates, the first one not repeated at the end.
using Contour = std::vector<QPointF>;

// How a searched rectangle lies on the image. Pixel rows grow with the drawing's y.
struct PixelMapping {
    QPointF origin;  // the rectangle's smallest x and y
    double scale = 1;  // pixels per drawing unit
    int columns = 0, rows = 0;

    QPointF to_pixel(QPointF p) const { return (p - origin) * scale + QPointF(MARGIN, MARGIN); }
    QPointF to_drawing(QPointF p) const { return (p - QPointF(MARGIN, MARGIN)) / scale + origin; }
    // Drawing units per pixel.
    double pixel_size() const { return 1.0 / scale; }
};

// The image for `bounds` with `longest` pixels along its longer side (and MARGIN around).
PixelMapping pixel_mapping(const QRectF& bounds, int longest);

// The free mask of the outlines drawn through the mapping, one pixel wide, never filled: rows ×
// columns bytes, 1 where nothing is drawn. Drawn directly into the mask, without a painter: the
// whole drawing's image takes tens of thousands of paths.
std::vector<std::uint8_t> rasterise(const std::vector<QPainterPath>& paths, const PixelMapping& mapping);

// A horizontal run of filled pixels, both ends included.
struct Span {
    int row = 0, first = 0, last = 0;
};

struct Fill {
    std::vector<Span> spans;
    // Some span touches the first or last row or column: the area is open.
    bool border = false;
    std::size_t pixels = 0;
};

// The 4-connected fill of the free pixels (`free` holds rows × columns bytes, non-zero where
// free) from the seed, span by span with whole-row searches, so that millions of pixels take
// milliseconds.
Fill flood_fill(const std::vector<std::uint8_t>& free, int columns, int rows, int seed_column, int seed_row);

// The outlines of the union of the spans, in pixel coordinates (a pixel is the unit square from
// its column and row), at every turn: the blob's boundary and those of its holes, each closed
// polygon without its first point repeated, largest area first.
std::vector<std::vector<QPointF>> trace_outlines(const std::vector<Span>& spans, int columns, int rows);

// Why a search found no area.
enum class Failure {
    None,
    NoSearch,   // no path, an empty rectangle, or an image over the pixel budget
    Outside,    // the point lies outside the searched rectangle
    NoSeed,     // no free pixel within 4 pixels of the point
    Open,       // the fill reached the image's border
    TooSmall,   // fewer than MIN_AREA_PIXELS filled, or nothing left of the outline
};

struct Search {
    std::optional<std::vector<Contour>> contours;
    Failure failure = Failure::None;
    PixelMapping mapping;
    // The pixel of the point was drawn over: the seed was looked for around it.
    bool seed_moved = false;
};

// The search of find_region, with the reason of a failure and the image it was made on.
Search search_region(const std::vector<QPainterPath>& paths, QPointF point, const QRectF& bounds,
                     int longest = FINE_PIXELS);

// The same search in a free mask already drawn through `mapping` (an image kept for several
// searches).
Search search_mask(const std::vector<std::uint8_t>& free, const PixelMapping& mapping, QPointF point);

// The contours of the closed area around `point` within `bounds` (drawing coordinates), outer
// boundary first, then the islands left inside it, largest first; none when there is no closed
// area there or the search cannot be made (no path, empty bounds, image over budget, point
// outside, an area too small to be trusted).
std::optional<std::vector<Contour>> find_region(const std::vector<QPainterPath>& paths, QPointF point,
                                                const QRectF& bounds, int longest = FINE_PIXELS);

// The rectangle around every point of every contour; none without a point.
std::optional<QRectF> region_bounds(const std::vector<Contour>& contours);

// The area of a closed polygon, positive when it turns counter-clockwise (x right, y up).
double signed_area(const std::vector<QPointF>& polygon);
double polygon_area(const std::vector<QPointF>& polygon);

}  // namespace korvel::region
