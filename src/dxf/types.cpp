/*
 * Implements the value helpers declared in types.h: it sorts group codes into storage kinds by
 * fixed numeric ranges, reads a Tag as a number with zero for strings, builds Error messages that
 * carry their place, converts handles to and from hex, and folds ASCII case for name comparison.
 * Each function stands alone and keeps no state.
 */
#include "types.h"

#include <charconv>
#include <cstdio>

namespace dxf {

// Bounds are tested in ascending order, so each test needs only an upper end. For example, 62
// fails <= 59 and passes <= 99, giving Integer. Negative codes and codes above 1071 fall through
// to String.
Kind kind_of(int code) noexcept
{
    if (code < 0) return Kind::String;
    if (code <= 9) return Kind::String;
    if (code <= 59) return Kind::Real;
    if (code <= 99) return Kind::Integer;
    if (code <= 109) return Kind::String;
    if (code <= 149) return Kind::Real;
    if (code <= 159) return Kind::Real;
    if (code <= 179) return Kind::Integer;
    if (code <= 209) return Kind::String;
    if (code <= 239) return Kind::Real;
    if (code <= 269) return Kind::String;
    if (code <= 299) return Kind::Integer;
    if (code <= 369) return Kind::String;
    if (code <= 389) return Kind::Integer;
    if (code <= 399) return Kind::String;
    if (code <= 409) return Kind::Integer;
    if (code <= 419) return Kind::String;
    if (code <= 429) return Kind::Integer;
    if (code <= 439) return Kind::String;
    if (code <= 459) return Kind::Integer;
    if (code <= 469) return Kind::Real;
    if (code <= 481) return Kind::String;
    if (code <= 999) return Kind::String;
    if (code <= 1009) return Kind::String;
    if (code <= 1059) return Kind::Real;
    if (code <= 1071) return Kind::Integer;
    return Kind::String;
}

double Tag::as_real() const noexcept
{
    switch (kind()) {
    case Kind::Real: return real;
    case Kind::Integer: return static_cast<double>(integer);
    default: return 0.0;
    }
}

std::int64_t Tag::as_int() const noexcept
{
    switch (kind()) {
    // static_cast truncates toward zero, so a real of -2.7 reads as -2.
    case Kind::Real: return static_cast<std::int64_t>(real);
    case Kind::Integer: return integer;
    default: return 0;
    }
}

// A where of 0 means no place, so the message comes back bare. Otherwise "x" with where 12 becomes
// "x (ligne 12)" for ASCII or "x (octet 12)" for binary.
static std::string place(const std::string& message, std::uint64_t where, bool binary)
{
    if (where == 0) return message;
    return message + (binary ? " (octet " : " (ligne ") + std::to_string(where) + ")";
}

// reason_ keeps the bare message so a caller can wrap it again with its own prefix, as
// replace_file does.
Error::Error(const std::string& message, std::uint64_t where, bool binary)
    : std::runtime_error(place(message, where, binary)), reason_(message), where_(where), binary_(binary)
{
}

std::string handle_to_string(Handle h)
{
    // Any 64-bit value fits in 16 hex digits. to_chars writes no terminator, so the string is cut
    // at r.ptr. For example, 255 gives "ff" and then "FF".
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, h, 16);
    for (char* p = buf; p != r.ptr; ++p)
        if (*p >= 'a' && *p <= 'f') *p = static_cast<char>(*p - 'a' + 'A');
    return std::string(buf, r.ptr);
}

Handle handle_from_string(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    Handle h = 0;
    // More than 16 digits cannot fit in 64 bits. Empty or all-blank input also yields 0, the none
    // handle.
    if (s.empty() || s.size() > 16) return 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), h, 16);
    // A trailing non-hex character such as the one in "1G", or an overflow, yields 0. A literal
    // "0" parses to the same value.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return 0;
    return h;
}

// Only ASCII letters are folded, so UTF-8 bytes of non-ASCII names compare byte for byte.
static char upper(char c) noexcept { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool iequals(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

std::string to_upper(std::string_view s)
{
    std::string r(s);
    for (char& c : r) c = upper(c);
    return r;
}

}  // namespace dxf
