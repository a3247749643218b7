/*
 * Shows a raster image under the drawing as a scene item that paints from a pyramid of halved
 * copies. It picks the level matching the zoom and draws only the exposed part. load() checks the
 * header size, decodes (at a quarter of the sides for a large image whose format allows it),
 * builds the levels, then replaces the previous item. For a preview, refine() decodes the full
 * image on a side thread and hands its levels back through relay_ in the GUI thread. generation_,
 * bumped by every load and clear, lets a late result for a replaced image be dropped.
 */
#include "underlay.h"

#include "core/calibration.h"

#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QImageReader>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <memory>

namespace korvel {

namespace {

// Paints, of the level of detail nearest above the screen's, only the part exposed: a scan of
// tens of millions of pixels is then drawn in a few milliseconds at any zoom.
// Level k holds the image at 1 / 2^k of its sides; the levels held start at `first`.
class UnderlayItem : public QGraphicsItem {
public:
    UnderlayItem(QSize size, int first, std::vector<QImage> levels) : size_(size)
    {
        set_levels(first, std::move(levels));
        // exposedRect, which paint() clips to, is only filled in when this flag is set.
        setFlag(ItemUsesExtendedStyleOption);
        setAcceptedMouseButtons(Qt::NoButton);
        setAcceptHoverEvents(false);
    }

    void set_levels(int first, std::vector<QImage> levels)
    {
        Q_ASSERT(!levels.empty() && first >= 0);
        first_ = first;
        levels_ = std::move(levels);
        update();
    }
    int first_level() const { return first_; }

    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), QSizeF(size_)); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override
    {
        // Device pixels per full-resolution image pixel. Level k's pixels span 2^k of these, so
        // the floor picks the coarsest level whose pixels span at most one device pixel. Example:
        // at 0.3, log2(3.33) = 1.74 floors to level 1, whose pixels span 0.6 device pixel. Zoomed
        // in past 1, it clamps to first_.
        const double device_per_pixel = QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform());
        if (device_per_pixel <= 0) return;
        const int last = first_ + int(levels_.size()) - 1;
        const int level = std::clamp(int(std::floor(std::log2(1.0 / device_per_pixel))), first_, last);
        const QImage& image = levels_[std::size_t(level - first_)];
        const double step = std::ldexp(1.0, level);
        const QRectF exposed = option->exposedRect.intersected(boundingRect());
        if (exposed.isEmpty()) return;
        // The exposed rectangle in the level's pixels, widened to whole pixels and kept inside the
        // level image; the target scales it back by 2^level. Example: exposed x from 101 to 205 at
        // level 2 gives source columns 25 to 52, drawn over 100 to 208.
        const QRect source = QRectF(exposed.topLeft() / step, exposed.bottomRight() / step)
                                 .toAlignedRect()
                                 .intersected(image.rect());
        if (source.isEmpty()) return;
        const QRectF target(QPointF(source.topLeft()) * step, QSizeF(source.size()) * step);
        painter->save();
        // save and restore keep the smoothing hint from reaching other items' painting.
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter->drawImage(target, image, source);
        painter->restore();
    }

private:
    QSize size_;
    int first_ = 0;
    std::vector<QImage> levels_;
};

// A preview is decoded at 1/2^PREVIEW_LEVEL of each side, so its image is exactly the level of
// that index.
constexpr int PREVIEW_LEVEL = 2;

QImage as_32_bits(QImage image)
{
    // half_size reads each pixel as four 8-bit channels in one 32-bit word, so any other format is
    // converted first. An image already in the wanted format is returned as it is.
    const QImage::Format wanted = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != wanted) image.convertTo(wanted);
    return image;
}

}  // namespace

QImage half_size(const QImage& image)
{
    Q_ASSERT(image.depth() == 32);
    // Sides are rounded up: 5 pixels give 3, and the last output column reads source column 4
    // twice through the clamps below.
    const int w = std::max(1, (image.width() + 1) / 2), h = std::max(1, (image.height() + 1) / 2);
    QImage out(w, h, image.format());
    const int last_x = image.width() - 1, last_y = image.height() - 1;
    for (int y = 0; y < h; ++y) {
        const auto* row0 = reinterpret_cast<const quint32*>(image.constScanLine(std::min(2 * y, last_y)));
        const auto* row1 = reinterpret_cast<const quint32*>(image.constScanLine(std::min(2 * y + 1, last_y)));
        auto* dst = reinterpret_cast<quint32*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int x0 = 2 * x, x1 = std::min(2 * x + 1, last_x);
            const quint32 p[4] = {row0[x0], row0[x1], row1[x0], row1[x1]};
            // Two channels at a time, each in a 16-bit lane wide enough for the sum of four.
            quint32 rb = 0x00020002, ag = 0x00020002;
            // The starting 2 in each lane is half of 4, so the shift by 2 rounds to nearest.
            // Example: 10, 11, 11 and 11 sum to 43, plus 2 is 45, and 45 >> 2 is 11.
            for (quint32 v : p) {
                rb += v & 0x00FF00FF;
                ag += (v >> 8) & 0x00FF00FF;
            }
            // The masks after each shift drop the bits carried down from the lane above.
            dst[x] = ((rb >> 2) & 0x00FF00FF) | (((ag >> 2) & 0x00FF00FF) << 8);
        }
    }
    return out;
}

std::vector<QImage> image_levels(QImage image, int smallest)
{
    std::vector<QImage> levels;
    levels.push_back(std::move(image));
    // Halving stops at the first copy whose longer side is at most `smallest`. Example with 512:
    // 5000 × 3000 gives sides 5000, 2500, 1250, 625 and 313, five levels.
    while (std::max(levels.back().width(), levels.back().height()) > smallest)
        levels.push_back(half_size(levels.back()));
    return levels;
}

