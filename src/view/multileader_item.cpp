/*
 * Builds the scene item of a multileader as one group: a path of its leader polylines, a filled
 * path of its arrowhead triangles when there are any, its text with an optional rectangle around
 * it, and its block content placed by the block's transform. Each part goes to the group through
 * adopt, and finish is called once they are all in.
 */
#include "multileader_item.h"

#include "core/multileader.h"
#include "core/wireframe.h"

#include "dxf/drawing.h"
#include "dxf/entity.h"

#include <cmath>

namespace korvel {

std::unique_ptr<GroupItem> make_multileader_item(const dxf::Entity& e, TextWidths* widths, const ExpandBlock& expand)
{
    const auto lines = multileader_lines(e);
    if (!lines) return nullptr;
    auto group = std::make_unique<GroupItem>();
    group->adopt(new PathItem(polylines_path(*lines)));
    if (const auto arrows = multileader_arrows(e); !arrows.empty()) {
        QPainterPath heads;
        for (const auto& triangle : arrows) {
            heads.addPolygon(QPolygonF({triangle[0], triangle[1], triangle[2]}));
            heads.closeSubpath();
        }
        auto* item = new PathItem(heads);
        item->setBrush(Qt::SolidPattern);
        group->adopt(item);
    }
    // Declared before the text entity, so it is destroyed after it; multileader_mtext is given it
    // to build the text.
    dxf::Drawing scratch;
    if (const std::unique_ptr<dxf::Entity> text = multileader_mtext(e, scratch)) {
        TextItem* label = create_mtext_item(*text, widths);
        group->adopt(label);
        if (multileader_text_framed(e)) {
            const QTransform placed = GroupItem::content_transform(label);
            // The placement's linear scale: a uniform scale of 2 has determinant 4 and gives 2, so
            // a gap of 0.5 drawing units becomes 0.25 in the label's own units. A degenerate
            // placement gives no gap rather than a division by zero.
            const double scale = std::sqrt(std::abs(placed.determinant()));
            const double gap = scale > 0 ? multileader_text_gap(e) / scale : 0.0;
            const QRectF frame = label->frame().adjusted(-gap, -gap, gap, gap);
            QPainterPath outline;
            outline.addRect(frame);
            group->adopt(new PathItem(placed.map(outline)));
        }
    }
    if (const auto block = multileader_block(e)) {
        auto content = std::make_unique<GroupItem>();
        expand(*content, *block->block);
        content->setTransform(block->placement);
        group->adopt(content.release());
    }
    group->finish();
    return group;
}

}  // namespace korvel
