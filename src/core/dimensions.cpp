/*
 * Creates and formats dimensions in the program's styles. ensure_dimension_styles writes
 * DIMSTYLE_ATTRIBS into each KORVEL style. measurement_text picks the metric unit from the rounded
 * value. create_linear_dimension computes the length along the chosen angle and writes that text
 * itself. dimension_follows_measure is asked before an edit, and refresh_dimension after it, to
 * rewrite only a text the program wrote and redraw. Library errors are caught everywhere except
 * the linear creation.
 */
#include "dimensions.h"

#include "logging.h"
#include "units.h"

#include "dxf/dimensions.h"
#include "dxf/drawing.h"
#include "dxf/entities.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace korvel {

namespace {

constexpr std::string_view SUBCLASS = "AcDbDimStyleTableRecord";
constexpr std::string_view DIM_SUBCLASS = "AcDbDimension";

// Integer variables are truncated by the cast; the table values are whole already (2, 256).
void set_var(dxf::Entity& rec, std::string_view sc, int code, double value, bool integer)
{
    if (integer)
        rec.set_int(code, static_cast<std::int64_t>(value), sc);
    else
        rec.set_real(code, value, sc);
}

dxf::Vec3 vec(QPointF p) { return {p.x(), p.y(), 0.0}; }

// `value` with `decimals` decimals, halves away from zero (a length read from a drawing is often
// a hair under the half it was typed as), a comma for the point.
QString with_comma(double value, int decimals)
{
    const double f = std::pow(10.0, decimals);
    const double scaled = value * f;
    // For example, 2.345 with 2 decimals scales to 234.4999…, and the added 0.5 plus the relative
    // nudge takes it just above 235, giving "2,35". floor rounds halves away from zero for the
    // non-negative values it gets here.
    const double rounded = std::floor(scaled + 0.5 + 1e-9 * std::max(1.0, scaled)) / f;
    return QString::number(rounded, 'f', decimals).replace('.', ',');
}

std::string_view sub_of(const dxf::Entity& dim)
{
    // The subclass name is used only when the entity has that subclass; otherwise an empty name is
    // passed.
    return dim.subclass_range(DIM_SUBCLASS) ? DIM_SUBCLASS : std::string_view{};
}

bool is_length_type(int type)
{
    return std::find(LENGTH_DIMTYPES.begin(), LENGTH_DIMTYPES.end(), type) != LENGTH_DIMTYPES.end();
}

QString utf8(const char* text) { return QString::fromUtf8(text); }

}  // namespace

void ensure_dimension_styles(dxf::Drawing& drawing)
{
    dxf::Table* table = drawing.table("DIMSTYLE");
    if (!table) return;
    // Each style is fetched or added; one that cannot be added is skipped.
    for (std::string_view name : {DIMSTYLE_LINEAR, DIMSTYLE_RADIUS, DIMSTYLE_CURVED}) {
        dxf::Entity* rec = table->get(name);
        if (!rec) rec = table->add(name);
        if (!rec) continue;
        const std::string_view sc = rec->subclass_range(SUBCLASS) ? SUBCLASS : std::string_view{};
        for (const auto& a : DIMSTYLE_ATTRIBS) set_var(*rec, sc, a.code, a.value, a.integer);
        // Set after the shared variables, so only the radius style differs from them.
        if (name == DIMSTYLE_RADIUS) set_var(*rec, sc, 172, 0, true);   // DIMTOFL
    }
}

QString measurement_text(double length, int unit_code)
{
    length = std::abs(length);
    // A drawing without units gets no conversion and always two decimals.
    if (unit_code == 0) return with_comma(length, 2) + " u";
    struct Row { const char* unit; double per_metre; int decimals; double below_metres; };
    static constexpr Row ROWS[] = {
        {"mm", 1000.0, 1, 0.01}, {"cm", 100.0, 1, 1.0}, {"m", 1.0, 2, 1000.0}, {"km", 0.001, 3, HUGE_VAL}};
    const double metres = length * unit_factor(unit_code);
    for (const Row& r : ROWS) {
        // Rows run from small to large units; the first whose limit exceeds the length is tried.
        if (metres >= r.below_metres) continue;
        const QString number = with_comma(metres * r.per_metre, r.decimals);
        // Rounded up to the next unit's first value: written in that unit.
        if (QString(number).replace(',', '.').toDouble() >= r.below_metres * r.per_metre) continue;
        return number + " " + r.unit;
    }
    // Reached only when even the km row is skipped, i.e. for an infinite length.
    return with_comma(metres / 1000.0, 3) + " km";
}

