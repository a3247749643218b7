/*
 * Tests the background image shown under a drawing. The image is placed one pixel per drawing unit
 * with its top row at the top, is drawn at every zoom, and can be rescaled by calibration from two
 * points. A refused file leaves the current image in place, and a new or loaded drawing drops it
 * while a save never writes it. A large JPEG shows first from a smaller level and sharpens later.
 * load returns an optional problem message, so !load(...) means the image was taken.
 */
#include "core/document.h"
#include "core/support_env.h"
#include "view/canvas.h"
#include "view/underlay.h"

#include <QDataStream>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QLineF>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "test_main.h"

namespace test_underlay {

using namespace korvel;

namespace {

// 800 x 600: a green band along the top (rows 0 to 99), below it red on the left half and blue
// on the right half.
QImage plan_image()
{
    QImage image(800, 600, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, 400, 600, Qt::red);
    p.fillRect(400, 0, 400, 600, Qt::blue);
    // The green band is painted last, over both halves, so rows 0 to 99 are green all the way
    // across.
    p.fillRect(0, 0, 800, 100, Qt::green);
    return image;
}

// The channel that stands out in a pixel of the canvas: 'r', 'g', 'b', or '?' for a grey.
char dominant(QRgb c)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    // A channel counts only when it exceeds both others by more than 40, so a softened colour
    // still reads as its own while a grey or mixed pixel gives '?'.
    if (r > g + 40 && r > b + 40) return 'r';
    if (g > r + 40 && g > b + 40) return 'g';
    if (b > r + 40 && b > g + 40) return 'b';
    return '?';
}

// A BMP header announcing a picture of the given size, with no pixels after it.
QByteArray bmp_header(qint32 width, qint32 height)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Writes the 14-byte file header, then the 40-byte info header, little-endian as BMP requires.
    // The pixel data would start at byte 54.
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("BM", 2);
    // The announced file size counts 3 bytes per 24-bit pixel, computed as long long: for 12000 x
    // 11000 that is 54 + 396000000. No pixels follow, so only these announced sizes can cause the
    // refusal.
    out << quint32(54 + 3LL * width * height) << quint32(0) << quint32(54);
    out << quint32(40) << width << height << quint16(1) << quint16(24) << quint32(0) << quint32(0) << qint32(2835)
        << qint32(2835) << quint32(0) << quint32(0);
    return bytes;
}

}  // namespace

class TestUnderlay : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Written once in initTestCase into dir, which lives as long as the test object, so every test
    // reads the same file.
    QString plan_path;

    QString write_file(const QString& name, const QByteArray& bytes)
    {
        // Also called from a _data function, which runs before its test, so the file exists when
        // the row is fetched.
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }

