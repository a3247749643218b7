// The image traced over (a scanned plan): drawn beneath every entity, calibrated to the
// drawing's units, never part of the drawing itself (not saved, dropped with the drawing).
#pragma once

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

class QGraphicsItem;
class QGraphicsScene;
class QThread;

namespace korvel {

// The largest image taken, in pixels: beyond it the levels kept for display would not fit in
// the memory of an ordinary workstation.
inline constexpr qint64 UNDERLAY_MAX_PIXELS = 120'000'000;

// An image at half its width and height (rounded up), each pixel the mean of the four it covers;
// a last odd row or column is averaged with itself. The image is 32 bits per pixel.
QImage half_size(const QImage& image);
// The image and its successive halves, down to one whose sides are at most `smallest` pixels.
std::vector<QImage> image_levels(QImage image, int smallest = 512);

// Above this many pixels, an image whose format can be decoded at a reduced size (JPEG) is first
// shown from a decoding at a quarter of its sides, and its full resolution follows from a side
// thread: a scan of tens of millions of pixels is on screen, to be calibrated and traced, in a
// fraction of its full decoding time.
inline constexpr qint64 UNDERLAY_PREVIEW_ABOVE = 16'000'000;

class BackgroundImage {
public:
    explicit BackgroundImage(QGraphicsScene* scene) : scene_(scene) {}
    // Waits for the side thread still reading a full resolution.
    ~BackgroundImage();
    BackgroundImage(const BackgroundImage&) = delete;
    BackgroundImage& operator=(const BackgroundImage&) = delete;

    static constexpr double OPACITY = 0.55;
    static constexpr double Z = -1000;

    // Reads the image and shows it one pixel per drawing unit, upright, its bottom-left corner at
    // the origin, in place of the previous one. None when done; otherwise why it was refused (a
    // French sentence), and the previous image stays.
    std::optional<QString> load(const QString& path);
    void clear();
    bool is_loaded() const { return item_ != nullptr; }
    // Scales the image about `a` so that the image points under `a` and `b` end up
    // `real_distance` apart in drawing units. Calibrations accumulate.
    bool calibrate(QPointF a, QPointF b, double real_distance);
    // The image's rectangle in drawing coordinates; empty without an image.
    QRectF scene_rect() const;
    // The image pixel at a drawing point (image coordinates: x right, y down).
    std::optional<QPointF> image_point(QPointF drawing_point) const;
    const std::optional<QString>& path() const { return path_; }
    QGraphicsItem* item() const { return item_; }
    // The finest level of detail shown: 0 for the image's own pixels, 2 while a preview at a
    // quarter of its sides waits for them; none without an image.
    std::optional<int> finest_level() const;

private:
    // Decodes the full image on a side thread and gives its levels to the item shown, if it is
    // still the one of this load.
    void refine(const QString& path);

    QGraphicsScene* scene_;
    QGraphicsItem* item_ = nullptr;
    std::optional<QString> path_;
    // Counts the loads and clears: a full resolution arriving for an earlier one is dropped.
    quint64 generation_ = 0;
    // Receives the side thread's result in the GUI thread; gone with this object, which then
    // drops the result.
    QObject relay_;
    QPointer<QThread> reading_;
};

}  // namespace korvel