std::optional<double> dimension_scale(std::optional<double> text_height)
{
    // The negated comparison also rejects NaN.
    if (!text_height || !(*text_height > 0)) return std::nullopt;
    const auto txt = std::find_if(DIMSTYLE_ATTRIBS.begin(), DIMSTYLE_ATTRIBS.end(),
                                  [](const DimstyleAttrib& a) { return a.name == "DIMTXT"; });
    // DIMTXT is in the table, so the search cannot come back empty. For example, height 2.5 over
    // DIMTXT 1.0 gives scale 2.5.
    return *text_height / txt->value;
}

dxf::Entity* create_linear_dimension(dxf::Layout& layout, QPointF base, QPointF p1, QPointF p2,
                                     std::optional<double> text_height, std::optional<double> angle, int unit_code)
{
    const double dx = p2.x() - p1.x(), dy = p2.y() - p1.y();
    // For example, dx=3 and dy=-4 choose 90°.
    const double a = angle.value_or(std::abs(dx) >= std::abs(dy) ? 0.0 : 90.0);
    const double r = a * M_PI / 180.0;
    // The projection of p1→p2 on the angle's direction; at 90° that is |dy|, 4 in the example.
    const double length = std::abs(dx * std::cos(r) + dy * std::sin(r));
    dxf::DimVars overrides;
    if (const auto scale = dimension_scale(text_height)) overrides.emplace_back("DIMSCALE", *scale);
    return dxf::add_linear_dimension(layout, vec(base), vec(p1), vec(p2), a, DIMSTYLE_LINEAR,
                                     measurement_text(length, unit_code).toStdString(), overrides);
}

dxf::Entity* create_angular_dimension(dxf::Layout& layout, QPointF center, QPointF p1, QPointF p2, QPointF location,
                                      std::optional<double> text_height)
{
    const dxf::Drawing& d = layout.drawing();
    // Falls back to the linear style when the curved one is absent.
    const std::string_view style = dxf::get_dimstyle(d, DIMSTYLE_CURVED) ? DIMSTYLE_CURVED : DIMSTYLE_LINEAR;
    dxf::DimVars overrides;
    if (const auto scale = dimension_scale(text_height)) overrides.emplace_back("DIMSCALE", *scale);
    try {
        // Passes an empty text, unlike the linear case, which writes its own.
        return dxf::add_angular_dimension(layout, vec(location), vec(center), vec(p1), vec(p2), style, "", overrides);
    } catch (const std::exception& error) {
        qCWarning(core_log).noquote() << utf8("Cotation angulaire impossible : ") + QString::fromUtf8(error.what());
        return nullptr;
    }
}

bool dimension_follows_measure(const dxf::Entity& dim, int unit_code)
{
    if (dim.type() != "DIMENSION") return false;
    try {
        // Only length types follow; an angular dimension never does.
        if (!is_length_type(dxf::dimension_type(dim))) return false;
        const std::string text(dim.get_str(1, sub_of(dim)).value_or(""));
        // An empty text or "<>" counts as following.
        if (text.empty() || text == "<>") return true;
        // Otherwise it follows only when the text equals what the program would write now, so a
        // user's own text is left alone.
        return QString::fromStdString(text) == measurement_text(dxf::dimension_measurement(dim), unit_code);
    } catch (const std::exception&) {
        return false;
    }
}

void refresh_dimension(dxf::Entity& dim, int unit_code)
{
    const std::string_view sub = sub_of(dim);
    // Kept so a failure can put the text back.
    const std::string before(dim.get_str(1, sub).value_or(""));
    try {
        // Only a written text is replaced; an empty text or "<>" is left for the library.
        if (!before.empty() && before != "<>")
            dim.set_str(1, measurement_text(dxf::dimension_measurement(dim), unit_code).toStdString(), sub);
        dxf::render_dimension(dim);
    } catch (const std::exception& error) {
        // Restored because rendering may fail after the text was already changed.
        dim.set_str(1, before, sub);
        qCWarning(core_log).noquote() << utf8("Cotation non recalculée : ") + QString::fromUtf8(error.what());
    }
}

}  // namespace korvel
