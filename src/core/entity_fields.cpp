/*
 * Reads what a properties panel shows of one entity and builds the command that edits one of those
 * values. geometric_fields dispatches on the entity type and reads attributes through small
 * getters, which give zero or the zero vector when an attribute is missing or holds another kind
 * of value. It derives lengths and areas, those of polylines through polyline_measures. Stored
 * values are marked editable by value() and derived ones read-only by measure(). field_command
 * maps a Field back to the attribute it came from and wraps the old and new values in a
 * ModifyEntityGeometryCommand, returning none when the entity lacks that attribute.
 */
#include "entity_fields.h"

#include "edit_commands.h"
#include "geometry.h"

#include "dxf/attributes.h"
#include "dxf/entities.h"
#include "dxf/types.h"

#include <cmath>
#include <numbers>

namespace korvel {

namespace {

QString text_of(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

double real_of(const dxf::Entity& e, std::string_view name)
{
    const auto v = dxf::get_attribute(e, name);
    // A missing attribute or one of another type reads as 0, so a malformed entity still yields
    // fields.
    return v && std::holds_alternative<double>(*v) ? std::get<double>(*v) : 0.0;
}

dxf::Vec3 point_of(const dxf::Entity& e, std::string_view name)
{
    const auto v = dxf::get_attribute(e, name);
    return v && std::holds_alternative<dxf::Vec3>(*v) ? std::get<dxf::Vec3>(*v) : dxf::Vec3{};
}

// A polyline's length and twice its signed area, along its arcs: a bulge b turns the segment into
// an arc of angle 4 atan|b|, whose circular segment is added on the side it bulges to.
struct Measures {
    double length = 0;
    double area = 0;
};

Measures polyline_measures(const std::vector<dxf::LwVertex>& v, bool closed)
{
    Measures m;
    const std::size_t n = v.size();
    // An open polyline of n vertices has n − 1 segments and a closed one has n, the last returning
    // to the first through the modulo below. For example, 4 vertices give 3 segments open or 4
    // closed, and a single vertex gives none.
    const std::size_t segments = closed && n >= 2 ? n : (n ? n - 1 : 0);
    double twice_area = 0;
    for (std::size_t i = 0; i < segments; ++i) {
        const dxf::LwVertex& a = v[i];
        const dxf::LwVertex& b = v[(i + 1) % n];
        const double chord = std::hypot(b.x - a.x, b.y - a.y);
        // Shoelace term of the straight chord; an arc's circular segment is added on top of it
        // below.
        twice_area += a.x * b.y - b.x * a.y;
        if (std::fabs(a.bulge) < 1e-12 || chord < 1e-12) {
            m.length += chord;
            continue;
        }
        const double angle = 4 * std::atan(std::fabs(a.bulge));
        // Radius from chord and bulge: with b = 1, a half circle of angle 4·atan 1 = π, a chord of
        // 2 gives 2·2/4 = 1.
        const double radius = chord * (1 + a.bulge * a.bulge) / (4 * std::fabs(a.bulge));
        m.length += angle * radius;
        const double segment = radius * radius * (angle - std::sin(angle)) / 2;
        // Doubled because twice_area accumulates doubled terms; the sign follows the bulge, so the
        // segment adds or subtracts on the side the arc bows to, in the shoelace sum's own sign
        // convention.
        twice_area += 2 * (a.bulge > 0 ? segment : -segment);
    }
    // Absolute value, so the direction of travel around the outline does not change the area.
    m.area = std::fabs(twice_area) / 2;
    return m;
}

// Stored attributes are editable; measure() marks derived values that no command can set.
FieldValue value(Field field, double number) { return {field, number, {}, true}; }
FieldValue measure(Field field, double number) { return {field, number, {}, false}; }

// Replaces each occurrence of `from` scanning left to right without overlap; text produced by a
// replacement is not scanned again.
std::string replaced(std::string_view text, std::string_view from, std::string_view to)
{
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        if (text.substr(i, from.size()) == from) {
            out += to;
            i += from.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

}  // namespace

QString layer_of(const dxf::Entity& e) { return text_of(e.layer()); }

int color_of(const dxf::Entity& e) { return int(e.color()); }

std::optional<QString> own_linetype(const dxf::Entity& e)
{
    // Trimmed and upper-cased before the test, so " ByLayer " also counts as following the layer.
    const QString name = text_of(e.linetype()).trimmed().toUpper();
    if (name.isEmpty() || name == QLatin1String("BYLAYER") || name == QLatin1String("BYBLOCK")) return std::nullopt;
    return name;
}

std::vector<FieldValue> geometric_fields(const dxf::Entity& e)
{
    const std::string_view type = e.type();
    if (type == "LINE") {
        const dxf::Vec3 a = point_of(e, "start"), b = point_of(e, "end");
        return {value(Field::X1, a.x), value(Field::Y1, a.y), value(Field::X2, b.x), value(Field::Y2, b.y),
                measure(Field::Length, std::hypot(b.x - a.x, b.y - a.y))};
    }
    if (type == "CIRCLE" || type == "ARC") {
        const dxf::Vec3 c = point_of(e, "center");
        const double r = real_of(e, "radius");
        std::vector<FieldValue> out{value(Field::CenterX, c.x), value(Field::CenterY, c.y), value(Field::Radius, r)};
        if (type == "CIRCLE") out.push_back(measure(Field::Area, std::numbers::pi * r * r));
        else {
            // arc_span counts counter-clockwise from start to end in degrees, a zero span meaning
            // a full circle: 350° to 10° spans 20°, so r = 5 gives 5·20·π/180 ≈ 1.745.
            const double span = arc_span(real_of(e, "start_angle"), real_of(e, "end_angle"));
            out.push_back(measure(Field::Length, r * span * std::numbers::pi / 180));
        }
        return out;
    }
    if (type == "LWPOLYLINE") {
        const std::vector<dxf::LwVertex> vertices = dxf::lwpolyline_vertices(e);
        // A polyline with no vertices shows no fields at all.
        if (vertices.empty()) return {};
        const bool closed = dxf::is_closed(e);
        const Measures m = polyline_measures(vertices, closed);
        std::vector<FieldValue> out{measure(Field::Length, m.length)};
        if (closed && vertices.size() >= 3) out.push_back(measure(Field::Area, m.area));
        return out;
    }
    if (type == "TEXT") {
        const auto text = dxf::get_attribute(e, "text");
        // TEXT's text keeps the default editable flag, unlike MTEXT's below.
        return {{Field::Text, 0, text ? QString::fromStdString(std::get<std::string>(*text)) : QString()},
                value(Field::TextHeight, real_of(e, "height"))};
    }
    if (type == "MTEXT") {
        // CRLF is folded first so that it becomes one " | " and not a separator followed by a
        // stray carriage return: "a\r\nb" gives "a | b".
        const std::string plain = replaced(replaced(dxf::mtext_plain_text(e), "\r\n", "\n"), "\n", " | ");
        return {{Field::Text, 0, QString::fromStdString(plain), false}, value(Field::TextHeight, real_of(e, "char_height"))};
    }
    return {};
}

std::optional<HatchFill> hatch_fill(const dxf::Entity& e)
{
    if (e.type() != "HATCH") return std::nullopt;
    const dxf::HatchData h = dxf::hatch_data(e);
    HatchFill fill;
    fill.pattern = h.solid || h.pattern_name.empty() ? QStringLiteral("SOLID") : text_of(h.pattern_name).toUpper();
    // Only an exact 0 counts as unset; any other value below the minimum, a negative one included,
    // becomes MIN_HATCH_SCALE, so 0.001 gives 0.01.
    fill.scale = h.pattern_scale == 0 ? 1.0 : std::max(h.pattern_scale, MIN_HATCH_SCALE);
    return fill;
}

std::unique_ptr<Command> field_command(Document& document, dxf::Entity& entity, Field field, double number,
                                       const QString& text)
{
    const std::string_view type = entity.type();
    // Builds a command only when the entity already holds the attribute, so editing a field never
    // adds an attribute the entity lacked.
    auto attribute = [&](const char* name, dxf::Value new_value) -> std::unique_ptr<Command> {
        auto old_value = dxf::get_attribute(entity, name);
        if (!old_value) return nullptr;
        return std::make_unique<ModifyEntityGeometryCommand>(&document, &entity, name, std::move(*old_value),
                                                             std::move(new_value));
    };
    // Only x or y is replaced; the point's z is carried unchanged into the new value.
    auto coordinate = [&](const char* name, bool x) {
        dxf::Vec3 p = point_of(entity, name);
        (x ? p.x : p.y) = number;
        return attribute(name, p);
    };
    const bool line = type == "LINE", round = type == "CIRCLE" || type == "ARC";
    const bool text_type = type == "TEXT" || type == "MTEXT";
    switch (field) {
    case Field::X1: return line ? coordinate("start", true) : nullptr;
    case Field::Y1: return line ? coordinate("start", false) : nullptr;
    case Field::X2: return line ? coordinate("end", true) : nullptr;
    case Field::Y2: return line ? coordinate("end", false) : nullptr;
    case Field::CenterX: return round ? coordinate("center", true) : nullptr;
    case Field::CenterY: return round ? coordinate("center", false) : nullptr;
    case Field::Radius:
        // Q_ASSERT is compiled out of release builds; there the value is passed on as given.
        Q_ASSERT(number > 0);
        return round ? attribute("radius", number) : nullptr;
    case Field::TextHeight:
        Q_ASSERT(number > 0);
        // TEXT keeps its height under "height", MTEXT under "char_height".
        return text_type ? attribute(type == "TEXT" ? "height" : "char_height", number) : nullptr;
    // Only TEXT: an MTEXT's text carries its formatting and is shown flattened, so it is not
    // written back.
    case Field::Text: return type == "TEXT" ? attribute("text", text.toStdString()) : nullptr;
    case Field::Length:
    // Length and area are derived from other attributes and have nothing of their own to set.
    case Field::Area: return nullptr;
    }
    // Reached only for a value outside the enumerators.
    return nullptr;
}

}  // namespace korvel
