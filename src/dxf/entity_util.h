// Small helpers shared by the entity and operation modules (internal to the library).
#pragma once

#include "drawing.h"

#include <string_view>
#include <utility>
#include <vector>

namespace dxf::detail {

// Appends tags; strings that are not literals are interned in the drawing.
struct TagList {
    Drawing& d;
    std::vector<Tag> v;

    TagList& lit(int code, std::string_view s) { v.push_back(Tag::make_str(code, s)); return *this; }
    TagList& str(int code, std::string_view s) { v.push_back(Tag::make_str(code, d.intern(s))); return *this; }
    TagList& real(int code, double x) { v.push_back(Tag::make_real(code, x)); return *this; }
    TagList& integer(int code, std::int64_t x) { v.push_back(Tag::make_int(code, x)); return *this; }
    TagList& point(int code, Vec3 p) { return real(code, p.x).real(code + 10, p.y).real(code + 20, p.z); }
    TagList& point2(int code, Vec3 p) { return real(code, p.x).real(code + 10, p.y); }
};

// [begin, end) of a subclass's data, or of all the entity's own data (before extended data)
// when the entity has no such marker (files without subclass markers).
inline std::pair<std::size_t, std::size_t> data_range(const Entity& e, std::string_view subclass)
{
    if (auto r = e.subclass_range(subclass)) return *r;
    return {0, e.xdata_start()};
}

// The subclass to search, or all the data when the entity lacks that marker.
inline std::string_view subclass_or_all(const Entity& e, std::string_view subclass)
{
    return e.subclass_range(subclass) ? subclass : std::string_view{};
}

inline double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double cross2(Vec3 a, Vec3 b) { return a.x * b.y - a.y * b.x; }
inline Vec3 rot90(Vec3 a) { return {-a.y, a.x, a.z}; }

inline constexpr double kPi = 3.14159265358979323846;
inline double deg(double rad) { return rad * 180.0 / kPi; }
inline double rad(double deg) { return deg * kPi / 180.0; }

}  // namespace dxf::detail
