/*
 * Lays out parsed MTEXT paragraphs into the lines, fragments and rules of a TextContent, in layout
 * units where capitals of the frame's height are TextItem::cap_height() tall. Layout::run cuts
 * each paragraph into measured pieces (words, space runs, tabs, stacks) and breaks them greedily
 * into lines against the wrap width and indents. place then gives each line a baseline and column,
 * and put_line turns it into fragments, merging neighbours of equal style and adding underline,
 * overline, strike and stack rules. Layout holds references to the caller's frame, width measurer
 * and colour and face functions, so it lives only within one layout_mtext call.
 */
#include "mtext_layout.h"

#include "dxf/entities.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace korvel {

namespace {

// The line pitch as other programs space lines: below a line's capitals two thirds of their
// height, then the next line's capitals.
constexpr double kBelow = dxf::MTEXT_LINE_PITCH - 1.0;
// Tab stops every four character heights.
constexpr double kTabStop = 4.0;

QString qstring(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// A word, a run of spaces or a tab, in one style, or a stack.
struct Piece {
    QString text;
    const dxf::MTextRun* run = nullptr;
    bool space = false;
    bool tab = false;
    double width = 0;
};

class Layout {
public:
    // unit_ turns drawing units into layout units: frame height 2.5 makes one unit cap_height/2.5;
    // a zero or negative height counts as 1.
    Layout(const MTextFrame& frame, TextWidths& widths, const RunColor& color,
           const std::function<TextFace(const dxf::MTextStyle&)>& face)
        : frame_(frame), widths_(widths), color_(color), face_(face),
          unit_(TextItem::cap_height() / (frame.height > 0 ? frame.height : 1.0))
    {
    }

    TextContent run(const std::vector<dxf::MTextParagraph>& paragraphs)
    {
        // A column width, when set, wraps instead of the frame's wrap width; zero or less means no
        // wrapping.
        const double wrap = (frame_.column_width > 0 ? frame_.column_width : frame_.wrap_width) * unit_;
        std::vector<Line> lines;
        for (const dxf::MTextParagraph& p : paragraphs) {
            // Indents are in layout capitals, not scaled by the frame's height.
            const double first = (p.left_indent + p.first_indent) * TextItem::cap_height();
            const double left = p.left_indent * TextItem::cap_height();
            const double right = p.right_indent * TextItem::cap_height();
            // Spaces split pieces only when the paragraph may wrap.
            std::vector<std::vector<Piece>> broken = break_lines(pieces(p, wrap > 0), wrap, first, left, right);
            for (std::size_t i = 0; i < broken.size(); ++i) {
                Line line;
                line.pieces = std::move(broken[i]);
                line.indent = i == 0 ? first : left;
                line.right = right;
                line.alignment = p.alignment;
                line.column_break = i == 0 && p.column_break;
                // A paragraph without runs gets its line height from the frame, through cap_of.
                line.paragraph_style = p.runs.empty() ? nullptr : &p.runs.front().style;
                lines.push_back(std::move(line));
            }
        }
        place(lines, wrap);
        return std::move(content_);
    }

private:
    struct Line {
        std::vector<Piece> pieces;
        double indent = 0, right = 0;
        std::optional<int> alignment;
        bool column_break = false;
        const dxf::MTextStyle* paragraph_style = nullptr;
    };

    TextFace face_of(const dxf::MTextStyle& style) const
    {
        TextFace f = face_(style);
        // Tracking comes from the style, whatever the face function returns.
        f.tracking = style.tracking;
        return f;
    }

    // Of the font's size, for capitals as tall as the style says.
    double font_scale(const dxf::MTextStyle& style, const TextFace& face) const
    {
        // Style height 2.5 at unit_ C/2.5 wants capitals C tall; a face whose capitals measure 14
        // scales by C/14.
        return style.height * unit_ / widths_.metrics(face).cap_height;
    }

    double text_width(const QString& text, const dxf::MTextStyle& style) const
    {
        const TextFace face = face_of(style);
        return widths_.width(text, face) * font_scale(style, face) * style.width;
    }

    double stack_width(const dxf::MTextRun& run) const
    {
        dxf::MTextStyle part = run.style;
        part.height *= STACK_SCALE;
        const double top = text_width(qstring(run.stack->top), part), bottom = text_width(qstring(run.stack->bottom), part);
        // A diagonal fraction sets its parts side by side with 0.4 capitals between them for the
        // slash; other stacks are as wide as their wider part.
        if (run.stack->kind == '#') return top + bottom + run.style.height * unit_ * 0.4;
        return std::max(top, bottom);
    }

    // The paragraph cut at its spaces (when it may wrap) and tabs.
    std::vector<Piece> pieces(const dxf::MTextParagraph& p, bool words) const
    {
        std::vector<Piece> out;
        for (const dxf::MTextRun& run : p.runs) {
            if (run.stack) {
                out.push_back({{}, &run, false, false, stack_width(run)});
                continue;
            }
            const QString text = qstring(run.text);
            qsizetype i = 0;
            while (i < text.size()) {
                const bool tab = text[i] == '\t';
                const bool space = words && text[i] == ' ';
                qsizetype j = i + 1;
                if (!tab)
                    while (j < text.size() && text[j] != '\t' && (words ? (text[j] == ' ') == space : true)) ++j;
                // A tab is flagged as a space too, so break_lines treats it as a gap; its width is
                // set later from where it falls.
                Piece piece{text.mid(i, j - i), &run, space || tab, tab, 0};
                if (!tab) piece.width = text_width(piece.text, run.style);
                out.push_back(std::move(piece));
                i = j;
            }
        }
        return out;
    }

    double tab_stop(const Piece& tab, double x) const
    {
        const double stop = kTabStop * tab.run->style.height * unit_;
        // The next stop strictly after x; the 1e-9 absorbs rounding so x just under a stop counts
        // as on it. With stops every 10, x 10 or 9.9999999999 gives 20 and x 9.9 gives 10.
        return (std::floor(x / stop + 1e-9) + 1) * stop;
    }

    // Greedy: each line takes words while they fit; a word wider than the line stands alone.
    std::vector<std::vector<Piece>> break_lines(std::vector<Piece> all, double wrap, double first, double left,
                                                double right) const
    {
        std::vector<std::vector<Piece>> lines(1);
        double x = 0;
        std::vector<Piece> gap, word;
        auto flush = [&] {
            if (word.empty()) return;
            double gx = x;
            for (const Piece& g : gap) gx = g.tab ? tab_stop(g, gx) : gx + g.width;
            double w = 0;
            for (const Piece& p : word) w += p.width;
            // The room differs between the paragraph's first line and later ones.
            const double room = wrap - right - (lines.size() == 1 ? first : left);
            // A word breaks to a new line only when wrapping, the line holds something and gap
            // plus word overflow, and the gap is dropped at the break; a word wider than the room
            // thus stands alone instead of leaving an empty line.
            if (wrap > 0 && !lines.back().empty() && gx + w > room + 1e-9) {
                lines.emplace_back();
                gx = 0;
                gap.clear();
            }
            for (Piece& g : gap) lines.back().push_back(std::move(g));
            for (Piece& p : word) lines.back().push_back(std::move(p));
            x = gx + w;
            gap.clear();
            word.clear();
        };
        for (Piece& p : all) {
            if (p.space) {
                // Spaces before the first word are kept: they indent it.
                flush();
                gap.push_back(std::move(p));
            } else {
                word.push_back(std::move(p));
            }
        }
        flush();
        // A paragraph of spaces only keeps them on its single line; spaces after the last word are
        // dropped.
        if (lines.back().empty() && !gap.empty() && lines.size() == 1)
            for (Piece& g : gap) lines.back().push_back(std::move(g));
        return lines;
    }

    double cap_of(const Line& line) const
    {
        double cap = 0;
        for (const Piece& p : line.pieces) cap = std::max(cap, p.run->style.height * unit_);
        if (cap > 0) return cap;
        // A line without pieces takes its paragraph's first style height, or the frame's.
        return (line.paragraph_style ? line.paragraph_style->height : frame_.height) * unit_;
    }

    // The widths of the pieces with the tabs measured where they fall.
    double measure(std::vector<Piece>& pieces) const
    {
        double x = 0;
        for (Piece& p : pieces) {
            // x starts at 0 on each line, so tab stops count from the line's indent.
            if (p.tab) p.width = tab_stop(p, x) - x;
            x += p.width;
        }
        // Spaces at the end of a line take no room.
        for (auto it = pieces.rbegin(); it != pieces.rend() && it->space; ++it) x -= it->width;
        return x;
    }

    void place(std::vector<Line>& lines, double wrap)
    {
        std::vector<double> widths;
        double box = wrap;
        for (Line& line : lines) {
            widths.push_back(measure(line.pieces));
            // Without wrapping, the box grows to the widest line with its indents.
            if (wrap <= 0) box = std::max(box, line.indent + widths.back() + line.right);
        }
        const double column_height = frame_.column_height * unit_;
        const double column_step = (frame_.column_width + frame_.gutter) * unit_;
        int column = 0;
        double baseline = 0, previous_cap = 0, right_edge = box;
        bool column_start = true;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            Line& line = lines[i];
            const double cap = cap_of(line);
            // A column's first line sits one capital down. After that, exact spacing steps a fixed
            // pitch; otherwise the previous line's gap below its capitals plus this line's
            // capitals, times the spacing factor: previous cap 10, cap 12, factor 1 gives baseline
            // + kBelow×10 + 12.
            double next = column_start ? cap : baseline + frame_.line_spacing * (frame_.exact_spacing ? dxf::MTEXT_LINE_PITCH * TextItem::cap_height() : kBelow * previous_cap + cap);
            const bool overflows = column_step > 0 && column_height > 0 && !column_start && next > column_height + 1e-9;
            // A column only moves on when columns have a step, on a column-break paragraph or when
            // the baseline passes the column height; a column's first line never moves on.
            if (column_step > 0 && !column_start && (line.column_break || overflows)) {
                ++column;
                next = cap;
            }
            column_start = false;
            baseline = next;
            previous_cap = cap;
            // A paragraph alignment of 0 to 2 is used, a greater one counts as 0, and without one
            // the frame's `column` value is taken.
            const int alignment = line.alignment && *line.alignment <= 2 ? *line.alignment : line.alignment ? 0 : frame_.column;
            const double room = box - line.indent - line.right;
            // Each alignment step moves the line by half the free room: room 100, width 60,
            // alignment 2 shifts it by 40.
            const double start = column * column_step + line.indent + (room - widths[i]) * 0.5 * alignment;
            right_edge = std::max(right_edge, column * column_step + box);
            put_line(line, start, top_ + baseline, widths[i], cap);
            bottom_ = std::max(bottom_, baseline);
        }
        // Without lines the frame is one frame height tall.
        if (lines.empty()) bottom_ = frame_.height * unit_;
        // bottom_, the lowest baseline, is the rectangle's height measured from top_.
        content_.frame = QRectF(0, top_, right_edge, bottom_);
    }

    void put_line(const Line& line, double start, double baseline, double width, double cap)
    {
        // The line's text holds the plain characters, tabs and stacks' text, for uses beyond
        // drawing.
        TextLine out{{}, start, width, baseline, cap};
        double x = start;
        std::optional<TextFragment> pending;
        const dxf::MTextStyle* pending_style = nullptr;
        auto close = [&] {
            if (pending) {
                decorate(*pending_style, pending->origin.x(), pending->origin.x() + pending->advance, baseline);
                content_.fragments.push_back(std::move(*pending));
            }
            pending.reset();
        };
        for (const Piece& p : line.pieces) {
            const dxf::MTextStyle& style = p.run->style;
            if (p.run->stack) {
                close();
                out.text += qstring(dxf::stack_text(*p.run->stack));
                stack(*p.run, x, baseline, p.width);
                decorate(style, x, x + p.width, baseline);
            } else if (p.tab) {
                close();
                out.text += '\t';
            } else {
                // No-break spaces become plain spaces in the line's text; the fragments keep them.
                out.text += QString(p.text).replace(QChar(0xA0), ' ');
                // Neighbouring pieces of equal style, spaces included, merge into one fragment,
                // decorated once over its whole advance when it closes.
                if (pending && pending_style && *pending_style == style) {
                    pending->text += p.text;
                    pending->advance += p.width;
                } else {
                    close();
                    pending = fragment(p.text, style, QPointF(x, baseline), p.width);
                    pending_style = &style;
                }
            }
            x += p.width;
        }
        close();
        content_.lines.push_back(std::move(out));
    }

    // The oblique angle is clamped to ±85° before its tangent is taken, so the shear stays finite.
    TextFragment fragment(const QString& text, const dxf::MTextStyle& style, QPointF origin, double advance) const
    {
        const TextFace face = face_of(style);
        return TextFragment{text,
                            origin,
                            advance,
                            font_scale(style, face),
                            style.width,
                            std::tan(std::clamp(style.oblique, -85.0, 85.0) * std::numbers::pi / 180),
                            face,
                            color_ ? color_(style) : std::nullopt};
    }

    void rule(const dxf::MTextStyle& style, QPointF a, QPointF b)
    {
        // Rules are 7% of the capital height thick.
        content_.rules.push_back({QLineF(a, b), style.height * unit_ * 0.07, color_ ? color_(style) : std::nullopt});
    }

    void decorate(const dxf::MTextStyle& style, double from, double to, double baseline)
    {
        const double cap = style.height * unit_;
        // y grows downward: the underline a quarter capital below the baseline, the overline a
        // quarter above the capitals, the strike at half their height.
        if (style.underline) rule(style, QPointF(from, baseline + cap * 0.25), QPointF(to, baseline + cap * 0.25));
        if (style.overline) rule(style, QPointF(from, baseline - cap * 1.25), QPointF(to, baseline - cap * 1.25));
        if (style.strike) rule(style, QPointF(from, baseline - cap * 0.5), QPointF(to, baseline - cap * 0.5));
    }

    // Fractions: the parts centred over and under a bar at half the capitals. Tolerances: the
    // parts from the left, the upper one's capitals level with the text's. Diagonal fractions:
    // the upper part raised, a slash, the lower part on the baseline.
    void stack(const dxf::MTextRun& run, double x, double baseline, double width)
    {
        const dxf::MTextStyle& style = run.style;
        dxf::MTextStyle part = style;
        part.height *= STACK_SCALE;
        const double cap = style.height * unit_, small = part.height * unit_;
        const QString top = qstring(run.stack->top), bottom = qstring(run.stack->bottom);
        const double wt = text_width(top, part), wb = text_width(bottom, part);
        auto add = [&](const QString& text, double at, double line, double w) {
            content_.fragments.push_back(fragment(text, part, QPointF(at, line), w));
        };
        switch (run.stack->kind) {
        case '/': {
            // The bar at half the capitals; the upper part's baseline 0.2 capitals above it, the
            // lower part's capitals 0.2 below.
            const double bar = baseline - cap * 0.5;
            add(top, x + (width - wt) / 2, bar - cap * 0.2, wt);
            add(bottom, x + (width - wb) / 2, bar + cap * 0.2 + small, wb);
            rule(style, QPointF(x, bar), QPointF(x + width, bar));
            break;
        }
        case '#': {
            const double gap = width - wt - wb;
            add(top, x, baseline - cap + small, wt);
            // The slash spans 10% to 90% of the gap, from the baseline up to the capitals.
            rule(style, QPointF(x + wt + gap * 0.1, baseline), QPointF(x + wt + gap * 0.9, baseline - cap));
            add(bottom, x + wt + gap, baseline, wb);
            break;
        }
        default: {
            const double upper = baseline - cap + small;
            add(top, x, upper, wt);
            // The lower part's baseline 1.4 small heights below the upper one's.
            add(bottom, x, upper + small * 1.4, wb);
            break;
        }
        }
    }

    const MTextFrame& frame_;
    TextWidths& widths_;
    const RunColor& color_;
    const std::function<TextFace(const dxf::MTextStyle&)>& face_;
    const double unit_;  // layout units per drawing unit
    // The first baseline stands where a single-line text's does.
    const double top_ = TextItem::ascent() - TextItem::cap_height();
    double bottom_ = 0;
    TextContent content_;
};

}  // namespace

TextContent layout_mtext(const std::vector<dxf::MTextParagraph>& paragraphs, const MTextFrame& frame, TextWidths& widths,
                         const RunColor& color, const std::function<TextFace(const dxf::MTextStyle&)>& face)
{
    return Layout(frame, widths, color, face).run(paragraphs);
}

}  // namespace korvel
