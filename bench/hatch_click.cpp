// hatch_click [N]: a click of the hatch tool in a room of a working view of a generated plan of N
// model-space entities (100000 by default), offscreen, from the press to the hatch painted on
// screen, with the share of each stage of the search (outlines, raster, fill, trace, fit); then
// the span fill alone on images of 12 million pixels. Each figure is the median of several runs:
// the machine is shared.
#include "arguments.h"
#include "plan.h"
#include "view_timing.h"

#include "core/document.h"
#include "core/region_fit.h"
#include "core/region_outlines.h"
#include "core/regions.h"
#include "tools/hatch_tool.h"
#include "view/canvas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// An odd count makes the middle of the sorted times a true median: with 9 runs, index 4 has four
// runs below it and four above, and main reads its lists at RUNS / 2 for the same reason.
constexpr int RUNS = 9;

// Runs the work RUNS times and times each run alone, in milliseconds. The work must be repeatable,
// and whatever it assigns is left from its last run, which is what callers go on to use.
double median_ms(const std::function<void()>& work)
{
    std::vector<double> ms;
    QElapsedTimer t;
    for (int i = 0; i < RUNS; ++i) {
        t.start();
        work();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // Sorting ascending puts the median at index size / 2, which is 4 for 9 runs.
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// The stages of one search as the tool makes them: the whole drawing's image, the view's when
// the first finds nothing, the finer one around what was found, then the fitting.
void stages(const korvel::Document& doc, QPointF point, const QRectF& visible)
{
    using namespace korvel;
    std::vector<BoundaryOutline> outlines;
    // The outlines from the last timed run feed both the images below and the fitting.
    const double t_outlines = median_ms([&] { outlines = boundary_outlines(doc.modelspace()); });
    std::vector<QPainterPath> paths;
    QRectF whole;
    for (const BoundaryOutline& o : outlines) {
        paths.push_back(o.path);
        whole = whole.isNull() ? o.box : whole.united(o.box);
    }
    // The margin grows with the longer side of the union of all outline boxes. For a 1000 × 400
    // union, each side moves out by WHOLE_MARGIN × 1000.
    const double m = WHOLE_MARGIN * std::max(whole.width(), whole.height());
    whole.adjust(-m, -m, m, m);

    double t_raster = 0, t_fill = 0, t_trace = 0;
    // Times rasterising, filling and tracing separately, each as a median, and adds them to the
    // stage totals. The Search it returns comes from a separate search_region call on the same
    // bounds and size, so the timed pieces only measure and never choose the result.
    const auto pass = [&](const QRectF& bounds, int longest) {
        const region::PixelMapping map = region::pixel_mapping(bounds, longest);
        std::vector<std::uint8_t> free;
        const double raster = median_ms([&] { free = region::rasterise(paths, map); });
        t_raster += raster;
        // The seed's pixel coordinates are cut to integers by int() in the fill call, which
        // truncates toward zero.
        const QPointF seed = map.to_pixel(point);
        region::Fill fill;
        t_fill += median_ms([&] { fill = region::flood_fill(free, map.columns, map.rows, int(seed.x()), int(seed.y())); });
        std::vector<std::vector<QPointF>> traced;
        t_trace += median_ms([&] { traced = region::trace_outlines(fill.spans, map.columns, map.rows); });
        // The image time printed here is this pass's alone, while t_raster sums it over every pass
        // made.
        std::printf("  image %d × %d (%.1f ms) : %zu pixels remplis, bord %s, %zu contours\n", map.columns, map.rows,
                    raster, fill.pixels, fill.border ? "atteint" : "non", traced.size());
        return region::search_region(paths, point, bounds, longest);
    };
    // The coarse image of the whole drawing comes first. Only when it yields no contours is the
    // visible area searched at the finer size.
    region::Search found = pass(whole, region::COARSE_PIXELS);
    if (!found.contours) found = pass(visible, region::FINE_PIXELS);
    if (!found.contours) {
        std::printf("  (aucune zone dans les images)\n");
        return;
    }
    QRectF box = *region::region_bounds(*found.contours);
    // The refine margin is the larger of REFINE_MARGIN times the region's longer side and three
    // pixels of the image that found it. With a pixel size of 2 units, even a tiny region gets at
    // least 6 units of room.
    const double r = std::max(REFINE_MARGIN * std::max(box.width(), box.height()), 3 * found.mapping.pixel_size());
    // The finer result replaces the earlier one only when it finds contours. Its timings still
    // count in the totals when it is discarded.
    if (region::Search finer = pass(box.adjusted(-r, -r, r, r), region::FINE_PIXELS); finer.contours)
        found = std::move(finer);

    std::size_t fitted = 0;
    const double t_fit = median_ms([&] {
        // The tolerance is FIT_PIXELS pixels converted to model units through the mapping of the
        // pass that was kept.
        const double tolerance = FIT_PIXELS * found.mapping.pixel_size();
        const QRectF near = region::region_bounds(*found.contours)->adjusted(-tolerance, -tolerance, tolerance, tolerance);
        std::vector<BoundaryPiece> pieces;
        // Only entities whose outline box overlaps the grown region bounds on both axes give
        // pieces to fit against. The test uses closed intervals, so boxes that merely touch are
        // included.
        for (const BoundaryOutline& o : outlines)
            if (o.box.left() <= near.right() && near.left() <= o.box.right() && o.box.top() <= near.bottom() &&
                near.top() <= o.box.bottom())
                for (const BoundaryPiece& p : boundary_pieces(*o.entity)) pieces.push_back(p);
        // The count is reset inside the timed work because median_ms runs it nine times; without
        // the reset it would count nine times over.
        fitted = 0;
        for (const region::Contour& c : *found.contours)
            fitted += region::fit_contour(c, pieces, tolerance).has_value();
    });
    // The total is a sum of medians taken from different runs, and each percentage is a share of
    // that sum.
    const double total = t_outlines + t_raster + t_fill + t_trace + t_fit;
    std::printf("  étapes (somme %.1f ms) : contours des entités %.1f ms (%.0f %%), image %.1f ms (%.0f %%), "
                "remplissage %.2f ms (%.0f %%), tracé %.2f ms (%.0f %%), ajustement %.2f ms (%.0f %%) ; "
                "%zu/%zu contours ajustés\n",
                total, t_outlines, 100 * t_outlines / total, t_raster, 100 * t_raster / total, t_fill,
                100 * t_fill / total, t_trace, 100 * t_trace / total, t_fit, 100 * t_fit / total, fitted,
                found.contours->size());
}

// A room of the given size in pixels, its walls one pixel inside the image, with `pillars`
// square islands on a grid.
std::vector<std::uint8_t> room_image(int columns, int rows, int pillars)
{
    // Every pixel starts free (1). The walls are then cleared to 0 one pixel in from the edge,
    // leaving the outer ring free.
    std::vector<std::uint8_t> free(std::size_t(columns) * rows, 1);
    // For 4000 × 3000, the horizontal walls lie on rows 1 and 2998, and the next line puts the
    // vertical walls on columns 1 and 3998.
    for (int c = 0; c < columns; ++c) free[std::size_t(1) * columns + c] = free[std::size_t(rows - 2) * columns + c] = 0;
    for (int r = 1; r < rows - 1; ++r) free[std::size_t(r) * columns + 1] = free[std::size_t(r) * columns + columns - 2] = 0;
    for (int i = 1; i <= pillars; ++i)
        for (int j = 1; j <= pillars; ++j) {
            // The pillars sit at fractions i / (pillars + 1) of the height and width, each 20
            // pixels square. With 40 pillars and 3000 rows, the last starts at row 2926 and ends
            // before row 2946, inside the wall at 2998.
            const int r0 = rows * i / (pillars + 1), c0 = columns * j / (pillars + 1);
            for (int r = r0; r < r0 + 20; ++r)
                for (int c = c0; c < c0 + 20; ++c) free[std::size_t(r) * columns + c] = 0;
        }
    return free;
}

}  // namespace

int main(int argc, char** argv)
{
    constexpr const char* usage = "hatch_click [N]   (N entités, 100000 par défaut)";
    std::size_t n = 100000;
    // entity_count reads N into n, or gives back the exit code to return when the arguments are
    // refused.
    if (const auto refused = bench_args::entity_count(argc, argv, "hatch_click", usage, n)) return *refused;
    // The platform is set before QApplication is constructed, and only if the caller did not
    // choose one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    // The plan file lives in a temporary directory, and the drawing is loaded from it only after
    // the canvas is shown.
    QTemporaryDir dir;
    const QString file = dir.filePath("plan.dxf");
    dxf::save(*plan::generate(n), file.toStdString());
    korvel::Document doc;
    korvel::Canvas canvas(&doc);
    canvas.resize(1600, 1000);
    canvas.show();
    QApplication::processEvents();
    doc.load_dxf(file);
    canvas.zoom_extents();
    const QRectF extent = canvas.mapToScene(canvas.viewport()->rect()).boundingRect();
    // Both sides shrink by the same fraction, so the area shrinks by 2000 / N. For N = 100000,
    // fraction = sqrt(0.02) ≈ 0.141. The max with 1 keeps N = 0 from dividing by zero.
    const double fraction = std::sqrt(std::min(1.0, 2000.0 / double(std::max<std::size_t>(n, 1))));
    const QSizeF size = extent.size() * fraction;
    canvas.fitInView(QRectF(extent.center() - QPointF(size.width(), size.height()) / 2, size), Qt::KeepAspectRatio);
    QImage image(canvas.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    // One paint before any timing, so the first click is not charged with the first frame.
    bench::paint(canvas, image);

    // A point of the room nearest the view's centre, between its south wall and its first floor
    // joint, clear of the furniture (the rooms' pitch and walls are the generator's).
    const QPointF centre = canvas.mapToScene(canvas.viewport()->rect().center());
    const QPointF origin(652341287.4, 6861290551.2);
    const double pitch_x = 4213.7, pitch_y = 3687.45;
    // Index of the cell holding the view's centre, counted from the origin. For centre.x −
    // origin.x = 10000, cell.x = floor(10000 / 4213.7) = 2, giving point.x = origin.x + 2 × 4213.7
    // + 2400 = origin.x + 10827.4.
    const QPointF cell((std::floor((centre.x() - origin.x()) / pitch_x)), std::floor((centre.y() - origin.y()) / pitch_y));
    const QPointF point = origin + QPointF(cell.x() * pitch_x + 2400, cell.y() * pitch_y + 560);
    const QPoint pixel = canvas.mapFromScene(point);

    korvel::HatchTool tool(&canvas);
    canvas.set_tool(&tool);
    QElapsedTimer activation;
    // The tool's activation is timed once, not as a median.
    activation.start();
    tool.activate();
    std::printf("choix de l'outil (lecture des contours) : %.1f ms\n", double(activation.nsecsElapsed()) / 1e6);
    std::printf("%zu entités, vue de travail de %.0f × %.0f unités, clic en (%.1f, %.1f)\n",
                doc.modelspace().entities().size(), size.width(), size.height(), point.x(), point.y());
    std::vector<double> clicks, searches, paints, cpu;
    QElapsedTimer t;
    for (int i = 0; i < RUNS; ++i) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(pixel), canvas.viewport()->mapToGlobal(QPointF(pixel)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(pixel), canvas.viewport()->mapToGlobal(QPointF(pixel)),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        const std::size_t before = doc.modelspace().entities().size();
        // One timer covers each run: searches stops before the paint, while clicks is read after
        // it, so clicks includes the paint.
        t.start();
        const double cpu_start = bench::cpu_s();
        QCoreApplication::sendEvent(canvas.viewport(), &press);
        QCoreApplication::sendEvent(canvas.viewport(), &release);
        searches.push_back(double(t.nsecsElapsed()) / 1e6);
        paints.push_back(1e3 * bench::paint(canvas, image));
        clicks.push_back(double(t.nsecsElapsed()) / 1e6);
        cpu.push_back(1e3 * (bench::cpu_s() - cpu_start));
        // Each click must add exactly one entity; otherwise the bench stops with code 1 before
        // undoing.
        if (doc.modelspace().entities().size() != before + 1) {
            std::printf("aucune hachure créée\n");
            return 1;
        }
        // Undoing the hatch and repainting, untimed, gives every run the same drawing and screen.
        doc.history().undo();
        bench::paint(canvas, image);
    }
    // Each list is sorted on its own, so medians of different lists may come from different runs.
    std::sort(clicks.begin(), clicks.end());
    std::sort(searches.begin(), searches.end());
    std::sort(paints.begin(), paints.end());
    std::sort(cpu.begin(), cpu.end());
    QElapsedTimer alone;
    // A single untimed-repeat search that includes reading the outlines and building the
    // boundaries.
    alone.start();
    (void)korvel::find_hatch_area(korvel::make_boundaries(korvel::boundary_outlines(doc.modelspace())), point,
                                  canvas.visible_area());
    std::printf("recherche seule, contours et image du dessin entier compris %.1f ms ; clic et création %.1f ms, image %.1f ms\n", double(alone.nsecsElapsed()) / 1e6,
                searches[RUNS / 2], paints[RUNS / 2]);
    // The search is run again only to print what it found.
    const auto found = korvel::find_hatch_area(korvel::make_boundaries(korvel::boundary_outlines(doc.modelspace())),
                                               point, canvas.visible_area());
    if (const auto* area = std::get_if<korvel::HatchArea>(&found))
        std::printf("zone de %.0f unités, %zu contours dont %zu ajustés, %s\n", area->size, area->contours.size(),
                    area->fitted, area->refined ? "affinée" : "non affinée");
    std::printf("clic jusqu'à la hachure à l'écran : médiane %.1f ms (min %.1f, max %.1f, %d essais), "
                "temps processeur médian %.1f ms\n",
                clicks[clicks.size() / 2], clicks.front(), clicks.back(), RUNS, cpu[RUNS / 2]);
    stages(doc, point, *canvas.visible_area());

    // 4000 × 3000 is 12 million pixels. The seed (10, 10) lies inside the walls at row and column
    // 1, and 40 × 40 makes 1600 pillars.
    for (const auto& [pillars, label] : {std::pair{0, "salle vide"}, std::pair{40, "1600 poteaux"}}) {
        const int columns = 4000, rows = 3000;
        const std::vector<std::uint8_t> free = room_image(columns, rows, pillars);
        korvel::region::Fill fill;
        const double ms = median_ms([&] { fill = korvel::region::flood_fill(free, columns, rows, 10, 10); });
        std::printf("remplissage d'une image de %d × %d (%s) : médiane %.1f ms, %zu pixels, %zu segments\n", columns,
                    rows, label, ms, fill.pixels, fill.spans.size());
    }
    return 0;
}
