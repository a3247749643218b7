// Entities the program does not know, drawn by the graphics their writer left with them (proxy
// graphics: binary chunks of drawing commands after group 92 or 160): their polylines, polygons,
// circles and arcs.
#pragma once

#include "geometry.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace korvel {

// The pieces the commands draw, in drawing coordinates; commands the reader does not know are
// passed over. None when the entity carries no graphics, or graphics that cannot be read.
std::optional<std::vector<Piece>> proxy_pieces(const dxf::Entity& e);

// The same from the bytes of the graphics.
std::optional<std::vector<Piece>> read_proxy_graphics(const std::vector<std::uint8_t>& bytes);

}  // namespace korvel
