// The program's command line: the table of what it is asked, then the built program answering
// help, version and refusals on the terminal without opening a window.
#include "ui/start_arguments.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include "test_main.h"

namespace test_start_arguments {

using namespace korvel;

namespace {

// The outcome of one run of the program; code stays −1 when the run did not finish in time or did
// not exit normally, so any comparison with an expected code then fails.
struct Run {
    int code = -1;
    QString out, err;
};

// The built program, without any window system to reach.
Run korvel_program(const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no display variables and no platform forced, the run shows that help, version and
    // refusals need no window system.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    // KORVEL_BINARY_DIR is a string literal joined at compile time with the rest of the path.
    p.start(QStringLiteral(KORVEL_BINARY_DIR "/src/app/korvel"), args);
    Run r;
    // Waits up to 30 seconds; standard output and standard error are read only after the program
    // has ended.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit) return r;
    r.code = p.exitCode();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

}  // namespace

class TestStartArguments : public QObject {
    Q_OBJECT

private slots:
    void table_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("help");
        QTest::addColumn<bool>("version");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("error");   // part of the refusal; empty when accepted
        QTest::newRow("nothing") << QStringList{} << false << false << QStringList{} << "";
        QTest::newRow("one drawing") << QStringList{"plan.dxf"} << false << false << QStringList{"plan.dxf"} << "";
        QTest::newRow("several drawings, in order")
            << QStringList{"b.dxf", "a.dxf", "c d.dxf"} << false << false << QStringList{"b.dxf", "a.dxf", "c d.dxf"} << "";
        QTest::newRow("--help") << QStringList{"--help"} << true << false << QStringList{} << "";
        QTest::newRow("-h") << QStringList{"-h"} << true << false << QStringList{} << "";
        QTest::newRow("--version") << QStringList{"--version"} << false << true << QStringList{} << "";
        QTest::newRow("-v") << QStringList{"-v"} << false << true << QStringList{} << "";
        // -- ends option parsing: every later argument is a file, even one that looks like an
        // option, and the -- itself is dropped.
        QTest::newRow("a name with a dash, after --")
            << QStringList{"a.dxf", "--", "-plan.dxf", "--help"} << false << false
            << QStringList{"a.dxf", "-plan.dxf", "--help"} << "";
        // Without --, a leading dash marks an option, so an unknown one is refused instead of
        // being taken as a file.
        QTest::newRow("a name with a dash, alone") << QStringList{"-plan.dxf"} << false << false << QStringList{}
                                                   << QString::fromUtf8("argument non compris « -plan.dxf »");
        QTest::newRow("unknown long option") << QStringList{"plan.dxf", "--zoom"} << false << false << QStringList{}
                                             << QString::fromUtf8("argument non compris « --zoom »");
        QTest::newRow("unknown short option") << QStringList{"-x"} << false << false << QStringList{}
                                              << QString::fromUtf8("argument non compris « -x »");
        // -platform takes the next argument, offscreen, as its value, so neither of them becomes a
        // file; --style=fusion and -reverse are passed over as well.
        QTest::newRow("Qt's options, passed over")
            << QStringList{"-platform", "offscreen", "a.dxf", "--style=fusion", "-reverse", "b.dxf"} << false << false
            << QStringList{"a.dxf", "b.dxf"} << "";
        QTest::newRow("Qt's option names after --") << QStringList{"--", "-style", "a.dxf"} << false << false
                                                    << QStringList{"-style", "a.dxf"} << "";
        QTest::newRow("a value to a flag") << QStringList{"--version=2"} << false << false << QStringList{}
                                           << QString::fromUtf8("argument non compris « --version=2 »");
    }
    void table()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, help);
        QFETCH(bool, version);
        QFETCH(QStringList, files);
        QFETCH(QString, error);
        // The program name goes first, as it does in the process's own argument list.
        const StartArguments got = parse_start_arguments(QStringList{"korvel"} + args);
        // An error is expected exactly when the row gives refusal text; only that text is checked
        // then, because a refused line has no files or flags to compare.
        QCOMPARE(got.error.has_value(), !error.isEmpty());
        if (got.error) {
            QVERIFY2(got.error->contains(error), qPrintable(*got.error));
            return;
        }
        QCOMPARE(got.help, help);
        QCOMPARE(got.version, version);
        QCOMPARE(got.files, files);
    }

    void program_answers_on_the_terminal()
    {
        Run r = korvel_program({"--help"});
        // Help and version exit with code 0 and print their answer on standard output.
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, start_usage());
        r = korvel_program({"--version"});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QString("korvel " KORVEL_VERSION "\n"));
        r = korvel_program({"plan.dxf", "--zoom"});
        // A refusal exits with code 2, writes nothing on standard output, and puts the program
        // name, the reason and the usage on standard error.
        QCOMPARE(r.code, 2);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.err, QString::fromUtf8("korvel : argument non compris « --zoom »\n") + start_usage());
        // Qt's own options are taken by Qt, not refused.
        r = korvel_program({"-platform", "offscreen", "--version"});
        // The output must be exactly the plain --version answer, with nothing about the Qt
        // options.
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QString("korvel " KORVEL_VERSION "\n"));
    }
};

KORVEL_TEST_GUILESS_MAIN(TestStartArguments)

}  // namespace test_start_arguments

#include "test_start_arguments.moc"
