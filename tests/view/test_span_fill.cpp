/*
 * Compares the fast fills and lines of span_fill with QPainter's own drawing. blend_polygon fills
 * and draw_plain_lines one-pixel lines are drawn on a varied translucent background, next to Qt
 * drawing the same shape with the same clip, transform and device pixel ratio. The pixels are then
 * compared with a tolerance that grows with the length of the edges. Lines are drawn into a
 * GuardedImage, so any write past the image's bounds is counted. Other tests check the painter
 * states the fast paths must decline, returning false with the image untouched so that Qt draws
 * the shape itself. They also check which pens plain_line_color accepts. Finally they check that a
 * HatchItem paints the same on a premultiplied image, where these paths apply, as on an
 * unpremultiplied one, which they decline.
 */
#include "core/document.h"
#include "support_hatch.h"
#include "view/entity_items.h"
#include "view/item_painting.h"
#include "view/span_fill.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPicture>
#include <QStyleOptionGraphicsItem>
#include <QTest>

#include "test_main.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>

namespace test_span_fill {

using namespace korvel;

namespace {

// Its alpha given at 16 bits, as the hatch tints' are, and one whose premultiplied green
// rounds differently from the 8-bit colour's.
QColor tint()
{
    QColor c(40, 121, 220);
    c.setAlphaF(0.40914f);
    return c;
}
// Built once and shared by the polygon rows, the translucent line rows and the refusal cases,
// which rely on it being translucent.
const QColor TINT = tint();

// Every pixel different, some translucent, so that the blend of every channel is seen.
QImage background(QSize size, QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    QImage image(size, format);
    // Channels cycle with x and y: at (3, 2) red is 21, green 26, blue 25 and alpha 134, and alpha
    // always stays from 128 to 255. The colour is premultiplied before setPixel, so the default
    // premultiplied format holds valid pixels.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qPremultiply(qRgba((x * 7) % 256, (y * 13) % 256, (x + y) * 5 % 256, 128 + (x * y) % 128)));
    return image;
}

QPolygonF star(QPointF c, double r)
{
    QPolygonF p;
    // Stepping 144 degrees from the top joins every second point, so the five edges cross into a
    // pentagram whose inner pentagon has winding number 2: filled under the winding rule, empty
    // under odd-even.
    for (int k = 0; k < 5; ++k) {
        const double a = (90 + k * 144) * std::numbers::pi / 180;
        p << c + QPointF(r * std::cos(a), r * std::sin(a));
    }
    return p;
}

// A rectangle with an elliptic hole, as one polygon through both rings.
QPolygonF holed()
{
    QPainterPath path;
    // Odd-even makes the ellipse a hole; flat_fill_polygon flattens both rings, within 1.0, into
    // the one point list, and the row using it fills with odd-even too.
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(4.2, 3.6, 55.1, 40.3);
    path.addEllipse(QRectF(15.5, 12.25, 30, 20));
    QVarLengthArray<QPointF, 64> points;
    item_detail::flat_fill_polygon(path, 1.0, points);
    return QPolygonF(QList<QPointF>(points.begin(), points.end()));
}

double perimeter(const QPolygonF& p, const QTransform& t)
{
    double length = 0;
    // The modulo closes the polygon with the edge from the last point back to the first;
    // matches_qt_drawing scales its tolerance by this length in device pixels.
    for (int i = 0; i < p.size(); ++i) length += QLineF(t.map(p[i]), t.map(p[(i + 1) % p.size()])).length();
    return length;
}

// An image inside a larger buffer whose margin, all around, shows any write outside the image.
class GuardedImage {
public:
    // The buffer is GUARD pixels wider on each side and GUARD rows taller above and below, all set
    // to GUARD_PIXEL. image_ borrows it from the first inner pixel, with the whole buffer row as
    // its line length, so its scanlines skip the margins. stride() reads w_, so w_ and h_ must
    // stay declared before buffer_, and buffer_ before image_, which points into it. Rows are
    // copied one by one because the two images' line lengths differ.
    GuardedImage(const QImage& content)
        : w_(content.width()), h_(content.height()), buffer_(std::size_t(stride()) * (h_ + 2 * GUARD), GUARD_PIXEL),
          image_(reinterpret_cast<uchar*>(buffer_.data() + GUARD * stride() + GUARD), w_, h_, stride() * 4,
                 QImage::Format_ARGB32_Premultiplied)
    {
        for (int y = 0; y < h_; ++y)
            std::memcpy(image_.scanLine(y), content.constScanLine(y), std::size_t(w_) * 4);
        // Kept so that a painter on the guarded image scales logical coordinates as it would on
        // the source, at ratio 2 as at 1.
        image_.setDevicePixelRatio(content.devicePixelRatio());
    }
    QImage& image() { return image_; }
    // Any margin pixel that no longer holds GUARD_PIXEL counts, whatever wrote it.
    int guard_pixels_written() const
    {
        int written = 0;
        for (int y = 0; y < h_ + 2 * GUARD; ++y)
            for (int x = 0; x < stride(); ++x) {
                const bool inside = y >= GUARD && y < GUARD + h_ && x >= GUARD && x < GUARD + w_;
                written += !inside && buffer_[std::size_t(y) * stride() + x] != GUARD_PIXEL;
            }
        return written;
    }

private:
    static constexpr int GUARD = 8;
    static constexpr quint32 GUARD_PIXEL = 0x12345678;
    int stride() const { return w_ + 2 * GUARD; }
    int w_, h_;
    std::vector<quint32> buffer_;
    QImage image_;
};

// How one set of lines is drawn by both painters; a null clip sets no clip at all.
struct LineDrawing {
    QTransform world;
    double ratio = 1;
    QRect clip;
    QColor color;
};

// Qt's own drawing of the lines (with a cosmetic pen, without antialiasing) and ours, on
// `before`; ours in a guarded image.
std::pair<QImage, QImage> draw_both(const QImage& before, const QList<QLineF>& lines, const LineDrawing& d)
{
    QImage qt = before;
    {
        QPainter p(&qt);
        if (!d.clip.isNull()) p.setClipRect(d.clip);
        p.setWorldTransform(d.world);
        // Width 0 is Qt's cosmetic one-pixel pen, and no antialiasing hint is set.
        p.setPen(QPen(d.color, 0));
        p.drawLines(lines.constData(), int(lines.size()));
    }
    GuardedImage guarded(before);
    {
        QPainter p(&guarded.image());
        if (!d.clip.isNull()) p.setClipRect(d.clip);
        p.setWorldTransform(d.world);
        // A refusal fails the test, since every row passed here is one the fast path is expected
        // to take.
        if (!draw_plain_lines(&p, lines.constData(), int(lines.size()), d.color)) QTest::qFail("refused", __FILE__, __LINE__);
    }
    // qFail records the failure but does not leave this function, so the images are still
    // returned.
    if (const int n = guarded.guard_pixels_written()) QTest::qFail(qPrintable(QString("%1 pixels written outside the image").arg(n)), __FILE__, __LINE__);
    // guarded.image() borrows a buffer freed on return, hence the deep copy.
    return {qt, guarded.image().copy()};
}

// The pixels one drawing changed with none changed by the other within a pixel.
int strays(const QImage& before, const QImage& one, const QImage& other)
{
    int n = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            // Only pixels this drawing changed are checked. One counts as a stray unless the other
            // drawing changed a pixel in its 3 by 3 neighbourhood, clamped at the image's border.
            // For example, ours changing (10, 5) where Qt changed (10, 6) is no stray.
            if (one.pixel(x, y) == before.pixel(x, y)) continue;
            bool near = false;
            for (int v = std::max(0, y - 1); v <= std::min(before.height() - 1, y + 1); ++v)
                for (int u = std::max(0, x - 1); u <= std::min(before.width() - 1, x + 1); ++u)
                    near = near || other.pixel(u, v) != before.pixel(u, v);
            n += !near;
        }
    return n;
}

int changed(const QImage& before, const QImage& after)
{
    int n = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) n += after.pixel(x, y) != before.pixel(x, y);
    return n;
}


