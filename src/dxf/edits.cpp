#include "edits.h"

#include "dimensions.h"
#include "entity_util.h"
#include "structure.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace dxf {

using namespace detail;

namespace {

constexpr std::array<std::string_view, 19> TRANSFORMABLE = {
    "LINE",   "POINT",    "SOLID",      "TRACE",    "3DFACE", "CIRCLE", "ARC",    "ELLIPSE", "TEXT",     "ATTRIB",
    "ATTDEF", "MTEXT",    "INSERT",     "LWPOLYLINE", "POLYLINE", "SPLINE", "LEADER", "HATCH",   "DIMENSION",
};

// Types whose coordinates live in the plane of their extrusion: only the drawing's plane (or its
// mirror image, -z) is edited in the plane.
constexpr std::array<std::string_view, 12> PLANAR = {
    "CIRCLE", "ARC", "TEXT", "ATTRIB", "ATTDEF", "INSERT", "LWPOLYLINE", "HATCH", "SOLID", "TRACE", "DIMENSION",
    "POLYLINE",
};

bool on_tilted_plane(const Entity& e)
{
    if (std::find(PLANAR.begin(), PLANAR.end(), e.type()) == PLANAR.end()) return false;
    const auto n = e.get_point(210);
    return n && (std::abs(n->x) > 1e-12 || std::abs(n->y) > 1e-12);
}

std::string fresh_block_name(const Drawing& d)
{
    for (std::size_t i = d.blocks().size();; ++i) {
        std::string name = "*D" + std::to_string(i);
        if (!d.block(name)) return name;
    }
}

// The geometry block of a dimension, if it has one.
Layout* dimension_block(const Entity& dim)
{
    const auto name = dim.get_str(2);
    return name && !name->empty() ? dim.drawing().block(*name) : nullptr;
}

// A dimension's geometry block made again from its definition points; when the library cannot
// render it, its former geometry is transformed with it. A dimension without a block (some
// files have none) keeps none: it was drawn as nothing and still is.
void refresh_dimension(Entity& dim, const Matrix44& m)
{
    Layout* block = dimension_block(dim);
    if (!block) return;
    try {
        render_dimension(dim);
        return;
    } catch (const Error&) {
    }
    for (Entity* x : block->entities()) transform(*x, m, MirroredText::readable);
}

// Gives the copy of a dimension a geometry block of its own: rendered anew, or a copy of the
// original's block when the library cannot render it.
void own_dimension_block(const Entity& original, Entity& copy)
{
    const Layout* from = dimension_block(original);
    if (!from) return;
    Drawing& d = copy.drawing();
    const std::string_view sc = subclass_or_all(copy, "AcDbDimension");
    // Emptied in place: the block name keeps its place among the tags.
    copy.set_str(2, "", sc);
    try {
        render_dimension(copy);
        return;
    } catch (const Error&) {
    }
    Layout& to = new_block(d, fresh_block_name(d), from->base_point());
    for (const Entity* x : from->entities()) to.attach(standalone_copy(*x, d));
    copy.set_str(2, to.name(), sc);
}

}  // namespace

Matrix44 rotation_about(Vec3 center, double degrees)
{
    const Vec3 c{center.x, center.y, 0};
    return Matrix44::translation(c) * Matrix44::rotation_z(rad(degrees)) * Matrix44::translation(c * -1.0);
}

Matrix44 reflection(Vec3 a, Vec3 b)
{
    const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
    if (l2 == 0) return {};
    // I - 2nn' about the axis, written out so that an axis along x or y gives exact values.
    const double c = (dx * dx - dy * dy) / l2, s = 2 * dx * dy / l2;
    Matrix44 r;
    r.m[0] = c;
    r.m[1] = s;
    r.m[4] = s;
    r.m[5] = -c;
    const Vec3 a0{a.x, a.y, 0};
    return Matrix44::translation(a0) * r * Matrix44::translation(a0 * -1.0);
}

bool transformable(std::string_view type)
{
    return std::find(TRANSFORMABLE.begin(), TRANSFORMABLE.end(), type) != TRANSFORMABLE.end();
}

void edit_transform(Entity& e, const Matrix44& m)
{
    if (!transformable(e.type())) throw Error("type non pris en charge");
    if (on_tilted_plane(e)) throw Error("objet dans un plan incline");
    transform(e, m, MirroredText::readable);
    if (e.type() == "DIMENSION") refresh_dimension(e, m);
}

Entity* standalone_copy(const Entity& e, Drawing& target)
{
    copy_records_for(e, target);
    Entity* c = copy_entity(e, &target);
    if (c->type() == "DIMENSION") own_dimension_block(e, *c);
    return c;
}

}  // namespace dxf
