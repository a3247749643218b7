// The predefined shapes: twelve outlines drawn once as blocks of unit size ("SHAPE_<TYPE>", base
// point at the centre of a square of side 1) and placed as scaled references to them.
#pragma once

#include "dxf/drawing.h"
#include "dxf/entities.h"

#include <QPointF>
#include <QString>

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel {

struct ShapeType {
    std::string_view name;
    // As the tool panel shows it; UTF-8.
    std::string_view label;
};

inline constexpr std::array<ShapeType, 12> SHAPE_TYPES = {{
    {"rectangle", "Rectangle"},
    {"rounded_rectangle", "Rectangle arrondi"},
    {"circle", "Cercle"},
    {"isosceles_triangle", "Triangle isocèle"},
    {"right_triangle", "Triangle rectangle"},
    {"parallelogram", "Parallélogramme"},
    {"trapezoid", "Trapèze"},
    {"rhombus", "Losange"},
    {"pentagon", "Pentagone"},
    {"hexagon", "Hexagone"},
    {"arrow", "Flèche"},
    {"double_arrow", "Double flèche"},
}};

inline constexpr std::string_view DEFAULT_SHAPE = "rectangle";

// What a shape's block holds, in its unit square centred on the origin, y up: one closed
// polyline, or one circle about the origin, or straight lines.
struct ShapeContent {
    std::vector<dxf::LwVertex> outline;
    std::optional<double> circle_radius;
    std::vector<std::pair<QPointF, QPointF>> lines;
};

// A type that is not one of SHAPE_TYPES gets the rectangle's square.
ShapeContent shape_content(std::string_view type);

// "SHAPE_" and the type in upper case.
QString shape_block_name(const QString& type);

// Adds the type's content to the block, on layer "0".
void fill_shape_block(dxf::Layout& block, std::string_view type);

// The type's block, made and filled when the drawing lacks it. A block of that name the drawing
// already has is used as it is: the drawing's own definition wins.
const dxf::Layout& ensure_shape_block(dxf::Drawing& drawing, const QString& type);

}  // namespace korvel
