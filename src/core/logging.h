// The console channel of the core layer: Qt's message handler and rules can tell it apart.
#pragma once

#include <QLoggingCategory>

namespace korvel {

Q_DECLARE_LOGGING_CATEGORY(core_log)

}  // namespace korvel
