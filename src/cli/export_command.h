// `korvel-dxf export`: a drawing laid out on a page and written as PDF, PNG, JPEG or SVG by the
// program's own view, without a window. It lives apart from the other commands: it needs Qt's
// painting, which it starts only when it runs.
#pragma once

#include "commands.h"

namespace cli {

extern const Command export_command;

}  // namespace cli
