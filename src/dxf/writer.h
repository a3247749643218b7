// Writing drawings as ASCII DXF.
#pragma once

#include "drawing.h"
#include "progress.h"

#include <ostream>
#include <string>

namespace dxf {

// Writes the drawing in its own version ($ACADVER), R2000 (AC1015) to R2018 (AC1032). Before
// writing, the structure that version requires is completed (see ensure_structure). Throws
// dxf::Error for a version it cannot write.
void write(Drawing& d, std::ostream& out);
std::string write_string(Drawing& d);
// Writes to a temporary file beside `path`, then renames it over `path`; on any failure the
// former file is left as it was and dxf::Error is thrown. `progress` follows the entities written.
void save(Drawing& d, const std::string& path, const Progress& progress = {});

}  // namespace dxf
