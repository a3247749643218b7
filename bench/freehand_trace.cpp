// freehand_trace [N]: the costs of a hand-drawn trace of N raw points (20000 by default),
// offscreen. The smoothing at each level; the change of smoothing through its command, on a trace
// that keeps all N raw points (a trace from elsewhere, the worst case) and on one the tool made
// (its raw trace capped), both with the canvas rebuilding the item; and the freehand tool on a
// real canvas: each mouse move while the trace grows to N points (the routing alone, and with the
// repaint it causes), then the release that makes the polyline.
#include "arguments.h"

#include "core/document.h"
#include "core/edit_commands.h"
#include "core/freehand.h"
#include "tools/freehand_tool.h"
#include "view/canvas.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace korvel;

namespace {

struct Figures {
    double median, p95, max;
};

Figures figures(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values[values.size() * 95 / 100], values.back()};
}

// A hand's path: a wavering spiral with a little tremor.
freehand::Points hand_trace(std::size_t n)
{
    freehand::Points points;
    points.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = double(i) / double(n) * 40.0;
        const double r = 20 + 4 * t + std::sin(7 * t);
        const double tremor = 0.05 * double((i * 7919) % 11) / 11.0;
        points.emplace_back(r * std::cos(t) + tremor, r * std::sin(t) - tremor);
    }
    return points;
}

// Milliseconds of `work`, the best of a few runs.
template <class Work>
double best_ms(Work work, int runs = 5)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

dxf::Entity* add_trace(Document& doc, const freehand::Points& raw, int level)
{
    std::vector<std::vector<double>> xy;
    for (const QPointF& p : freehand::smooth(raw, level)) xy.push_back({p.x(), p.y()});
    dxf::Entity* e = doc.add_lwpolyline(xy);
    freehand::store(*e, raw, level);
    emit doc.entity_added(e);
    return e;
}

void smoothing_changes(Document& doc, const freehand::Points& raw, const char* what)
{
    dxf::Entity* e = add_trace(doc, raw, 1);
    std::printf("Changement de lissage par la commande, %s (%zu points bruts gardés) :\n", what,
                freehand::read(e)->raw.size());
    for (int level : {0, 3, 6, 10, 1}) {
        QElapsedTimer t;
        t.start();
        doc.history().add_command(std::make_unique<SetFreehandSmoothingCommand>(&doc, e, level));
        const double command = double(t.nsecsElapsed()) / 1e6;
        QApplication::processEvents();
        std::printf("  vers le niveau %2d   commande et élément %6.2f ms   avec la repeinte %6.2f ms\n", level, command,
                    double(t.nsecsElapsed()) / 1e6);
    }
}

void send(Canvas& c, QEvent::Type type, QPointF pixel, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pixel, c.viewport()->mapToGlobal(pixel), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(c.viewport(), &event);
}

// Rows of the viewport swept left and right, three pixels a move: every move adds a point.
std::vector<QPointF> sweep(QSize viewport, std::size_t n)
{
    std::vector<QPointF> pixels;
    const int left = 20, right = viewport.width() - 20;
    int y = 20;
    bool forward = true;
    while (pixels.size() < n) {
        for (int k = 0; k <= (right - left) / 3 && pixels.size() < n; ++k)
            pixels.emplace_back(forward ? left + 3 * k : right - 3 * k, y);
        y += 3;
        forward = !forward;
        if (y > viewport.height() - 20) y = 20;
    }
    return pixels;
}

void tool_moves(Canvas& canvas, std::size_t n, bool repaint)
{
    FreehandTool tool(&canvas);
    canvas.set_tool(&tool);
    tool.activate();
    const std::vector<QPointF> pixels = sweep(canvas.viewport()->size(), n);
    send(canvas, QEvent::MouseButtonPress, pixels.front(), Qt::LeftButton, Qt::LeftButton);
    std::vector<double> us;
    us.reserve(n);
    QElapsedTimer t;
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        t.start();
        send(canvas, QEvent::MouseMove, pixels[i], Qt::NoButton, Qt::LeftButton);
        if (repaint) QApplication::processEvents();
        us.push_back(double(t.nsecsElapsed()) / 1e3);
    }
    const Figures all = figures(us);
    const Figures last = figures(std::vector<double>(us.end() - std::min<std::ptrdiff_t>(1000, us.size()), us.end()));
    std::printf("Outil de dessin libre, %zu points, déplacement %s :\n", tool.points.size(),
                repaint ? "avec la repeinte" : "seul");
    std::printf("  tous        médiane %7.1f µs   p95 %7.1f µs   max %7.1f µs\n", all.median, all.p95, all.max);
    std::printf("  1000 derniers  médiane %7.1f µs   p95 %7.1f µs   max %7.1f µs   (%zu morceaux d'aperçu)\n",
                last.median, last.p95, last.max, canvas.trace_pieces.size());
    t.start();
    send(canvas, QEvent::MouseButtonRelease, pixels.back(), Qt::LeftButton, Qt::NoButton);
    const double release = double(t.nsecsElapsed()) / 1e6;
    QApplication::processEvents();
    std::printf("  relâchement (réduction, lissage, polyligne, élément) %6.2f ms, avec la repeinte %6.2f ms\n", release,
                double(t.nsecsElapsed()) / 1e6);
    canvas.set_tool(nullptr);
}

}  // namespace

int main(int argc, char** argv)
{
    constexpr const char* usage = "freehand_trace [N]   (N points bruts, 20000 par défaut)";
    std::size_t n = 20000;
    if (const auto refused = bench_args::entity_count(argc, argv, "freehand_trace", usage, n)) return *refused;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const freehand::Points raw = hand_trace(n);
    std::printf("Lissage d'un tracé de %zu points bruts :\n", raw.size());
    for (int level = freehand::MIN_LEVEL; level <= freehand::MAX_LEVEL; ++level) {
        std::size_t vertices = 0;
        const double ms = best_ms([&] { vertices = freehand::smooth(raw, level).size(); });
        std::printf("  niveau %2d   %6.2f ms   %5zu sommets\n", level, ms, vertices);
    }
    std::size_t reduced = 0;
    const double reduce_ms = best_ms([&] { reduced = freehand::reduce_raw(raw).size(); });
    std::printf("  réduction du tracé brut %6.2f ms   %zu points gardés\n", reduce_ms, reduced);

    Document doc;
    Canvas canvas(&doc);
    canvas.resize(1600, 1000);
    canvas.show();
    QApplication::processEvents();
    canvas.fitInView(QRectF(-200, -200, 400, 400), Qt::KeepAspectRatio);
    smoothing_changes(doc, raw, "tracé brut entier");
    smoothing_changes(doc, freehand::reduce_raw(raw), "tracé de l'outil");
    tool_moves(canvas, n, false);
    tool_moves(canvas, n, true);
    return 0;
}
