// Where a text stands on the drawing: pure computations from what a text entity says of its
// placement to the transform that puts its letters there. A text's own space has x along the
// baseline from the start of its first line, y up, and its capitals 1 tall.
#pragma once

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <functional>
#include <optional>

namespace korvel {

// The placement of a single-line text as its entity gives it.
struct TextLinePlacement {
    QPointF first;                  // the insertion point
    std::optional<QPointF> second;  // the alignment point, used when the text is justified
    double height = 1;              // of the capitals
    double width_factor = 1;
    double rotation = 0;            // degrees counter-clockwise
    double oblique = 0;             // degrees the letters lean right of upright
    int horizontal = 0;             // 0 left, 1 centre, 2 right, 3 aligned, 4 middle, 5 fit
    int vertical = 0;               // 0 baseline, 1 bottom, 2 middle, 3 top
    bool backward = false;          // mirrored left to right
    bool upside_down = false;       // mirrored top to bottom
};

// The transform from a text's own space to the drawing. `advance`: the length of the text in its
// own space at width factor 1; `descent`: how far its font reaches below the baseline, in the
// same units. Aligned and fit texts span from the insertion point to the alignment point, the
// first by its height, the second by its width.
QTransform text_line_transform(const TextLinePlacement& placement, double advance, double descent);

// The transform from a font's layout coordinates (x right, y down, the first baseline at
// `ascent`) to a text's own space, for a font whose capitals are `cap_height` tall.
QTransform font_to_text_space(double ascent, double cap_height);

// A paragraph broken between words into lines that each fit `width` as `measure` gives their
// lengths; a word longer than the width stands alone on its line.
QStringList wrap_paragraph(const QString& paragraph, double width, const std::function<double(const QString&)>& measure);

}  // namespace korvel
