// The structure a drawing needs to be a valid DXF drawing of its version, and new drawings.
#pragma once

#include "drawing.h"

#include <memory>

namespace dxf {

// A new empty drawing of version `version` (R2000 or later): header, the nine tables with the
// records every drawing has (layer "0", linetypes BYBLOCK/BYLAYER/CONTINUOUS, text style
// "Standard", dimension style "Standard", APPID "ACAD", the "*Active" VPORT), model and paper
// space with their block records and layouts, the root dictionary and required objects.
std::unique_ptr<Drawing> new_drawing(std::string_view version = R2018);

// Completes what the drawing's version requires and what older files lack: handles, table heads,
// block records, subclass markers on entities and records, owners, the root dictionary, layouts,
// $HANDSEED. Idempotent; called by the writer.
void ensure_structure(Drawing& d);

// A new block definition (BLOCK, ENDBLK and block record) with no entities; throws dxf::Error
// when the name is taken.
Layout& new_block(Drawing& d, std::string_view name, Vec3 base = {});

}  // namespace dxf
