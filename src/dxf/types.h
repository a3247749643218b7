// Basic value types of the DXF library: points, tags, group-code kinds, the error.
#pragma once

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dxf {

struct Vec3 {
    double x = 0.0, y = 0.0, z = 0.0;

    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
    friend bool operator==(Vec3 a, Vec3 b) = default;
    double length() const { return std::sqrt(x * x + y * y + z * z); }
};

// How the value of a group code is stored. Handles, hex binary chunks and names are strings.
enum class Kind : std::uint8_t { String, Real, Integer };

// The kind of a group code by the DXF reference ranges; unknown codes are strings.
Kind kind_of(int code) noexcept;

// One group code / value pair. Strings are UTF-8 and point into the arena of the drawing
// that holds the tag (see Drawing::intern), so a tag is 16 bytes and copies cheaply.
struct Tag {
    std::int32_t code = 0;
    std::uint32_t len = 0;  // string length, for Kind::String
    union {
        double real;
        std::int64_t integer;
        const char* str;
    };

    Tag() : integer(0) {}
    static Tag make_real(int c, double v) { Tag t; t.code = c; t.real = v; return t; }
    static Tag make_int(int c, std::int64_t v) { Tag t; t.code = c; t.integer = v; return t; }
    // The characters must outlive the tag: use Drawing::intern or a string literal.
    static Tag make_str(int c, std::string_view s) {
        Tag t; t.code = c; t.str = s.data(); t.len = static_cast<std::uint32_t>(s.size()); return t;
    }

    Kind kind() const noexcept { return kind_of(code); }
    std::string_view text() const noexcept { return {str, len}; }
    // Numeric reading of any kind (a string yields 0).
    double as_real() const noexcept;
    std::int64_t as_int() const noexcept;
};

// Every failure of reading, writing or using a drawing. `where` is the 1-based line number of
// an ASCII file, the byte offset of a binary one, or 0 when no place applies.
class Error : public std::runtime_error {
public:
    Error(const std::string& message, std::uint64_t where = 0, bool binary = false);
    std::uint64_t where() const noexcept { return where_; }
    bool binary() const noexcept { return binary_; }
    // The bare message without the place.
    const std::string& reason() const noexcept { return reason_; }

private:
    std::string reason_;
    std::uint64_t where_;
    bool binary_;
};

// Handles as numbers; 0 means none.
using Handle = std::uint64_t;
std::string handle_to_string(Handle h);          // upper-case hex, no leading zeros
Handle handle_from_string(std::string_view s);   // 0 when not hex

// Case-insensitive comparison of DXF names (layers, blocks, styles).
bool iequals(std::string_view a, std::string_view b) noexcept;
std::string to_upper(std::string_view s);

// Version codes: "AC1009" (R12) ... "AC1032" (R2018).
inline constexpr std::string_view R12 = "AC1009";
inline constexpr std::string_view R2000 = "AC1015";
inline constexpr std::string_view R2004 = "AC1018";
inline constexpr std::string_view R2007 = "AC1021";
inline constexpr std::string_view R2010 = "AC1024";
inline constexpr std::string_view R2013 = "AC1027";
inline constexpr std::string_view R2018 = "AC1032";

}  // namespace dxf
