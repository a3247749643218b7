// open_display PLAN.dxf [WIDTH HEIGHT]: times the road from a DXF file to the first painted frame
// of the canvas (offscreen), then repaints of the whole extent and of a working view of about
// 2000 entities, and pan steps of that view. Prints seconds per stage and the peak resident
// memory; the two frames are saved beside the plan as PLAN.dxf.png and PLAN.dxf.work.png to be
// looked at.
#include "arguments.h"
#include "core/document.h"
#include "view/canvas.h"
#include "view/entity_layer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QScrollBar>

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double peak_mb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

// Seconds of processor time of this thread: the machine may be shared, the wall clock is not enough.
double cpu_s()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double last_paint_cpu = 0;

double paint(korvel::Canvas& canvas, QImage& image)
{
    QElapsedTimer t;
    t.start();
    const double c = cpu_s();
    image.fill(Qt::white);
    QPainter p(&image);
    canvas.viewport()->render(&p);
    p.end();
    last_paint_cpu = cpu_s() - c;
    return double(t.nsecsElapsed()) / 1e9;
}

// The best of `runs` repaints: what the view costs once the caches of the first frame are warm.
double best_paint(korvel::Canvas& canvas, QImage& image, int runs, bool cached = true)
{
    double best = 1e9, best_cpu = 1e9;
    for (int i = 0; i < runs; ++i) {
        // Without its image the entity layer is painted again in full.
        if (!cached) korvel::entity_layer(canvas.scene).invalidate();
        best = std::min(best, paint(canvas, image));
        best_cpu = std::min(best_cpu, last_paint_cpu);
    }
    last_paint_cpu = best_cpu;
    return best;
}

std::size_t top_level_in_view(const korvel::Canvas& canvas)
{
    const QRectF shown = canvas.mapToScene(canvas.viewport()->rect()).boundingRect();
    return korvel::entity_layer(canvas.scene).items_in(shown).size();
}