BackgroundImage::~BackgroundImage()
{
    // clear() bumps the generation so a pending result is ignored; the wait returns only once the
    // side thread has finished decoding.
    clear();
    if (reading_) reading_->wait();
}

std::optional<QString> BackgroundImage::load(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    // The size comes from the file's header, before decoding, so an oversized image is refused
    // without being allocated; it is the size before any turn the file asks for.
    const QSize size = reader.size();
    if (!reader.canRead() || !size.isValid())
        return QString::fromUtf8("Image illisible ou format non reconnu : %1").arg(path);
    // The products are in 64 bits, as two int sides can overflow int.
    if (qint64(size.width()) * size.height() > UNDERLAY_MAX_PIXELS)
        return QString::fromUtf8("Image trop grande : %1 × %2 pixels (au plus %3 millions de pixels).")
            .arg(size.width())
            .arg(size.height())
            .arg(UNDERLAY_MAX_PIXELS / 1'000'000);
    // Qt refuses by default an image of more than 256 Mo once decoded; the limit above is ours.
    const int needed_mb = int(UNDERLAY_MAX_PIXELS * 4 / (1024 * 1024)) + 1;
    // Example: 120 000 000 pixels × 4 bytes is 457.8 Mo, so the limit becomes 458. A higher limit
    // already set is kept.
    if (QImageReader::allocationLimit() < needed_mb) QImageReader::setAllocationLimit(needed_mb);
    // Example: a 6000 × 4000 image (24 million pixels) in a format that decodes at a reduced size
    // is read at 1500 × 1000 and shown as level 2 while refine() reads the rest.
    const bool preview = qint64(size.width()) * size.height() > UNDERLAY_PREVIEW_ABOVE &&
                         reader.supportsOption(QImageIOHandler::ScaledSize);
    const int first = preview ? PREVIEW_LEVEL : 0;
    if (preview) {
        const int divisor = 1 << PREVIEW_LEVEL;
        reader.setScaledSize(QSize((size.width() + divisor - 1) / divisor, (size.height() + divisor - 1) / divisor));
    }
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return QString::fromUtf8("Image illisible : %1 (%2)").arg(path, reader.errorString());

    // The image's own size, turned as the file asks.
    QSize full = image.size();
    // A preview's decoded image is a quarter size, so the item's full extent is the header size
    // instead, swapped when the file asks for a quarter turn.
    if (preview) {
        full = size;
        if (reader.transformation() & QImageIOHandler::TransformationRotate90) full.transpose();
    }
    const int height = full.height();
    auto* item = new UnderlayItem(full, first, image_levels(as_32_bits(std::move(image))));
    // The previous image goes only now, after a successful read, so a refused or failed load
    // leaves it in place.
    clear();
    item->setZValue(Z);
    item->setOpacity(OPACITY);
    // Image rows run downward, drawing y upward: the first row lies at the top, y = height.
    item->setTransform(QTransform(1, 0, 0, -1, 0, height));
    scene_->addItem(item);
    item_ = item;
    path_ = path;
    // refine() runs after item_ and this load's generation are set, and it captures that
    // generation.
    if (preview) refine(path);
    return std::nullopt;
}

void BackgroundImage::refine(const QString& path)
{
    // Shared by the thread, which fills it, and the finished handler, which takes from it. A
    // failed read leaves it empty and the preview stays.
    auto levels = std::make_shared<std::vector<QImage>>();
    QThread* thread = QThread::create([path, levels] {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        QImage image;
        if (reader.read(&image) && !image.isNull()) *levels = image_levels(as_32_bits(std::move(image)));
    });
    const quint64 generation = generation_;
    // With relay_ as context, the handler runs in relay_'s thread, and the connection goes away
    // with relay_.
    QObject::connect(thread, &QThread::finished, &relay_, [this, levels, generation] {
        if (generation != generation_ || !item_ || levels->empty()) return;
        static_cast<UnderlayItem*>(item_)->set_levels(0, std::move(*levels));
    });
    // The thread deletes itself when done; reading_ is a QPointer, so it reads null afterwards.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // One side thread at a time: a load that follows waits for the previous one's reading.
    if (reading_) reading_->wait();
    reading_ = thread;
    // Low priority keeps the full decoding behind the GUI thread.
    thread->start(QThread::LowPriority);
}

std::optional<int> BackgroundImage::finest_level() const
{
    if (!item_) return std::nullopt;
    return static_cast<const UnderlayItem*>(item_)->first_level();
}

void BackgroundImage::clear()
{
    // Bumped even without an image, so a side thread's result is dropped after any clear.
    ++generation_;
    if (!item_) return;
    if (item_->scene()) item_->scene()->removeItem(item_);
    delete item_;
    item_ = nullptr;
    path_.reset();
}

bool BackgroundImage::calibrate(QPointF a, QPointF b, double real_distance)
{
    if (!item_) return false;
    const std::optional<QTransform> scaling = calibration_transform(a, b, real_distance);
    if (!scaling) return false;
    // In a Qt product the left factor applies first. The new scaling therefore acts in drawing
    // coordinates, on top of the flip and any earlier calibrations.
    item_->setTransform(item_->transform() * *scaling);
    return true;
}

QRectF BackgroundImage::scene_rect() const { return item_ ? item_->sceneBoundingRect() : QRectF(); }

std::optional<QPointF> BackgroundImage::image_point(QPointF drawing_point) const
{
    if (!item_) return std::nullopt;
    // Mapping through the inverse of the item's transform gives full-resolution pixel coordinates,
    // whatever level is shown.
    return item_->mapFromScene(drawing_point);
}

}  // namespace korvel
