/*
 * Escapes strings for JSON and writes nested JSON text. json_string copies printable ASCII,
 * escapes quote, backslash and control characters, keeps valid multibyte UTF-8 sequences and puts
 * U+FFFD in place of each byte that starts no valid sequence. JsonWriter appends everything to one
 * string; separate(), run before each key or value, reads a stack of first-value flags and an
 * after-key flag to decide whether a comma goes first.
 */
#include "json.h"

namespace cli {

namespace {

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
std::size_t utf8_length(std::string_view s, std::size_t i)
{
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n;
    std::uint32_t cp;
    if (b < 0x80) return 1;
    // C0 and C1 can only start overlong forms and F5 upward would pass U+10FFFF, so those lead
    // bytes are refused.
    if (b >= 0xC2 && b <= 0xDF) n = 2, cp = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF) n = 3, cp = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4) n = 4, cp = b & 0x07;
    else return 0;
    // A sequence cut short by the end of the string is invalid.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not valid UTF-8.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

}  // namespace

std::string json_string(std::string_view s)
{
    static const char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80) {
            const std::size_t n = utf8_length(s, i);
            // Only the bad lead byte is replaced and scanning resumes at the next byte: "\xE9t"
            // becomes U+FFFD followed by "t".
            if (n == 0) {
                out += "\xEF\xBF\xBD";
                ++i;
            } else {
                out.append(s.substr(i, n));
                i += n;
            }
            continue;
        }
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += static_cast<char>(c);
            }
        }
        ++i;
    }
    out += '"';
    return out;
}

void JsonWriter::separate()
{
    // A value right after its key takes no comma.
    if (after_key_) {
        after_key_ = false;
        return;
    }
    if (!first_.empty()) {
        // The first item of a level flips its flag; each later one is preceded by a comma. For
        // [1,2]: '[' pushes '1', value 1 flips it to '0', value 2 writes ",2".
        if (first_.back() == '1') first_.back() = '0';
        else out_ += ',';
    }
}

void JsonWriter::open(char c)
{
    separate();
    out_ += c;
    first_ += '1';
}

void JsonWriter::close(char c)
{
    out_ += c;
    // Closing never takes a comma; the parent level's flag was already cleared when this value was
    // opened.
    if (!first_.empty()) first_.pop_back();
}

void JsonWriter::key(std::string_view k)
{
    separate();
    out_ += json_string(k);
    out_ += ':';
    after_key_ = true;
}

void JsonWriter::value(std::string_view s)
{
    separate();
    out_ += json_string(s);
}

void JsonWriter::value(std::int64_t n)
{
    separate();
    out_ += std::to_string(n);
}

void JsonWriter::null()
{
    separate();
    out_ += "null";
}

}  // namespace cli
