/*
 * Puts a hatch's pattern fill or solid fill settings into effect and wraps the segment generator
 * for a hatch entity. Both setters read the hatch data, change the fill fields, write the whole
 * record back, and then set the colour only when it is not negative.
 */
#include "hatch_lines.h"
#include "patterns.h"

namespace dxf {

PatternLineGenerator hatch_pattern_lines(const Entity& hatch, double deviation)
{
    return PatternLineGenerator::from_hatch(hatch_data(hatch), deviation);
}

void set_pattern_fill(Entity& hatch, std::string_view name, int color, double scale, double angle, int style)
{
    // All checks come before the data is read, so a throw leaves the hatch unchanged.
    const PatternDef* def = find_standard_pattern(name);
    if (!def) throw Error("motif de hachure inconnu : " + std::string(name));
    if (def->lines.empty()) throw Error("SOLID est un remplissage plein, pas un motif");
    // Written as a negated test so that NaN is rejected along with zero and negative scales.
    if (!(scale > 0)) throw Error("échelle de motif invalide");
    HatchData h = hatch_data(hatch);
    h.pattern_name = to_upper(name);
    h.solid = false;
    h.pattern_type = 1;
    h.style = style;
    h.pattern_scale = scale;
    h.pattern_angle = angle;
    // The stored lines are already scaled and turned, and from_hatch uses them as they stand.
    h.pattern_lines = pattern_lines_of(*def, scale, angle);
    set_hatch_data(hatch, h);
    if (color >= 0) hatch.set_color(color);
}

void set_solid_fill(Entity& hatch, int color, int style)
{
    HatchData h = hatch_data(hatch);
    h.pattern_name = "SOLID";
    h.solid = true;
    h.pattern_type = 1;
    h.style = style;
    h.pattern_scale = 1.0;
    h.pattern_angle = 0.0;
    h.pattern_lines.clear();
    set_hatch_data(hatch, h);
    if (color >= 0) hatch.set_color(color);
}

}  // namespace dxf
