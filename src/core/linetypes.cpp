#include "linetypes.h"

#include "dxf/drawing.h"

namespace korvel::linetypes {

std::span<const Definition> standard_definitions()
{
    static const std::vector<Definition> defs = {
        {"CONTINUOUS", "Solid line", {0.0}},
        {"DASHED", "Dashed __ __ __ __", {0.75, 0.5, -0.25}},
        {"DASHED2", "Dashed (.5x) _ _ _ _", {0.375, 0.25, -0.125}},
        {"HIDDEN", "Hidden __ __ __ __", {0.375, 0.25, -0.125}},
        {"CENTER", "Center ____ _ ____ _", {2.0, 1.25, -0.25, 0.25, -0.25}},
        {"CENTER2", "Center (.5x) ___ _ ___ _", {1.125, 0.75, -0.125, 0.125, -0.125}},
        {"DASHDOT", "Dash dot __ . __ . __", {1.0, 0.5, -0.25, 0.0, -0.25}},
        {"DOT", "Dot . . . . . . . .", {0.25, 0.0, -0.25}},
        {"PHANTOM", "Phantom ____ _ _ ____ _ _", {2.5, 1.25, -0.25, 0.25, -0.25, 0.25, -0.25}},
        {"DIVIDE", "Divide __ . . __ . . __", {1.25, 0.5, -0.25, 0.0, -0.25, 0.0, -0.25}},
        {"BORDER", "Border __ __ . __ __ .", {1.75, 0.5, -0.25, 0.5, -0.25, 0.0, -0.25}},
    };
    return defs;
}

namespace {

constexpr std::string_view SUBCLASS = "AcDbLinetypeTableRecord";

void fill(dxf::Entity& rec, const Definition& def)
{
    // Records read from files without subclass markers keep their data unmarked.
    const std::string_view sc = rec.subclass_range(SUBCLASS) ? SUBCLASS : std::string_view{};
    const std::size_t dashes = def.pattern.size() - 1;
    rec.set_str(3, def.description, sc);
    rec.set_int(72, 65, sc);
    rec.set_int(73, static_cast<std::int64_t>(dashes), sc);
    rec.set_real(40, def.pattern.front(), sc);
    while (rec.remove(49, sc)) {}
    while (rec.remove(74, sc)) {}
    std::vector<dxf::Tag> tags;
    for (std::size_t i = 1; i < def.pattern.size(); ++i) {
        tags.push_back(dxf::Tag::make_real(49, def.pattern[i]));
        tags.push_back(dxf::Tag::make_int(74, 0));
    }
    auto& all = rec.tags();
    const auto range = rec.subclass_range(SUBCLASS);
    const std::size_t at = range ? range->second : rec.xdata_start();
    all.insert(all.begin() + static_cast<std::ptrdiff_t>(at), tags.begin(), tags.end());
}

}  // namespace

void ensure_linetypes(dxf::Drawing& drawing)
{
    dxf::Table* table = drawing.table("LTYPE");
    if (!table) return;
    for (const Definition& def : standard_definitions()) {
        if (table->has(def.name)) continue;
        try {
            if (dxf::Entity* rec = table->add(def.name)) fill(*rec, def);
        } catch (const dxf::Error&) {
        }
    }
}

}  // namespace korvel::linetypes