private slots:
    void initTestCase()
    {
        test::use_private_settings();
        plan_path = dir.filePath("plan.png");
        QVERIFY(plan_image().save(plan_path));
    }

    void an_image_lies_upright_from_the_origin_one_pixel_per_unit()
    {
        Document doc;
        Canvas canvas(&doc);
        QVERIFY(!canvas.background->load(plan_path));
        QVERIFY(canvas.background->is_loaded());
        QCOMPARE(*canvas.background->path(), plan_path);
        QCOMPARE(canvas.background->scene_rect(), QRectF(0, 0, 800, 600));
        // The image's top-left pixel is at the top of the drawing.
        QCOMPARE(*canvas.background->image_point({0, 600}), QPointF(0, 0));
        QCOMPARE(*canvas.background->image_point({800, 0}), QPointF(800, 600));
        QGraphicsItem* item = canvas.background->item();
        QCOMPARE(item->zValue(), BackgroundImage::Z);
        QCOMPARE(item->opacity(), BackgroundImage::OPACITY);
        // Not a part of the drawing: not picked, not in its extent.
        QCOMPARE(canvas.entity_at({200, 300}), nullptr);
        QVERIFY(canvas.drawing_bounds().isEmpty());
    }

    void the_image_shows_at_every_zoom_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::newRow("fitted") << 1.0;
        QTest::newRow("far out, a small level") << 1.0 / 24;
        QTest::newRow("close in") << 16.0;
    }

    void the_image_shows_at_every_zoom()
    {
        QFETCH(double, zoom);
        Document doc;
        Canvas canvas(&doc);
        // With grid and axes hidden, the grabbed pixels show only the image over the background.
        canvas.show_grid = false;
        canvas.show_axes = false;
        canvas.resize(400, 300);
        canvas.show();
        QVERIFY(!canvas.background->load(plan_path));
        canvas.zoom_extents();
        canvas.zoom_by(zoom);
        // Drawing points and the colour the image has there.
        const std::pair<QPointF, char> samples[] = {{{200, 250}, 'r'}, {{600, 250}, 'b'}, {{400, 560}, 'g'}};
        for (const auto& [at, colour] : samples) {
            // Centring on each sample keeps it inside the 400 x 300 viewport even at zoom 16.
            canvas.centerOn(at);
            const QImage shot = canvas.viewport()->grab().toImage();
            const QPoint pixel = canvas.mapFromScene(at);
            QVERIFY(shot.rect().contains(pixel));
            QCOMPARE(dominant(shot.pixel(pixel)), colour);
        }
    }

    void calibration_scales_about_the_first_point()
    {
        Document doc;
        Canvas canvas(&doc);
        // With no image loaded, calibration is refused.
        QVERIFY(!canvas.calibrate_underlay({0, 0}, {200, 0}, 5));
        QVERIFY(!canvas.background->load(plan_path));
        canvas.resize(400, 300);
        canvas.zoom_extents();
        const QPointF a(100, 100), b(300, 100);
        const QPointF under_a = *canvas.background->image_point(a), under_b = *canvas.background->image_point(b);
        const QPoint screen_a = canvas.mapFromScene(a), screen_b = canvas.mapFromScene(b);
        // a and b are 200 units apart and are calibrated to 5, so the image scales by 5 / 200 =
        // 0.025 about a. Its 800-pixel width then spans 20 units.
        QVERIFY(canvas.calibrate_underlay(a, b, 5));
        const QGraphicsItem* item = canvas.background->item();
        const QPointF a2 = item->mapToScene(under_a), b2 = item->mapToScene(under_b);
        // The view follows: the image has not moved on screen.
        QVERIFY((canvas.mapFromScene(a2) - screen_a).manhattanLength() <= 2);
        QVERIFY((canvas.mapFromScene(b2) - screen_b).manhattanLength() <= 2);
        QVERIFY(QLineF(a2, a).length() < 1e-9);
        QVERIFY(std::abs(QLineF(a2, b2).length() - 5) < 1e-12);
        QCOMPARE(canvas.background->scene_rect().width(), 800 * 0.025);
        // Calibrations accumulate: a second one on the scaled image.
        QVERIFY(canvas.calibrate_underlay(a2, b2, 10));
        QVERIFY(std::abs(QLineF(item->mapToScene(under_a), item->mapToScene(under_b)).length() - 10) < 1e-12);
        // What cannot calibrate changes nothing.
        const QTransform before = item->transform();
        // Coincident points or a zero length are refused, and the transform is left as it was.
        QVERIFY(!canvas.calibrate_underlay(a, a, 5));
        QVERIFY(!canvas.calibrate_underlay(a, b, 0));
        QCOMPARE(item->transform(), before);
    }

    void a_refused_file_leaves_the_image_as_it_was_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        // A file that is absent is reported with the same format reason as one that is not an
        // image.
        QTest::newRow("not an image") << write_file("notes.png", "ceci n'est pas une image") << "format";
        QTest::newRow("missing") << dir.filePath("absent.png") << "format";
        // The header announces 12000 x 11000 pixels, which is refused as too large ("trop grande")
        // from the size alone.
        QTest::newRow("too large") << write_file("huge.bmp", bmp_header(12000, 11000)) << "trop grande";
    }

    void a_refused_file_leaves_the_image_as_it_was()
    {
        QFETCH(QString, file);
        QFETCH(QString, reason);
        Document doc;
        Canvas canvas(&doc);
        QVERIFY(!canvas.background->load(plan_path));
        // Calibrating first lets the scene_rect check show that a refused load keeps the
        // calibrated placement, not only the image.
        QVERIFY(canvas.calibrate_underlay({0, 0}, {100, 0}, 50));
        const QRectF before = canvas.background->scene_rect();
        const std::optional<QString> problem = canvas.background->load(file);
        QVERIFY(problem);
        QVERIFY2(problem->contains(reason), qPrintable(*problem));
        QVERIFY(canvas.background->is_loaded());
        QCOMPARE(*canvas.background->path(), plan_path);
        QCOMPARE(canvas.background->scene_rect(), before);
    }

    void another_drawing_drops_the_image_and_a_save_never_holds_it()
    {
        Document doc;
        Canvas canvas(&doc);
        QVERIFY(!canvas.background->load(plan_path));
        const QString saved = dir.filePath("with_underlay.dxf");
        doc.save_dxf(saved);
        QFile f(saved);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // Neither an image definition nor the image's file name may appear in the saved drawing.
        QVERIFY(!text.contains("IMAGEDEF"));
        QVERIFY(!text.contains("plan.png"));
        QVERIFY(canvas.background->is_loaded());

        // A new document drops the image; loading a drawing does too (see below).
        doc.new_document();
        QVERIFY(!canvas.background->is_loaded());
        QVERIFY(!canvas.background->path());
        QVERIFY(canvas.background->scene_rect().isEmpty());

        QVERIFY(!canvas.background->load(plan_path));
        doc.load_dxf(saved);
        QVERIFY(!canvas.background->is_loaded());
    }

    // A large JPEG is on screen at once from a quarter-size decoding; its own pixels follow from
    // a side thread, and a result for an image replaced meanwhile is dropped.
    void a_large_jpeg_shows_at_once_and_sharpens_after()
    {
        const QString large = dir.filePath("large.jpg");
        QImage image(4100, 4000, QImage::Format_RGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(large, "JPEG", 80));
        Document doc;
        Canvas canvas(&doc);
        QVERIFY(!canvas.background->load(large));
        // Level 2 is two halvings, a quarter of the size. The scene rectangle is still the full
        // 4100 x 4000, so the image does not move when finer levels replace it.
        QCOMPARE(*canvas.background->finest_level(), 2);
        QCOMPARE(canvas.background->scene_rect(), QRectF(0, 0, 4100, 4000));
        // Waits up to 30 seconds for the side thread to deliver level 0, the image's own pixels.
        QTRY_COMPARE_WITH_TIMEOUT(*canvas.background->finest_level(), 0, 30000);
        QCOMPARE(canvas.background->scene_rect(), QRectF(0, 0, 4100, 4000));

        QVERIFY(!canvas.background->load(large));
        // The large image is replaced while it is still being decoded; its late result must not
        // overwrite the plan. After the wait, the plan's 800 x 600 rectangle and level 0 are still
        // in place.
        QVERIFY(!canvas.background->load(plan_path));
        QTest::qWait(50);
        QVERIFY(!canvas.background->load(large));
        doc.new_document();
        QVERIFY(!canvas.background->load(plan_path));
        QTest::qWait(3000);
        QCOMPARE(canvas.background->scene_rect(), QRectF(0, 0, 800, 600));
        QCOMPARE(*canvas.background->finest_level(), 0);
        // The last one still reading when the canvas goes is waited for.
        QVERIFY(!canvas.background->load(large));
    }

    void halving_averages_four_pixels_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("half");
        QTest::newRow("even") << QSize(4, 2) << QSize(2, 1);
        // Odd sizes round up: the last row or column is reused for the missing neighbours, as the
        // clamped indexes below do, so 3 x 3 gives 2 x 2.
        QTest::newRow("odd") << QSize(3, 3) << QSize(2, 2);
        QTest::newRow("one pixel") << QSize(1, 1) << QSize(1, 1);
    }

    void halving_averages_four_pixels()
    {
        QFETCH(QSize, size);
        QFETCH(QSize, half);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, qRgba(10 * x + 100 * y, 255 - 40 * x, 7 * y, 255));
        const QImage out = half_size(image);
        QCOMPARE(out.size(), half);
        QCOMPARE(out.format(), image.format());
        for (int y = 0; y < half.height(); ++y)
            for (int x = 0; x < half.width(); ++x) {
                int sum[4] = {};
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx) {
                        const QRgb p = image.pixel(std::min(2 * x + dx, size.width() - 1),
                                                   std::min(2 * y + dy, size.height() - 1));
                        sum[0] += qRed(p), sum[1] += qGreen(p), sum[2] += qBlue(p), sum[3] += qAlpha(p);
                    }
                const QRgb got = out.pixel(x, y);
                // Adding 2 before dividing by 4 rounds the average to the nearest value.
                QCOMPARE(qRed(got), (sum[0] + 2) / 4);
                QCOMPARE(qGreen(got), (sum[1] + 2) / 4);
                QCOMPARE(qBlue(got), (sum[2] + 2) / 4);
                QCOMPARE(qAlpha(got), (sum[3] + 2) / 4);
            }
    }

    void levels_halve_down_to_the_smallest()
    {
        QImage image(2000, 900, QImage::Format_RGB32);
        image.fill(Qt::white);
        // Halving goes on while a side exceeds 512: 2000 x 900 gives 1000 x 450, then 500 x 225,
        // where it stops. 300 x 200 is already small enough, so it stays the only level.
        const std::vector<QImage> levels = image_levels(image, 512);
        QCOMPARE(levels.size(), std::size_t(3));
        QCOMPARE(levels[1].size(), QSize(1000, 450));
        QCOMPARE(levels[2].size(), QSize(500, 225));
        QCOMPARE(image_levels(QImage(300, 200, QImage::Format_RGB32), 512).size(), std::size_t(1));
    }
};

KORVEL_TEST_MAIN(TestUnderlay)

}  // namespace test_underlay

#include "test_underlay.moc"
