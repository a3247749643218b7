// The help window's text: commands, typed coordinates, drawing aids, mouse and keys, grips and
// tips, as rich text.
#pragma once

#include <QString>

#include <functional>
#include <string_view>

namespace korvel {

// Lists the commands of the tools `has_tool` says exist, and gives the tips of those tools only.
QString help_text(const std::function<bool(std::string_view)>& has_tool);

}  // namespace korvel
