/*
 * Sets up the environment shared by tests: settings kept apart from the user's, python3 with ezdxf
 * run as a child process, and JSON compared with a tolerance on numbers. ezdxf_reads chains
 * save_dxf, run_ezdxf and JSON parsing into one round trip.
 */
#include "support_env.h"

#include "core/document.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace korvel::test {

void use_private_settings()
{
    // Test mode is turned on before the names are set and before QSettings is opened, so the store
    // that gets cleared is the test one.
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
    // The script is passed with -c after a prepended "import ezdxf", so a missing ezdxf makes the
    // process fail and this return false. The extra arguments arrive in sys.argv[1:].
    p.start(python, QStringList{"-c", "import ezdxf\n" + script} + args);
    // A 60 s timeout, a crash and a non-zero exit code all count as failure.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return false;
    if (output) *output = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return true;
}

bool same_json(const QJsonValue& got, const QJsonValue& expected)
{
    // The expected side decides the kind of comparison. An expected double needs a got double
    // within 1e-9: 0.1 + 0.2 passes against 0.3.
    if (expected.isDouble()) return got.isDouble() && std::abs(got.toDouble() - expected.toDouble()) < 1e-9;
    if (expected.isArray()) {
        const QJsonArray g = got.toArray(), e = expected.toArray();
        if (!got.isArray() || g.size() != e.size()) return false;
        for (int i = 0; i < e.size(); ++i)
            if (!same_json(g[i], e[i])) return false;
        return true;
    }
    // Objects, strings and booleans fall back to exact equality, so numbers nested inside an
    // object are compared exactly.
    return got == expected;
}

bool ezdxf_reads(Document& doc, const QString& version, const QString& script, QJsonObject* seen,
                 QString* output)
{
    // The folder and the saved file are removed when the function returns, hence the copy under
    // KEEP.
    QTemporaryDir dir;
    const QString path = dir.filePath(version + ".dxf");
    doc.save_dxf(path, version);
    if (qEnvironmentVariableIsSet("KEEP")) QFile::copy(path, qEnvironmentVariable("KEEP") + "/" + version + ".dxf");
    if (!run_ezdxf(script, {path}, output)) return false;
    *seen = QJsonDocument::fromJson(output->toUtf8()).object();
    return true;
}

void add_written_versions()
{
    QTest::addColumn<QString>("version");
    QTest::newRow("R2018") << "R2018";
    QTest::newRow("R12") << "R12";
}

}  // namespace korvel::test
