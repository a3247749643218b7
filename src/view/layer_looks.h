// What the view last drew of each layer, to tell after a change of the layer table which layers'
// entity items must be restyled or shown, hidden, locked or unlocked: a change to one layer of a
// large drawing then touches only that layer's items.
#pragma once

#include "dxf/drawing.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace korvel {

class LayerLooks {
public:
    // The layers whose items must be styled again (`restyle`) or take their layer's visibility
    // and lock again (`state`), by name as the table spells them now or spelt them before.
    struct Changes {
        std::vector<std::string> restyle, state;
        // Everything must be done again: the view had not seen this drawing's layers.
        bool all = false;
        bool empty() const { return !all && restyle.empty() && state.empty(); }
    };

    // Compares the drawing's layer table with the one seen last and keeps the new one. A record
    // keeps its identity through a rename (dxf::rename_layer keeps the handle): the items of the
    // renamed layer already look as they should.
    Changes update(const dxf::Drawing& drawing);
    // The view restyled every item of `drawing`.
    void reset(const dxf::Drawing& drawing);

private:
    struct Look {
        std::string name;
        std::int64_t color;
        std::int64_t lineweight;
        std::string linetype;
        std::int64_t flags;
    };
    using Table = std::unordered_map<dxf::Handle, Look>;
    static Table read(const dxf::Drawing& drawing);

    const dxf::Drawing* drawing_ = nullptr;
    Table seen_;
};

}  // namespace korvel
