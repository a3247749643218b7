// The inline formatting of an MTEXT read into paragraphs of runs: pieces of text each drawn in
// one style. Pure functions of the content string.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dxf {

struct MTextStyle {
    double height = 1;         // of the capitals, in drawing units
    double width = 1;          // factor of the letters' width
    double oblique = 0;        // degrees the letters lean right of upright
    double tracking = 1;       // factor of the space between letters
    std::optional<int> aci;    // colour index; none: the entity's colour
    std::optional<std::uint32_t> rgb;  // 0xRRGGBB, before `aci` when both are set
    std::string font;          // family or font file named inline; empty: the text style's
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool overline = false;
    bool strike = false;
    bool operator==(const MTextStyle&) const = default;
};

// Two pieces set one above the other: '/' a fraction with a bar, '#' a diagonal fraction, '^' a
// tolerance (no bar).
struct MTextStack {
    std::string top;
    std::string bottom;
    char kind = '/';
    bool operator==(const MTextStack&) const = default;
};

// UTF-8 text; a non-breaking space is U+00A0, a tab '\t'. A run with a stack has no text.
struct MTextRun {
    std::string text;
    MTextStyle style;
    std::optional<MTextStack> stack;
};

struct MTextParagraph {
    std::vector<MTextRun> runs;
    // Indents in character heights of the text: of the first line from the left indent, and of the
    // paragraph's lines from the left edge; of their ends from the right edge.
    double first_indent = 0;
    double left_indent = 0;
    double right_indent = 0;
    // 0 left, 1 centre, 2 right, 3 justified, 4 distributed; none: by the attachment point.
    std::optional<int> alignment;
    bool column_break = false;  // the paragraph starts a new column
};

// The paragraphs of an MTEXT's content written in the entity's character height `height`
// (relative heights multiply it). Never throws: what cannot be read stays as text.
std::vector<MTextParagraph> mtext_paragraphs(std::string_view content, double height = 1.0);

// The runs of a single-line text (TEXT, ATTRIB, ATTDEF) of height `height`: its control codes
// %%c %%d %%p %%% and %%nnn (a character by its code) read, %%u %%o %%k toggling underline,
// overline and strike-through.
std::vector<MTextRun> text_runs(std::string_view text, double height = 1.0);

// The text of a stack written on one line ("1/2").
std::string stack_text(const MTextStack& stack);

}  // namespace dxf
