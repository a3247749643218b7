#include "support_env.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>

namespace korvel::test {

void use_private_settings()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName("Korvel Test");
    QCoreApplication::setApplicationName("KorvelTest");
    QSettings().clear();
    // Recovery copies left by an earlier case would be offered by every new main window.
    QDir(QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath("recovery"))
        .removeRecursively();
}

bool run_ezdxf(const QString& script, const QStringList& args, QString* output)
{
    const QString python = "/usr/bin/python3";
    if (!QFileInfo::exists(python)) return false;
    QProcess p;
    p.start(python, QStringList{"-c", "import ezdxf\n" + script} + args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return false;
    if (output) *output = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return true;
}

}  // namespace korvel::test
