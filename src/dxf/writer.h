// Writing drawings as ASCII DXF.
#pragma once

#include "drawing.h"
#include "progress.h"

#include <cstddef>
#include <functional>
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

// What `produce` hands to its sink, written to a temporary file beside `path` that is flushed to
// disk and renamed over `path` once complete (through a symbolic link, its target is replaced;
// the former permissions are kept). On any failure the former file is left as it was and
// dxf::Error is thrown.
using Sink = std::function<void(const char* data, std::size_t size)>;
void replace_file(const std::string& path, const std::function<void(const Sink&)>& produce);

}  // namespace dxf
