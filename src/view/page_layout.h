// Where a drawing goes on a sheet of paper: the paper formats, the scales offered, the margins
// and the title block band, and the placement of the drawing fitted or at an imposed scale.
// Pure computations in device pixels of the output and drawing units.
#pragma once

#include <QPageSize>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QStringView>
#include <QTransform>

#include <array>
#include <optional>

namespace korvel::page {

enum class Orientation { Landscape, Portrait };

struct PageFormat {
    const char* label;          // UTF-8, as the page setup offers it
    const char* name;           // "A4", as typed on the command line
    QPageSize::PageSizeId id;
    int width_px, height_px;    // portrait, 300 dots per inch
    double width_mm, height_mm; // portrait
};

// The first is the default.
inline constexpr std::array<PageFormat, 6> PAGE_FORMATS = {{
    {"A4 (21,0 × 29,7 cm)", "A4", QPageSize::A4, 2480, 3508, 210, 297},
    {"A3 (29,7 × 42,0 cm)", "A3", QPageSize::A3, 3508, 4960, 297, 420},
    {"A2 (42,0 × 59,4 cm)", "A2", QPageSize::A2, 4960, 7016, 420, 594},
    {"A1 (59,4 × 84,1 cm)", "A1", QPageSize::A1, 7016, 9933, 594, 841},
    {"A0 (84,1 × 118,9 cm)", "A0", QPageSize::A0, 9933, 14043, 841, 1189},
    {"A5 (14,8 × 21,0 cm)", "A5", QPageSize::A5, 1748, 2480, 148, 210},
}};

struct Scale {
    const char* label;  // UTF-8
    int denominator;    // 0: fitted to the page
};

inline constexpr std::array<Scale, 12> SCALES = {{
    {"Ajuster à la page", 0}, {"1:1", 1},     {"1:2", 2},     {"1:5", 5},     {"1:10", 10},   {"1:20", 20},
    {"1:25", 25},             {"1:50", 50},   {"1:100", 100}, {"1:200", 200}, {"1:500", 500}, {"1:1000", 1000},
}};

// Blank paper on every side of the sheet, and the height of the title block along the bottom.
inline constexpr double MARGIN_MM = 10.0;
inline constexpr double TITLE_BLOCK_MM = 32.0;
inline constexpr double FIT_PAD_MM = 1.0;

// A format by its name ("a3", "A3"); none for another.
const PageFormat* find_format(QStringView name);

// The sheet in millimetres and, for images, in pixels: the portrait sizes, swapped in landscape.
QSizeF size_mm(const PageFormat& format, Orientation orientation);
QSize size_px(const PageFormat& format, Orientation orientation);

// What a sheet holds, in device pixels of the output, and the part of the drawing it shows.
struct Layout {
    // The room for the drawing: the sheet less the margins and the title block.
    QRectF area;
    // Drawing coordinates (y up) shown over the whole area, centred on the rectangle laid out
    // and of the area's proportions: the scale is the same along x and y. What lies outside is
    // cut off.
    QRectF source;
    std::optional<QRectF> title_block;
    // Drawing coordinates to device pixels, y turned to point down the sheet.
    QTransform to_device() const;
};

// Lays out `source` (drawing coordinates; an empty one stands for 0,0 to 100,100) on the sheet
// `sheet` of `px_per_mm` device pixels per millimetre. `scale` is the denominator N of 1:N, 0 for
// fitted: then the source is as large as the area allows, less FIT_PAD_MM on each side, so that
// the lines along its edges are not cut. `unit_metres` is the length of a drawing unit in metres.
Layout lay_out(const QRectF& sheet, double px_per_mm, bool title_block, int scale, double unit_metres,
               const QRectF& source);

// What the room for the drawing covers on the ground at 1:N, in drawing units (width, height).
QSizeF ground_covered(QSizeF sheet_mm, bool title_block, int scale, double unit_metres);

// "1:50", or "Ajustée" for fitted.
QString scale_text(int scale);
// "1:100", "100" or "ajuster" (any case) to a denominator; none for another text.
std::optional<int> parse_scale(QStringView text);

}  // namespace korvel::page
