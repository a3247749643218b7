#include "units.h"

#include <cmath>

namespace korvel {

namespace {

const UnitInfo* unit(int code)
{
    for (const auto& u : UNITS)
        if (u.code == code) return &u;
    return nullptr;
}

QString fixed(double v, int decimals) { return QString::asprintf("%.*f", decimals, v); }

}  // namespace

double unit_factor(int code)
{
    const UnitInfo* u = unit(code);
    return u ? u->metres : 1.0;
}

QString unit_label(int code)
{
    const UnitInfo* u = unit(code);
    return QString::fromUtf8(u ? u->label : "unite");
}

std::string_view version_code(std::string_view name_or_code)
{
    for (const auto& [name, code] : VERSION_CODES)
        if (name == name_or_code) return code;
    return name_or_code;
}

QString format_length(std::optional<double> value, int unit_code, int decimals)
{
    if (!value) return {};
    if (unit_code == 0) return fixed(*value, decimals) + " u";
    // The unit is chosen on the metre value before rounding, and the text shows its magnitude.
    const double m = std::abs(*value * unit_factor(unit_code));
    if (m < 0.01) return fixed(m * 1000.0, 1) + " mm";
    if (m < 1.0) return fixed(m * 100.0, 1) + " cm";
    if (m >= 1000.0) return fixed(m / 1000.0, 3) + " km";
    return fixed(m, decimals) + " m";
}

}  // namespace korvel
