// MTEXT content and its plain text without inline formatting codes.
#include "entities.h"

#include "encoding.h"
#include "entity_util.h"

#include <algorithm>

namespace dxf {

namespace {

int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A stacked fraction "\Snum^den;" (also / and #) reads as num/den.
std::string stacked(std::string_view body)
{
    std::string num, den;
    bool second = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        if (c == '\\' && i + 1 < body.size()) c = body[++i];
        else if (!second && (c == '^' || c == '/' || c == '#')) {
            second = true;
            continue;
        }
        (second ? den : num) += c;
    }
    if (num.empty() || den.empty()) return num + den;
    return num + "/" + den;
}

}  // namespace

std::string mtext_text(const Entity& e)
{
    const auto [b, end] = detail::data_range(e, "AcDbMText");
    std::string chunks, last;
    for (std::size_t i = b; i < end; ++i) {
        const Tag& t = e.tags()[i];
        if (t.code == 3) chunks += t.text();
        else if (t.code == 1) last = t.text();
    }
    return chunks + last;
}

void set_mtext_text(Entity& e, std::string_view text)
{
    auto& tags = e.tags();
    auto [b, end] = detail::data_range(e, "AcDbMText");
    std::size_t at = end;
    for (std::size_t i = b; i < end;) {
        if (tags[i].code == 1 || tags[i].code == 3) {
            at = std::min(at, i);
            tags.erase(tags.begin() + static_cast<std::ptrdiff_t>(i));
            --end;
        } else {
            ++i;
        }
    }
    // At most 250 bytes a group (3 for the leading chunks, 1 for the last); a chunk never
    // ends inside a UTF-8 sequence.
    constexpr std::size_t kChunk = 250;
    detail::TagList t{e.drawing(), {}};
    while (text.size() > kChunk) {
        std::size_t n = kChunk;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
        if (n == 0) n = kChunk;
        t.str(3, text.substr(0, n));
        text.remove_prefix(n);
    }
    t.str(1, text);
    tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(at), t.v.begin(), t.v.end());
}

std::string mtext_from_plain(std::string_view plain)
{
    std::string out;
    out.reserve(plain.size());
    for (char c : plain) {
        if (c == '\n') out += "\\P";
        else if (c == '\\' || c == '{' || c == '}') (out += '\\') += c;
        else out += c;
    }
    return out;
}

std::string mtext_plain_text(const Entity& e)
{
    const std::string s = mtext_text(e);
    std::string out;
    out.reserve(s.size());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const char c = s[i];
        if (c == '{' || c == '}') {
            ++i;
            continue;
        }
        if (c == '^' && i + 1 < n) {
            const char d = s[i + 1];
            i += 2;
            if (d == 'I') out += '\t';
            else if (d == 'J') out += '\n';
            else if (d == ' ') out += '^';
            else if (d != 'M') (out += '^') += d;
            continue;
        }
        if (c == '%' && i + 2 < n && s[i + 1] == '%') {
            const char d = s[i + 2];
            const char* sym = d == 'd' || d == 'D' ? "\u00B0" : d == 'p' || d == 'P' ? "\u00B1"
                            : d == 'c' || d == 'C' ? "\u2300" : d == '%' ? "%" : nullptr;
            if (sym) {
                out += sym;
                i += 3;
                continue;
            }
        }
        if (c != '\\') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 >= n) break;
        const char d = s[i + 1];
        i += 2;
        switch (d) {
        case 'P': case 'N': out += '\n'; break;
        case '~': out += ' '; break;
        case '\\': case '{': case '}': out += d; break;
        case 'L': case 'l': case 'O': case 'o': case 'K': case 'k': case 'X': break;
        case 'U':
            if (i + 4 < n && s[i] == '+') {
                unsigned cp = 0;
                bool ok = true;
                for (std::size_t k = 1; k <= 4; ++k) {
                    const int h = hex_value(s[i + k]);
                    ok = ok && h >= 0;
                    cp = cp * 16 + static_cast<unsigned>(h < 0 ? 0 : h);
                }
                if (ok) {
                    append_utf8(out, cp);
                    i += 5;
                    break;
                }
            }
            out += "\\U";
            break;
        case 'S': {
            std::size_t j = i;
            while (j < n && s[j] != ';') j += (s[j] == '\\' && j + 1 < n) ? 2 : 1;
            out += stacked(std::string_view(s).substr(i, std::min(j, n) - i));
            i = j < n ? j + 1 : n;
            break;
        }
        default:
            // Codes with an argument up to ';' (\A1; \H2.5x; \C1; \fArial|b0; \pxqc; ...).
            if ((d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z')) {
                while (i < n && s[i] != ';') ++i;
                if (i < n) ++i;
            } else {
                out += d;
            }
            break;
        }
    }
    return out;
}

}  // namespace dxf
