// Get and set an entity attribute by its DXF name ("layer", "color", "start", "radius", ...).
#pragma once

#include "entity.h"

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace dxf {

using Value = std::variant<double, std::int64_t, std::string, Vec3>;

struct AttributeDef {
    std::string_view name;
    int code;
    Kind kind;           // a point is Kind::Real with is_point
    bool is_point;
    std::string_view subclass;
};

// The attributes known for an entity type (common ones included). "handle" and "owner" are
// read-only hexadecimal texts; "true_color" (0xRRGGBB) reads -1 when the entity has none.
std::vector<AttributeDef> attributes_of(std::string_view type);
// The value, or its DXF default when absent; nullopt for a name the type does not have.
std::optional<Value> get_attribute(const Entity& e, std::string_view name);
// Throws dxf::Error for an unknown name or a value of the wrong kind.
void set_attribute(Entity& e, std::string_view name, const Value& v);

}  // namespace dxf
