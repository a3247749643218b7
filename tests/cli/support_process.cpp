/*
 * Runs a program to completion with QProcess and collects its exit status, exit code and both
 * output streams, read as UTF-8.
 */
#include "support_process.h"

#include <QProcess>

namespace cli::test {

Run run_program(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.start();
    Run r;
    // On a timeout or a failed start, the default Run comes back: crashed, with code -1.
    if (!p.waitForFinished(120000)) return r;
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

Run korvel_dxf(const QStringList& args) { return run_program(QStringLiteral(KORVEL_BINARY_DIR "/src/cli/korvel-dxf"), args); }

}  // namespace cli::test
