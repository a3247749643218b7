/*
 * Draws raster images and wipeouts as scene items whose shape is the entity's closed boundary.
 * make_raster_item reads the placement and flags from the entity and, except for wipeouts, looks
 * for the picture file through find_picture; paint then either fills the boundary with the
 * background, or draws the picture clipped to it, and adds the outline when the frame is on.
 */
#include "raster_item.h"

#include "theme.h"

#include "dxf/entity.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

namespace korvel {

namespace {

QPainterPath outline(const std::vector<QPointF>& boundary)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(boundary.begin(), boundary.end())));
    path.closeSubpath();
    return path;
}

}  // namespace

// An image whose picture was not found still shows its outline, so that it is not invisible.
RasterItem::RasterItem(const RasterPlace& place, bool wipeout, bool frame, std::shared_ptr<const QImage> picture)
    : PathItem(outline(place.boundary)), place_(place), wipeout_(wipeout),
      frame_(frame || (!wipeout && !picture)), picture_(std::move(picture))
{
}

std::unique_ptr<RasterItem> RasterItem::clone() const
{
    // The picture is shared through the shared pointer and not copied; the pen is copied too, so
    // the clone draws its frame the same way.
    auto copy = std::make_unique<RasterItem>(place_, wipeout_, frame_, picture_);
    copy->setPen(pen());
    return copy;
}

void RasterItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QPainterPath& area = path();
    if (wipeout_) {
        painter->fillPath(area, theme::color("background"));
    } else if (picture_) {
        painter->save();
        painter->setClipPath(area, Qt::IntersectClip);
        // Combined with the item's transform, so the image's pixel rectangle below lands on the
        // placement in drawing units.
        painter->setTransform(place_.pixels_to_drawing, true);
        painter->drawImage(QRectF(QPointF(0, 0), place_.size), *picture_);
        // Restores the clip and transform before the frame is drawn, so the outline is not clipped
        // and is drawn in drawing units.
        painter->restore();
    }
    if (!frame_) return;
    painter->setPen(pen());
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(area);
}

std::unique_ptr<RasterItem> make_raster_item(const dxf::Entity& e, const QString& folder)
{
    const std::optional<RasterPlace> place = raster_place(e);
    if (!place) return nullptr;
    const bool wipeout = e.type() == "WIPEOUT";
    std::shared_ptr<const QImage> picture;
    if (!wipeout)
        if (const auto name = image_file_name(e)) picture = find_picture(*name, folder);
    return std::make_unique<RasterItem>(*place, wipeout, raster_frame_shown(e), std::move(picture));
}

std::shared_ptr<const QImage> find_picture(const std::string& name, const QString& folder)
{
    if (folder.isEmpty()) return nullptr;
    QString written = QString::fromStdString(name);
    // Written on another system, its folders may be separated the other way.
    written.replace('\\', '/');
    const QDir dir(folder);
    QStringList candidates;
    if (QFileInfo(written).isRelative()) candidates << dir.filePath(written);
    // The bare file name beside the drawing is tried last: "img/a.png" tries folder/img/a.png and
    // then folder/a.png, while an absolute "/plans/a.png" tries only folder/a.png.
    candidates << dir.filePath(written.section('/', -1));
    for (const QString& path : candidates) {
        if (!QFileInfo(path).isFile()) continue;
        QImageReader reader(path);
        QImage image = reader.read();
        // A file that does not decode is passed over for the next candidate.
        if (!image.isNull()) return std::make_shared<const QImage>(std::move(image));
    }
    return nullptr;
}

}  // namespace korvel
