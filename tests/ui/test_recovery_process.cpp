// The autosave and its recovery across a real crash: two child processes of this program draw a
// line each in a main window at the same time and wait for their autosave; one is killed with
// SIGKILL, the other closed normally. A new main window then offers the killed one's work, and
// only that, and brings it back.
#include "core/document.h"
#include "core/settings.h"
#include "core/support_env.h"
#include "dxf/entity.h"
#include "file_io/dxf_handler.h"
#include "support_dialogs.h"
#include "support_tools.h"
#include "view/canvas.h"
#include "ui/main_window.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTest>

#include "test_main.h"
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace test_recovery_process {

using namespace korvel;

namespace {

const char* const kChildFlag = "--dessiner-puis-attendre";

// The drawing session of a child: a line through the line tool from one pixel to another, then
// waiting for its autosave, and for "fermer" on its input to close the window normally.
int run_child(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The same private settings as the test, without clearing them.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("Korvel Test");
    QCoreApplication::setApplicationName("KorvelTest");
    MainWindow w;
    test::show_for_input(w);
    w.set_active_tool("line");
    test::click(*w.canvas, {std::atoi(argv[2]), std::atoi(argv[3])});
    test::click(*w.canvas, {std::atoi(argv[4]), std::atoi(argv[5])});
    test::key(w, Qt::Key_Escape);
    const auto lines = test::lines(*w.document);
    if (lines.size() != 1) return 2;
    const QLineF l = lines.front();
    std::printf("ligne %.6f %.6f %.6f %.6f\n", l.x1(), l.y1(), l.x2(), l.y2());
    std::fflush(stdout);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!QFile::exists(w.dxf_handler->autosave_path())) return;
        poll.stop();
        std::printf("sauvegarde %s\n", qPrintable(w.dxf_handler->autosave_path()));
        std::fflush(stdout);
    });
    poll.start(20);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64] = {};
        if (::read(0, buffer, sizeof buffer - 1) <= 0 || std::strncmp(buffer, "fermer", 6) != 0) return;
        test::ModalScript discard;
        discard.box(QMessageBox::Discard);
        w.close();
    });
    return app.exec();
}

struct Child {
    QProcess process;
    QLineF line;
    QString copy;

    // Started, its line drawn and autosaved.
    bool start(QPoint from, QPoint to)
    {
        process.start(QCoreApplication::applicationFilePath(),
                      test::self_arguments(__FILE__, {kChildFlag, QString::number(from.x()), QString::number(from.y()),
                                                      QString::number(to.x()), QString::number(to.y())}));
        if (!process.waitForStarted()) return false;
        QByteArray out;
        if (!QTest::qWaitFor([&] { return (out += process.readAllStandardOutput()).count('\n') >= 2; }, 30000))
            return false;
        const QList<QByteArray> lines = out.split('\n');
        const QList<QByteArray> drawn = lines.at(0).split(' ');
        if (drawn.size() != 5 || !lines.at(1).startsWith("sauvegarde ")) return false;
        line = QLineF(drawn[1].toDouble(), drawn[2].toDouble(), drawn[3].toDouble(), drawn[4].toDouble());
        copy = QString::fromLocal8Bit(lines.at(1).mid(11));
        return line.length() > 1 && QFile::exists(copy);
    }
};

}  // namespace

class TestRecoveryProcess : public QObject {
    Q_OBJECT

private slots:
    void init() { test::use_private_settings(); }

    void killed_session_is_recovered()
    {
        // 0.01 minute: an autosave every 0.6 s.
        settings::set_value("file/autosave_minutes", "0.01");
        Child killed, closed;
        QVERIFY(killed.start({200, 150}, {500, 350}));
        QVERIFY(closed.start({100, 300}, {300, 100}));
        QVERIFY(killed.copy != closed.copy);

        killed.process.kill();
        QVERIFY(killed.process.waitForFinished());
        QCOMPARE(killed.process.exitStatus(), QProcess::CrashExit);
        closed.process.write("fermer\n");
        QVERIFY(closed.process.waitForFinished(30000));
        QCOMPARE(closed.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(closed.process.exitCode(), 0);
        // The normal close took its own copy only.
        QVERIFY(!QFile::exists(closed.copy));
        QVERIFY(QFile::exists(killed.copy));

        MainWindow w;
        test::ModalScript script;
        script.box(QMessageBox::Yes);
        w.show();
        QTRY_VERIFY(script.finished());
        QCOMPARE(script.seen.at(0).title, QString::fromUtf8("Récupération"));
        QTRY_COMPARE(test::lines(*w.document).size(), std::size_t(1));
        const QLineF got = test::lines(*w.document).front();
        QVERIFY(test::near(got.p1(), killed.line.p1(), 1e-5) && test::near(got.p2(), killed.line.p2(), 1e-5));
        QVERIFY(w.canvas->items_map.size() == 1);
        QCOMPARE(w.windowTitle(), QString::fromUtf8("Sans titre* — Korvel - Application CAO 2D"));
        // The recovered copy is now this window's: nothing is left to offer, and a crash now
        // would leave it behind again.
        QVERIFY(!QFile::exists(killed.copy));
        QVERIFY(QFile::exists(w.dxf_handler->autosave_path()));
        QVERIFY(w.dxf_handler->claim_orphans().copies.empty());

        test::ModalScript discard;
        discard.box(QMessageBox::Discard);
        QVERIFY(w.close());
        QVERIFY(!QFile::exists(w.dxf_handler->autosave_path()));
    }
};

static int recovery_process_main(int argc, char** argv)
{
    if (argc == 6 && std::strcmp(argv[1], kChildFlag) == 0) return run_child(argc, argv);
    QApplication app(argc, argv);
    TestRecoveryProcess test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

KORVEL_TEST_CUSTOM_MAIN(recovery_process_main)

}  // namespace test_recovery_process

#include "test_recovery_process.moc"
