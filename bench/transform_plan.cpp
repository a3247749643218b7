// transform_plan PLAN.dxf [COUNT]: on a plan shown on the canvas (offscreen), selects COUNT
// entities (all by default) and times move, rotate, mirror and copy through the history, then the
// undo of each, every one with the repaint that follows it. Prints seconds per step and the
// resident memory (current and peak, from /proc/self/status) after each, so that memory is seen
// to come back after the undos and to stay bounded with a full history.
#include "core/clipboard.h"
#include "core/document.h"
#include "core/history.h"
#include "core/transform_commands.h"
#include "view/canvas.h"

#include "view_timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>

#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using bench::cpu_s;
using bench::paint;
using bench::seconds;

// A field of /proc/self/status in megabytes ("VmRSS", "VmHWM").
double status_mb(const char* field)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(key.size()).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "Utilisation : transform_plan PLAN.dxf [NOMBRE]\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    korvel::Document doc;
    korvel::Canvas canvas(&doc);
    canvas.resize(1920, 1080);
    canvas.show();
    QApplication::processEvents();
    try {
        doc.load_dxf(QString::fromLocal8Bit(argv[1]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "transform_plan : %s\n", e.what());
        return 1;
    }
    canvas.zoom_extents();
    QImage image(canvas.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    paint(canvas, image);
    QApplication::processEvents();

    std::vector<dxf::Entity*> selection = doc.modelspace().entities();
    if (argc > 2) selection.resize(std::min<std::size_t>(selection.size(), std::strtoul(argv[2], nullptr, 10)));
    std::printf("%s : %zu entités, %zu sélectionnées\n", argv[1], doc.modelspace().entities().size(), selection.size());
    // Wall clock, then the processor time of the program's thread.
    std::printf("%-22s %18s %18s %8s %9s\n", "étape", "commande (cpu)", "repeinte (cpu)", "RSS Mo", "pointe Mo");
    std::printf("%-22s %18s %18s %8.0f %9.0f\n", "plan ouvert", "", "", status_mb("VmRSS"), status_mb("VmHWM"));

    auto step = [&](const char* name, const std::function<void()>& run) {
        QElapsedTimer t;
        t.start();
        const double c0 = cpu_s();
        run();
        const double command_s = seconds(t), command_cpu = cpu_s() - c0;
        const double c1 = cpu_s();
        const double paint_s = paint(canvas, image);
        const double paint_cpu = cpu_s() - c1;
        std::printf("%-22s %7.3fs (%6.3fs) %7.3fs (%6.3fs) %8.0f %9.0f\n", name, command_s, command_cpu, paint_s,
                    paint_cpu, status_mb("VmRSS"), status_mb("VmHWM"));
    };
    korvel::HistoryManager& history = doc.history();
    const QRectF box = canvas.drawing_bounds();
    const QPointF c = box.center();
    const double w = box.width();

    step("déplacer", [&] {
        history.add_command(std::make_unique<korvel::TranslateCommand>(&doc, selection, w / 3, 0));
    });
    step("annuler déplacer", [&] { history.undo(); });
    step("tourner 30°", [&] {
        history.add_command(std::make_unique<korvel::RotateCommand>(&doc, selection, c, 30.0));
    });
    step("annuler tourner", [&] { history.undo(); });
    step("miroir axe incliné", [&] {
        history.add_command(std::make_unique<korvel::MirrorCommand>(&doc, selection, c, c + QPointF(1, 2)));
    });
    step("annuler miroir", [&] { history.undo(); });
    step("copier", [&] {
        auto copies = korvel::Clipboard::duplicate_command(doc, selection, QPointF(w / 3, 0));
        history.add_command(std::move(copies));
    });
    step("annuler copier", [&] { history.undo(); });

    // A full history: the four steps again, kept, then all undone.
    step("refaire copier", [&] { history.redo(); });
    step("déplacer (gardé)", [&] {
        history.add_command(std::make_unique<korvel::TranslateCommand>(&doc, selection, w / 3, 0));
    });
    step("tourner (gardé)", [&] {
        history.add_command(std::make_unique<korvel::RotateCommand>(&doc, selection, c, 30.0));
    });
    step("miroir (gardé)", [&] {
        history.add_command(std::make_unique<korvel::MirrorCommand>(&doc, selection, c, c + QPointF(1, 2)));
    });
    step("tout annuler", [&] {
        while (history.undo()) {}
    });
    image.save(QString::fromLocal8Bit(argv[1]) + ".transform.png");
    return 0;
}
