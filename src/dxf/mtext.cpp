// MTEXT content and its plain text without inline formatting codes.
#include "entities.h"

#include "entity_util.h"
#include "mtext_format.h"

#include <algorithm>

namespace dxf {

std::string mtext_text(const Entity& e)
{
    // Leading chunks (group 3) join in order, and the group 1 text goes last; of several group 1
    // tags, the last one wins.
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
    // The new tags go where the first old group 1 or 3 tag was, or at the end of the subclass data
    // when there was none.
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
        // Newlines become paragraph breaks, and the three characters that open codes are escaped
        // with a backslash.
        if (c == '\n') out += "\\P";
        else if (c == '\\' || c == '{' || c == '}') (out += '\\') += c;
        else out += c;
    }
    return out;
}

std::string mtext_plain_text(const Entity& e)
{
    std::string out;
    bool first = true;
    for (const MTextParagraph& paragraph : mtext_paragraphs(mtext_text(e))) {
        if (!first) out += '\n';
        first = false;
        // A stacked fraction reads as "top/bottom".
        for (const MTextRun& run : paragraph.runs) out += run.stack ? stack_text(*run.stack) : run.text;
    }
    // Non-breaking spaces read as plain ones.
    for (std::size_t at; (at = out.find("\u00A0")) != std::string::npos;) out.replace(at, 2, " ");
    return out;
}

}  // namespace dxf
