// A program run as a user runs it: its exit, its output and its errors.
#pragma once

#include <QString>
#include <QStringList>

namespace cli::test {

struct Run {
    int code = -1;
    bool crashed = true;
    QString out, err;
};

// Waits two minutes at most; a program that did not finish counts as crashed.
Run run_program(const QString& program, const QStringList& args);
// The korvel-dxf of this build.
Run korvel_dxf(const QStringList& args);

}  // namespace cli::test
