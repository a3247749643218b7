// Test set-up shared by the core and ui tests: a private settings store, python3 with ezdxf.
#pragma once

#include <QString>
#include <QStringList>

namespace korvel::test {

// Sends QSettings to Qt's test location under a test organisation, and empties it.
void use_private_settings();
// Runs /usr/bin/python3 with ezdxf on `script`; false when python3 or ezdxf is missing.
bool run_ezdxf(const QString& script, const QStringList& args, QString* output = nullptr);

}  // namespace korvel::test
