// modify_plan [VERTICES] [ROWS]: on the canvas (offscreen), the offset tool's preview of a
// polyline of VERTICES bulged vertices (10 000 by default) following the cursor, each mouse move
// timed alone and with a repaint of the whole view; then an array of ROWS × ROWS (100 by default) of a selection
// of 10 entities made, painted and undone. Prints milliseconds per mouse move and seconds per step.
#include "core/array.h"
#include "core/document.h"
#include "core/history.h"
#include "tools/offset_tool.h"
#include "view/canvas.h"

#include "view_timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

using bench::cpu_s;
using bench::paint;
using bench::seconds;

// Moves default to no button; only the press that picks the polyline passes the left button.
korvel::ToolEvent at(QPointF p, Qt::MouseButton button = Qt::NoButton) { return {p, p, button, button, Qt::NoModifier, false}; }

}  // namespace

int main(int argc, char** argv)
{
    const int vertices = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int rows = argc > 2 ? std::atoi(argv[2]) : 100;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    korvel::Document doc;
    korvel::Canvas canvas(&doc);
    canvas.resize(1920, 1080);
    canvas.show();

    // A wall of small bulged waves along x, one unit per vertex.
    std::vector<std::vector<double>> points;
    // Each vertex is three values, such as {3, 0.5, -0.3} for i = 3: x steps by one, y alternates
    // 0 and 0.5, and the third value alternates 0.3 and −0.3.
    for (int i = 0; i < vertices; ++i) points.push_back({double(i), (i % 2) * 0.5, i % 2 ? -0.3 : 0.3});
    dxf::Entity* wall = doc.add_lwpolyline(points, false, korvel::VertexForm::XYB);
    doc.history().add_command(std::make_unique<korvel::AddEntityCommand>(&doc, wall, "Polyligne"));
    canvas.zoom_extents();
    QImage image(canvas.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    paint(canvas, image);
    QApplication::processEvents();

    korvel::OffsetTool offset(&canvas);
    canvas.set_tool(&offset);
    offset.activate();
    // The press at (0, 0) lands on the first vertex. If it does not pick the polyline, the moves
    // below would time nothing, so the bench stops.
    offset.mousePressEvent(at({0.0, 0.0}, Qt::LeftButton));
    if (!offset.target_entity) {
        std::fprintf(stderr, "modify_plan : la polyligne n'a pas été désignée\n");
        return 1;
    }
    std::vector<double> move_ms, cpu_ms, tool_ms;
    const int moves = 100;
    for (int k = 0; k < moves; ++k) {
        // The cursor walks along x while moving away in y, so the offset distance changes on every
        // move. With 10000 vertices, k = 50 gives (5000, −2.0).
        const QPointF cursor(vertices * double(k) / moves, -1.0 - 0.02 * k);
        QElapsedTimer t;
        t.start();
        const double c0 = cpu_s();
        offset.mouseMoveEvent(at(cursor));
        // The same timer is read before and after the repaint, so move_ms includes the tool time
        // stored in tool_ms.
        tool_ms.push_back(seconds(t) * 1000);
        paint(canvas, image);
        move_ms.push_back(seconds(t) * 1000);
        cpu_ms.push_back((cpu_s() - c0) * 1000);
    }
    std::sort(move_ms.begin(), move_ms.end());
    std::sort(cpu_ms.begin(), cpu_ms.end());
    std::sort(tool_ms.begin(), tool_ms.end());
    std::printf("décalage, aperçu d'une polyligne de %d sommets arrondis, %d mouvements :\n", vertices, moves);
    // With 100 moves, the median is index 50, the 95th percentile index 95, and the worst is the
    // last.
    std::printf("  outil et repeinte : médiane %.2f ms (cpu %.2f ms), 95e centile %.2f ms, pire %.2f ms\n",
                move_ms[moves / 2], cpu_ms[moves / 2], move_ms[moves * 95 / 100], move_ms.back());
    std::printf("  outil seul : médiane %.2f ms, 95e centile %.2f ms\n", tool_ms[moves / 2], tool_ms[moves * 95 / 100]);
    offset.deactivate();
    canvas.set_tool(nullptr);

    // Ten entities to array.
    std::vector<dxf::Entity*> selection;
    for (int i = 0; i < 10; ++i) {
        // Circles on odd i and lines on even i, placed from x = vertices + 10 on, past the wall's
        // last vertex at vertices − 1.
        dxf::Entity* e = i % 2 ? doc.add_circle({vertices + 10.0 + i, 0}, 0.4)
                               : doc.add_line({vertices + 10.0 + i, 0}, {vertices + 10.5 + i, 0.5});
        selection.push_back(e);
    }
    doc.history().add_command(std::make_unique<korvel::AddMultipleEntitiesCommand>(&doc, selection, "Ajout"));
    canvas.zoom_extents();
    paint(canvas, image);
    korvel::ArrayParameters p;
    p.rows = rows;
    p.columns = rows;
    p.dx = 12;
    p.dy = 2;
    // Each step times the command together with the events it queues, in wall and processor
    // seconds, then the repaint on its own through paint's returned seconds.
    auto step = [&](const char* name, const std::function<void()>& run) {
        QElapsedTimer t;
        t.start();
        const double c0 = cpu_s();
        run();
        QApplication::processEvents();
        const double command_s = seconds(t), command_cpu = cpu_s() - c0;
        const double paint_s = paint(canvas, image);
        std::printf("  %-22s commande %.3f s (cpu %.3f s), repeinte %.3f s\n", name, command_s, command_cpu, paint_s);
    };
    std::printf("réseau %d × %d de %zu entités :\n", rows, rows, selection.size());
    std::size_t made = 0;
    step("créer", [&] {
        // The placements come from rows × rows with steps of 12 and 2, and the message callback
        // ignores what it is given.
        const auto copies = korvel::array_copies(doc, selection, korvel::array_placements(p), [](const QString&) {});
        made = copies.size();
        doc.history().add_command(std::make_unique<korvel::AddMultipleEntitiesCommand>(&doc, copies, "Réseau"));
    });
    std::printf("  %zu copies\n", made);
    // Undo and redo replay the whole array command, each timed as one step.
    step("annuler", [&] { doc.history().undo(); });
    step("refaire", [&] { doc.history().redo(); });
    return 0;
}
