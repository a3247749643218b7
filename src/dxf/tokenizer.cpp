/*
 * Splits DXF input into group code / value tags in place: ASCII by lines with hand-written fast
 * paths for codes and plain decimals, binary by fixed-width fields chosen per code from a table
 * built once at start-up. The constructor must run first, since it picks the format, skips any
 * sentinel or byte order mark, and settles the line terminator or code width. Each next() advances
 * pos_ and the tag counters that where() reports. Every parse failure throws through fail or
 * fail_at with the position of the offending tag or value.
 */
#include "tokenizer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace dxf {

namespace {

// The explicit length of 22 keeps the trailing NUL, which the single-pointer constructor would
// stop at.
constexpr std::string_view kSentinel("AutoCAD Binary DXF\r\n\x1a\0", 22);
// Codes below this size are looked up in the precomputed tables; other codes fall back to kind_of.
constexpr int kTableSize = 1072;

// How a binary file stores the value of each group code.
enum class Bin : std::uint8_t { Str, Real, I16, I32, I64, Bool, Chunk };

// The chunk, bool, 64-bit and 32-bit ranges are tested before kind_of, which then only decides
// between double, 16-bit and string storage.
Bin bin_of(int code) noexcept
{
    if (code >= 310 && code <= 319) return Bin::Chunk;
    if (code == 1004) return Bin::Chunk;
    if (code >= 290 && code <= 299) return Bin::Bool;
    if (code >= 160 && code <= 169) return Bin::I64;
    if ((code >= 90 && code <= 99) || (code >= 420 && code <= 429) || (code >= 440 && code <= 459) || code == 1071)
        return Bin::I32;
    switch (kind_of(code)) {
    case Kind::Real: return Bin::Real;
    case Kind::Integer: return Bin::I16;
    default: return Bin::Str;
    }
}

// Built once during static initialisation from kind_of and bin_of for every code from 0 to 1071.
struct Tables {
    std::array<Kind, kTableSize> kind;
    std::array<Bin, kTableSize> bin;
    Tables()
    {
        for (int c = 0; c < kTableSize; ++c) {
            kind[c] = kind_of(c);
            bin[c] = bin_of(c);
        }
    }
};

const Tables kTables;

const Tables& tables() { return kTables; }

bool is_space(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

inline std::string_view trim(std::string_view s) noexcept
{
    // Fast path: when both ends are above ' ', nothing can be trimmed, because every is_space
    // character is at or below it.
    if (!s.empty() && static_cast<unsigned char>(s.front()) > ' ' && static_cast<unsigned char>(s.back()) > ' ') return s;
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// Plain decimals ("-12.375") of up to 15 digits are an exact integer divided by an exact power
// of ten, so one division rounds them correctly; anything else goes to from_chars.
bool parse_simple_real(std::string_view s, double& v) noexcept
{
    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8,
                                        1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // Sixteen characters hold a sign or a dot plus 15 digits; longer text goes to from_chars.
    if (s.size() > 16) return false;
    const char* p = s.data();
    const char* const end = p + s.size();
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    std::uint64_t m = 0;
    // frac stays -1 until a dot, then counts the digits after it: "-12.375" gives m = 12375 and
    // frac = 3, so v = -(12375 / 1e3).
    int digits = 0, frac = -1;
    for (; p != end; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            m = m * 10 + static_cast<unsigned>(c - '0');
            ++digits;
            if (frac >= 0) ++frac;
        } else if (c == '.' && frac < 0) {
            frac = 0;
        } else {
            return false;
        }
    }
    // Fifteen digits keep m below 2^53, so its conversion to double is exact. A lone "." or "-"
    // has no digits and is left to from_chars.
    if (digits == 0 || digits > 15) return false;
    const double d = static_cast<double>(m) / kPow10[frac < 0 ? 0 : frac];
    v = negative ? -d : d;
    return true;
}

// A whole trimmed value as a double; false for anything else (text, trailing characters,
// infinities and NaN).
bool parse_real(std::string_view s, double& v)
{
    s = trim(s);
    // from_chars rejects a leading plus, so it is dropped here.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    if (parse_simple_real(s, v)) return true;
    const char* last = s.data() + s.size();
    auto r = std::from_chars(s.data(), last, v);
    if (r.ptr != last) return false;
    // from_chars leaves v unmodified when the value is out of range, so strtod on a NUL-terminated
    // copy supplies it. Overflow gives HUGE_VAL, which isfinite then rejects, while underflow
    // gives a tiny value or zero, which is accepted.
    if (r.ec == std::errc::result_out_of_range) {
        const std::string copy(s);
        v = std::strtod(copy.c_str(), nullptr);
    } else if (r.ec != std::errc()) {
        return false;
    }
    return std::isfinite(v);
}

bool parse_int(std::string_view s, std::int64_t& v)
{
    s = trim(s);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    const char* last = s.data() + s.size();
    auto r = std::from_chars(s.data(), last, v);
    if (r.ec == std::errc() && r.ptr == last) return true;
    // Some writers put "1.0" or overflowing values in integer codes.
    double d = 0;
    if (!parse_real(s, d)) return false;
    // The clamp comes before the cast because converting a double outside the int64 range is
    // undefined; 9.2e18 is just under 2^63. Fractions truncate toward zero, so "3.9" gives 3.
    if (d >= 9.2e18) v = INT64_MAX;
    else if (d <= -9.2e18) v = INT64_MIN;
    else v = static_cast<std::int64_t>(d);
    return true;
}

// Group codes are short: a direct loop beats from_chars here.
bool parse_code(std::string_view s, int& code) noexcept
{
    const char* p = s.data();
    const char* const end = p + s.size();
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    // At most nine digits keep v inside int. An empty line or a lone "-" fails.
    if (p == end || end - p > 9) return false;
    int v = 0;
    for (; p != end; ++p) {
        // The caller has already trimmed whitespace, so any other character means the line is not
        // a code.
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
    }
    code = negative ? -v : v;
    return true;
}

// memcpy reads from unaligned positions in the byte buffer without aliasing problems; values come
// out in the host's byte order.
template <class T> T load(const char* p) noexcept
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

// Negative codes and codes of 1072 or more go to kind_of directly.
Kind fast_kind(int code) noexcept
{
    if (code >= 0 && code < kTableSize) return tables().kind[static_cast<std::size_t>(code)];
    return kind_of(code);
}

bool Tokenizer::is_binary(std::string_view data) noexcept { return data.substr(0, kSentinel.size()) == kSentinel; }

Tokenizer::Tokenizer(std::string_view data)
    : begin_(data.data()), pos_(data.data()), end_(data.data() + data.size())
{
    tables();
    if (is_binary(data)) {
        binary_ = true;
        pos_ += kSentinel.size();
        // The first tag is (0, "SECTION") or a comment: a 2-byte code 0 starts with two zero
        // bytes, a 1-byte one with a zero followed by text; 999 is E7 03 or FF E7 03.
        if (end_ - pos_ >= 2) {
            const auto b0 = static_cast<unsigned char>(pos_[0]), b1 = static_cast<unsigned char>(pos_[1]);
            // A 2-byte 999 (E7 03) has a second byte of 3, so the b1 > 4 test separates it from a
            // 1-byte code followed by string text. With fewer than two bytes left, 2-byte codes
            // are assumed.
            short_codes_ = b0 == 255 || (b0 == 0 && b1 != 0) || (b0 != 0 && b1 > 4);
        }
        return;
    }
    // A UTF-8 byte order mark is skipped so that the first line parses as a group code.
    if (data.size() >= 3 && data.substr(0, 3) == "\xEF\xBB\xBF") pos_ += 3;
    // Old Macintosh files end lines with a lone CR.
    const std::size_t probe = std::min<std::size_t>(static_cast<std::size_t>(end_ - pos_), 4096);
    const void* lf = std::memchr(pos_, '\n', probe);
    const void* cr = std::memchr(pos_, '\r', probe);
    // CR becomes the terminator only when the first CR in the first 4096 bytes comes before any LF
    // and is not directly followed by one. "0\r\nSECTION" therefore keeps '\n', and read_line
    // strips the '\r'.
    if (cr && (!lf || (static_cast<const char*>(cr) + 1 != lf && cr < lf))) eol_ = '\r';
}

void Tokenizer::fail(const std::string& reason) const { fail_at(reason, where()); }

void Tokenizer::fail_at(const std::string& reason, std::uint64_t where) const { throw Error(reason, where, binary_); }

bool Tokenizer::next(Token& t) { return binary_ ? next_binary(t) : next_ascii(t); }

bool Tokenizer::read_line(std::string_view& line)
{
    if (pos_ >= end_) return false;
    const char* nl = static_cast<const char*>(std::memchr(pos_, eol_, static_cast<std::size_t>(end_ - pos_)));
    const char* stop = nl ? nl : end_;
    const char* last = stop;
    // Drops a CR just before the terminator, which handles CRLF files; when eol_ is '\r', the CR
    // is itself the terminator.
    if (last > pos_ && last[-1] == '\r') --last;
    line = std::string_view(pos_, static_cast<std::size_t>(last - pos_));
    // A last line without a terminator runs to the end of the data.
    pos_ = nl ? nl + 1 : end_;
    return true;
}

bool Tokenizer::next_ascii(Token& t)
{
    std::string_view line;
    if (!read_line(line)) return false;
    ++tag_index_;
    std::string_view code_text = trim(line);
    int code = 0;
    if (!parse_code(code_text, code)) {
        // Blank lines after the last tag are harmless.
        if (code_text.empty() && trim(std::string_view(pos_, static_cast<std::size_t>(end_ - pos_))).empty())
            return false;
        fail(tag_index_ == 1 ? "Ce fichier n'est pas un fichier DXF : code de groupe attendu"
                             : "Fichier DXF invalide : code de groupe attendu");
    }
    std::string_view value;
    // Value errors point one line past the code line, at the value itself.
    if (!read_line(value)) fail_at("Fichier DXF invalide : valeur manquante à la fin du fichier", where() + 1);
    t.code = code;
    t.kind = fast_kind(code);
    // ASCII string values are views into the input, so they outlive later calls.
    t.stable = true;
    switch (t.kind) {
    case Kind::String:
        t.str = value;
        break;
    case Kind::Real:
        if (!parse_real(value, t.real)) fail_at("Fichier DXF invalide : nombre réel attendu", where() + 1);
        break;
    case Kind::Integer:
        if (!parse_int(value, t.integer)) fail_at("Fichier DXF invalide : nombre entier attendu", where() + 1);
        break;
    }
    return true;
}

bool Tokenizer::next_binary(Token& t)
{
    if (pos_ >= end_) return false;
    ++tag_index_;
    // Recorded before the code is read, so errors in this tag report its first byte.
    tag_offset_ = static_cast<std::uint64_t>(pos_ - begin_);
    const auto left = [&] { return static_cast<std::size_t>(end_ - pos_); };
    const char* truncated = "Fichier DXF binaire tronqué";
    int code;
    if (short_codes_) {
        // One byte per code; 255 announces a 2-byte code that follows.
        code = static_cast<unsigned char>(*pos_++);
        if (code == 255) {
            if (left() < 2) fail(truncated);
            code = load<std::uint16_t>(pos_);
            pos_ += 2;
        }
    } else {
        if (left() < 2) fail(truncated);
        code = load<std::uint16_t>(pos_);
        pos_ += 2;
    }
    t.code = code;
    t.kind = fast_kind(code);
    t.stable = true;
    // Codes beyond the table are read as NUL-terminated strings.
    const Bin bin = (code < kTableSize) ? tables().bin[static_cast<std::size_t>(code)] : Bin::Str;
    switch (bin) {
    case Bin::Str: {
        // A string runs to the next NUL, which is then skipped; with no NUL before the end, the
        // input is truncated.
        const char* z = static_cast<const char*>(std::memchr(pos_, 0, left()));
        if (!z) fail(truncated);
        t.str = std::string_view(pos_, static_cast<std::size_t>(z - pos_));
        pos_ = z + 1;
        break;
    }
    case Bin::Real:
        if (left() < 8) fail(truncated);
        t.real = load<double>(pos_);
        pos_ += 8;
        // Infinities and NaN are refused, as in ASCII parsing.
        if (!std::isfinite(t.real)) fail("Fichier DXF invalide : nombre réel invalide");
        break;
    case Bin::I16:
        if (left() < 2) fail(truncated);
        t.integer = load<std::int16_t>(pos_);
        pos_ += 2;
        break;
    case Bin::I32:
        if (left() < 4) fail(truncated);
        t.integer = load<std::int32_t>(pos_);
        pos_ += 4;
        break;
    case Bin::I64:
        if (left() < 8) fail(truncated);
        t.integer = load<std::int64_t>(pos_);
        pos_ += 8;
        break;
    case Bin::Bool:
        if (left() < 1) fail(truncated);
        // Read unsigned, so the value is from 0 to 255.
        t.integer = static_cast<unsigned char>(*pos_++);
        break;
    case Bin::Chunk: {
        if (left() < 1) fail(truncated);
        // A chunk is a length byte followed by that many bytes, rendered as uppercase hex: bytes
        // 1F A0 become "1FA0".
        const std::size_t n = static_cast<unsigned char>(*pos_++);
        if (left() < n) fail(truncated);
        static constexpr char hex[] = "0123456789ABCDEF";
        chunk_.resize(2 * n);
        for (std::size_t i = 0; i < n; ++i) {
            const auto b = static_cast<unsigned char>(pos_[i]);
            chunk_[2 * i] = hex[b >> 4];
            chunk_[2 * i + 1] = hex[b & 15];
        }
        pos_ += n;
        // Points into chunk_, which the next chunk overwrites; stable = false tells the caller to
        // copy it first.
        t.str = chunk_;
        t.stable = false;
        break;
    }
    }
    return true;
}

}  // namespace dxf
