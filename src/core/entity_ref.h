// How a command holds an entity. The pointer alone would dangle once a new drawing or an opened
// file frees the drawing it came from; the reference also names that drawing, so the document
// can tell whether it still holds the entity before anyone touches it.
#pragma once

#include "dxf/types.h"

#include <cstdint>

namespace dxf { class Entity; }

namespace korvel {

struct EntityRef {
    std::uint64_t drawing = 0;   // the document's count of drawings when the ref was made; 0: none
    dxf::Handle handle = 0;      // names the entity in messages, even once it is out of reach
    dxf::Entity* entity = nullptr;
};

}  // namespace korvel
