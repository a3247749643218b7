// The console channel of the file layer: Qt's message handler and rules can tell it apart.
#pragma once

#include <QLoggingCategory>

namespace korvel {

Q_DECLARE_LOGGING_CATEGORY(file_io_log)

}  // namespace korvel
