// Services on the layer table that reach beyond one record: names a file can hold, a rename
// that follows every reference to the layer by name, and a removal that can be taken back.
#pragma once

#include "drawing.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace dxf {

// Characters a symbol table name may not contain in a DXF file.
inline constexpr std::string_view FORBIDDEN_NAME_CHARACTERS = "<>/\\\":;?*|=`";
inline constexpr std::size_t MAX_NAME_LENGTH = 255;

enum class NameFault { None, Empty, TooLong, ForbiddenCharacter, ControlCharacter };
// Why `name` (UTF-8) cannot name a layer in a DXF file; the length counts characters.
NameFault name_fault(std::string_view name) noexcept;

// Gives the layer `from` the name `to` in place (its handle, and so what points at it by
// handle, stays) and renames every reference to it by name: the layer of every entity, in any
// layout, in a block, detached or a sub-entity, BLOCK and ENDBLK included; layer names in
// extended data (group 1003); the layer states, layer filters and layer indexes of the objects;
// $CLAYER. Names compare without case. Returns how many references were renamed. Throws Error,
// with nothing changed, when `from` is not a layer, `to` is another one's name or `to` is empty.
std::size_t rename_layer(Drawing& d, std::string_view from, std::string_view to);

// A layer record taken out of the table, kept to be put back as it was.
struct RemovedLayer {
    Handle handle = 0;
    std::vector<Tag> tags;
    std::size_t index = 0;
};
// Takes the layer out of the table (the record is destroyed); none when there is no such layer.
std::optional<RemovedLayer> remove_layer(Drawing& d, std::string_view name);
// Puts the record back at its place with its handle and tags (a fresh handle when that one was
// taken meanwhile). Throws Error when the table has no head or a layer of that name exists.
Entity* restore_layer(Drawing& d, const RemovedLayer& removed);

}  // namespace dxf
