// underlay [IMAGE]: times a scanned plan as the image traced over: its loading, then pan and zoom
// steps of a 1920 x 1080 view over it (each step a full repaint of the view, offscreen). Without
// an argument a 10,000 x 7,000 pixel scan is made in the temporary folder, once as PNG and once as
// JPEG, and both are timed. The last frame is saved beside the image as IMAGE.view.png.
#include "arguments.h"
#include "core/document.h"
#include "view/canvas.h"
#include "view/underlay.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A scanned plan: off-white paper with noise, walls, doors, dimension lines and text.
QImage make_scan(int width, int height)
{
    QImage scan(width, height, QImage::Format_RGB32);
    scan.fill(QColor(246, 244, 238));
    QPainter p(&scan);
    p.setRenderHint(QPainter::Antialiasing);
    // Seeded with a fixed value, so every run draws the same scan, grain included.
    QRandomGenerator random(7);
    const int rooms_x = 12, rooms_y = 8;
    // Twelve by eight rooms: at 10,000 x 7,000 pixels a room is about 833.3 x 875 pixels.
    const double room_w = width / double(rooms_x), room_h = height / double(rooms_y);
    p.setPen(QPen(QColor(40, 40, 45), 14));
    // The loops run to <= so the outer walls are drawn too: 13 vertical and 9 horizontal lines.
    for (int i = 0; i <= rooms_x; ++i) p.drawLine(QPointF(i * room_w, 0), QPointF(i * room_w, height));
    for (int j = 0; j <= rooms_y; ++j) p.drawLine(QPointF(0, j * room_h), QPointF(width, j * room_h));
    p.setPen(QPen(QColor(60, 60, 70), 3));
    QFont font("DejaVu Sans", 40);
    p.setFont(font);
    for (int i = 0; i < rooms_x; ++i)
        for (int j = 0; j < rooms_y; ++j) {
            const QPointF corner(i * room_w, j * room_h);
            // A quarter arc near each room's corner, drawn as a door swing. QPainter angles are in
            // sixteenths of a degree, so 90 * 16 is 90 degrees.
            p.drawArc(QRectF(corner + QPointF(20, 20), QSizeF(180, 180)), 0, 90 * 16);
            p.drawText(corner + QPointF(room_w / 3, room_h / 2), QString("Pièce %1.%2").arg(i).arg(j));
            // The dimension line sits 60 pixels above the room's lower wall and 40 pixels in from
            // each side wall.
            p.drawLine(corner + QPointF(40, room_h - 60), corner + QPointF(room_w - 40, room_h - 60));
        }
    // The painter is ended before the pixels are changed directly through scanLine.
    p.end();
    // The grain of a scanner.
    for (int y = 0; y < height; y += 3) {
        auto* row = reinterpret_cast<QRgb*>(scan.scanLine(y));
        // Every third row, every fifth pixel, starting from a random offset of 0 to 4. Each pixel
        // gets one offset d from -8 to 8 on all three channels, clamped, so a channel at 250
        // raised by 8 stays at 255.
        for (int x = int(random.bounded(5)); x < width; x += 5) {
            const int d = int(random.bounded(17)) - 8;
            const QRgb c = row[x];
            row[x] = qRgb(std::clamp(qRed(c) + d, 0, 255), std::clamp(qGreen(c) + d, 0, 255), std::clamp(qBlue(c) + d, 0, 255));
        }
    }
    return scan;
}

double ms(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e6; }

// Milliseconds of processor time of the whole process: the machine may be shared, the wall clock
// is not enough.
double cpu_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Processor time of the calling thread only, unlike cpu_ms; paint measures with this one.
double thread_cpu_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Processor time of the latest paint call, kept for Steps::add. Each add must follow its paint
// with no other paint in between.
double last_paint_cpu = 0;

// Fills the frame white first, so nothing of the previous step shows where the view paints
// nothing. Returns wall-clock milliseconds and leaves the thread's processor milliseconds in
// last_paint_cpu.
double paint(korvel::Canvas& canvas, QImage& frame)
{
    QElapsedTimer t;
    t.start();
    const double c = thread_cpu_ms();
    frame.fill(Qt::white);
    QPainter p(&frame);
    canvas.viewport()->render(&p);
    last_paint_cpu = thread_cpu_ms() - c;
    return ms(t);
}

// Worst and summed times of a series of paints, both wall clock and processor. add takes the wall
// time as its argument and reads the processor time from last_paint_cpu.
struct Steps {
    double worst = 0, total = 0, worst_cpu = 0, total_cpu = 0;
    int count = 0;
    void add(double v)
    {
        worst = std::max(worst, v);
        total += v;
        worst_cpu = std::max(worst_cpu, last_paint_cpu);
        total_cpu += last_paint_cpu;
        ++count;
    }
};

void report(const char* what, const Steps& s)
{
    // The averages divide by count, which is 12 for every series in this file.
    std::printf("%-26s pire %6.1f ms (cpu %5.1f), moyenne %6.1f ms (cpu %5.1f), %d pas\n", what, s.worst,
                s.worst_cpu, s.total / s.count, s.total_cpu / s.count, s.count);
}

