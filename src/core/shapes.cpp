/*
 * Builds the unit-size content of each predefined shape and writes it into a drawing block.
 * shape_content chooses a circle, arrow lines, or a closed outline from outline_of.
 * fill_shape_block turns that content into entities on layer "0". ensure_shape_block creates and
 * fills the block only when the drawing has none of that name.
 */
#include "shapes.h"

#include "dxf/structure.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace korvel {

namespace {

// Half the unit square's side, so the outlines span -0.5 to 0.5.
constexpr double S = 0.5;

// The vertices of a regular polygon inscribed in the unit square's circle, the first at
// `first_degrees`, counter-clockwise.
std::vector<dxf::LwVertex> regular_polygon(int sides, double first_degrees)
{
    std::vector<dxf::LwVertex> out;
    for (int k = 0; k < sides; ++k) {
        // Radius S with equal steps. For a hexagon from 0°, k = 1 is at 60°, which gives (0.25,
        // 0.433).
        const double a = (first_degrees + 360.0 * k / sides) * std::numbers::pi / 180.0;
        out.push_back({S * std::cos(a), S * std::sin(a)});
    }
    return out;
}

// Straight sides and quarter circles of radius 0.2 at the corners, counter-clockwise.
std::vector<dxf::LwVertex> rounded_rectangle()
{
    // The bulge of a quarter turn, tan(90°/4) ≈ 0.414. Each vertex carrying it begins a corner arc
    // centred 0.2 in from both sides, such as the one from (0.3, -0.5) to (0.5, -0.3) around (0.3,
    // -0.3).
    const double b = std::tan(std::numbers::pi / 8);
    return {{-0.3, -S}, {0.3, -S, 0, 0, b}, {S, -0.3}, {S, 0.3, 0, 0, b},
            {0.3, S},   {-0.3, S, 0, 0, b}, {-S, 0.3}, {-S, -0.3, 0, 0, b}};
}

std::vector<dxf::LwVertex> outline_of(std::string_view type)
{
    if (type == "rounded_rectangle") return rounded_rectangle();
    if (type == "isosceles_triangle") return {{-S, -S}, {S, -S}, {0, S}};
    if (type == "right_triangle") return {{-S, -S}, {S, -S}, {-S, S}};
    if (type == "parallelogram") return {{-S, -S}, {0.3, -S}, {S, S}, {-0.3, S}};
    if (type == "trapezoid") return {{-S, -S}, {S, -S}, {0.3, S}, {-0.3, S}};
    if (type == "rhombus") return {{0, -S}, {S, 0}, {0, S}, {-S, 0}};
    if (type == "pentagon") return regular_polygon(5, 90);
    if (type == "hexagon") return regular_polygon(6, 0);
    // "rectangle" and every unknown type end here with the square.
    return {{-S, -S}, {S, -S}, {S, S}, {-S, S}};
}

// The two sides of an arrow's head at `tip_x` on the x axis, pointing away from the centre.
void add_arrow_head(ShapeContent& content, double tip_x)
{
    // With the tip at 0.5, the two sides run to (0.2, 0.3) and (0.2, -0.3); at -0.5 they mirror to
    // -0.2.
    const double back = tip_x > 0 ? 0.2 : -0.2;
    content.lines.emplace_back(QPointF(tip_x, 0), QPointF(back, 0.3));
    content.lines.emplace_back(QPointF(tip_x, 0), QPointF(back, -0.3));
}

}  // namespace

ShapeContent shape_content(std::string_view type)
{
    ShapeContent content;
    if (type == "circle") {
        content.circle_radius = S;
    } else if (type == "arrow" || type == "double_arrow") {
        content.lines.emplace_back(QPointF(-S, 0), QPointF(S, 0));
        add_arrow_head(content, S);
        if (type == "double_arrow") add_arrow_head(content, -S);
    } else {
        content.outline = outline_of(type);
    }
    return content;
}

QString shape_block_name(const QString& type) { return "SHAPE_" + type.toUpper(); }

void fill_shape_block(dxf::Layout& block, std::string_view type)
{
    const ShapeContent content = shape_content(type);
    if (!content.outline.empty()) dxf::add_lwpolyline(block, content.outline, true);
    if (content.circle_radius) dxf::add_circle(block, {0, 0, 0}, *content.circle_radius);
    for (const auto& [a, b] : content.lines) dxf::add_line(block, {a.x(), a.y(), 0}, {b.x(), b.y(), 0});
    // Every entity in the block is moved to layer "0", including any that were there before.
    for (dxf::Entity* e : block.entities()) e->set_layer("0");
}

const dxf::Layout& ensure_shape_block(dxf::Drawing& drawing, const QString& type)
{
    const std::string name = shape_block_name(type).toStdString();
    // An existing block is returned untouched, even if its content differs from shape_content.
    if (const dxf::Layout* existing = drawing.block(name)) return *existing;
    dxf::Layout& block = dxf::new_block(drawing, name);
    fill_shape_block(block, type.toStdString());
    return block;
}

}  // namespace korvel
