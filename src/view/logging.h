// The console channel of the view: Qt's message handler and rules can tell it apart.
#pragma once

#include <QLoggingCategory>

namespace korvel {

Q_DECLARE_LOGGING_CATEGORY(view_log)

}  // namespace korvel
