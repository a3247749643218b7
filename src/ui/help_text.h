// The help window's text: commands, typed coordinates, drawing aids, mouse and keys, grips and
// tips, as rich text.
#pragma once

namespace korvel {

// UTF-8 rich text.
extern const char HELP_TEXT[];

}  // namespace korvel
