/*
 * Renders a block's entities into an image, using the same item builder and styling as the canvas
 * but in a single ink colour. The items are gathered in one group flipped on y, and the group's
 * scene bounds are rendered into the picture inside a small margin with the proportions kept. An
 * entity whose item cannot be built is reported and left out, so the other entities still appear.
 */
#include "block_picture.h"

#include "entity_items.h"
#include "entity_style.h"
#include "scene_build.h"

#include "dxf/drawing.h"

#include <QGraphicsItemGroup>
#include <QGraphicsScene>
#include <QPainter>

#include <algorithm>
#include <exception>

namespace korvel {

QImage block_picture(const dxf::Layout& block, QSize size, const QColor& ink, const QColor& paper)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(paper);
    // A scene of its own, destroyed on return, so nothing is shared with the canvas's scene.
    QGraphicsScene scene;
    // Drawing coordinates have y up, the picture y down.
    auto* content = new QGraphicsItemGroup;
    content->setTransform(QTransform::fromScale(1, -1));
    scene.addItem(content);
    QPen pen(ink, 1.2);
    pen.setCosmetic(true);
    const StyleOptions style;
    // One BlockContents is passed to every build in this block, so all the entity items of the
    // picture share it.
    BlockContents shared;
    for (const dxf::Entity* e : block.entities()) {
        try {
            if (QGraphicsItem* item = build_entity_item(*e, style, &shared)) {
                style_item(item, pen, ink, false);
                content->addToGroup(item);
            }
        } catch (const std::exception& error) {
            report_failure(*e, error.what());
        }
    }
    const QRectF extent = content->sceneBoundingRect();
    // Only an extent flat in both directions is dropped: a horizontal line (width 100, height 0)
    // still goes on to be drawn.
    if (extent.width() <= 0 && extent.height() <= 0) return image;
    const double margin = 3.0;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // For a 64 by 64 picture the target is the 58 by 58 square starting at (3, 3).
    const QRectF target(margin, margin, size.width() - 2 * margin, size.height() - 2 * margin);
    // A line alone is as thin as its pen: keep the extent at least a few units wide both ways.
    const double pad = std::max(extent.width(), extent.height()) * 0.02;
    scene.render(&painter, target, extent.adjusted(-pad, -pad, pad, pad), Qt::KeepAspectRatio);
    return image;
}

}  // namespace korvel
