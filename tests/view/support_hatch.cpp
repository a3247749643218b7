/*
 * Builds hatch fixtures for the view tests: square() makes a closed four-corner boundary path, and
 * add_hatch() puts a hatch over such paths into a layout, either solid or ANSI31, always in colour
 * 3.
 */
#include "support_hatch.h"

#include "dxf/entities.h"
#include "dxf/structure.h"

namespace korvel::test {

dxf::HatchPath square(double x0, double y0, double size)
{
    dxf::HatchPath p;
    p.is_polyline = true;
    p.flags = 2;
    p.vertices = {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
    return p;
}

dxf::Entity* add_hatch(dxf::Layout& msp, bool solid, double scale, std::vector<dxf::HatchPath> paths)
{
    dxf::HatchData data;
    // With no paths given, the outer square runs from 0 to 10 and the island from 4 to 6.
    data.paths = paths.empty() ? std::vector<dxf::HatchPath>{square(0, 0, 10), square(4, 4, 2)} : std::move(paths);
    dxf::Entity* h = dxf::add_hatch(msp, data);
    if (solid) dxf::set_solid_fill(*h, 3);
    else dxf::set_pattern_fill(*h, "ANSI31", 3, scale);
    return h;
}

}  // namespace korvel::test
