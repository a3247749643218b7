// Operations on entities: copying, moving, transforming, bounding boxes, block references.
#pragma once

#include "drawing.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace dxf {

// Row-major 4x4 matrix acting on column vectors (x' = m[0]x + m[1]y + m[2]z + m[3]).
struct Matrix44 {
    std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    static Matrix44 translation(Vec3 t);
    static Matrix44 scaling(double sx, double sy, double sz = 1.0);
    static Matrix44 rotation_z(double radians);
    Matrix44 operator*(const Matrix44& o) const;   // this after o
    Vec3 apply(Vec3 p) const;
    Vec3 apply_direction(Vec3 v) const;            // without translation
};

// An independent copy with a new handle (and new handles for its children), same type and
// tags, not attached to any layout. `target` is the drawing that receives it (the same drawing
// when null).
Entity* copy_entity(const Entity& e, Drawing* target = nullptr);

void translate(Entity& e, Vec3 delta);

// What a mirror does to a text. `backward`: the exact image, the text reads backward (the block
// content of a mirrored reference). `readable`: the text's box is mirrored but the text inside
// it still reads forward and upright: it runs along the image of its baseline, or the reverse
// of it, whichever is nearer its former direction (the image at exactly 45° to the axis); the
// justification, or the alignment point by the text height, moves so the text fills the image
// of its box. Either way, the same mirror applied twice gives the text back.
enum class MirroredText { backward, readable };

// Transforms the entity's geometry. A non-uniform scale turns a CIRCLE or ARC into an ELLIPSE:
// the entity then changes type in place (same handle). Returns the entity.
Entity* transform(Entity& e, const Matrix44& m, MirroredText text = MirroredText::backward);

struct BoundingBox {
    Vec3 min, max;
    void extend(Vec3 p);
    void extend(const BoundingBox& b);
};
// Extent of the entity's geometry (blocks expanded for INSERT); nullopt when it has none.
std::optional<BoundingBox> bounding_box(const Entity& e);

// Copies of the block's entities placed by the insertion's point, scales and rotation (nested
// INSERTs stay INSERTs, transformed), not attached to any layout. Owned by the drawing; the
// caller destroys them when done.
std::vector<Entity*> virtual_entities(const Entity& insert);
// The insertion's matrix (block base point, scales, rotation, insertion point).
Matrix44 insert_matrix(const Entity& insert);
// The matrix of each cell of a multiple insertion's grid, columns first then rows (one for a
// single insertion); the grid is bounded so a hostile file cannot ask for millions of copies.
std::vector<Matrix44> insert_cell_matrices(const Entity& insert);

// Copies a block definition from `source` into `target` under the same name, with the layers,
// linetypes, text styles, dimension styles and nested blocks its entities use that `target`
// lacks. Returns the target's block (an existing one of that name is kept as it is).
Layout& copy_block(const Drawing& source, std::string_view name, Drawing& target);
// Brings into `target` the layers, linetypes, text styles, dimension styles and blocks the
// entity (of another drawing) names and `target` lacks; not a dimension's geometry block, which
// belongs to that dimension alone.
void copy_records_for(const Entity& e, Drawing& target);

// Structural problems of a drawing, one text each; errors make the drawing unsafe to write.
struct AuditIssue {
    bool error = true;
    std::string text;
};
std::vector<AuditIssue> audit(const Drawing& d);

}  // namespace dxf