// The hatch painted on white through the canvas-like transformation, 8.3 pixels a unit.
QImage paint_hatch(HatchItem& item, QImage::Format format)
{
    QImage image(100, 90, format);
    image.fill(Qt::white);
    QPainter p(&image);
    // A drawing point (x, y) lands on pixel (5.2 + 8.3x, 87.1 - 8.3y), so a 10-unit square from
    // the origin spans 83 pixels, from (5.2, 87.1) to (88.2, 4.1).
    p.setWorldTransform(QTransform(8.3, 0, 0, -8.3, 5.2, 87.1));
    QStyleOptionGraphicsItem option;
    item.paint(&p, &option, nullptr);
    p.end();
    // Both results are compared in one format, whatever format each was painted in.
    return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

class TestSpanFill : public QObject {
    Q_OBJECT

private slots:
    // The same pixels as Qt's own drawing without antialiasing, but for a few on the edges.
    void matches_qt_drawing_data()
    {
        QTest::addColumn<QPolygonF>("polygon");
        QTest::addColumn<bool>("odd_even");
        QTest::addColumn<QTransform>("world");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QRect>("clip");
        const QTransform none;
        const QPolygonF fractional_rect(QRectF(QPointF(3.3, 4.7), QPointF(40.6, 30.2)));
        const QPolygonF concave({{4.1, 4.1}, {58.3, 6.7}, {30.2, 20.9}, {55.6, 42.2}, {8.8, 38.4}, {20.5, 21.3}});
        QTest::newRow("fractional rectangle") << fractional_rect << false << none << 1.0 << QRect();
        // Edges through pixel centres test which side takes a pixel whose centre lies exactly on
        // an edge.
        QTest::newRow("edges through pixel centres") << QPolygonF(QRectF(QPointF(3.5, 4.5), QPointF(40.5, 30.5))) << false
                                                     << none << 1.0 << QRect();
        QTest::newRow("triangle") << QPolygonF({{5.2, 3.1}, {58.7, 20.4}, {12.9, 44.6}}) << false << none << 1.0 << QRect();
        QTest::newRow("concave") << concave << false << none << 1.0 << QRect();
        QTest::newRow("hole joining rings") << holed() << true << none << 1.0 << QRect();
        QTest::newRow("star odd-even") << star({32, 24}, 22.3) << true << none << 1.0 << QRect();
        QTest::newRow("star winding") << star({32, 24}, 22.3) << false << none << 1.0 << QRect();
        // Points beyond the 64 by 48 image on every side.
        QTest::newRow("partly outside") << QPolygonF({{-20.5, 10.2}, {50.3, -15.7}, {90.1, 60.8}, {10.4, 70.3}}) << false
                                        << none << 1.0 << QRect();
        QTest::newRow("clip rectangle") << concave << false << none << 1.0 << QRect(10, 8, 30, 25);
        // The canvas: drawing units scaled and the y axis turned up.
        const QTransform canvas(3.7, 0, 0, -3.7, 2.3, 45.6);
        // Mapped back into drawing units, so the canvas transform puts the polygon on the same
        // pixels as the untransformed concave row.
        const QPolygonF in_drawing = canvas.inverted().map(concave);
        QTest::newRow("scaled, y flipped") << in_drawing << false << canvas << 1.0 << QRect();
        // At ratio 2 the image is 128 by 96, and the same shape covers four times the pixels.
        QTest::newRow("ratio 2") << in_drawing << false << canvas << 2.0 << QRect();
        QTest::newRow("ratio 2, clip") << in_drawing << false << canvas << 2.0 << QRect(10, 8, 30, 25);
        QTest::newRow("rotated") << star({0, 0}, 10.1) << true << QTransform().translate(31.3, 23.8).rotate(17).scale(2.1, -2.1)
                                 << 1.0 << QRect();
    }
    void matches_qt_drawing()
    {
        QFETCH(QPolygonF, polygon);
        QFETCH(bool, odd_even);
        QFETCH(QTransform, world);
        QFETCH(double, ratio);
        QFETCH(QRect, clip);
        const Qt::FillRule rule = odd_even ? Qt::OddEvenFill : Qt::WindingFill;
        // The image is ratio times larger each way, and its device pixel ratio makes both painters
        // scale logical coordinates by ratio, so polygon and clip stay in logical units.
        const QImage before = background(QSize(64, 48) * ratio);
        QImage ours = before, qt = before;
        ours.setDevicePixelRatio(ratio);
        qt.setDevicePixelRatio(ratio);
        {
            QPainter p(&ours);
            if (!clip.isNull()) p.setClipRect(clip);
            p.setWorldTransform(world);
            // Every row here is one the fast path accepts.
            QVERIFY(blend_polygon(&p, polygon.constData(), int(polygon.size()), rule, TINT));
        }
        {
            QPainter p(&qt);
            if (!clip.isNull()) p.setClipRect(clip);
            p.setWorldTransform(world);
            p.setPen(Qt::NoPen);
            p.setBrush(TINT);
            p.drawPolygon(polygon, rule);
        }
        int filled = 0, one_only = 0;
        for (int y = 0; y < before.height(); ++y)
            for (int x = 0; x < before.width(); ++x) {
                const QRgb b = before.pixel(x, y), o = ours.pixel(x, y), q = qt.pixel(x, y);
                filled += q != b;
                // Where both drawings changed a pixel they must have blended it to the same value.
                // A pixel may differ only where one drawing left the background, on an edge. Its
                // centre, back in logical units, must then lie in the clip, or one drawing wrote
                // outside it.
                if (o == q) continue;
                QVERIFY2(o == b || q == b, qPrintable(QString("blend differs at %1,%2").arg(x).arg(y)));
                if (!clip.isNull())
                    QVERIFY2(QRectF(clip).contains(QPointF(x + 0.5, y + 0.5) / ratio),
                             qPrintable(QString("drawn outside the clip at %1,%2").arg(x).arg(y)));
                ++one_only;
            }
        // Measured in device pixels, the edge length bounds the disagreement at 2 percent: the
        // fractional rectangle, 37.3 by 25.5, has a perimeter of 125.6 and so allows 2 pixels.
        const double edge = perimeter(polygon, world * QTransform::fromScale(ratio, ratio));
        qInfo("%d pixels filled, %d by one drawing only, perimeter %.0f pixels", filled, one_only, edge);
        // Makes sure the row draws something, so an empty result cannot pass.
        QVERIFY(filled > 100);
        QVERIFY2(one_only <= 0.02 * edge, qPrintable(QString::number(one_only)));
    }

    // Each line takes the pixels Qt's drawing gives it, or pixels next to them, and about as
    // many; lines drawn together blend as Qt blends them.
    void lines_match_qt_drawing_data()
    {
        QTest::addColumn<QList<QLineF>>("lines");
        QTest::addColumn<QTransform>("world");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<QRect>("clip");
        QTest::addColumn<QColor>("color");
        const QList<QLineF> horizontal{{3, 10, 60, 10}, {3.7, 20.5, 50.2, 20.5}, {60.3, 30.99, 2.1, 30.99}};
        const QList<QLineF> vertical{{10, 3, 10, 45}, {20.5, 3.7, 20.5, 40.2}, {30.99, 44.3, 30.99, 2.1}};
        const QList<QLineF> diagonal{{2, 2, 40, 40}, {60.5, 3.5, 20.5, 43.5}, {10.25, 40.75, 40.25, 10.75}};
        const QList<QLineF> shallow{{2.3, 5.1, 61.7, 12.9}, {60.2, 40.4, 3.3, 31.8}, {5.6, 24.2, 58.9, 21.7}};
        const QList<QLineF> steep{{5.1, 2.3, 12.9, 45.7}, {40.4, 46.2, 31.8, 1.3}, {52.2, 4.4, 50.9, 44.1}};
        const QList<QLineF> mix = horizontal + vertical + diagonal + shallow + steep;
        // Includes zero-length lines, drawn as points, and lines shorter than a pixel.
        const QList<QLineF> short_ones{{10.2, 10.7, 10.9, 11.3}, {20.6, 20.1, 22.4, 20.3}, {30.5, 30.5, 30.5, 30.5},
                                       {40.49, 12.51, 40.49, 12.51}, {12.3, 40.2, 12.31, 40.23}};
        const QList<QLineF> outside{{-30.2, 10.6, 100.4, 30.1}, {25.3, -20.7, 35.6, 90.2}, {-10, -10, 80, 70},
                                    {-20, 5, -2, 40}, {70, -5, 90, 60}, {5, -9, 60, -1.5}};
        // Endpoints up to 1e308 away, whose part inside the image must still take Qt's pixels.
        const QList<QLineF> far{{-1e7, 10.3, 1e7, 30.7}, {20.2, -1e9, 31.4, 1e9}, {-3e8, -3e8, 3e8, 3e8},
                                {-1e300, 5, 1e300, 25}, {5, -1e308, 6, 1e308}};
        const QTransform none;
        const QColor black(Qt::black);
        QTest::newRow("horizontal") << horizontal << none << 1.0 << QRect() << black;
        QTest::newRow("vertical") << vertical << none << 1.0 << QRect() << black;
        QTest::newRow("45 degrees") << diagonal << none << 1.0 << QRect() << black;
        QTest::newRow("shallow") << shallow << none << 1.0 << QRect() << black;
        QTest::newRow("steep") << steep << none << 1.0 << QRect() << black;
        QTest::newRow("short lines and points") << short_ones << none << 1.0 << QRect() << black;
        QTest::newRow("partly or wholly outside") << outside << none << 1.0 << QRect() << black;
        QTest::newRow("far beyond the image") << far << none << 1.0 << QRect() << black;
        QTest::newRow("clip rectangle") << mix + outside << none << 1.0 << QRect(10, 8, 30, 25) << black;
        // A full-width clip of 16 rows, so lines cross both its top and bottom edges.
        QTest::newRow("band of rows") << mix + outside << none << 1.0 << QRect(0, 16, 64, 16) << black;
        QTest::newRow("translucent") << mix + outside << none << 1.0 << QRect() << TINT;
        // The canvas: drawing units scaled and the y axis turned up.
        const QTransform canvas(3.7, 0, 0, -3.7, 2.3, 45.6);
        QList<QLineF> in_drawing;
        // Each line mapped back into drawing units, so the canvas transform puts it where its
        // untransformed twin lies.
        for (const QLineF& l : mix + outside) in_drawing << canvas.inverted().map(l);
        QTest::newRow("scaled, y flipped") << in_drawing << canvas << 1.0 << QRect() << black;
        QTest::newRow("ratio 2") << in_drawing << canvas << 2.0 << QRect() << black;
        QTest::newRow("ratio 2, clip, translucent") << in_drawing << canvas << 2.0 << QRect(10, 8, 30, 25) << TINT;
        QTest::newRow("rotated") << mix << QTransform().translate(31.3, 23.8).rotate(17).scale(0.6, -0.6) << 1.0 << QRect()
                                 << black;
    }
    void lines_match_qt_drawing()
    {
        QFETCH(QList<QLineF>, lines);
        QFETCH(QTransform, world);
        QFETCH(double, ratio);
        QFETCH(QRect, clip);
        QFETCH(QColor, color);
        const LineDrawing how{world, ratio, clip, color};
        // Both painters take logical coordinates; the image holds ratio times as many pixels each
        // way.
        QImage before = background(QSize(64, 48) * ratio);
        before.setDevicePixelRatio(ratio);
        int drawn = 0;
        for (const QLineF& line : lines) {
            // Each line is drawn alone first, so a mismatch can be reported by the line's
            // coordinates.
            const auto [qt, ours] = draw_both(before, {line}, how);
            const int by_qt = changed(before, qt), by_us = changed(before, ours);
            const QString where = QString("line %1,%2 %3,%4").arg(line.x1()).arg(line.y1()).arg(line.x2()).arg(line.y2());
            QVERIFY2(strays(before, ours, qt) == 0 && strays(before, qt, ours) == 0, qPrintable(where));
            // The counts may differ by one pixel plus 5 percent of Qt's: a line Qt draws in 57
            // pixels may take 54 to 60 here.
            QVERIFY2(std::abs(by_qt - by_us) <= 1 + by_qt / 20, qPrintable(where + QString(": %1 pixels, Qt %2").arg(by_us).arg(by_qt)));
            // Summed so that a row whose lines all fall outside the image or clip fails.
            drawn += by_qt;
        }
        QVERIFY(drawn > 0);
        // All lines at once, where crossings show whether a translucent colour blends over itself
        // as Qt's does.
        const auto [qt, ours] = draw_both(before, lines, how);
        int differ = 0, outside_clip = 0;
        for (int y = 0; y < before.height(); ++y)
            for (int x = 0; x < before.width(); ++x) {
                differ += ours.pixel(x, y) != qt.pixel(x, y);
                // A pixel of ours changed outside the clip, its centre taken in logical units,
                // counts against the clip.
                outside_clip += !clip.isNull() && ours.pixel(x, y) != before.pixel(x, y) &&
                                !QRectF(clip).contains(QPointF(x + 0.5, y + 0.5) / ratio);
            }
        qInfo("%d pixels drawn by Qt, %d differ", changed(before, qt), differ);
        QCOMPARE(outside_clip, 0);
        // At most 2 pixels plus 2 percent of those Qt changed may differ when all lines are drawn
        // together.
        QVERIFY2(differ <= 2 + changed(before, qt) / 50, qPrintable(QString::number(differ)));
    }

    // A line with a coordinate that is not a number or infinite is left out; the others are drawn.
    void lines_not_finite_are_left_out()
    {
        const double nan = qQNaN(), inf = qInf();
        const QLineF kept(3.2, 4.7, 50.1, 30.3);
        const QList<QLineF> lines{{nan, 3, 20, 20}, {3, 3, 20, inf}, {-inf, 10, inf, 10}, kept, {nan, nan, nan, nan}};
        const QImage before = background(QSize(64, 48));
        // The kept line runs 46.9 across and 25.6 down, so it steps along x over about 47 pixels,
        // hence more than 40.
        const auto [qt, ours] = draw_both(before, {kept}, {QTransform(), 1, QRect(), Qt::black});
        const auto [unused, ours_all] = draw_both(before, lines, {QTransform(), 1, QRect(), Qt::black});
        QVERIFY(changed(before, qt) > 40);
        // The image is identical with and without the non-finite lines: they are dropped without
        // touching any pixel, while draw_both fails if the whole call is refused.
        QCOMPARE(ours_all, ours);
    }

    // Only pens that draw a plain line a pixel wide, ends included, are drawn here.
    void plain_pens()
    {
        const QColor red(200, 30, 30);
        auto pen = [&](double width, bool cosmetic, auto&& change) {
            QPen p(red, width);
            p.setCosmetic(cosmetic);
            change(p);
            return p;
        };
        const auto same = [](QPen&) {};
        // Width 0 is one pixel however the painter scales, so it is accepted without the cosmetic
        // flag.
        QCOMPARE(plain_line_color(pen(0, false, same)), std::optional<QColor>(red));
        QCOMPARE(plain_line_color(pen(1, true, [](QPen& p) { p.setCapStyle(Qt::RoundCap); })), std::optional<QColor>(red));
        // Each pen below must give no colour: too wide, scaled with the transform, dashed, empty,
        // not one plain colour, or with flat caps.
        const std::vector<std::pair<const char*, QPen>> refused = {
            {"two pixels", pen(2, true, same)},
            {"scaled with the drawing", pen(1, false, same)},
            {"dashed", pen(0, true, [](QPen& p) { p.setStyle(Qt::DashLine); })},
            {"no line", pen(0, true, [](QPen& p) { p.setStyle(Qt::NoPen); })},
            {"gradient", pen(0, true, [](QPen& p) { p.setBrush(QLinearGradient(0, 0, 10, 10)); })},
            {"flat caps", pen(0, true, [](QPen& p) { p.setCapStyle(Qt::FlatCap); })},
        };
        for (const auto& [name, p] : refused) QVERIFY2(!plain_line_color(p), name);
    }

    // Whatever Qt must draw itself is left to it, untouched.
    void leaves_other_drawing_to_qt()
    {
        const QPolygonF square(QRectF(2, 2, 20, 20));
        const QList<QLineF> lines{{2, 2, 20, 9}, {3, 20, 5, 1}};
        // Defaults: the translucent tint on a premultiplied image, the square, and lines that must
        // be refused as well.
        struct Case {
            const char* name;
            std::function<void(QPainter&)> setup;
            QColor color = TINT;
            QImage::Format format = QImage::Format_ARGB32_Premultiplied;
            QPolygonF polygon = QPolygonF(QRectF(2, 2, 20, 20));
            bool lines_refused = true;
        };
        // Each case makes the fast paths decline through one of these: a clip that is not one
        // axis-aligned rectangle, a composition mode, opacity, a projective transform (m13 of
        // 0.001), an unpremultiplied image, a colour that is opaque, transparent or invalid, or a
        // point that is not a number or far out. The opaque, not-a-number and huge cases check
        // only the fill.
        const std::vector<Case> cases = {
            {"antialiasing", [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing); }},
            {"elliptic clip",
             [](QPainter& p) {
                 QPainterPath e;
                 e.addEllipse(2, 2, 20, 20);
                 p.setClipPath(e);
             }},
            {"turned clip rectangle",
             [](QPainter& p) {
                 // The clip is set after a 30-degree turn, so in device pixels it is no longer an
                 // axis-aligned rectangle.
                 p.rotate(30);
                 p.setClipRect(QRectF(5, 0, 20, 10));
             }},
            {"two clip rectangles", [](QPainter& p) { p.setClipRegion(QRegion(0, 0, 5, 5) + QRegion(10, 10, 5, 5)); }},
            {"opaque colour", {}, QColor(40, 120, 220), QImage::Format_ARGB32_Premultiplied, square, false},
            {"transparent colour", {}, QColor(40, 120, 220, 0)},
            {"invalid colour", {}, QColor()},
            {"multiply", [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Multiply); }},
            {"opacity", [](QPainter& p) { p.setOpacity(0.5); }},
            {"perspective", [](QPainter& p) { p.setTransform(QTransform(1, 0, 0.001, 0, 1, 0, 0, 0, 1)); }},
            {"unpremultiplied image", {}, TINT, QImage::Format_ARGB32},
            {"not a number", {}, TINT, QImage::Format_ARGB32_Premultiplied, QPolygonF({{2, 2}, {qQNaN(), 5}, {5, 20}}), false},
            {"huge coordinate", {}, TINT, QImage::Format_ARGB32_Premultiplied, QPolygonF({{2, 2}, {1e30, 5}, {5, 20}}), false},
        };
        for (const Case& c : cases) {
            // The background is made in each case's own format, so the unpremultiplied case draws
            // on an ARGB32 image.
            const QImage before = background(QSize(32, 32), c.format);
            QImage image = before;
            {
                QPainter p(&image);
                if (c.setup) c.setup(p);
                QVERIFY2(!blend_polygon(&p, c.polygon.constData(), int(c.polygon.size()), Qt::WindingFill, c.color), c.name);
                if (c.lines_refused) QVERIFY2(!draw_plain_lines(&p, lines.constData(), int(lines.size()), c.color), c.name);
            }
            // A refusal must leave every pixel as it was, so that Qt can draw the shape itself
            // afterwards.
            QVERIFY2(image == before, c.name);
        }
        // A picture and a PDF are not raster images, so both calls must decline on them.
        QPicture picture;
        QPainter on_picture(&picture);
        QVERIFY(!blend_polygon(&on_picture, square.constData(), int(square.size()), Qt::WindingFill, TINT));
        QVERIFY(!draw_plain_lines(&on_picture, lines.constData(), int(lines.size()), Qt::black));
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        QPdfWriter writer(&pdf);
        QPainter on_pdf(&writer);
        QVERIFY(!blend_polygon(&on_pdf, square.constData(), int(square.size()), Qt::WindingFill, TINT));
        QVERIFY(!draw_plain_lines(&on_pdf, lines.constData(), int(lines.size()), Qt::black));
    }

    // A tinted hatch with islands (lines two pixels apart) draws the same whether its tint is
    // blended here or by Qt, which is left the unpremultiplied image.
    void hatch_tint_is_blended_as_qt_draws_it()
    {
        Document doc;
        // An outline 10 units square with islands 2 units square at (2, 6) and (6, 2).
        dxf::Entity* h = test::add_hatch(doc.modelspace(), false, 2.0,
                                         {test::square(0, 0, 10), test::square(2, 6, 2), test::square(6, 2, 2)});
        std::unique_ptr<HatchItem> item = make_hatch_item(*h);
        item->set_pattern_pen(QPen(QColor(200, 30, 30)));
        // On the premultiplied image the tint goes through the fast path; on the unpremultiplied
        // one it is refused and Qt blends it, giving the reference.
        const QImage ours = paint_hatch(*item, QImage::Format_ARGB32_Premultiplied);
        const QImage qt = paint_hatch(*item, QImage::Format_ARGB32);
        int tinted = 0, differ = 0;
        for (int y = 0; y < ours.height(); ++y)
            for (int x = 0; x < ours.width(); ++x) {
                tinted += qt.pixel(x, y) != qRgb(255, 255, 255);
                differ += ours.pixel(x, y) != qt.pixel(x, y);
            }
        // The outline less its two islands, 83 pixels squared less two of 17.
        QVERIFY(tinted > 6000);
        qInfo("%d pixels tinted, %d differ", tinted, differ);
        QVERIFY2(differ <= 10, qPrintable(QString::number(differ)));
        // The centre of an island, and a point between them.
        QCOMPARE(ours.pixel(30, 29), qRgb(255, 255, 255));
        QVERIFY(ours.pixel(47, 45) != qRgb(255, 255, 255));
    }

    // A hatch's pattern lines draw the same whether drawn here or by Qt, which is left the
    // unpremultiplied image.
    void hatch_lines_are_drawn_as_qt_draws_them()
    {
        Document doc;
        dxf::Entity* h = test::add_hatch(doc.modelspace(), false, 6.0);
        std::unique_ptr<HatchItem> item = make_hatch_item(*h);
        // Width 0 lets the pattern pen pass plain_line_color, so its lines take the fast path on
        // the premultiplied image.
        item->set_pattern_pen(QPen(QColor(200, 30, 30), 0));
        const QImage ours = paint_hatch(*item, QImage::Format_ARGB32_Premultiplied);
        const QImage qt = paint_hatch(*item, QImage::Format_ARGB32);
        int drawn = 0, differ = 0;
        for (int y = 0; y < ours.height(); ++y)
            for (int x = 0; x < ours.width(); ++x) {
                // Only pixels in exactly the pen's colour count as line pixels.
                drawn += ours.pixel(x, y) == qRgb(200, 30, 30);
                differ += ours.pixel(x, y) != qt.pixel(x, y);
            }
        qInfo("%d line pixels, %d differ", drawn, differ);
        // Lines 45 degrees apart, about six pixels apart, over a square of 83 pixels less its island.
        QVERIFY(drawn > 700);
        // Up to 2 percent of the line pixels may differ: 700 allows 14.
        QVERIFY2(differ <= drawn / 50, qPrintable(QString::number(differ)));
    }
};

KORVEL_TEST_MAIN(TestSpanFill)

}  // namespace test_span_fill

#include "test_span_fill.moc"
