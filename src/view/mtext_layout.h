// The layout of a multi-line text's paragraphs into lines of styled pieces: words wrapped to the
// reference width, paragraphs indented and aligned, lines spaced by their tallest letters,
// stacked fractions and tolerances set one part above the other, columns side by side.
#pragma once

#include "text_item.h"

#include "dxf/mtext_format.h"

#include <functional>
#include <optional>
#include <vector>

namespace korvel {

struct MTextFrame {
    double height = 1;          // the text's character height, in drawing units
    double wrap_width = 0;      // the reference width in drawing units; 0: lines are not wrapped
    double line_spacing = 1;    // factor of the pitch between lines
    bool exact_spacing = false; // every line at the pitch of the text's height, whatever its letters
    int column = 0;             // the attachment's side: 0 left, 1 centre, 2 right
    TextFace face;              // the text style's face
    // Columns side by side, each `column_width` wide (drawing units) and `gutter` apart; a column
    // ends at a column break or, when `column_height` is set, where its lines reach it.
    double column_width = 0;
    double gutter = 0;
    double column_height = 0;
};

// The colour of a run's style; none: the item's.
using RunColor = std::function<std::optional<QColor>(const dxf::MTextStyle&)>;

// The pieces of the text in the layout coordinates of a TextItem: the first line's capitals
// reach up to where a single-line text's do, the text's height measures TextItem::cap_height().
TextContent layout_mtext(const std::vector<dxf::MTextParagraph>& paragraphs, const MTextFrame& frame,
                         TextWidths& widths, const RunColor& color, const std::function<TextFace(const dxf::MTextStyle&)>& face);

// The size of the parts of a stack next to the text around it.
inline constexpr double STACK_SCALE = 0.7;

}  // namespace korvel
