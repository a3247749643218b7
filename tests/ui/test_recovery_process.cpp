// The autosave and its recovery across a real crash: a child process of this program draws a
// line in a main window, waits for one autosave and is killed with SIGKILL; a new main window
// then offers the recovery and brings the line back.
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
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <cstring>

using namespace korvel;

namespace {

const char* const kChildFlag = "--dessiner-puis-attendre";

// The drawing session of the child: a line through the line tool, then nothing but waiting.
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
    test::click(*w.canvas, {200, 150});
    test::click(*w.canvas, {500, 350});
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
        std::printf("sauvegarde\n");
        std::fflush(stdout);
    });
    poll.start(20);
    return app.exec();
}

}  // namespace

class TestRecoveryProcess : public QObject {
    Q_OBJECT

private slots:
    void init() { test::use_private_settings(); }

    void killed_session_is_recovered()
    {
        // 0.01 minute: an autosave every 0.6 s.
        settings::set_value("file/autosave_minutes", "0.01");
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {kChildFlag});
        QVERIFY(child.waitForStarted());
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += child.readAllStandardOutput()).contains("sauvegarde\n"), 30000);
        child.kill();
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);

        const QList<QByteArray> drawn = out.split('\n').at(0).split(' ');
        QCOMPARE(drawn.size(), 5);
        const QLineF expected(drawn[1].toDouble(), drawn[2].toDouble(), drawn[3].toDouble(), drawn[4].toDouble());
        QVERIFY(expected.length() > 1);

        MainWindow w;
        QVERIFY(QFile::exists(w.dxf_handler->autosave_path()));
        test::ModalScript script;
        script.box(QMessageBox::Yes);
        w.show();
        QTRY_VERIFY(script.finished());
        QCOMPARE(script.seen.at(0).title, QString::fromUtf8("Récupération"));
        QTRY_COMPARE(test::lines(*w.document).size(), std::size_t(1));
        const QLineF got = test::lines(*w.document).front();
        QVERIFY(test::near(got.p1(), expected.p1(), 1e-5) && test::near(got.p2(), expected.p2(), 1e-5));
        QVERIFY(w.canvas->items_map.size() == 1);
        QCOMPARE(w.windowTitle(), QString::fromUtf8("Sans titre* — Korvel - Application CAO 2D"));

        test::ModalScript discard;
        discard.box(QMessageBox::Discard);
        QVERIFY(w.close());
        QVERIFY(!QFile::exists(w.dxf_handler->autosave_path()));
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], kChildFlag) == 0) return run_child(argc, argv);
    QApplication app(argc, argv);
    TestRecoveryProcess test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_recovery_process.moc"
