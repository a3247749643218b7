// snap_move [N]: the cost of one mouse move with snapping on, over a generated plan of N
// model-space entities (100000 by default), offscreen. The moves go through the canvas's whole
// mouse-move routing (snap, tracking, marker, signal); the engine's own share (candidate query
// and search) is timed apart. Two views: a working view of about 2000 entities, and the whole
// plan (the worst case: the pixel tolerance then covers the most drawing).
#include "arguments.h"
#include "plan.h"

#include "core/document.h"
#include "view/canvas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

struct Figures {
    double median_us, p95_us, max_us;
};

Figures figures(std::vector<double> ns)
{
    std::sort(ns.begin(), ns.end());
    return {ns[ns.size() / 2] / 1e3, ns[ns.size() * 95 / 100] / 1e3, ns.back() / 1e3};
}

// Viewport pixels on a fixed pseudo-random walk.
std::vector<QPoint> cursor_path(QSize viewport, int count)
{
    plan::Random random(42);
    std::vector<QPoint> path;
    for (int i = 0; i < count; ++i)
        path.emplace_back(random.below(viewport.width()), random.below(viewport.height()));
    return path;
}

// The full routing of each move along the path, in nanoseconds.
std::vector<double> time_moves(korvel::Canvas& canvas, const std::vector<QPoint>& path, std::size_t* snapped = nullptr)
{
    std::vector<double> moves;
    QElapsedTimer t;
    for (const QPoint& pixel : path) {
        QMouseEvent move(QEvent::MouseMove, QPointF(pixel), canvas.viewport()->mapToGlobal(QPointF(pixel)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        t.start();
        QCoreApplication::sendEvent(canvas.viewport(), &move);
        moves.push_back(double(t.nsecsElapsed()));
        if (snapped && canvas.snap_marker->isVisible()) ++*snapped;
    }
    return moves;
}

void print(const char* what, const std::vector<double>& ns)
{
    const Figures f = figures(ns);
    std::printf("  %-22s médiane %7.1f µs   p95 %7.1f µs   max %7.1f µs\n", what, f.median_us, f.p95_us, f.max_us);
}

void measure(korvel::Canvas& canvas, const char* view_name)
{
    const std::vector<QPoint> path = cursor_path(canvas.viewport()->size(), 4000);
    canvas.toggle_snapping(false);
    const std::vector<double> unsnapped = time_moves(canvas, path);
    canvas.toggle_snapping(true);
    std::size_t snapped = 0;
    const std::vector<double> moves = time_moves(canvas, path, &snapped);

    std::vector<double> query, engine;
    std::size_t candidates = 0;
    QElapsedTimer t;
    for (const QPoint& pixel : path) {
        const QPointF raw = canvas.mapToScene(pixel);
        t.start();
        const auto near = canvas.nearby_entities(raw, 6 * canvas.snapping_engine.tolerance);
        query.push_back(double(t.nsecsElapsed()));
        const auto snap = canvas.snapping_engine.find_snap_point(raw, near, canvas.active_snap_modes, std::nullopt);
        engine.push_back(double(t.nsecsElapsed()));
        candidates += near.size();
        (void)snap;
    }
    std::printf("%s : zoom %.4g px/unité, tolérance %.3g unités, %.1f candidats en moyenne, %zu/%zu déplacements accrochés\n",
                view_name, canvas.zoom(), canvas.snapping_engine.tolerance, double(candidates) / double(path.size()),
                snapped, path.size());
    print("déplacement sans accroche", unsnapped);
    print("déplacement complet", moves);
    print("requête des candidats", query);
    print("requête + moteur", engine);
}

}  // namespace

int main(int argc, char** argv)
{
    constexpr const char* usage = "snap_move [N]   (N entités, 100000 par défaut)";
    std::size_t n = 100000;
    if (const auto refused = bench_args::entity_count(argc, argv, "snap_move", usage, n)) return *refused;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    const QString path = dir.filePath("plan.dxf");
    dxf::save(*plan::generate(n), path.toStdString());

    korvel::Document doc;
    korvel::Canvas canvas(&doc);
    canvas.resize(1600, 1000);
    canvas.show();
    QApplication::processEvents();
    doc.load_dxf(path);
    std::printf("%zu entités, %zu éléments de scène, modes : %s\n", doc.modelspace().entities().size(),
                std::size_t(canvas.scene->items().size()), qPrintable(canvas.active_snap_modes.join(',')));

    canvas.zoom_extents();
    const QRectF extent = canvas.mapToScene(canvas.viewport()->rect()).boundingRect();
    measure(canvas, "plan entier");

    // About 2000 entities in view: a window of 2000/N of the plan's area about its centre.
    const double fraction = std::sqrt(std::min(1.0, 2000.0 / double(std::max<std::size_t>(n, 1))));
    const QSizeF size = extent.size() * fraction;
    canvas.fitInView(QRectF(extent.center() - QPointF(size.width(), size.height()) / 2, size), Qt::KeepAspectRatio);
    measure(canvas, "vue de travail");
    return 0;
}
