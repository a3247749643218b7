/*
 * Parses MTEXT inline formatting into paragraphs of styled runs, and single-line text with %%
 * codes into runs. A Reader scans the content once by index, dispatching on braces, carets, %%
 * sequences and backslash codes. style_ is the style now in force, saved_ holds the styles that
 * opening braces pushed, and paragraphs_ always has a last paragraph for text to join. Numeric
 * arguments that do not parse leave the value they would set as it was.
 */
#include "mtext_format.h"

#include "encoding.h"

#include <charconv>
#include <cmath>

namespace dxf {

namespace {

// Returns -1 for a character that is not a hex digit.
int hex_value(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<double> number(std::string_view s)
{
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Infinities and NaN are rejected along with unreadable text.
    if (ec != std::errc() || end == s.data() || !std::isfinite(v)) return std::nullopt;
    return v;
}

// A factor written "0.7" or, relative to the current value, "0.7x".
std::optional<double> factor(std::string_view arg, double current)
{
    const bool relative = !arg.empty() && (arg.back() == 'x' || arg.back() == 'X');
    if (relative) arg.remove_suffix(1);
    const std::optional<double> v = number(arg);
    // Zero and negative factors are refused; "0.7x" with a current value of 2.5 gives 1.75.
    if (!v || *v <= 0) return std::nullopt;
    return relative ? *v * current : *v;
}

// "\fArial|b1|i0|c0|p34": the family and its weight and slant.
void read_font(std::string_view arg, MTextStyle& style)
{
    std::size_t bar = arg.find('|');
    // The family name is everything before the first '|', or the whole argument when there is
    // none.
    style.font = std::string(arg.substr(0, bar));
    style.bold = style.italic = false;
    while (bar != std::string_view::npos) {
        const std::size_t next = arg.find('|', bar + 1);
        const std::string_view part = arg.substr(bar + 1, next == std::string_view::npos ? next : next - bar - 1);
        // Only b and i parts count, and only '1' turns them on, so "|b1|i0" gives bold without
        // italic. Both flags are reset first, so a part that is left out means off.
        if (part.size() >= 2 && (part[0] == 'b' || part[0] == 'i')) (part[0] == 'b' ? style.bold : style.italic) = part[1] == '1';
        bar = next;
    }
}

// "\pxi-3,l3,qc,t4;": indents, alignment and tabs of the current paragraph.
void read_paragraph(std::string_view arg, MTextParagraph& p)
{
    // A leading 'x' is dropped.
    if (!arg.empty() && arg.front() == 'x') arg.remove_prefix(1);
    while (!arg.empty()) {
        const std::size_t comma = arg.find(',');
        std::string_view part = arg.substr(0, comma);
        arg = comma == std::string_view::npos ? std::string_view() : arg.substr(comma + 1);
        if (part.empty()) continue;
        const char key = part.front();
        part.remove_prefix(1);
        if (key == 'q' && !part.empty()) {
            const std::string_view kinds = "lcrjd";
            const std::size_t k = kinds.find(part.front());
            // The letter's place in "lcrjd" is the alignment, so "qc" gives 1.
            if (k != std::string_view::npos) p.alignment = int(k);
            continue;
        }
        const std::optional<double> v = number(part);
        // An unreadable value is skipped, leaving that setting as it was.
        if (!v) continue;
        if (key == 'i') p.first_indent = *v;
        else if (key == 'l') p.left_indent = *v;
        else if (key == 'r') p.right_indent = *v;
    }
}

// "num^den", "num/den" or "num#den", the separator escaped with a backslash where it belongs to the text.
MTextStack read_stack(std::string_view body)
{
    MTextStack stack;
    bool second = false;
    for (std::size_t i = 0; i < body.size(); ++i) {
        char c = body[i];
        // An escaped character always joins the text, even a separator, while a lone trailing
        // backslash is kept as text.
        if (c == '\\' && i + 1 < body.size()) {
            c = body[++i];
        } else if (!second && (c == '^' || c == '/' || c == '#')) {
            second = true;
            stack.kind = c;
            continue;
        }
        (second ? stack.bottom : stack.top) += c;
    }
    return stack;
}

class Reader {
public:
    Reader(std::string_view s, double height) : s_(s)
    {
        // A non-positive height becomes 1. The first paragraph exists from the start, so back() is
        // always valid.
        style_.height = height > 0 ? height : 1.0;
        paragraphs_.emplace_back();
    }

    std::vector<MTextParagraph> read()
    {
        while (i_ < s_.size()) step();
        // Moves the paragraphs out, so a Reader reads only once.
        return std::move(paragraphs_);
    }

private:
    void text(std::string_view t)
    {
        auto& runs = paragraphs_.back().runs;
        // A new run starts when the style changes or when the last run is a stack, which holds no
        // text of its own.
        if (runs.empty() || runs.back().stack || !(runs.back().style == style_)) runs.push_back({{}, style_, {}});
        runs.back().text += t;
    }

    void new_paragraph(bool column = false)
    {
        MTextParagraph next;
        // style_ is not part of a paragraph, so it carries on across paragraph breaks until a '}'
        // restores it.
        const MTextParagraph& last = paragraphs_.back();
        // Paragraph settings carry on to the paragraphs that follow.
        next.first_indent = last.first_indent;
        next.left_indent = last.left_indent;
        next.right_indent = last.right_indent;
        next.alignment = last.alignment;
        next.column_break = column;
        paragraphs_.push_back(std::move(next));
    }

    // The argument of a code, up to its ';' (or the end).
    std::string_view argument()
    {
        const std::size_t semi = s_.find(';', i_);
        const std::size_t end = semi == std::string_view::npos ? s_.size() : semi;
        const std::string_view arg = s_.substr(i_, end - i_);
        // With no ';' the argument runs to the end of the content, and the reader stops there.
        i_ = semi == std::string_view::npos ? s_.size() : semi + 1;
        return arg;
    }

    void step()
    {
        const char c = s_[i_];
        if (c == '{') {
            saved_.push_back(style_);
            ++i_;
        } else if (c == '}') {
            // An unmatched '}' changes nothing.
            if (!saved_.empty()) {
                style_ = saved_.back();
                saved_.pop_back();
            }
            ++i_;
        } else if (c == '^' && i_ + 1 < s_.size()) {
            caret(s_[i_ + 1]);
            i_ += 2;
        } else if (c == '%' && i_ + 2 < s_.size() && s_[i_ + 1] == '%' && special(s_[i_ + 2])) {
            i_ += 3;
        } else if (c == '\\') {
            ++i_;
            if (i_ < s_.size()) code(s_[i_++]);
        } else {
            std::size_t j = i_ + 1;
            while (j < s_.size() && std::string_view("{}^%\\").find(s_[j]) == std::string_view::npos) ++j;
            text(s_.substr(i_, j - i_));
            i_ = j;
        }
    }

    void caret(char d)
    {
        if (d == 'I') text("\t");
        else if (d == 'J') new_paragraph();
        else if (d == ' ') text("^");
        else if (d != 'M') text(std::string{'^', d});
    }

    bool special(char d)
    {
        // Only d, p and c in either case, plus '%', are recognised; anything else returns false
        // with nothing added.
        const char* sym = d == 'd' || d == 'D' ? "\u00B0" : d == 'p' || d == 'P' ? "\u00B1"
                        : d == 'c' || d == 'C' ? "\u2300" : d == '%' ? "%" : nullptr;
        if (sym) text(sym);
        return sym != nullptr;
    }

    void code(char d)
    {
        switch (d) {
        case 'P': new_paragraph(); return;
        // \X ends the paragraph just as \P does.
        case 'X': new_paragraph(); return;
        // \N also starts a paragraph, but marks it as a column break.
        case 'N': new_paragraph(true); return;
        case '~': text("\u00A0"); return;
        case '\\': case '{': case '}': text(std::string(1, d)); return;
        case 'L': case 'l': style_.underline = d == 'L'; return;
        case 'O': case 'o': style_.overline = d == 'O'; return;
        case 'K': case 'k': style_.strike = d == 'K'; return;
        case 'U': unicode(); return;
        case 'M':
            // A double-byte character by its code page: "\M+nXXXX".
            if (i_ + 5 < s_.size() && s_[i_] == '+') i_ += 6;
            return;
        case 'S': stack(); return;
        case 'H': style_.height = factor(argument(), style_.height).value_or(style_.height); return;
        case 'W': style_.width = factor(argument(), style_.width).value_or(style_.width); return;
        case 'T': style_.tracking = factor(argument(), style_.tracking).value_or(style_.tracking); return;
        case 'Q': style_.oblique = number(argument()).value_or(style_.oblique); return;
        case 'C': {
            const std::optional<double> v = number(argument());
            if (!v) return;
            // The value is truncated towards zero. Values from 1 to 255 select a colour index and
            // any other value clears it; the RGB colour is cleared either way.
            const int aci = int(*v);
            style_.rgb.reset();
            if (aci > 0 && aci < 256) style_.aci = aci;
            else style_.aci.reset();  // by layer or by block: the entity's own colour
            return;
        }
        case 'c': {
            const std::optional<double> v = number(argument());
            if (!v || *v < 0) return;
            // Written with the red in the low byte.
            const auto bgr = static_cast<std::uint32_t>(*v);
            // The low and high bytes swap places, so 0x0000FF becomes 0xFF0000.
            style_.rgb = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
            return;
        }
        case 'f': case 'F': read_font(argument(), style_); return;
        case 'p': read_paragraph(argument(), paragraphs_.back()); return;
        default:
            // Other codes take an argument up to ';' (\A1; ...); any other character stands for itself.
            if ((d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z')) argument();
            else text(std::string(1, d));
            return;
        }
    }

    void unicode()
    {
        // Needs a '+' followed by four hex digits. On any failure, "\U" is added as text and
        // reading resumes right after it.
        if (i_ + 4 < s_.size() && s_[i_] == '+') {
            unsigned cp = 0;
            bool ok = true;
            for (std::size_t k = 1; k <= 4; ++k) {
                const int h = hex_value(s_[i_ + k]);
                ok = ok && h >= 0;
                cp = cp * 16 + static_cast<unsigned>(h < 0 ? 0 : h);
            }
            if (ok) {
                std::string out;
                append_utf8(out, cp);
                text(out);
                i_ += 5;
                return;
            }
        }
        text("\\U");
    }

    void stack()
    {
        std::size_t j = i_;
        while (j < s_.size() && s_[j] != ';') j += (s_[j] == '\\' && j + 1 < s_.size()) ? 2 : 1;
        MTextStack st = read_stack(s_.substr(i_, std::min(j, s_.size()) - i_));
        i_ = j < s_.size() ? j + 1 : s_.size();
        // A stack missing either side is written as plain text of its parts.
        if (st.top.empty() || st.bottom.empty()) {
            text(st.top + st.bottom);
            return;
        }
        // The stack run carries the current style.
        paragraphs_.back().runs.push_back({{}, style_, std::move(st)});
    }

    std::string_view s_;
    std::size_t i_ = 0;
    MTextStyle style_;
    std::vector<MTextStyle> saved_;
    std::vector<MTextParagraph> paragraphs_;
};

}  // namespace

std::vector<MTextParagraph> mtext_paragraphs(std::string_view content, double height)
{
    return Reader(content, height).read();
}

// Reads the %% codes of single-line text: symbols, toggles for underline, overline and strike, and
// %%nnn characters. All other text passes through unchanged.
std::vector<MTextRun> text_runs(std::string_view text, double height)
{
    std::vector<MTextRun> runs;
    MTextStyle style;
    style.height = height > 0 ? height : 1.0;
    auto add = [&](std::string_view t) {
        if (runs.empty() || !(runs.back().style == style)) runs.push_back({{}, style, {}});
        runs.back().text += t;
    };
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t at = text.find("%%", i);
        // Adds the text before the next "%%", or up to the end when there is none.
        add(text.substr(i, std::min(at, text.size()) - i));
        // A "%%" with nothing after it is kept as it stands.
        if (at == std::string_view::npos || at + 2 >= text.size()) {
            if (at != std::string_view::npos) add(text.substr(at));
            break;
        }
        const char d = text[at + 2];
        i = at + 3;
        switch (d) {
        case 'c': case 'C': add("\u2300"); break;
        case 'd': case 'D': add("\u00B0"); break;
        case 'p': case 'P': add("\u00B1"); break;
        case '%': add("%"); break;
        // Each toggle flips the style of the text that follows, so that text starts a new run.
        case 'u': case 'U': style.underline = !style.underline; break;
        case 'o': case 'O': style.overline = !style.overline; break;
        case 'k': case 'K': style.strike = !style.strike; break;
        default: {
            std::size_t j = at + 2;
            unsigned code = 0;
            while (j < text.size() && j < at + 5 && text[j] >= '0' && text[j] <= '9') code = code * 10 + unsigned(text[j++] - '0');
            if (j == at + 5 && code > 0) {
                std::string c;
                append_utf8(c, code);
                add(c);
                i = j;
            } else {
                add(text.substr(at, 2));
                i = at + 2;
            }
            break;
        }
        }
    }
    // Removes the empty runs left by empty pieces or by style changes with no text after them.
    std::erase_if(runs, [](const MTextRun& r) { return r.text.empty(); });
    return runs;
}

// A stack reads as "top/bottom" whatever its separator was.
std::string stack_text(const MTextStack& stack) { return stack.top + "/" + stack.bottom; }

}  // namespace dxf
