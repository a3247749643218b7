// Copying a block definition between drawings with the table records its entities use.
#include "operations.h"

#include "structure.h"

namespace dxf {

namespace {

// Holds the source and target drawings for one copy, recursing through block references so nested
// blocks come along.
class BlockCopier {
public:
    BlockCopier(const Drawing& src, Drawing& dst) : src_(src), dst_(dst) {}

    Layout& copy(std::string_view name)
    {
        // A block name already in the target is reused without comparing contents. Because the new
        // block is created before its entities are copied, a block that references itself stops
        // here instead of recursing forever.
        if (Layout* existing = dst_.block(name)) return *existing;
        const Layout* from = src_.block(name);
        // The name must exist in the source and carry a block record, or copying throws.
        if (!from || !from->block) throw Error("Bloc « " + std::string(name) + " » introuvable dans le dessin source");
        Layout& to = new_block(dst_, name, from->base_point());
        // Flags (anonymous, with attributes ...) and the description come along.
        if (to.block) {
            if (auto f = from->block->get_int(70)) to.block->set_int(70, *f);
            if (auto desc = from->block->get_str(4)) to.block->set_str(4, *desc);
        }
        for (const Entity* e : from->entities()) {
            // Records and nested blocks an entity names are brought over before the entity itself
            // is attached.
            needs(*e);
            to.attach(copy_entity(*e, &dst_));
        }
        return to;
    }

    // Brings the records and blocks an entity names; a dimension's geometry block only with
    // `dimension_block`.
    void needs(const Entity& e, bool dimension_block = true)
    {
        record("LAYER", e.layer());
        record("LTYPE", e.linetype());
        const std::string_view t = e.type();
        if (t == "TEXT" || t == "MTEXT" || t == "ATTRIB" || t == "ATTDEF")
            if (auto s = e.get_str(7)) record("STYLE", *s);
        if (t == "DIMENSION" || t == "LEADER")
            if (auto s = e.get_str(3)) record("DIMSTYLE", *s);
        if (t == "INSERT" || (t == "DIMENSION" && dimension_block))
            if (auto b = e.get_str(2); b && !b->empty() && src_.block(*b)) copy(*b);
        // Children are checked with the default flag, so their dimension blocks are always brought
        // along.
        for (const Entity* c : e.children()) needs(*c);
    }

private:

    static std::string_view record_subclass(std::string_view table)
    {
        if (table == "LAYER") return "AcDbLayerTableRecord";
        if (table == "LTYPE") return "AcDbLinetypeTableRecord";
        if (table == "STYLE") return "AcDbTextStyleTableRecord";
        // Any table name other than the three above maps to the dimension-style subclass.
        return "AcDbDimStyleTableRecord";
    }

    void record(std::string_view table, std::string_view name)
    {
        // Empty, BYLAYER and BYBLOCK names (compared case-insensitively) are not records to copy.
        if (name.empty() || iequals(name, "BYLAYER") || iequals(name, "BYBLOCK")) return;
        Table* to = dst_.table(table);
        const Table* from = src_.table(table);
        // A record already in the target is kept as it is.
        if (!to || !from || to->has(name)) return;
        const Entity* original = from->get(name);
        if (!original) return;
        Entity* r = to->add(original->get_str(2).value_or(name));
        // The record's own data, without handles that point into the source drawing.
        const std::string_view sc = record_subclass(table);
        const auto src_range = original->subclass_range(sc);
        auto dst_range = r->subclass_range(sc);
        if (src_range && dst_range) {
            std::vector<Tag> data;
            for (std::size_t i = src_range->first; i < src_range->second; ++i) {
                const Tag& t = original->tags()[i];
                // Codes 330..369 and 390 are skipped.
                if ((t.code >= 330 && t.code <= 369) || t.code == 390) continue;
                data.push_back(dst_.adopt(t));
            }
            auto& tags = r->tags();
            // The new record's subclass body is replaced in place: erase first, then insert at the
            // same start index.
            tags.erase(tags.begin() + static_cast<std::ptrdiff_t>(dst_range->first),
                       tags.begin() + static_cast<std::ptrdiff_t>(dst_range->second));
            tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(dst_range->first), data.begin(), data.end());
        }
        // A copied layer also pulls in the linetype it names.
        if (table == "LAYER")
            if (auto lt = r->get_str(6)) record("LTYPE", *lt);
    }

    const Drawing& src_;
    Drawing& dst_;
};

}  // namespace

Layout& copy_block(const Drawing& source, std::string_view name, Drawing& target)
{
    return BlockCopier(source, target).copy(name);
}

void copy_records_for(const Entity& e, Drawing& target)
{
    // Within one drawing nothing is copied; a dimension's geometry block is left out here.
    if (&e.drawing() != &target) BlockCopier(e.drawing(), target).needs(e, false);
}

}  // namespace dxf
