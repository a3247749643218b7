// Hatches for the rendering tests: square boundary paths and a hatch entity over them.
#pragma once

#include "dxf/hatch_lines.h"

#include <vector>

namespace dxf {
class Entity;
class Layout;
}  // namespace dxf

namespace korvel::test {

// A closed square as a hatch boundary polyline path.
dxf::HatchPath square(double x0, double y0, double size);

// A hatch in colour 3, solid or of ANSI31 at `scale`; by default a 10-unit square with an island.
dxf::Entity* add_hatch(dxf::Layout& msp, bool solid, double scale = 1.0, std::vector<dxf::HatchPath> paths = {});

}  // namespace korvel::test
