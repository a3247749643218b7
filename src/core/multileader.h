// What a multileader (MULTILEADER) shows besides its leader lines (wireframe.h): an arrowhead at
// the start of each line, and its content, a multi-line text or a block.
#pragma once

#include <QPointF>
#include <QTransform>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace dxf {
class Drawing;
class Entity;
class Layout;
}  // namespace dxf

namespace korvel {

// The closed arrowheads, one triangle per leader line: its tip at the line's first vertex,
// pointing away from the second, as long as the multileader's arrowhead size and a third as wide.
std::vector<std::array<QPointF, 3>> multileader_arrows(const dxf::Entity& e);

// The text content as the multi-line text it stands for (position, height, width, direction,
// attachment and contents), made in `scratch`: the multileader's own drawing is left untouched,
// as several threads may read it. Its strings are the multileader's: it must not outlive it.
// None when the multileader holds no text.
std::unique_ptr<dxf::Entity> multileader_mtext(const dxf::Entity& e, dxf::Drawing& scratch);

// Whether the text content is framed (group 292 of the multileader itself), and the gap its
// frame keeps about the text (the landing gap, group 145 of the content).
bool multileader_text_framed(const dxf::Entity& e);
double multileader_text_gap(const dxf::Entity& e);

// The block content: the block and where the multileader places it.
struct MultileaderBlock {
    const dxf::Layout* block = nullptr;
    QTransform placement;
};
std::optional<MultileaderBlock> multileader_block(const dxf::Entity& e);

}  // namespace korvel
