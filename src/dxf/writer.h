// Writing drawings as ASCII DXF.
#pragma once

#include "drawing.h"
#include "progress.h"

#include <cstddef>
#include <functional>
#include <ostream>
#include <string>

namespace dxf {

struct WriteOptions {
    // The version code written; the drawing's own ($ACADVER) when empty.
    std::string version;
    // Follows the entities written.
    Progress progress;
    // A file of the user's own, such as a recovery copy: a symbolic link in its place is refused
    // instead of followed, and the file is readable and writable by its owner only.
    bool private_file = false;
};

// Writes the drawing in R2000 (AC1015) to R2018 (AC1032), leaving it unchanged: $ACADVER is the
// written version, $HANDSEED and the table record counts are those of the drawing as it is, and
// a drawing that lacks some structure the version requires (see has_structure) is written from a
// completed copy. Throws dxf::Error for a version it cannot write.
void write(const Drawing& d, std::ostream& out, const WriteOptions& options = {});
std::string write_string(const Drawing& d, const WriteOptions& options = {});
// Writes to a temporary file beside `path`, then renames it over `path`; on any failure the
// former file is left as it was and dxf::Error is thrown.
void save(const Drawing& d, const std::string& path, const WriteOptions& options = {});

// What `produce` hands to its sink, written to a temporary file beside `path` that is flushed to
// disk and renamed over `path` once complete (through a symbolic link, its target is replaced;
// the former permissions are kept). On any failure the former file is left as it was and
// dxf::Error is thrown. A private file: see WriteOptions::private_file.
using Sink = std::function<void(const char* data, std::size_t size)>;
void replace_file(const std::string& path, const std::function<void(const Sink&)>& produce,
                  bool private_file = false);

}  // namespace dxf
