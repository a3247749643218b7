// Reading DXF files, ASCII or binary, of every version.
#pragma once

#include "drawing.h"
#include "progress.h"

#include <memory>
#include <string>
#include <string_view>

namespace dxf {

// What reading does with the structure a drawing of R2000 or later requires and its file lacks.
enum class Structure {
    Complete,   // completed (ensure_structure), so that writing leaves the drawing as read
    AsRead,     // left as in the file, for checking the file itself
};

// Reads a file; throws dxf::Error (with the line, or the byte offset for binary files) when the
// file cannot be opened or is not a readable DXF drawing.
std::unique_ptr<Drawing> read_file(const std::string& path, const Progress& progress = {},
                                   Structure structure = Structure::Complete);
// Reads from memory (the same rules as read_file).
std::unique_ptr<Drawing> read_buffer(std::string_view data, const Progress& progress = {},
                                     Structure structure = Structure::Complete);

}  // namespace dxf
