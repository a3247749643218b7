// Object coordinate systems: where the coordinates of planar entities lie in the world.
#pragma once

#include "operations.h"

#include <optional>

namespace dxf {

// The matrix from the entity's object coordinate system (extrusion, group 210) to world
// coordinates; nullopt for the +z extrusion and for the types whose coordinates are world ones.
std::optional<Matrix44> ocs_to_world(const Entity& e);

}  // namespace dxf
