// Entities drawn as plain lines: 3D faces, polyface and polygon meshes and meshes by the edges of
// their faces, seen from above as other programs show them in a plan view; multileaders by their
// leader lines.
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

// The leader lines of a multileader (MULTILEADER): each line through its vertices to its leader's
// landing point, and the landing's dogleg; none for other entities.
std::optional<std::vector<std::vector<QPointF>>> multileader_lines(const dxf::Entity& e);

}  // namespace korvel
