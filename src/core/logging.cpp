#include "logging.h"

namespace korvel {

Q_LOGGING_CATEGORY(core_log, "korvel.core")

}  // namespace korvel
