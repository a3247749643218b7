#include "encoding.h"

#include <cstdint>
#include <cstdio>

namespace dxf {

// Latin-1 only for now; the full code-page tables replace this.
std::string decode_text(std::string_view raw, std::string_view)
{
    std::string out;
    out.reserve(raw.size());
    for (unsigned char c : raw) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return resolve_unicode_escapes(out);
}

std::string resolve_unicode_escapes(std::string_view s) { return std::string(s); }

std::string encode_text(std::string_view utf8, std::string_view)
{
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        int n = (c >= 0xF0) ? 3 : (c >= 0xE0) ? 2 : 1;
        cp = c & (0x3F >> n);
        ++i;
        for (int k = 0; k < n && i < utf8.size(); ++k, ++i) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\U+%04X", cp);
        out += buf;
    }
    return out;
}

}  // namespace dxf
