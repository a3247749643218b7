// Test set-up shared by the core and ui tests: a private settings store, python3 with ezdxf.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace korvel { class Document; }

namespace korvel::test {

// Sends QSettings to Qt's test location under a test organisation, and empties it.
void use_private_settings();
// Runs /usr/bin/python3 with ezdxf on `script`; false when python3 or ezdxf is missing.
bool run_ezdxf(const QString& script, const QStringList& args, QString* output = nullptr);
// JSON values alike, numbers within 1e-9, arrays element by element.
bool same_json(const QJsonValue& got, const QJsonValue& expected);
// Saves `doc` in `version` and runs `script` on the file (its path is the first argument); what
// the script prints is read as JSON into `seen`. False when it failed, its output in `output`.
// With KEEP set to a folder, the saved file is kept there to be looked at.
bool ezdxf_reads(Document& doc, const QString& version, const QString& script, QJsonObject* seen,
                 QString* output);
// The data of a test run once per version written for other programs: a column "version" with
// the newest and the oldest, R2018 and R12.
void add_written_versions();

}  // namespace korvel::test
