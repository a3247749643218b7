// layer_panel [N]: the layer panel and the layer commands on a large drawing. The plan of N
// entities (100 000 by default) is spread over 2 000 layers, half of it on the first one, saved
// in $TMPDIR and opened in the main window (offscreen). Times the filling of the panel, hiding
// and showing the large layer with the repaint of the view that follows, and renaming it and
// undoing the rename, each with its repaint. The view after hiding is saved beside the plan as
// a PNG to be looked at.
#include "arguments.h"
#include "plan.h"
#include "view_timing.h"

#include "core/document.h"
#include "core/history.h"
#include "core/layer_commands.h"
#include "ui/layer_panel.h"
#include "ui/main_window.h"
#include "view/canvas.h"

#include "dxf/writer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTableWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

constexpr int LAYERS = 2000;

std::string layer_name(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "Calque-%04d", i);
    return name;
}

// Every other entity on the first layer, the others spread over the rest.
void spread(dxf::Drawing& d)
{
    for (int i = 0; i < LAYERS; ++i)
        if (dxf::Entity* rec = d.layers()->add(layer_name(i))) rec->set_int(62, 1 + i % 250, "AcDbLayerTableRecord");
    std::size_t n = 0;
    for (dxf::Entity* e : d.modelspace().entities()) {
        e->set_layer(n % 2 == 0 ? layer_name(0) : layer_name(1 + int((n / 2) % (LAYERS - 1))));
        ++n;
    }
}

double last_cpu_ms = 0;

// Wall-clock milliseconds of the step; its processor time is left in last_cpu_ms.
double ms_of(const std::function<void()>& step)
{
    QElapsedTimer t;
    t.start();
    const double c = bench::process_cpu_ms();
    step();
    last_cpu_ms = bench::process_cpu_ms() - c;
    return double(t.nsecsElapsed()) / 1e6;
}

// The view painted as the screen shows it after a change: the entity layer paints what was
// invalidated.
void paint(korvel::Canvas& canvas, QImage& image)
{
    image.fill(Qt::white);
    QPainter p(&image);
    canvas.viewport()->render(&p);
}

}  // namespace

int main(int argc, char** argv)
{
    constexpr const char* usage = "layer_panel [N]   (N entités, 100000 par défaut)";
    std::size_t count = 100000;
    if (const auto refused = bench_args::entity_count(argc, argv, "layer_panel", usage, count)) return *refused;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString path = QDir(QDir::tempPath()).filePath("plan-2000-calques.dxf");
    {
        auto d = plan::generate(count, dxf::R2018);
        spread(*d);
        dxf::save(*d, path.toStdString());
    }

    korvel::MainWindow w;
    w.resize(1600, 1000);
    w.show();
    QApplication::processEvents();
    w.document->load_dxf(path);
    w.canvas->zoom_extents();
    QApplication::processEvents();
    korvel::Canvas& canvas = *w.canvas;
    QImage image(canvas.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    paint(canvas, image);
    // What the event loop does once the first frame is shown: the items join Qt's scene.
    canvas.entity_at(QPointF(0, 0));

    const QString big = QString::fromStdString(layer_name(0));
    std::printf("%s : %zu entités sur %d calques, %zu sur %s (%d x %d)\n", qPrintable(path),
                w.document->modelspace().entities().size(), int(w.layer_panel->table->rowCount()),
                korvel::entities_on_layer(*w.document, big), qPrintable(big), image.width(), image.height());

    // A panel made and filled from the drawing, laid out and painted.
    double fill = 1e9, fill_cpu = 1e9;
    for (int i = 0; i < 5; ++i) {
        fill = std::min(fill, ms_of([&] {
            korvel::LayerPanel panel(&w);
            panel.resize(w.layer_panel->size());
            panel.grab();
        }));
        fill_cpu = std::min(fill_cpu, last_cpu_ms);
    }
    std::printf("remplissage du panneau      %8.1f ms (cpu %.1f ms, meilleur de 5)\n", fill, fill_cpu);

    auto record = [&](bool visible) {
        const korvel::LayerState before = *korvel::capture_layer(*w.document, big);
        w.history_manager->add_command(std::make_unique<korvel::LayerAttributesCommand>(
            w.document, big, before, before.with_visible(visible), "Visibilite de calque"));
    };
    // A change reaches the screen with the next paint: each figure is the command with it and
    // with what the event loop does before it; the best of three, the machine may be shared.
    struct Best {
        double total = 1e9, total_cpu = 1e9, command = 1e9, command_cpu = 1e9;
    };
    auto timed = [&](Best& best, const std::function<void()>& step) {
        double command = 0, command_cpu = 0;
        const double total = ms_of([&] {
            command = ms_of(step);
            command_cpu = last_cpu_ms;
            // The scene's own follow-up of the changed items, then the frame.
            QApplication::processEvents();
            paint(canvas, image);
        });
        best = {std::min(best.total, total), std::min(best.total_cpu, last_cpu_ms), std::min(best.command, command),
                std::min(best.command_cpu, command_cpu)};
    };
    Best hide, show, rename, undo;
    for (int i = 0; i < 3; ++i) {
        timed(hide, [&] { record(false); });
        if (i == 0) image.save(path + ".masque.png");
        timed(show, [&] { record(true); });
        timed(rename, [&] {
            w.history_manager->add_command(
                std::make_unique<korvel::RenameLayerCommand>(w.document, big, "Murs porteurs"));
        });
        timed(undo, [&] { w.history_manager->undo(); });
    }
    for (const auto& [label, best] : {std::pair{"masquer le calque", hide}, std::pair{"montrer le calque", show},
                                      std::pair{"renommer le calque", rename}, std::pair{"annuler le renommage", undo}})
        std::printf("%-27s %8.1f ms (cpu %.1f ms) dont commande %.1f ms (cpu %.1f ms), meilleur de 3\n", label,
                    best.total, best.total_cpu, best.command, best.command_cpu);
    std::printf("après annulation            %zu entités sur %s\n", korvel::entities_on_layer(*w.document, big),
                qPrintable(big));
    return 0;
}
