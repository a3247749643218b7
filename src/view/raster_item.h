// The item of an image or a wipeout. A wipeout hides what lies under it with the view's
// background; an image shows its picture when the file was found. The frame is drawn when the
// drawing shows frames, and always for an image whose picture is missing, which would otherwise
// show nothing.
#pragma once

#include "entity_items.h"

#include "core/raster.h"

#include <QImage>

#include <memory>

namespace korvel {

class RasterItem : public PathItem {
public:
    // `picture`: the image's picture, none for a wipeout or a picture not found.
    RasterItem(const RasterPlace& place, bool wipeout, bool frame, std::shared_ptr<const QImage> picture);
    std::unique_ptr<RasterItem> clone() const;
    bool wipeout() const { return wipeout_; }
    bool frame_shown() const { return frame_; }
    bool has_picture() const { return picture_ != nullptr; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    RasterPlace place_;
    bool wipeout_;
    bool frame_;
    std::shared_ptr<const QImage> picture_;
};

// The item of an image or a wipeout, its picture looked for in `folder`; none for other entities.
std::unique_ptr<RasterItem> make_raster_item(const dxf::Entity& e, const QString& folder);

// The picture an image names, looked for beside the drawing only: the name taken relative to
// `folder`, then its last part alone in `folder`. None when neither is a readable picture.
std::shared_ptr<const QImage> find_picture(const std::string& name, const QString& folder);

}  // namespace korvel
