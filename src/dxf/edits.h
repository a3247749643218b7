// The whole-entity edits of the drafting tools: moving, turning and mirroring an entity as a
// draftsman expects it, and copies that stand on their own, in the same drawing or another one.
// Every edit is one matrix applied per entity type (operations.h), so move, rotate, mirror and
// scale share it.
#pragma once

#include "operations.h"

#include <string_view>

namespace dxf {

// The turn by `degrees` (counter-clockwise) about `center`, in the xy plane.
Matrix44 rotation_about(Vec3 center, double degrees);
// The reflection across the line through `a` and `b` in the xy plane; the identity when they
// coincide.
Matrix44 reflection(Vec3 a, Vec3 b);

// Whether edit_transform knows the type.
bool transformable(std::string_view type);

// Applies a planar similarity (move, turn, mirror, uniform scale) to the entity: texts and
// attributes stay readable under a mirror (MirroredText::readable), a dimension's geometry is
// made again from its moved definition points, so its text tells the new measurement; lineweights,
// colours and extended data are kept. Throws dxf::Error, with nothing changed, for a type it does
// not know or an entity drawn on a tilted plane.
void edit_transform(Entity& e, const Matrix44& m);

// An independent copy of the entity in `target` (its own drawing or another one), not attached to
// any layout, with new handles. In another drawing it brings the layers, linetypes, styles and
// blocks it names; a dimension gets a geometry block of its own, so editing the copy never
// changes the original.
Entity* standalone_copy(const Entity& e, Drawing& target);

}  // namespace dxf
