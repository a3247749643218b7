// Writing a drawing as an R12 (AC1009) DXF file, converting what R12 lacks.
#pragma once

#include "drawing.h"
#include "progress.h"

#include <ostream>
#include <string>

namespace dxf {

struct R12Options {
    double deviation = 0.01;             // flattening of ellipses and splines, drawing units
    std::size_t max_hatch_lines = 20000; // pattern lines kept per hatch
    Progress progress;                   // follows the entities converted
};

// Writes the drawing as R12: lightweight polylines, ellipses, splines and leaders become
// POLYLINE/VERTEX (curves flattened within the deviation), multi-line texts become one TEXT a
// line placed by their attachment point, hatches become a block of their pattern lines (SOLIDs
// for a solid fill) and its INSERT. No subclass markers, handles or objects; entities and table
// data R12 cannot hold are left out. Model space only. The drawing is not changed.
void write_r12(const Drawing& d, std::ostream& out, const R12Options& options = {});
std::string write_r12_string(const Drawing& d, const R12Options& options = {});
// Through a temporary file beside `path`, renamed over it when complete; dxf::Error on failure.
void save_r12(const Drawing& d, const std::string& path, const R12Options& options = {});

}  // namespace dxf
