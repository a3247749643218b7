// Reading DXF files, ASCII or binary, of every version.
#pragma once

#include "drawing.h"
#include "progress.h"

#include <memory>
#include <string>
#include <string_view>

namespace dxf {

// Reads a file; throws dxf::Error (with the line, or the byte offset for binary files) when the
// file cannot be opened or is not a readable DXF drawing.
std::unique_ptr<Drawing> read_file(const std::string& path, const Progress& progress = {});
// Reads from memory (the same rules as read_file).
std::unique_ptr<Drawing> read_buffer(std::string_view data, const Progress& progress = {});

}  // namespace dxf
