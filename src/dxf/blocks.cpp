// Copies of entities, block references and their virtual entities.
#include "operations.h"

#include "entity_util.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace dxf {

// Creates an entity of the same type in `target`, or in the source's own drawing when `target` is
// null, and copies its tags in order. Every 102 tag is dropped, along with everything between a
// 102 tag whose text starts with '{' and the next 102 tag. Children and the SEQEND are copied
// recursively into the same drawing and owned by the copy's handle.
Entity* copy_entity(const Entity& e, Drawing* target)
{
    Drawing& dst = target ? *target : e.drawing();
    const bool foreign = &dst != &e.drawing();
    Entity* c = dst.new_entity(e.type());
    auto& out = c->tags();
    out.reserve(e.tags().size());
    // 102 groups hold reactors and extension dictionaries of the original: the copy has none.
    bool in_group = false;
    for (const Tag& t : e.tags()) {
        if (t.code == 102) {
            const auto s = t.text();
            // Only a 102 text starting with '{' opens a group, so the next 102 tag (the closing
            // one) clears the flag; the 102 tags themselves are never copied.
            in_group = !s.empty() && s.front() == '{';
            continue;
        }
        if (in_group) continue;
        // Tags go through dst.adopt only when the copy lands in another drawing; within one
        // drawing they are pushed as they are.
        out.push_back(foreign ? dst.adopt(t) : t);
    }
    for (const Entity* child : e.children()) {
        Entity* cc = copy_entity(*child, &dst);
        // The child is re-owned by the copy, not left pointing at the original's handle.
        cc->set_owner(c->handle());
        c->children().push_back(cc);
    }
    // The SEQEND is held apart from the children list, so it is copied and re-owned on its own.
    if (const Entity* s = e.seqend()) {
        Entity* cs = copy_entity(*s, &dst);
        cs->set_owner(c->handle());
        c->set_seqend(cs);
    }
    return c;
}

namespace {

// What places a block reference's cells, read once: base point removed, scaled, moved to its
// cell, rotated, moved to the insertion point. MINSERT grids offset cells along the rotated
// axes, unscaled.
struct Placement {
    Vec3 at, base;
    double cos = 1, sin = 0, xs = 1, ys = 1, zs = 1, column_spacing = 0, row_spacing = 0;
    int columns = 1, rows = 1;

    // translation(at) * rotation_z * translation(cell) * scaling * translation(-base), multiplied out.
    Matrix44 cell(int column, int row) const
    {
        // Worked example: column_spacing 10, column 2, xs 2 and base.x 1 give tx = 20 - 2 = 18,
        // which is then rotated and added to at.x.
        const double tx = column * column_spacing - xs * base.x, ty = row * row_spacing - ys * base.y;
        Matrix44 m;
        m.m = {cos * xs, -sin * ys, 0, at.x + cos * tx - sin * ty,
               sin * xs, cos * ys,  0, at.y + sin * tx + cos * ty,
               0,        0,         zs, at.z - zs * base.z,
               0,        0,         0,  1};
        return m;
    }
};

std::pair<int, int> grid_of(const Entity& ins, std::string_view sc)
{
    // Bounded so a hostile file cannot ask for millions of copies.
    const auto cols = std::clamp<std::int64_t>(ins.get_int(70, sc).value_or(1), 1, 1000);
    const auto rows = std::clamp<std::int64_t>(ins.get_int(71, sc).value_or(1), 1, 100'000 / cols);
    return {static_cast<int>(cols), static_cast<int>(rows)};
}

Placement placement_of(const Entity& ins)
{
    const std::string_view sc = detail::subclass_or_all(ins, "AcDbBlockReference");
    Placement p;
    std::tie(p.columns, p.rows) = grid_of(ins, sc);
    p.at = ins.get_point(10, sc).value_or(Vec3{});
    const double r = detail::rad(ins.get_real(50, sc).value_or(0));
    p.cos = std::cos(r);
    p.sin = std::sin(r);
    p.xs = ins.get_real(41, sc).value_or(1);
    p.ys = ins.get_real(42, sc).value_or(1);
    p.zs = ins.get_real(43, sc).value_or(1);
    // A single-cell insert keeps zero spacing even if 44/45 tags are present.
    if (p.columns > 1 || p.rows > 1) {
        p.column_spacing = ins.get_real(44, sc).value_or(0);
        p.row_spacing = ins.get_real(45, sc).value_or(0);
    }
    // An unnamed or unknown block leaves the base point at the origin.
    if (auto name = ins.get_str(2, sc))
        if (Layout* b = ins.drawing().block(*name)) p.base = b->base_point();
    return p;
}

}  // namespace

namespace detail {

Matrix44 insert_cell_matrix(const Entity& ins, int column, int row) { return placement_of(ins).cell(column, row); }

std::pair<int, int> insert_grid(const Entity& ins) { return grid_of(ins, subclass_or_all(ins, "AcDbBlockReference")); }

}  // namespace detail

// Cell (0, 0) is the whole placement of a plain INSERT and the first cell of a grid.
Matrix44 insert_matrix(const Entity& insert) { return detail::insert_cell_matrix(insert, 0, 0); }

// Matrices are in row-major order: all columns of row 0 first, so cell (c, r) sits at index r *
// columns + c; a 3 × 2 grid gives 6 matrices.
std::vector<Matrix44> insert_cell_matrices(const Entity& insert)
{
    const Placement placement = placement_of(insert);
    std::vector<Matrix44> out;
    out.reserve(static_cast<std::size_t>(placement.columns) * static_cast<std::size_t>(placement.rows));
    for (int r = 0; r < placement.rows; ++r)
        for (int c = 0; c < placement.columns; ++c) out.push_back(placement.cell(c, r));
    return out;
}

// For each cell matrix in turn, copies every entity of the named block into the insert's drawing
// and transforms the copy, returning what transform gives back. The result is empty when the name
// or the block is missing.
std::vector<Entity*> virtual_entities(const Entity& insert)
{
    std::vector<Entity*> out;
    const auto name = insert.get_str(2, detail::subclass_or_all(insert, "AcDbBlockReference"));
    if (!name) return out;
    const Layout* block = insert.drawing().block(*name);
    if (!block) return out;
    for (const Matrix44& m : insert_cell_matrices(insert))
        for (const Entity* e : block->entities()) {
            // ATTDEF entities are left out of the virtual copies.
            if (e->type() == "ATTDEF") continue;
            Entity* v = copy_entity(*e);
            out.push_back(transform(*v, m));
        }
    return out;
}

}  // namespace dxf
