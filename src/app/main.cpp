#include "view/canvas.h"
#include "ui/main_window.h"
#include "ui/start_arguments.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <optional>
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

// Help, version or a refusal, on the terminal; nullopt when the program goes on.
std::optional<int> answer(const korvel::StartArguments& args)
{
    if (args.error) {
        std::fprintf(stderr, "korvel : %s\n%s", qPrintable(*args.error), qPrintable(korvel::start_usage()));
        return 2;
    }
    if (args.help) std::printf("%s", qPrintable(korvel::start_usage()));
    else if (args.version) std::printf("korvel %s\n", KORVEL_VERSION);
    else return std::nullopt;
    return 0;
}

// The first drawing in this window, once the recovery offer is answered; each other one in a
// program of its own, as a window holds one drawing.
void open_files(korvel::MainWindow& window, const QStringList& files)
{
    for (qsizetype i = 1; i < files.size(); ++i) {
        const QString path = QFileInfo(files[i]).absoluteFilePath();
        if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), {"--", path}))
            window.print_msg(QString::fromUtf8("Impossible d'ouvrir %1 dans une autre fenêtre.").arg(path));
    }
    if (window.confirm_discard_changes()) window.open_path(files.first());
}

}  // namespace

int main(int argc, char** argv)
{
    QElapsedTimer since_main;
    since_main.start();
    // Answered before the window system is reached: help, version and refusals need none.
    QStringList raw;
    for (int i = 0; i < argc; ++i) raw << QString::fromLocal8Bit(argv[i]);
    const korvel::StartArguments args = korvel::parse_start_arguments(raw);
    if (const auto code = answer(args)) return *code;
    QApplication app(argc, argv);
    QApplication::setApplicationName("Korvel");
    QApplication::setOrganizationName("Korvel Team");
    // Ties the windows to the installed desktop entry (its icon, its name in the task switcher).
    QGuiApplication::setDesktopFileName("korvel");
    // Qt's own texts (standard buttons, file dialogs) in French, like the rest of the interface.
    QTranslator qt_french;
    if (qt_french.load("qtbase_fr", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qt_french);

    korvel::MainWindow window;
    FirstPaint first_paint(since_main);
    if (qEnvironmentVariableIsSet("KORVEL_STARTUP_BENCH")) window.canvas->viewport()->installEventFilter(&first_paint);
    window.show();
    if (!args.files.isEmpty())
        QTimer::singleShot(0, &window, [&window, files = args.files] { open_files(window, files); });
    return app.exec();
}
