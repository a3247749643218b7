// Entities drawn as the edges of their faces: 3D faces, polyface and polygon meshes, meshes.
// Seen from above, as other programs show them in a plan view.
#pragma once

#include "geometry.h"

#include <optional>
#include <vector>

namespace korvel {

// Whether the entity is one of the kinds drawn by their edges.
bool is_wireframe(const dxf::Entity& e);
// The visible edges of a 3D face, a polyface or polygon mesh (a POLYLINE flagged so) or a mesh,
// in drawing coordinates (z dropped); none for other entities.
std::optional<std::vector<Segment>> wire_edges(const dxf::Entity& e);

}  // namespace korvel
