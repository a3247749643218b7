/*
 * Keeps, by handle, each layer record's name, colour, lineweight, linetype and flags, and compares
 * a fresh reading with it to list the layers whose items need restyling or a new state. reset
 * stores a reading and reports nothing; update reports, then stores, and reports everything for a
 * drawing other than the last seen.
 */
#include "layer_looks.h"

#include <cstdlib>

namespace korvel {

LayerLooks::Table LayerLooks::read(const dxf::Drawing& drawing)
{
    Table table;
    if (const dxf::Table* layers = drawing.layers()) {
        table.reserve(layers->records().size());
        for (const dxf::Entity* r : layers->records())
            table.emplace(r->handle(), Look{std::string(r->get_str(2).value_or("")), r->get_int(62).value_or(7),
                                            r->get_int(370).value_or(-3), dxf::to_upper(r->get_str(6).value_or("")),
                                            r->get_int(70).value_or(0)});
    }
    return table;
}

void LayerLooks::reset(const dxf::Drawing& drawing)
{
    drawing_ = &drawing;
    seen_ = read(drawing);
}

LayerLooks::Changes LayerLooks::update(const dxf::Drawing& drawing)
{
    Changes changes;
    Table now = read(drawing);
    if (&drawing != drawing_) {
        changes.all = true;
    } else {
        // A layer that came or went changes how the entities naming it resolve.
        auto both = [&](const Look& look) {
            changes.restyle.push_back(look.name);
            changes.state.push_back(look.name);
        };
        for (const auto& [handle, look] : now) {
            const auto before = seen_.find(handle);
            if (before == seen_.end()) {
                both(look);
                continue;
            }
            const Look& was = before->second;
            // The colour compares by magnitude here and by sign below: 5 becoming -5 changes only
            // the state.
            if (std::llabs(was.color) != std::llabs(look.color) || was.lineweight != look.lineweight ||
                was.linetype != look.linetype)
                changes.restyle.push_back(look.name);
            // Frozen (1) and locked (4) are states of the items too.
            if ((was.color < 0) != (look.color < 0) || (was.flags & 5) != (look.flags & 5))
                changes.state.push_back(look.name);
        }
        for (const auto& [handle, look] : seen_)
            if (!now.count(handle)) both(look);
    }
    drawing_ = &drawing;
    seen_ = std::move(now);
    return changes;
}

}  // namespace korvel
