// Copies of entities, block references and their virtual entities.
#include "operations.h"

#include "entity_util.h"

#include <algorithm>
#include <cmath>

namespace dxf {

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
            in_group = !s.empty() && s.front() == '{';
            continue;
        }
        if (in_group) continue;
        out.push_back(foreign ? dst.adopt(t) : t);
    }
    for (const Entity* child : e.children()) {
        Entity* cc = copy_entity(*child, &dst);
        cc->set_owner(c->handle());
        c->children().push_back(cc);
    }
    if (const Entity* s = e.seqend()) {
        Entity* cs = copy_entity(*s, &dst);
        cs->set_owner(c->handle());
        c->set_seqend(cs);
    }
    return c;
}

namespace detail {

// The matrix of one cell of a block reference (MINSERT grids offset cells along the rotated
// axes, unscaled).
Matrix44 insert_cell_matrix(const Entity& ins, int column, int row)
{
    const std::string_view sc = subclass_or_all(ins, "AcDbBlockReference");
    const Vec3 p = ins.get_point(10, sc).value_or(Vec3{});
    const double r = rad(ins.get_real(50, sc).value_or(0));
    const double xs = ins.get_real(41, sc).value_or(1), ys = ins.get_real(42, sc).value_or(1);
    const double zs = ins.get_real(43, sc).value_or(1);
    Vec3 base;
    if (auto name = ins.get_str(2, sc))
        if (Layout* b = ins.drawing().block(*name)) base = b->base_point();
    const Vec3 cell{column * ins.get_real(44, sc).value_or(0), row * ins.get_real(45, sc).value_or(0), 0};
    return Matrix44::translation(p) * Matrix44::rotation_z(r) * Matrix44::translation(cell) *
           Matrix44::scaling(xs, ys, zs) * Matrix44::translation(base * -1.0);
}

std::pair<int, int> insert_grid(const Entity& ins)
{
    const std::string_view sc = subclass_or_all(ins, "AcDbBlockReference");
    // Bounded so a hostile file cannot ask for millions of copies.
    const auto cols = std::clamp<std::int64_t>(ins.get_int(70, sc).value_or(1), 1, 1000);
    const auto rows = std::clamp<std::int64_t>(ins.get_int(71, sc).value_or(1), 1, 100'000 / cols);
    return {static_cast<int>(cols), static_cast<int>(rows)};
}

}  // namespace detail

Matrix44 insert_matrix(const Entity& insert) { return detail::insert_cell_matrix(insert, 0, 0); }

std::vector<Matrix44> insert_cell_matrices(const Entity& insert)
{
    const auto [cols, rows] = detail::insert_grid(insert);
    std::vector<Matrix44> out;
    out.reserve(static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) out.push_back(detail::insert_cell_matrix(insert, c, r));
    return out;
}

std::vector<Entity*> virtual_entities(const Entity& insert)
{
    std::vector<Entity*> out;
    const auto name = insert.get_str(2, detail::subclass_or_all(insert, "AcDbBlockReference"));
    if (!name) return out;
    const Layout* block = insert.drawing().block(*name);
    if (!block) return out;
    for (const Matrix44& m : insert_cell_matrices(insert))
        for (const Entity* e : block->entities()) {
            if (e->type() == "ATTDEF") continue;
            Entity* v = copy_entity(*e);
            out.push_back(transform(*v, m));
        }
    return out;
}

}  // namespace dxf
