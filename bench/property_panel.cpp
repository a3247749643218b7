// property_panel [N]: the properties panel on a large drawing. The plan of N entities (100 000 by
// default) is saved in $TMPDIR and opened in the main window (offscreen). Times, from the select-all
// of the Edit menu, the moment the panel shows the selection's fields (and the panel's own share),
// then the colour of every entity changed from the panel and its undo, each with what the event
// loop does after it and the repaint of the view. Each figure is the median of five runs, wall
// clock and processor time: the machine may be shared. The view after the change is saved beside the plan as a PNG.
#include "arguments.h"
#include "plan.h"
#include "view_timing.h"

#include "core/document.h"
#include "core/history.h"
#include "ui/main_window.h"
#include "ui/property_panel.h"
#include "view/canvas.h"

#include "dxf/writer.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>


namespace {

struct Runs {
    std::vector<double> wall, cpu;
    void time(const std::function<void()>& step)
    {
        QElapsedTimer t;
        t.start();
        const double c = bench::process_cpu_ms();
        step();
        cpu.push_back(bench::process_cpu_ms() - c);
        wall.push_back(double(t.nsecsElapsed()) / 1e6);
    }
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void print(const char* what, const Runs& runs)
{
    std::printf("%-36s médiane %8.1f ms (cpu %7.1f ms)   min %.1f, max %.1f, %zu essais\n", what, median(runs.wall),
                median(runs.cpu), *std::min_element(runs.wall.begin(), runs.wall.end()),
                *std::max_element(runs.wall.begin(), runs.wall.end()), runs.wall.size());
}

}  // namespace

int main(int argc, char** argv)
{
    constexpr const char* usage = "property_panel [N]   (N entités, 100000 par défaut)";
    std::size_t count = 100000;
    if (const auto refused = bench_args::entity_count(argc, argv, "property_panel", usage, count)) return *refused;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString path = QDir(QDir::tempPath()).filePath("plan-proprietes.dxf");
    dxf::save(*plan::generate(count, dxf::R2018), path.toStdString());

    korvel::MainWindow w;
    w.resize(1600, 1000);
    w.show();
    QApplication::processEvents();
    w.document->load_dxf(path);
    w.canvas->zoom_extents();
    QApplication::processEvents();
    korvel::Canvas& canvas = *w.canvas;
    korvel::PropertyEditor& panel = *w.property_editor;
    QImage image(canvas.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    bench::paint(canvas, image);
    // What the event loop does once the first frame is shown: the items join Qt's scene.
    canvas.entity_at(QPointF(0, 0));
    std::printf("%s : %zu entités (%d x %d)\n", qPrintable(path), w.document->modelspace().entities().size(),
                image.width(), image.height());

    Runs select_all, panel_alone, change, undo;
    for (int run = 0; run < 5; ++run) {
        canvas.clear_selection();
        QApplication::processEvents();
        select_all.time([&] {
            w.action_select_all();
            QApplication::processEvents();
        });
        const std::vector<dxf::Entity*> selected = panel.entities();
        panel_alone.time([&] { panel.set_properties(selected); });
        change.time([&] {
            panel.color_combo->setCurrentIndex(panel.color_combo->findText("Rouge"));
            QApplication::processEvents();
            bench::paint(canvas, image);
        });
        if (run == 0) image.save(path + ".rouge.png");
        undo.time([&] {
            w.undo();
            QApplication::processEvents();
            bench::paint(canvas, image);
        });
    }
    std::printf("sélectionnés : %zu, type « %s », couleur « %s »\n", panel.entities().size(),
                qPrintable(panel.type_field->text()), qPrintable(panel.color_combo->currentText()));
    print("tout sélectionner -> champs affichés", select_all);
    print("  dont le panneau seul", panel_alone);
    print("couleur de tout, avec la repeinte", change);
    print("annulation, avec la repeinte", undo);
    return 0;
}
