// blocks_plan [COUNT]: on the canvas (offscreen, 1920 x 1080), a block made of COUNT entities
// (10 000 by default) created from a selection and exploded, each step timed with the repaint
// that follows it; then COUNT insertions of one small block on screen, the extent repainted and
// panned, beside the same drawing exploded into separate entities.
#include "core/block_commands.h"
#include "core/document.h"
#include "core/history.h"
#include "view/canvas.h"

#include "view_timing.h"

#include "dxf/entities.h"
#include "dxf/structure.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

using bench::cpu_s;
using bench::paint;
using bench::seconds;

// Times the command (wall and CPU), lets queued events run, then times one paint; the time spent
// in processEvents falls in neither figure.
void step(korvel::Canvas& canvas, QImage& image, const char* name, const std::function<void()>& run)
{
    QElapsedTimer t;
    t.start();
    const double c0 = cpu_s();
    run();
    const double command_s = seconds(t), command_cpu = cpu_s() - c0;
    QApplication::processEvents();
    const double c1 = cpu_s();
    const double paint_s = paint(canvas, image);
    const double paint_cpu = cpu_s() - c1;
    std::printf("%-22s commande %6.1f ms (cpu %6.1f)  repeinte %5.1f ms (cpu %5.1f)  total %6.1f ms (cpu %6.1f)\n",
                name, command_s * 1e3, command_cpu * 1e3, paint_s * 1e3, paint_cpu * 1e3,
                (command_s + paint_s) * 1e3, (command_cpu + paint_cpu) * 1e3);
}

// The best of six pan steps of 60 x 30 pixels, back and forth.
double pan(korvel::Canvas& canvas, QImage& image)
{
    // Starts above any real paint time so the first step always replaces it.
    double best = 1e9;
    for (int i = 0; i < 6; ++i) {
        // The sign alternates, so the view moves 60 and 30 pixels and comes back each pair of
        // steps.
        const int d = i % 2 ? -60 : 60;
        canvas.horizontalScrollBar()->setValue(canvas.horizontalScrollBar()->value() + d);
        canvas.verticalScrollBar()->setValue(canvas.verticalScrollBar()->value() + d / 2);
        best = std::min(best, paint(canvas, image));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    // Offscreen unless the environment already names a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    korvel::Document doc;
    // The block library lives in the temporary directory, which is removed when main returns.
    doc.block_library().set_path(dir.filePath("bibliotheque.dxf"));
    doc.new_document();
    korvel::Canvas canvas(&doc);
    canvas.resize(1920, 1080);
    canvas.show();
    QApplication::processEvents();
    QImage image(canvas.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    korvel::HistoryManager& history = doc.history();

    // A field of lines, circles and arcs.
    std::vector<dxf::Entity*> field;
    // A square grid, 10 units a cell: 10000 entities give side 100, rows 0 to 99, 1000 units
    // across.
    const int side = int(std::ceil(std::sqrt(double(count))));
    for (int i = 0; i < count; ++i) {
        const double x = (i % side) * 10.0, y = (i / side) * 10.0;
        // i % 3 cycles line, circle, arc, so each kind makes up about a third of the field.
        switch (i % 3) {
        case 0: field.push_back(doc.add_line({x, y}, {x + 8, y + 5})); break;
        case 1: field.push_back(doc.add_circle({x + 4, y + 4}, 3)); break;
        default: field.push_back(doc.add_arc({x + 4, y + 4}, 3, 0, 180)); break;
        }
    }
    // The entities already exist; the command puts them in the history, and processEvents lets the
    // canvas build their items before the zoom and a first, untimed paint.
    history.add_command(std::make_unique<korvel::AddMultipleEntitiesCommand>(&doc, field));
    QApplication::processEvents();
    canvas.zoom_extents();
    paint(canvas, image);
    // Line buffering makes each result appear as soon as it is printed, even through a pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("bloc de %d entités\n", count);
    step(canvas, image, "créer le bloc", [&] {
        history.add_command(std::make_unique<korvel::CreateBlockCommand>(&doc, "CHAMP", QPointF(0, 0), field));
    });
    // Relies on the insertion made by the block command being the last model-space entity.
    dxf::Entity* insert = doc.modelspace().entities().back();
    step(canvas, image, "décomposer", [&] { history.add_command(korvel::explode_command(doc, {insert})); });
    // Undone in reverse order: the explosion first, then the block's creation.
    step(canvas, image, "annuler décomposer", [&] { history.undo(); });
    step(canvas, image, "annuler créer", [&] { history.undo(); });

    // Insertions of one small block.
    doc.new_document();
    QApplication::processEvents();
    // Five entities, matching the "5 entités" in the printed line.
    dxf::Layout& symbol = dxf::new_block(doc.dxf_doc(), "LUMINAIRE");
    dxf::add_circle(symbol, {0, 0, 0}, 3);
    dxf::add_line(symbol, {-3, -3, 0}, {3, 3, 0});
    dxf::add_line(symbol, {-3, 3, 0}, {3, -3, 0});
    dxf::add_arc(symbol, {0, 0, 0}, 4, 0, 90);
    dxf::add_lwpolyline(symbol, {{-4, -4}, {4, -4}, {4, 4}, {-4, 4}}, true);
    std::vector<dxf::Entity*> inserts;
    // Same grid as the field; the rotations cycle through 0, 45, … 315 degrees.
    for (int i = 0; i < count; ++i)
        inserts.push_back(doc.add_blockref("LUMINAIRE", {(i % side) * 10.0, (i / side) * 10.0},
                                           {{"rotation", double(i % 8) * 45.0}}));
    // The timer covers the command and the event processing that follows it.
    QElapsedTimer t;
    t.start();
    history.add_command(std::make_unique<korvel::AddMultipleEntitiesCommand>(&doc, inserts));
    QApplication::processEvents();
    std::printf("%d insertions d'un bloc de 5 entités : ajout %.1f ms\n", count, seconds(t) * 1e3);
    // One untimed paint after zooming to the extents, then the best of three; the working view is
    // then measured by panning only.
    auto measure = [&](const char* what) {
        canvas.zoom_extents();
        paint(canvas, image);
        double extent = 1e9;
        for (int i = 0; i < 3; ++i) extent = std::min(extent, paint(canvas, image));
        const double extent_pan = pan(canvas, image);
        // A working view of a tenth of the width.
        const QRectF whole = canvas.mapToScene(canvas.viewport()->rect()).boundingRect();
        // Centre minus a twentieth of the size, with a tenth of the size: a 1000-wide view gives a
        // 100-wide rectangle starting 50 left of the centre.
        canvas.fitInView(QRectF(whole.center() - QPointF(whole.width(), whole.height()) / 20,
                                whole.size() / 10), Qt::KeepAspectRatio);
        paint(canvas, image);
        const double work_pan = pan(canvas, image);
        std::printf("%-32s repeinte étendue %6.1f ms  panoramique étendu %6.1f ms  panoramique vue de travail %6.1f ms\n",
                    what, extent * 1e3, extent_pan * 1e3, work_pan * 1e3);
    };
    measure("insertions");
    t.restart();
    // All insertions are exploded in one command, and the count printed after it is the model
    // space's new size.
    auto explode_all = korvel::explode_command(doc, inserts);
    history.add_command(std::move(explode_all));
    QApplication::processEvents();
    std::printf("décomposées en %zu entités : %.1f ms\n", doc.modelspace().entities().size(), seconds(t) * 1e3);
    measure("mêmes entités décomposées");
    return 0;
}
