/*
 * Builds the standard linetype set once and adds a definition to a drawing's LTYPE table. Each
 * family yields three definitions whose element lengths are scaled by 1, 0.5 and 2, with the
 * repeat length placed in front. add_linetype writes that pattern out as LTYPE record tags.
 */
#include "linetypes.h"

#include "drawing.h"
#include "entity_util.h"

#include <cmath>
#include <deque>
#include <string>

namespace dxf {

namespace {

struct Family {
    std::string_view name;
    std::string_view art;
    std::vector<double> elements;   // normal size
};

std::vector<LinetypeDef> build()
{
    // Element lengths at normal size: positive for a dash, negative for a gap, 0 for a dot.
    static const std::vector<Family> families = {
        {"BORDER", "Bordure __ __ . __ __ . __ __ .", {0.5, -0.25, 0.5, -0.25, 0.0, -0.25}},
        {"CENTER", "Axe ____ _ ____ _ ____ _", {1.25, -0.25, 0.25, -0.25}},
        {"DASHDOT", "Tiret point __ . __ . __ .", {0.5, -0.25, 0.0, -0.25}},
        {"DASHED", "Tirets __ __ __ __ __", {0.5, -0.25}},
        {"DIVIDE", "Division ____ . . ____ . .", {0.5, -0.25, 0.0, -0.25, 0.0, -0.25}},
        {"DOT", "Points . . . . . . . .", {0.0, -0.25}},
        {"HIDDEN", "Cache __ __ __ __ __ __", {0.25, -0.125}},
        {"PHANTOM", "Fantome ______ __ __ ______", {1.25, -0.25, 0.25, -0.25, 0.25, -0.25}},
    };
    // Storage for the derived names and descriptions, which the definitions view.
    static std::deque<std::string> names;
    std::vector<LinetypeDef> out;
    // CONTINUOUS has a repeat length of zero and no elements.
    out.push_back({"CONTINUOUS", "Continu ________________", {0.0}});
    const struct { std::string_view suffix, label; double factor; } sizes[3] = {
        {"", "", 1.0}, {"2", " (0.5x)", 0.5}, {"X2", " (2x)", 2.0}};
    for (const Family& f : families) {
        for (const auto& s : sizes) {
            // A deque keeps its elements in place as it grows, so the views into earlier strings
            // stay valid; being static, the strings outlive the definitions.
            names.push_back(std::string(f.name) + std::string(s.suffix));
            const std::string_view n = names.back();
            names.push_back(std::string(f.art) + std::string(s.label));
            const std::string_view d = names.back();
            std::vector<double> p{0.0};
            for (double v : f.elements) {
                p.push_back(v * s.factor);
                // The first entry sums the absolute element lengths, so DASHED at X2 becomes {1.5,
                // 1.0, -0.5}.
                p[0] += std::fabs(v * s.factor);
            }
            out.push_back({n, d, std::move(p)});
        }
    }
    return out;
}

}  // namespace

const std::vector<LinetypeDef>& standard_linetypes()
{
    // Built once, on first use, for 25 definitions in all.
    static const std::vector<LinetypeDef> defs = build();
    return defs;
}

const LinetypeDef* find_standard_linetype(std::string_view name)
{
    for (const LinetypeDef& d : standard_linetypes())
        if (iequals(d.name, name)) return &d;
    return nullptr;
}

Entity* add_linetype(Drawing& d, const LinetypeDef& def)
{
    Table* t = d.table("LTYPE");
    if (!t) throw Error("le dessin n'a pas de table LTYPE");
    // An existing name returns that record without comparing its definition.
    if (Entity* e = t->get(def.name)) return e;
    Entity* e = t->add(def.name);
    const auto range = detail::data_range(*e, "AcDbLinetypeTableRecord");
    // Replace what follows the name and flags with this definition.
    std::vector<Tag>& tags = e->tags();
    std::size_t at = range.first;
    while (at < range.second && tags[at].code != 3) ++at;
    tags.erase(tags.begin() + static_cast<std::ptrdiff_t>(at), tags.begin() + static_cast<std::ptrdiff_t>(range.second));
    detail::TagList l{d, {}};
    // Group 73 counts the elements after the repeat length; an empty pattern writes 0 elements and
    // a length of 0.
    const std::size_t n = def.pattern.empty() ? 0 : def.pattern.size() - 1;
    l.str(3, def.description).integer(72, 65).integer(73, static_cast<std::int64_t>(n));
    l.real(40, def.pattern.empty() ? 0.0 : def.pattern[0]);
    for (std::size_t i = 1; i < def.pattern.size(); ++i) l.real(49, def.pattern[i]).integer(74, 0);
    tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(at), l.v.begin(), l.v.end());
    return e;
}

}  // namespace dxf
