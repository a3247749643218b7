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
// $HANDSEED. Nothing for a drawing older than R2000. Idempotent; run by the reader and by
// new_drawing, and by whoever raises a drawing to R2000 or later.
void ensure_structure(Drawing& d);

// True when ensure_structure would find nothing to complete, whatever the drawing's version:
// the writer then writes the drawing as it is, else a completed copy of it.
bool has_structure(const Drawing& d);

// A new block definition (BLOCK, ENDBLK and block record) with no entities; throws dxf::Error
// when the name is taken.
Layout& new_block(Drawing& d, std::string_view name, Vec3 base = {});

}  // namespace dxf