int time_image(const QString& path)
{
    korvel::Document doc;
    korvel::Canvas canvas(&doc);
    // The canvas is shown and given one round of events, so the viewport has its size before the
    // view is fitted and the frame is sized from it.
    canvas.resize(1920, 1080);
    canvas.show();
    QApplication::processEvents();

    // The decoding alone, by Qt, for comparison with the whole loading.
    QElapsedTimer t;
    t.start();
    double c = cpu_ms();
    // The limit is in megabytes. A 10,000 x 7,000 image at four bytes a pixel takes 280,000,000
    // bytes, more than Qt's default allowance of 256 MB.
    QImageReader::setAllocationLimit(1024);
    const QImage decoded = QImageReader(path).read();
    const double decode_ms = ms(t), decode_cpu = cpu_ms() - c;
    // An unreadable image ends the timing with 1, which main adds to its count of failures.
    if (decoded.isNull()) {
        std::fprintf(stderr, "underlay : %s illisible\n", qPrintable(path));
        return 1;
    }

    t.start();
    // Processor time of the whole process, so whatever the loading runs on threads other than this
    // one counts too.
    c = cpu_ms();
    if (const auto problem = canvas.background->load(path)) {
        std::fprintf(stderr, "underlay : %s\n", qPrintable(*problem));
        return 1;
    }
    const double load_ms = ms(t), load_cpu = cpu_ms() - c;
    // A finest level other than 0 right after load means a coarser level is on screen first. The
    // loop then processes events, waiting up to 50 ms each time, until level 0 is ready.
    const bool preview = canvas.background->finest_level() != 0;
    while (canvas.background->finest_level() != 0) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // Read from the same timer as the load, so this time includes the load's own time.
    const double full_ms = ms(t);
    canvas.zoom_extents();
    // Sized from the viewport, which is what render paints, rather than from the canvas.
    QImage frame(canvas.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const double first_ms = paint(canvas, frame);
    const QRectF image = canvas.background->scene_rect();
    std::printf("%s : %.0f x %.0f pixels\n", qPrintable(QDir::toNativeSeparators(path)), image.width(), image.height());
    std::printf("décodage seul (Qt)                 %8.1f ms (cpu %.1f ms)\n", decode_ms, decode_cpu);
    std::printf("chargement (image à l'écran)       %8.1f ms (cpu %.1f ms)%s\n", load_ms, load_cpu,
                preview ? ", d'abord au quart" : "");
    if (preview) std::printf("pleine résolution prête            %8.1f ms (fil annexe)\n", full_ms);
    std::printf("première image (vue entière)       %8.1f ms\n", first_ms);

    // Pans and zooms over the whole image, then at one screen pixel per image pixel and closer.
    for (const double zoom_in : {1.0, 8.0, 64.0}) {
        canvas.zoom_extents();
        canvas.zoom_by(zoom_in);
        canvas.centerOn(image.center());
        // An untimed paint, so the first timed step does not carry the change of zoom and centre.
        paint(canvas, frame);
        Steps pan;
        for (int i = 0; i < 12; ++i) {
            const QPointF shown = canvas.mapToScene(canvas.viewport()->rect().center());
            // Each step moves the centre right by a tenth of the viewport's width in scene units.
            // A viewport 1920 pixels wide at a zoom of 2 moves 96 units.
            canvas.centerOn(shown + QPointF(0.1 * canvas.viewport()->width() / canvas.zoom(), 0));
            pan.add(paint(canvas, frame));
        }
        Steps zoom;
        for (int i = 0; i < 12; ++i) {
            // Six steps in by 1.25, then six out by 0.8. As 1.25 x 0.8 = 1, the series ends at the
            // scale it began with, about 3.8 times closer at its middle.
            canvas.zoom_by(i < 6 ? 1.25 : 0.8);
            zoom.add(paint(canvas, frame));
        }
        const QString label = QString("zoom x%1 : pan").arg(zoom_in);
        report(qPrintable(label), pan);
        report(qPrintable(QString("zoom x%1 : zoom").arg(zoom_in)), zoom);
    }
    frame.save(path + ".view.png");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    constexpr const char* usage = "underlay [IMAGE]";
    if (argc > 2) return bench_args::refuse("underlay", "une image ou rien", usage);
    // One argument beginning with a dash is refused as an option, so a file whose name begins with
    // a dash is refused too.
    if (argc == 2 && argv[1][0] == '-') return bench_args::refuse("underlay", std::string("option inconnue « ") + argv[1] + " »", usage);
    // Set before QApplication is built, so no display is needed; a platform already chosen in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 2) return time_image(QString::fromLocal8Bit(argv[1]));

    const QString folder = QDir::tempPath();
    const QImage scan = make_scan(10000, 7000);
    int failed = 0;
    for (const char* format : {"png", "jpg"}) {
        const QString path = QDir(folder).filePath(QString("korvel-scan-10000x7000.%1").arg(format));
        // A scan already in the temporary folder is reused rather than written again. The quality
        // of 90 applies to the JPEG.
        if (!QFileInfo::exists(path) && !scan.save(path, nullptr, 90)) {
            std::fprintf(stderr, "underlay : écriture impossible de %s\n", qPrintable(path));
            return 1;
        }
        // Return codes add up, so the exit status counts the formats whose timing failed.
        failed += time_image(path);
    }
    return failed;
}
