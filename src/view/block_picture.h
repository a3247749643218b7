// A small picture of a block's content, drawn by the same items as the canvas draws entities,
// in one colour on a plain ground, fitted and centred in the picture.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

namespace dxf { class Layout; }

namespace korvel {

// An empty block, or one whose content cannot be drawn, gives the ground alone.
QImage block_picture(const dxf::Layout& block, QSize size, const QColor& ink, const QColor& paper);

}  // namespace korvel
