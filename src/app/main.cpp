#include "view/canvas.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLibraryInfo>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <unistd.h>

namespace {

// Seconds since the process started, from the kernel's record (Linux), or -1.
double process_age()
{
    QFile stat("/proc/self/stat"), uptime("/proc/uptime");
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly)) return -1;
    const QByteArray s = stat.readAll();
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20) return -1;
    const double start = fields[19].toDouble() / static_cast<double>(sysconf(_SC_CLK_TCK));
    return uptime.readAll().split(' ').value(0).toDouble() - start;
}

// With KORVEL_STARTUP_BENCH set, prints the time to the canvas's first painted frame and quits.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QElapsedTimer since_main) : since_main_(since_main) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            QTimer::singleShot(0, qApp, [this] {
                std::printf("first paint: %.1f ms since main, %.0f ms since process start\n",
                            since_main_.nsecsElapsed() / 1e6, process_age() * 1000.0);
                std::fflush(stdout);
                QApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer since_main_;
    bool done_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QElapsedTimer since_main;
    since_main.start();
    QApplication app(argc, argv);
    QApplication::setApplicationName("Korvel");
    QApplication::setOrganizationName("Korvel Team");
    // Qt's own texts (standard buttons, file dialogs) in French, like the rest of the interface.
    QTranslator qt_french;
    if (qt_french.load("qtbase_fr", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qt_french);

    korvel::MainWindow window;
    FirstPaint first_paint(since_main);
    if (qEnvironmentVariableIsSet("KORVEL_STARTUP_BENCH")) window.canvas->viewport()->installEventFilter(&first_paint);
    window.show();
    // A file named on the command line (as a file manager passes it) opens once the window is up,
    // after the offer of a recovery file.
    const QStringList args = QApplication::arguments();
    if (args.size() > 1 && !args.at(1).startsWith('-'))
        QTimer::singleShot(0, &window, [&window, path = args.at(1)] {
            if (window.confirm_discard_changes()) window.open_path(path);
        });
    return app.exec();
}
