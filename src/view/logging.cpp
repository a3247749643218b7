#include "logging.h"

namespace korvel {

Q_LOGGING_CATEGORY(view_log, "korvel.view")

}  // namespace korvel
