/*
 * Converts DXF text between file bytes and UTF-8. decode_text picks a path through charset_of:
 * UTF-8 text is repaired, Windows-1252 and unknown pages go through cp1252_char, and other pages
 * go through an iconv converter cached per thread. Every path then resolves \M+ escapes before \U+
 * escapes. encode_text works one code point at a time and writes \U+XXXX, as a surrogate pair
 * above U+FFFF, for characters the page cannot hold. Bytes that do not decode are read as
 * Windows-1252 rather than dropped.
 */
#include "encoding.h"

#include "types.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace dxf {

namespace {

// Windows-1252 0x80..0x9F; the five unassigned bytes keep their C1 code points.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t cp1252_char(unsigned char c) noexcept
{
    // Only 0x80..0x9F need the table; every other byte keeps its own value as a code point, so
    // 0xE9 gives U+00E9.
    if (c >= 0x80 && c < 0xA0) return kCp1252High[c - 0x80];
    return c;
}

// Length of the valid UTF-8 sequence at s[i] with its code point, or 0 when invalid.
std::size_t utf8_seq(std::string_view s, std::size_t i, char32_t& cp) noexcept
{
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t n;
    char32_t min;
    if (c < 0x80) { cp = c; return 1; }
    // Lead bytes 0xC0, 0xC1 and 0xF5..0xFF can only start overlong or out-of-range sequences, so
    // they fall to the invalid branch.
    if (c >= 0xC2 && c <= 0xDF) { n = 2; cp = c & 0x1F; min = 0x80; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 3; cp = c & 0x0F; min = 0x800; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 4; cp = c & 0x07; min = 0x10000; }
    else return 0;
    // A sequence cut short by the end of the text is invalid, so its lead byte is later read as a
    // single Windows-1252 byte.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and surrogates; E0 80 80 builds 0, below the
    // minimum 0x800, and returns 0.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// UTF-8 as it is, with bytes that are not valid UTF-8 read as Windows-1252.
std::string repair_utf8(std::string_view s)
{
    std::string out;
    out.reserve(s.size() + 8);
    for (std::size_t i = 0; i < s.size();) {
        char32_t cp;
        const std::size_t n = utf8_seq(s, i, cp);
        // Only the one bad byte is consumed, so decoding picks up again at the next byte. "caf"
        // followed by a lone 0xE9 becomes "caf" plus C3 A9.
        if (n == 0) {
            append_utf8(out, cp1252_char(static_cast<unsigned char>(s[i])));
            ++i;
        } else {
            out.append(s.data() + i, n);
            i += n;
        }
    }
    return out;
}

std::string decode_1252(std::string_view s)
{
    std::string out;
    out.reserve(s.size() + 8);
    // Every byte goes through the mapping, ASCII included, which maps to itself.
    for (unsigned char c : s) append_utf8(out, cp1252_char(c));
    return out;
}

// The iconv name of a $DWGCODEPAGE value; empty for Windows-1252 and unknown pages, "UTF-8"
// for UTF-8.
std::string charset_of(std::string_view codepage)
{
    // Upper-casing lets "utf8" or "ansi_1251" match the keys. ANSI_1252 is not in the map and
    // comes back empty, so callers take their Windows-1252 path.
    const std::string cp = to_upper(codepage);
    if (cp == "UTF-8" || cp == "UTF8") return "UTF-8";
    static const std::unordered_map<std::string, std::string> names = {
        {"ANSI_874", "CP874"},   {"ANSI_932", "CP932"},   {"ANSI_936", "GBK"},       {"ANSI_949", "CP949"},
        {"ANSI_950", "CP950"},   {"ANSI_1250", "CP1250"}, {"ANSI_1251", "CP1251"},   {"ANSI_1253", "CP1253"},
        {"ANSI_1254", "CP1254"}, {"ANSI_1255", "CP1255"}, {"ANSI_1256", "CP1256"},   {"ANSI_1257", "CP1257"},
        {"ANSI_1258", "CP1258"}, {"ANSI_1361", "JOHAB"},  {"DOS437", "CP437"},       {"DOS850", "CP850"},
        {"DOS852", "CP852"},     {"DOS855", "CP855"},     {"DOS857", "CP857"},       {"DOS860", "CP860"},
        {"DOS861", "CP861"},     {"DOS863", "CP863"},     {"DOS864", "CP864"},       {"DOS865", "CP865"},
        {"DOS866", "CP866"},     {"DOS869", "CP869"},     {"DOS932", "CP932"},       {"DOS936", "GBK"},
        {"DOS949", "CP949"},     {"DOS950", "CP950"},     {"MACINTOSH", "MACINTOSH"}, {"BIG5", "BIG5"},
        {"GB2312", "GB2312"},    {"KSC5601", "EUC-KR"},   {"JOHAB", "JOHAB"},        {"ISO8859-1", "ISO-8859-1"},
        {"ISO8859-2", "ISO-8859-2"}, {"ISO8859-3", "ISO-8859-3"}, {"ISO8859-4", "ISO-8859-4"},
        {"ISO8859-5", "ISO-8859-5"}, {"ISO8859-6", "ISO-8859-6"}, {"ISO8859-7", "ISO-8859-7"},
        {"ISO8859-8", "ISO-8859-8"}, {"ISO8859-9", "ISO-8859-9"},
    };
    auto it = names.find(cp);
    return it == names.end() ? std::string() : it->second;
}

// Owns one iconv descriptor. (iconv_t)-1 is iconv_open's failure value, so only a descriptor that
// really opened is closed.
struct IconvHandle {
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    ~IconvHandle()
    {
        if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    }
    bool ok() const noexcept { return cd != reinterpret_cast<iconv_t>(-1); }
};

// One converter per (from, to) pair and thread, opened on first use.
iconv_t converter(const std::string& from, const std::string& to)
{
    // Thread-local because an iconv descriptor carries conversion state and cannot be shared
    // between threads. The key joins both names, as in "CP1251>UTF-8".
    thread_local std::unordered_map<std::string, std::unique_ptr<IconvHandle>> cache;
    auto& slot = cache[from + '>' + to];
    if (!slot) {
        slot = std::make_unique<IconvHandle>();
        slot->cd = iconv_open(to.c_str(), from.c_str());
    }
    // A pair that failed to open stays cached holding -1, so the open is not tried again; callers
    // test the returned value against -1.
    if (!slot->ok()) return slot->cd;
    // A cached descriptor may still hold shift state from an earlier text; resetting it makes each
    // call start clean.
    iconv(slot->cd, nullptr, nullptr, nullptr, nullptr);   // reset shift state
    return slot->cd;
}

// Code page bytes to UTF-8; a byte the code page cannot decode is read as Windows-1252.
std::string decode_with(iconv_t cd, std::string_view s)
{
    std::string out;
    out.reserve(s.size() * 2 + 8);
    char buf[256];
    char* in = const_cast<char*>(s.data());
    std::size_t in_left = s.size();
    while (in_left > 0) {
        char* o = buf;
        std::size_t o_left = sizeof buf;
        // iconv converts as much as fits in the 256-byte buffer and advances in, in_left and o;
        // what it wrote is kept before the result is checked.
        const std::size_t r = iconv(cd, &in, &in_left, &o, &o_left);
        out.append(buf, static_cast<std::size_t>(o - buf));
        // E2BIG only means the buffer filled, and the loop goes round again. Any other failure
        // leaves `in` on the byte that did not convert: that byte is written as Windows-1252,
        // skipped, and the converter reset.
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
            append_utf8(out, cp1252_char(static_cast<unsigned char>(*in)));
            ++in;
            --in_left;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

int hex_value(char c) noexcept
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code point of "\U+XXXX" at s[i], or -1.
long escape_at(std::string_view s, std::size_t i) noexcept
{
    // Needs all seven characters: a backslash, U in either case, '+', then exactly four hex
    // digits. "\U+00E9" gives 0xE9.
    if (i + 7 > s.size() || s[i] != '\\' || (s[i + 1] != 'U' && s[i + 1] != 'u') || s[i + 2] != '+') return -1;
    long v = 0;
    for (std::size_t k = 3; k < 7; ++k) {
        const int h = hex_value(s[i + k]);
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

// "\M+nXXXX": a double-byte character of the Asian code page number n, written by old programs
// in files of another code page. Left as written when it does not decode.
std::string resolve_multibyte_escapes(std::string_view s)
{
    // The digit n after "\M+" picks kPages[n - 1], so '2' selects CP950.
    static constexpr const char* kPages[] = {"CP932", "CP950", "CP949", "JOHAB", "GBK"};
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        // An escape is eight characters; a shorter tail, or a digit outside 1..5, is copied as
        // plain text.
        if (i + 8 <= s.size() && s[i] == '\\' && (s[i + 1] == 'M' || s[i + 1] == 'm') && s[i + 2] == '+' &&
            s[i + 3] >= '1' && s[i + 3] <= '5') {
            int v = 0;
            bool hex = true;
            for (std::size_t k = 4; k < 8 && hex; ++k) {
                const int h = hex_value(s[i + k]);
                hex = h >= 0;
                v = v * 16 + h;
            }
            iconv_t cd = hex ? converter(kPages[s[i + 3] - '1'], "UTF-8") : reinterpret_cast<iconv_t>(-1);
            if (cd != reinterpret_cast<iconv_t>(-1)) {
                // The four hex digits form one value, split into its high byte followed by its low
                // byte as the two bytes of the character.
                char in_buf[2] = {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)};
                char out_buf[16];
                char* in = in_buf;
                char* o = out_buf;
                std::size_t in_left = 2, o_left = sizeof out_buf;
                // The escape is taken only if iconv uses both bytes; otherwise the backslash is
                // copied at 368 and scanning resumes at the next character.
                if (iconv(cd, &in, &in_left, &o, &o_left) != static_cast<std::size_t>(-1) && in_left == 0) {
                    out.append(out_buf, static_cast<std::size_t>(o - out_buf));
                    i += 8;
                    continue;
                }
            }
        }
        out += s[i++];
    }
    return out;
}

}  // namespace

std::string resolve_unicode_escapes(std::string_view s)
{
    // Text without a backslash can hold no escape and is returned as a copy.
    if (s.find('\\') == std::string_view::npos) return std::string(s);
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        long cp = escape_at(s, i);
        if (cp < 0) {
            out += s[i++];
            continue;
        }
        // A high surrogate followed directly by a low one is joined: \U+D83D\U+DE00 gives 0x10000
        // + (0x3D << 10) + 0x200 = U+1F600, and 14 characters are consumed.
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            const long low = escape_at(s, i + 7);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                append_utf8(out, static_cast<char32_t>(0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00)));
                i += 14;
                continue;
            }
        }
        if ((cp >= 0xD800 && cp <= 0xDFFF) || cp == 0) {
            // A lone surrogate or NUL is no character: keep the text as written.
            out.append(s.data() + i, 7);
        } else {
            append_utf8(out, static_cast<char32_t>(cp));
        }
        i += 7;
    }
    return out;
}