// The best processor time of `runs` paints of the entity layer alone over the view, without Qt's view around it.
double best_layer_paint(korvel::Canvas& canvas, QImage& image, int runs, const char* profile_var)
{
    // Profiling one stage: OPEN_DISPLAY_LOOP_EXTENT or OPEN_DISPLAY_LOOP_WORK repeats its paint.
    runs = std::max(runs, qEnvironmentVariableIntValue(profile_var));
    const QRectF shown = canvas.mapToScene(canvas.viewport()->rect()).boundingRect();
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        image.fill(Qt::white);
        QPainter p(&image);
        p.setRenderHints(canvas.renderHints());
        p.setWorldTransform(canvas.viewportTransform());
        const double c = cpu_s();
        korvel::entity_layer(canvas.scene).paint(&p, shown, canvas.viewport());
        best = std::min(best, cpu_s() - c);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    constexpr const char* usage = "open_display PLAN.dxf [LARGEUR HAUTEUR]";
    if (argc != 2 && argc != 4) return bench_args::refuse("open_display", "un plan, et la taille de la vue ou rien", usage);
    if (argv[1][0] == '-') return bench_args::refuse("open_display", std::string("option inconnue « ") + argv[1] + " »", usage);
    int width = 1920, height = 1080;
    if (argc == 4) {
        const auto w = bench_args::count(argv[2]), h = bench_args::count(argv[3]);
        if (!w || !h || *w > 16384 || *h > 16384)
            return bench_args::refuse("open_display", "taille en pixels attendue (1 à 16384)", usage);
        width = int(*w);
        height = int(*h);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    korvel::Document doc;
    QElapsedTimer clock;
    double read_s = 0, read_mb = 0, read_cpu = 0;
    // Connected before the canvas exists, so it runs before the scene is built.
    QObject::connect(&doc, &korvel::Document::document_loaded, [&] {
        read_s = double(clock.nsecsElapsed()) / 1e9;
        read_cpu = cpu_s();
        read_mb = peak_mb();
    });
    korvel::Canvas canvas(&doc);
    canvas.resize(width, height);
    canvas.show();
    QApplication::processEvents();
    const double base_mb = peak_mb();

    clock.start();
    const double start_cpu = cpu_s();
    try {
        doc.load_dxf(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "open_display : %s\n", e.what());
        return 1;
    }
    const double loaded_s = double(clock.nsecsElapsed()) / 1e9, loaded_cpu = cpu_s();
    canvas.zoom_extents();
    const double zoomed_s = double(clock.nsecsElapsed()) / 1e9, zoomed_cpu = cpu_s();
    QImage image(canvas.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    paint(canvas, image);
    const double first_frame_s = double(clock.nsecsElapsed()) / 1e9, first_frame_cpu = cpu_s();
    const double after_open_mb = peak_mb();
    // What the event loop does once the frame is shown: the items join Qt's scene and index.
    QElapsedTimer settle;
    settle.start();
    const double settle_cpu = cpu_s();
    QApplication::processEvents();
    canvas.entity_at(QPointF(0, 0));
    const double settle_s = double(settle.nsecsElapsed()) / 1e9, settled_cpu = cpu_s() - settle_cpu;
    image.save(QString::fromLocal8Bit(argv[1]) + ".png");

    const std::size_t entities = doc.modelspace().entities().size();
    std::printf("%s : %zu entités, %zu éléments de scène (%d x %d)\n", argv[1], entities,
                std::size_t(canvas.scene->items().size()), image.width(), image.height());
    // Wall clock, then the processor time of the program's thread.
    std::printf("lecture              %8.3f s (cpu %.3f s)\n", read_s, read_cpu - start_cpu);
    std::printf("scène                %8.3f s (cpu %.3f s)\n", loaded_s - read_s, loaded_cpu - read_cpu);
    std::printf("zoom étendu          %8.3f s (cpu %.3f s)\n", zoomed_s - loaded_s, zoomed_cpu - loaded_cpu);
    std::printf("première image       %8.3f s (cpu %.3f s)\n", first_frame_s - zoomed_s, first_frame_cpu - zoomed_cpu);
    std::printf("fichier -> image     %8.3f s (cpu %.3f s)\n", first_frame_s, first_frame_cpu - start_cpu);
    std::printf("mémoire de pointe    %8.0f Mo (départ %.0f Mo, après lecture %.0f Mo)\n", after_open_mb, base_mb,
                read_mb);
    std::printf("puis index de scène  %8.3f s (cpu %.3f s) après l'image\n", settle_s, settled_cpu);

    const double extent_full_s = best_paint(canvas, image, 3, false);
    std::printf("repeinte étendue     %8.1f ms (cpu %.1f ms) entités repeintes\n", extent_full_s * 1e3,
                last_paint_cpu * 1e3);
    std::printf("repeinte étendue     couche seule cpu %.1f ms\n", best_layer_paint(canvas, image, 3, "OPEN_DISPLAY_LOOP_EXTENT") * 1e3);
    const double extent_s = best_paint(canvas, image, 3);
    std::printf("repeinte étendue     %8.1f ms (cpu %.1f ms) image des entités gardée\n", extent_s * 1e3,
                last_paint_cpu * 1e3);

    // A working view: a window about the centre holding about 2000 entities.
    const QRectF extent = canvas.mapToScene(canvas.viewport()->rect()).boundingRect();
    double fraction = std::sqrt(std::min(1.0, 2000.0 / double(std::max<std::size_t>(entities, 1))));
    std::size_t shown = 0;
    for (int i = 0; i < 12; ++i) {
        const QSizeF size = extent.size() * fraction;
        canvas.fitInView(QRectF(extent.center() - QPointF(size.width(), size.height()) / 2, size), Qt::KeepAspectRatio);
        shown = top_level_in_view(canvas);
        if (shown > 1600 && shown < 2400) break;
        fraction *= std::sqrt(2000.0 / double(std::max<std::size_t>(shown, 1)));
        fraction = std::min(fraction, 1.0);
    }
    // The first paint of the view also makes what its items keep (pattern lines, glyphs).
    const double work_first_s = paint(canvas, image);
    std::printf("vue de travail       %8.1f ms (cpu %.1f ms) première image de la vue\n", work_first_s * 1e3,
                last_paint_cpu * 1e3);
    const double work_full_s = best_paint(canvas, image, 5, false);
    std::printf("vue de travail       %8.1f ms (cpu %.1f ms, %zu entités visibles) entités repeintes\n",
                work_full_s * 1e3, last_paint_cpu * 1e3, shown);
    std::printf("vue de travail       couche seule cpu %.1f ms\n", best_layer_paint(canvas, image, 5, "OPEN_DISPLAY_LOOP_WORK") * 1e3);
    const double work_s = best_paint(canvas, image, 5);
    std::printf("vue de travail       %8.1f ms (cpu %.1f ms) image des entités gardée\n", work_s * 1e3,
                last_paint_cpu * 1e3);
    image.save(QString::fromLocal8Bit(argv[1]) + ".work.png");

    // Pan steps of the working view, back and forth: the kept image follows, uncovered strips are painted.
    double pan_s = 1e9, pan_cpu = 1e9;
    for (int i = 0; i < 6; ++i) {
        const int step = i % 2 ? -60 : 60;
        canvas.horizontalScrollBar()->setValue(canvas.horizontalScrollBar()->value() + step);
        canvas.verticalScrollBar()->setValue(canvas.verticalScrollBar()->value() + step / 2);
        pan_s = std::min(pan_s, paint(canvas, image));
        pan_cpu = std::min(pan_cpu, last_paint_cpu);
    }
    std::printf("panoramique          %8.1f ms (cpu %.1f ms) pas de 60 x 30 pixels\n", pan_s * 1e3, pan_cpu * 1e3);

    // Wheel steps in and out of the working view, each to a scale not shown before: texts are
    // drawn at sizes new to the glyph caches, and the items' costs of the last paint are guesses.
    std::vector<double> steps;
    for (int i = 0; i < 8; ++i) {
        canvas.zoom_by(i % 2 ? 1 / 1.15 : 1.2);
        steps.push_back(paint(canvas, image));
    }
    std::sort(steps.begin(), steps.end());
    std::printf("pas de zoom          %8.1f ms médiane, %.1f ms au plus (vue de travail, 8 pas)\n",
                steps[steps.size() / 2] * 1e3, steps.back() * 1e3);
    std::printf("mémoire de pointe    %8.0f Mo\n", peak_mb());
    return 0;
}
