// Entities of the kinds other programs write, made of their tags, for the tests of the layers
// that read and draw them; and comparisons of the points read from them.
#pragma once

#include "dxf/types.h"

#include <QPointF>
#include <QString>

#include <cstdint>
#include <vector>

namespace dxf { class Entity; }

namespace korvel {
class Document;
}

namespace korvel::test {

dxf::Tag real(int code, double value);
dxf::Tag integer(int code, std::int64_t value);
// `value` must outlive the tag (a literal, or a string kept by the test).
dxf::Tag text(int code, const char* value);
// The point's x, y and z (0) under `code`, `code` + 10 and `code` + 20.
void point(std::vector<dxf::Tag>& tags, int code, QPointF p);

// Whether the points are the expected ones in order, each within 1e-9.
bool same_points(const std::vector<QPointF>& got, const std::vector<QPointF>& expected);
// "(x, y) (x, y) ...", for failure messages.
QString shown(const std::vector<QPointF>& points);

struct MultileaderContent {
    bool text = true;
    // The handle of the block record of a block content.
    const char* block = nullptr;
    // The text framed, 0.5 from it.
    bool framed = false;
};

// A multileader in the model space as writers lay it out: the context (scale, content base, text
// height, arrowhead size 4, then the content: the text "Repère A" at (20, 10) attached by its
// top left and read upward, or the block at (30, 40) scaled 2 and turned a quarter), one leader
// landing at (10, 8) with a dogleg 8 long to the right and one line from (0, 0) through (5, 5), then the entity's own values,
// which repeat some codes of the context.
dxf::Entity* add_multileader(Document& d, MultileaderContent content);

}  // namespace korvel::test
