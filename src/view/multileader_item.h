// The item of a multileader: its leader lines and dogleg, a closed arrowhead at the start of each
// line, and its content, a multi-line text (framed when the multileader says so) or a block.
#pragma once

#include "entity_items.h"

#include <functional>
#include <memory>

namespace dxf {
class Entity;
class Layout;
}  // namespace dxf

namespace korvel {

// Fills a group with a block's content, as the items of block references are filled.
using ExpandBlock = std::function<void(GroupItem&, const dxf::Layout&)>;

// None for an entity that is no multileader.
std::unique_ptr<GroupItem> make_multileader_item(const dxf::Entity& e, TextWidths* widths, const ExpandBlock& expand);

}  // namespace korvel