std::string decode_text(std::string_view raw, std::string_view codepage)
{
    // Any byte of 0x80 or more means the text is not plain ASCII and needs the code page.
    bool ascii = true;
    for (unsigned char c : raw)
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    // ASCII reads the same in every page handled here, so the conversion is skipped, but escapes
    // are still resolved.
    if (ascii) return resolve_unicode_escapes(resolve_multibyte_escapes(raw));
    const std::string charset = charset_of(codepage);
    std::string utf8;
    if (charset == "UTF-8") {
        utf8 = repair_utf8(raw);
    } else if (charset.empty()) {
        utf8 = decode_1252(raw);
    } else {
        iconv_t cd = converter(charset, "UTF-8");
        // When iconv cannot open the page, the whole text is read as Windows-1252.
        utf8 = (cd == reinterpret_cast<iconv_t>(-1)) ? decode_1252(raw) : decode_with(cd, raw);
    }
    return resolve_unicode_escapes(resolve_multibyte_escapes(utf8));
}

std::string encode_text(std::string_view utf8, std::string_view codepage)
{
    const std::string charset = charset_of(codepage);
    // UTF-8 files take the text unchanged; no \U+ escapes are added.
    if (charset == "UTF-8") return std::string(utf8);
    iconv_t cd = charset.empty() ? reinterpret_cast<iconv_t>(-1) : converter("UTF-8", charset);
    const bool use_iconv = cd != reinterpret_cast<iconv_t>(-1);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t cp;
        std::size_t n = utf8_seq(utf8, i, cp);
        // A byte that is not valid UTF-8 is taken as its Windows-1252 character, so stray Latin-1
        // bytes in the input are kept.
        if (n == 0) {
            cp = cp1252_char(static_cast<unsigned char>(utf8[i]));
            n = 1;
        }
        // ASCII is written as-is for every page.
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            i += n;
            continue;
        }
        bool done = false;
        if (use_iconv) {
            std::string one;
            append_utf8(one, cp);
            char buf[16];
            char* in = one.data();
            std::size_t in_left = one.size();
            char* o = buf;
            std::size_t o_left = sizeof buf;
            // The converter is reset before each character so that no state carries over from the
            // one before.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &in, &in_left, &o, &o_left) != static_cast<std::size_t>(-1) && in_left == 0) {
                char* f = o;
                std::size_t f_left = o_left;
                // Flushing writes any shift-back sequence, so each converted character stands
                // alone in the output.
                iconv(cd, nullptr, nullptr, &f, &f_left);   // flush a shift sequence
                out.append(buf, static_cast<std::size_t>(f - buf));
                done = true;
            }
        } else {
            // Reverse lookup over the high half: bytes 0xA0..0xFF map to themselves, so U+00E9 is
            // written as 0xE9.
            for (unsigned b = 0x80; b <= 0xFF; ++b)
                if (cp1252_char(static_cast<unsigned char>(b)) == cp) {
                    out += static_cast<char>(b);
                    done = true;
                    break;
                }
        }
        if (!done) {
            char buf[32];
            const auto esc = [&](unsigned v) {
                static constexpr char hex[] = "0123456789ABCDEF";
                buf[0] = '\\'; buf[1] = 'U'; buf[2] = '+';
                for (int k = 0; k < 4; ++k) buf[3 + k] = hex[(v >> (12 - 4 * k)) & 15];
                out.append(buf, 7);
            };
            // Four hex digits reach only U+FFFF, so higher code points become a surrogate pair:
            // U+1F600 gives \U+D83D\U+DE00, which resolve_unicode_escapes joins again.
            if (cp >= 0x10000) {
                esc(0xD800 + ((cp - 0x10000) >> 10));
                esc(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                esc(cp);
            }
        }
        i += n;
    }
    return out;
}

void append_utf8(std::string& out, char32_t cp)
{
    // Byte count follows the code point: U+00E9 takes two bytes (C3 A9), U+20AC three, U+1F600
    // four. The value is not checked.
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace dxf
