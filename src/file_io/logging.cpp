/*
 * Defines the file layer's logging category, named "korvel.file_io".
 */
#include "logging.h"

namespace korvel {

Q_LOGGING_CATEGORY(file_io_log, "korvel.file_io")

}  // namespace korvel
