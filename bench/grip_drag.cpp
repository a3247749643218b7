// grip_drag [N]: the cost of each mouse move while a grip is dragged, the entity changed and
// redrawn live, offscreen. Each move goes through the canvas's whole routing (snap, tracking, the
// grip's drag, the item built again) and the repaint it causes. Three cases: the end of a line in
// a generated plan of N entities (100000 by default), in a working view and with the whole plan
// shown; a vertex of a polyline of 10000 vertices, dragged through its grip overlay (so many
// vertices show no grips: the drag itself is what is timed); a vertex of a polyline of 200, the
// most that shows grips, by the mouse. Wall clock, with the repaint's share, and the processor
// time of the whole program (the repaint runs on two threads): the machine may be shared.
#include "arguments.h"
#include "plan.h"

#include "core/document.h"
#include "core/history.h"
#include "tools/selection_tool.h"
#include "view/canvas.h"
#include "view/grips.h"

#include "view_timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsItem>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <vector>

using namespace korvel;

namespace {

constexpr int MOVES = 300;

void mouse(Canvas& canvas, QEvent::Type type, QPointF pixel, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pixel, canvas.viewport()->mapToGlobal(pixel), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(canvas.viewport(), &event);
}

// Milliseconds of each move along a circle of `radius` pixels about `centre`, each followed by the
// repaint it asked for; the repaint's share apart.
struct Moves {
    std::vector<double> whole, repaint, cpu;
};
Moves time_moves(const std::function<void(QPointF)>& move, QPointF centre, double radius)
{
    Moves ms;
    QElapsedTimer t;
    for (int i = 0; i < MOVES; ++i) {
        const double a = 2 * 3.141592653589793 * i / 60.0;
        const QPointF at = centre + QPointF(radius * std::cos(a), radius * std::sin(a)) * (0.4 + 0.6 * (i % 7) / 6.0);
        const double cpu = bench::process_cpu_ms();
        t.start();
        move(at);
        const double moved = double(t.nsecsElapsed()) / 1e6;
        QApplication::processEvents();
        ms.whole.push_back(double(t.nsecsElapsed()) / 1e6);
        ms.repaint.push_back(ms.whole.back() - moved);
        ms.cpu.push_back(bench::process_cpu_ms() - cpu);
    }
    return ms;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void print(const char* what, Moves ms, double release_ms)
{
    std::sort(ms.whole.begin(), ms.whole.end());
    std::printf("  %-36s médiane %6.2f ms (repeinte %5.2f, processeur %5.2f)   p95 %6.2f ms   max %6.2f ms   "
                "relâcher %6.2f ms\n",
                what, median(ms.whole), median(ms.repaint), median(ms.cpu), ms.whole[ms.whole.size() * 95 / 100],
                ms.whole.back(), release_ms);
}

// Selects the entity, presses on its grip, moves about it with the button held, releases.
void drag_by_mouse(Canvas& canvas, dxf::Entity* entity, const QString& role, const char* what)
{
    canvas.clear_selection();
    canvas.set_entity_selected(entity, true);
    auto* grips = dynamic_cast<GripOverlay*>(canvas.current_transform_overlay);
    if (!grips) {
        std::printf("  %s : pas de poignées\n", what);
        return;
    }
    const auto it = std::find_if(grips->grips().begin(), grips->grips().end(), [&](const GripItem* g) { return g->role == role; });
    const QPointF grip = canvas.mapFromScene((*it)->scenePos());
    mouse(canvas, QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
    const Moves ms = time_moves(
        [&](QPointF at) { mouse(canvas, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }, grip, 60);
    QElapsedTimer t;
    t.start();
    mouse(canvas, QEvent::MouseButtonRelease, grip + QPointF(30, 20), Qt::LeftButton, Qt::NoButton);
    QApplication::processEvents();
    print(what, ms, double(t.nsecsElapsed()) / 1e6);
}

std::vector<std::vector<double>> zigzag(int n)
{
    std::vector<std::vector<double>> xy;
    for (int i = 0; i < n; ++i) xy.push_back({0.01 * i, 0.5 * ((i / 10) % 2) + 0.02 * (i % 10)});
    return xy;
}

// A canvas on screen with the selection tool, which gives the selection its grips.
struct View {
    Document doc;
    Canvas canvas{&doc};
    SelectionTool tool{&canvas};
    View()
    {
        canvas.set_tool(&tool);
        tool.activate();
        canvas.resize(1600, 1000);
        canvas.show();
        QApplication::processEvents();
    }
};

void polylines()
{
    View view;
    Document& doc = view.doc;
    Canvas& canvas = view.canvas;
    dxf::Entity* big = doc.add_lwpolyline(zigzag(10000));
    emit doc.entity_added(big);
    canvas.zoom_extents();
    QApplication::processEvents();

    // No grips beyond 200 vertices: the overlay is driven directly, as the canvas would.
    GripOverlay overlay(&canvas, big);
    const QPointF vertex(50, 0.5);
    overlay.start_drag("v5000", vertex);
    const Moves ms = time_moves(
        [&](QPointF at) { overlay.do_drag(canvas.mapToScene(at.toPoint())); }, canvas.mapFromScene(vertex), 60);
    QElapsedTimer t;
    t.start();
    overlay.end_drag();
    QApplication::processEvents();
    print("polyligne de 10000 sommets", ms, double(t.nsecsElapsed()) / 1e6);

    View alone;
    dxf::Entity* small = alone.doc.add_lwpolyline(zigzag(200));
    emit alone.doc.entity_added(small);
    alone.canvas.zoom_extents();
    QApplication::processEvents();
    drag_by_mouse(alone.canvas, small, "v100", "polyligne de 200 sommets (souris)");
}

// The line nearest the centre of the view.
dxf::Entity* central_line(Canvas& canvas, Document& doc)
{
    const QPointF centre = canvas.mapToScene(canvas.viewport()->rect().center());
    dxf::Entity* best = nullptr;
    double best_d = std::numeric_limits<double>::max();
    for (dxf::Entity* e : doc.modelspace().entities()) {
        if (e->type() != "LINE" || !canvas.items_map.count(e)) continue;
        const dxf::Vec3 p = e->get_point(11).value_or(dxf::Vec3{});
        const double d = std::hypot(p.x - centre.x(), p.y - centre.y());
        if (d < best_d) {
            best_d = d;
            best = e;
        }
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    constexpr const char* usage = "grip_drag [N]   (N entités, 100000 par défaut)";
    std::size_t n = 100000;
    if (const auto refused = bench_args::entity_count(argc, argv, "grip_drag", usage, n)) return *refused;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    QTemporaryDir dir;
    const QString path = dir.filePath("plan.dxf");
    dxf::save(*plan::generate(n), path.toStdString());

    View view;
    Document& doc = view.doc;
    Canvas& canvas = view.canvas;
    doc.load_dxf(path);
    canvas.zoom_extents();
    QApplication::processEvents();
    std::printf("%zu entités ; chaque déplacement avec sa repeinte, %d déplacements\n",
                doc.modelspace().entities().size(), MOVES);

    const QRectF extent = canvas.mapToScene(canvas.viewport()->rect()).boundingRect();
    drag_by_mouse(canvas, central_line(canvas, doc), "end", "extrémité de ligne, plan entier");
    const double fraction = std::sqrt(std::min(1.0, 2000.0 / double(std::max<std::size_t>(n, 1))));
    const QSizeF size = extent.size() * fraction;
    canvas.fitInView(QRectF(extent.center() - QPointF(size.width(), size.height()) / 2, size), Qt::KeepAspectRatio);
    QApplication::processEvents();
    drag_by_mouse(canvas, central_line(canvas, doc), "end", "extrémité de ligne, vue de travail");
    polylines();
    return 0;
}
