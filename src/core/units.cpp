/*
 * Looks up unit codes in UNITS and turns drawing-unit lengths, sizes and areas into readable text.
 * format_length converts to metres and picks mm, cm, m or km from the magnitude. format_dimensions
 * takes that choice for the larger side and writes both sides in it, and format_area applies the
 * squared thresholds. version_code maps save-version names to their codes.
 */
#include "units.h"

#include <algorithm>
#include <cmath>

namespace korvel {

namespace {

// A linear scan of the small table. It returns null for a code not in the table, which each caller
// replaces by its own default.
const UnitInfo* unit(int code)
{
    for (const auto& u : UNITS)
        if (u.code == code) return &u;
    return nullptr;
}

// Fixed-point with exactly `decimals` digits: fixed(2.4, 2) gives "2.40".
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
    return QString::fromUtf8(u ? u->label : "unité");
}

std::string_view version_code(std::string_view name_or_code)
{
    for (const auto& [name, code] : VERSION_CODES)
        if (name == name_or_code) return code;
    // Text that is not a listed name, including a code such as "AC1015", passes through unchanged.
    return name_or_code;
}

QString format_length(std::optional<double> value, int unit_code, int decimals)
{
    if (!value) return {};
    // Without units the value keeps its sign; with units, the absolute value is shown.
    if (unit_code == 0) return fixed(*value, decimals) + " u";
    // The unit is chosen on the metre value before rounding, and the text shows its magnitude.
    const double m = std::abs(*value * unit_factor(unit_code));
    // For example, 8 in a millimetre drawing (code 4) is 0.008 m, below 0.01, so the result is
    // "8.0 mm". The mm and cm branches always show one decimal and km shows three, whatever
    // `decimals` says.
    if (m < 0.01) return fixed(m * 1000.0, 1) + " mm";
    if (m < 1.0) return fixed(m * 100.0, 1) + " cm";
    if (m >= 1000.0) return fixed(m / 1000.0, 3) + " km";
    return fixed(m, decimals) + " m";
}

QString format_dimensions(double w, double h, int unit_code)
{
    if (unit_code == 0) return QString::asprintf("%.2f x %.2f u", w, h);
    // The unit is the text after the last space of the larger side. For 2400 x 1100 in
    // millimetres, 2.4 m picks "m", giving "2.40 x 1.10 m".
    const QString longest = format_length(std::max(std::abs(w), std::abs(h)), unit_code);
    const QString unit = longest.mid(longest.lastIndexOf(' ') + 1);
    struct Row { const char* unit; double factor; int decimals; };
    // Each row holds the factor from metres to that unit and the decimals format_length gives it;
    // "m" uses its default of two.
    static constexpr Row rows[] = {{"mm", 1000, 1}, {"cm", 100, 1}, {"m", 1, 2}, {"km", 0.001, 3}};
    const double metres = unit_factor(unit_code);
    for (const Row& r : rows)
        if (unit == QLatin1String(r.unit))
            return fixed(w * metres * r.factor, r.decimals) + " x " + fixed(h * metres * r.factor, r.decimals) + " " +
                   unit;
    return QString::asprintf("%.2f x %.2f u", w, h);
}

QString format_area(double area, int unit_code)
{
    const QString squared = QString::fromUtf8("²");
    area = std::abs(area);
    if (unit_code == 0) return fixed(area, 3) + " u" + squared;
    // The thresholds of format_length, squared.
    const double f = unit_factor(unit_code);
    const double m2 = area * f * f;
    // For example, 0.5 m² is at least 1e-4 but below 1, so it becomes "5000.0 cm²".
    if (m2 < 1e-4) return fixed(m2 * 1e6, 1) + " mm" + squared;
    if (m2 < 1.0) return fixed(m2 * 1e4, 1) + " cm" + squared;
    if (m2 >= 1e6) return fixed(m2 / 1e6, 3) + " km" + squared;
    return fixed(m2, 3) + " m" + squared;
}

}  // namespace korvel
