// From file to first painted frame, offscreen: read a generated plan into the document, build the
// scene, paint the whole extent into a 1920 x 1080 image; then time repaints of the whole extent
// and of a working view with about 2 000 entities visible.
// Usage: open_display [ENTITIES | FILE.dxf]   (default: the 100 000-entity plan, generated when absent)
#include "plan.h"

#include "core/document.h"
#include "ui/canvas.h"

#include "dxf/writer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

double peak_rss_mb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

std::string plan_file(const std::string& arg)
{
    if (arg.size() > 4 && arg.ends_with(".dxf")) return arg;
    const std::size_t n = arg.empty() ? 100000 : std::stoul(arg);
    const std::string path = KORVEL_BINARY_DIR "/bench/plan-" + std::to_string(n / 1000) + "k.dxf";
    if (!std::filesystem::exists(path)) {
        std::fprintf(stderr, "Génération de %s...\n", path.c_str());
        dxf::save(*plan::generate(n), path);
    }
    return path;
}

double paint_ms(korvel::Canvas& canvas, QImage& image)
{
    QElapsedTimer t;
    t.start();
    image.fill(Qt::white);
    QPainter painter(&image);
    canvas.render(&painter, QRectF(image.rect()), canvas.viewport()->rect());
    painter.end();
    return double(t.nsecsElapsed()) / 1e6;
}

double median_paint_ms(korvel::Canvas& canvas, QImage& image, int runs)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) ms.push_back(paint_ms(canvas, image));
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

std::size_t top_level_items_in(const QGraphicsScene& scene, const QRectF& r)
{
    std::size_t n = 0;
    for (QGraphicsItem* item : scene.items(r, Qt::IntersectsItemBoundingRect))
        if (!item->parentItem()) ++n;
    return n;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string path = plan_file(argc > 1 ? argv[1] : "");
    std::printf("file=%s (%.1f MB)\n", path.c_str(), double(std::filesystem::file_size(path)) / 1e6);

    korvel::Document document;
    korvel::Canvas canvas(&document);
    canvas.resize(1920, 1080);
    canvas.show();
    QApplication::processEvents();
    QImage image(canvas.viewport()->size(), QImage::Format_ARGB32_Premultiplied);

    QElapsedTimer total;
    total.start();
    qint64 read_done = 0;
    // Connected after the canvas: runs once the scene is built.
    QObject::connect(&document, &korvel::Document::document_loaded, [&] { read_done = total.nsecsElapsed(); });
    document.load_dxf(QString::fromStdString(path));
    const double load_ms = double(total.nsecsElapsed()) / 1e6;
    (void)read_done;
    canvas.zoom_extents();
    const double first_paint = paint_ms(canvas, image);
    const double to_first_frame = double(total.nsecsElapsed()) / 1e6;
    const double peak_first = peak_rss_mb();

    const std::size_t entities = document.modelspace().entities().size();
    std::printf("entities=%zu scene_items=%zu\n", entities, std::size_t(canvas.scene->items().size()));
    std::printf("read_and_build_scene_ms=%.0f\n", load_ms);
    std::printf("first_paint_ms=%.0f\n", first_paint);
    std::printf("file_to_first_frame_ms=%.0f\n", to_first_frame);
    std::printf("peak_rss_first_frame_mb=%.0f\n", peak_first);

    std::printf("repaint_whole_extent_ms=%.1f (median of 5)\n", median_paint_ms(canvas, image, 5));

    // A working view: a window about the middle of the plan holding about 2 000 entities.
    const QRectF extent = canvas.scene->itemsBoundingRect();
    const QPointF c = extent.center();
    double side = std::max(extent.width(), extent.height()) / 64;
    QRectF window;
    for (int i = 0; i < 40; ++i) {
        window = QRectF(c.x() - side * 16 / 18, c.y() - side / 2, side * 32 / 18, side);
        const std::size_t n = top_level_items_in(*canvas.scene, window);
        if (n >= 1800 && n <= 2400) break;
        side *= n < 1800 ? 1.15 : 0.87;
    }
    canvas.fitInView(window, Qt::KeepAspectRatio);
    const QRectF shown = canvas.mapToScene(canvas.viewport()->rect()).boundingRect();
    std::printf("working_view_entities=%zu\n", top_level_items_in(*canvas.scene, shown));
    paint_ms(canvas, image);
    std::printf("repaint_working_view_ms=%.2f (median of 9)\n", median_paint_ms(canvas, image, 9));
    std::printf("peak_rss_mb=%.0f\n", peak_rss_mb());
    if (const char* out = std::getenv("OPEN_DISPLAY_PNG")) image.save(out);
    return 0;
}
