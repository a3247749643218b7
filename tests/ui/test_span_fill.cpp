/*
 * Checks blend_polygon, which fills a polygon with a translucent tint straight into a raster
 * image, against Qt's own drawPolygon. The helpers build a background where every pixel differs,
 * polygons with self-crossings and a hole, and a perimeter that bounds how many edge pixels may
 * differ. One test compares the two drawings pixel by pixel under clips, transforms and device
 * pixel ratios. Another lists painter states and inputs where blend_polygon must return false and
 * leave the image untouched, so that Qt draws instead. The last paints a tinted hatch item both
 * ways and compares the two results.
 */
#include "core/document.h"
#include "support_hatch.h"
#include "ui/entity_items.h"
#include "ui/item_painting.h"
#include "ui/span_fill.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPicture>
#include <QStyleOptionGraphicsItem>
#include <QTest>

#include <cmath>
#include <functional>
#include <numbers>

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
const QColor TINT = tint();

// Every pixel different, some translucent, so that the blend of every channel is seen.
QImage background(QSize size, QImage::Format format = QImage::Format_ARGB32_Premultiplied)
{
    QImage image(size, format);
    // The channel formulas wrap at 256 and the alpha stays between 128 and 255, so neighbouring
    // pixels differ on every channel.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qPremultiply(qRgba((x * 7) % 256, (y * 13) % 256, (x + y) * 5 % 256, 128 + (x * y) % 128)));
    return image;
}

QPolygonF star(QPointF c, double r)
{
    QPolygonF p;
    // Five vertices 144 degrees apart, starting at 90 degrees, join as a pentagram whose centre
    // pentagon is wound twice: the winding rule fills it and odd-even leaves it empty.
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
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(4.2, 3.6, 55.1, 40.3);
    path.addEllipse(QRectF(15.5, 12.25, 30, 20));
    QVarLengthArray<QPointF, 64> points;
    // The path is flattened with a tolerance of 1.0 into a single point list that joins the outer
    // ring and the ellipse, so only the odd-even rule turns the ellipse into a hole.
    item_detail::flat_fill_polygon(path, 1.0, points);
    return QPolygonF(QList<QPointF>(points.begin(), points.end()));
}

double perimeter(const QPolygonF& p, const QTransform& t)
{
    double length = 0;
    // The modulo adds the closing edge from the last point back to the first; the points are
    // mapped first, so the length comes out in device pixels.
    for (int i = 0; i < p.size(); ++i) length += QLineF(t.map(p[i]), t.map(p[(i + 1) % p.size()])).length();
    return length;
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
        // The rows vary fractional edges, concave and self-crossing shapes, both fill rules,
        // shapes partly outside the image, and a clip rectangle given in logical coordinates.
        QTest::newRow("fractional rectangle") << fractional_rect << false << none << 1.0 << QRect();
        QTest::newRow("edges through pixel centres") << QPolygonF(QRectF(QPointF(3.5, 4.5), QPointF(40.5, 30.5))) << false
                                                     << none << 1.0 << QRect();
        QTest::newRow("triangle") << QPolygonF({{5.2, 3.1}, {58.7, 20.4}, {12.9, 44.6}}) << false << none << 1.0 << QRect();
        QTest::newRow("concave") << concave << false << none << 1.0 << QRect();
        QTest::newRow("hole joining rings") << holed() << true << none << 1.0 << QRect();
        QTest::newRow("star odd-even") << star({32, 24}, 22.3) << true << none << 1.0 << QRect();
        QTest::newRow("star winding") << star({32, 24}, 22.3) << false << none << 1.0 << QRect();
        QTest::newRow("partly outside") << QPolygonF({{-20.5, 10.2}, {50.3, -15.7}, {90.1, 60.8}, {10.4, 70.3}}) << false
                                        << none << 1.0 << QRect();
        QTest::newRow("clip rectangle") << concave << false << none << 1.0 << QRect(10, 8, 30, 25);
        // The canvas: drawing units scaled and the y axis turned up.
        const QTransform canvas(3.7, 0, 0, -3.7, 2.3, 45.6);
        // Mapped back through the inverse of the canvas transform, the concave polygon lands on
        // the same pixels as the untransformed row, now reached through scaling and a y flip.
        const QPolygonF in_drawing = canvas.inverted().map(concave);
        QTest::newRow("scaled, y flipped") << in_drawing << false << canvas << 1.0 << QRect();
        // With ratio 2 the images are 128 by 96 device pixels, while the polygon and the clip stay
        // in logical coordinates.
        QTest::newRow("ratio 2") << in_drawing << false << canvas << 2.0 << QRect();
        QTest::newRow("ratio 2, clip") << in_drawing << false << canvas << 2.0 << QRect(10, 8, 30, 25);
        // A 17-degree rotation, not a multiple of 90, combined with a y flip.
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
        // Both copies start from the same background, so any pixel a drawing leaves alone still
        // equals before.
        const QImage before = background(QSize(64, 48) * ratio);
        QImage ours = before, qt = before;
        ours.setDevicePixelRatio(ratio);
        qt.setDevicePixelRatio(ratio);
        {
            QPainter p(&ours);
            if (!clip.isNull()) p.setClipRect(clip);
            p.setWorldTransform(world);
            // blend_polygon must report that it drew; a false here would leave the test comparing
            // Qt with an untouched image.
            QVERIFY(blend_polygon(&p, polygon.constData(), int(polygon.size()), rule, TINT));
        }
        {
            QPainter p(&qt);
            if (!clip.isNull()) p.setClipRect(clip);
            p.setWorldTransform(world);
            p.setPen(Qt::NoPen);
            p.setBrush(TINT);
            // The reference drawing is Qt's fill without a pen and without antialiasing.
            p.drawPolygon(polygon, rule);
        }
        int filled = 0, one_only = 0;
        for (int y = 0; y < before.height(); ++y)
            for (int x = 0; x < before.width(); ++x) {
                const QRgb b = before.pixel(x, y), o = ours.pixel(x, y), q = qt.pixel(x, y);
                // Counts the pixels Qt changed, which proves below that the case drew something.
                filled += q != b;
                if (o == q) continue;
                // Where the two differ, one of them must still be the background, so the
                // difference lies only in which edge pixels are covered and never in a different
                // blend.
                QVERIFY2(o == b || q == b, qPrintable(QString("blend differs at %1,%2").arg(x).arg(y)));
                if (!clip.isNull())
                    QVERIFY2(QRectF(clip).contains(QPointF(x + 0.5, y + 0.5) / ratio),
                             qPrintable(QString("drawn outside the clip at %1,%2").arg(x).arg(y)));
                ++one_only;
            }
        // The number of differing pixels allowed is 2% of the perimeter in device pixels, with the
        // world transform applied first and the ratio after it.
        const double edge = perimeter(polygon, world * QTransform::fromScale(ratio, ratio));
        qInfo("%d pixels filled, %d by one drawing only, perimeter %.0f pixels", filled, one_only, edge);
        QVERIFY(filled > 100);
        QVERIFY2(one_only <= 0.02 * edge, qPrintable(QString::number(one_only)));
    }

    // Whatever Qt must draw itself is left to it, untouched.
    void leaves_other_drawing_to_qt()
    {
        const QPolygonF square(QRectF(2, 2, 20, 20));
        struct Case {
            const char* name;
            std::function<void(QPainter&)> setup;
            QColor color = TINT;
            QImage::Format format = QImage::Format_ARGB32_Premultiplied;
            QPolygonF polygon = QPolygonF(QRectF(2, 2, 20, 20));
        };
        // In each case a painter state or an input must make blend_polygon return false and leave
        // the image exactly as it was.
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
                 p.rotate(30);
                 p.setClipRect(QRectF(5, 0, 20, 10));
             }},
            {"two clip rectangles", [](QPainter& p) { p.setClipRegion(QRegion(0, 0, 5, 5) + QRegion(10, 10, 5, 5)); }},
            {"opaque colour", {}, QColor(40, 120, 220)},
            {"transparent colour", {}, QColor(40, 120, 220, 0)},
            {"multiply", [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Multiply); }},
            {"opacity", [](QPainter& p) { p.setOpacity(0.5); }},
            {"perspective", [](QPainter& p) { p.setTransform(QTransform(1, 0, 0.001, 0, 1, 0, 0, 0, 1)); }},
            {"unpremultiplied image", {}, TINT, QImage::Format_ARGB32},
            {"not a number", {}, TINT, QImage::Format_ARGB32_Premultiplied, QPolygonF({{2, 2}, {qQNaN(), 5}, {5, 20}})},
            {"huge coordinate", {}, TINT, QImage::Format_ARGB32_Premultiplied, QPolygonF({{2, 2}, {1e30, 5}, {5, 20}})},
        };
        for (const Case& c : cases) {
            const QImage before = background(QSize(32, 32), c.format);
            QImage image = before;
            {
                QPainter p(&image);
                // Cases without a setup use a plain painter, and only their colour, image format
                // or polygon differs.
                if (c.setup) c.setup(p);
                QVERIFY2(!blend_polygon(&p, c.polygon.constData(), int(c.polygon.size()), Qt::WindingFill, c.color), c.name);
            }
            QVERIFY2(image == before, c.name);
        }
        // Neither a picture recording nor a PDF writer is a raster image, and blend_polygon must
        // leave both to Qt.
        QPicture picture;
        QPainter on_picture(&picture);
        QVERIFY(!blend_polygon(&on_picture, square.constData(), int(square.size()), Qt::WindingFill, TINT));
        QBuffer pdf;
        pdf.open(QIODevice::WriteOnly);
        QPdfWriter writer(&pdf);
        QPainter on_pdf(&writer);
        QVERIFY(!blend_polygon(&on_pdf, square.constData(), int(square.size()), Qt::WindingFill, TINT));
    }

    // A tinted hatch with islands (lines two pixels apart) draws the same whether its tint is
    // blended here or by Qt, which is left the unpremultiplied image.
    void hatch_tint_is_blended_as_qt_draws_it()
    {
        Document doc;
        dxf::Entity* h = test::add_hatch(doc.modelspace(), false, 2.0,
                                         {test::square(0, 0, 10), test::square(2, 6, 2), test::square(6, 2, 2)});
        std::unique_ptr<HatchItem> item = make_hatch_item(*h);
        // A distinct red pen makes the pattern lines show as non-white pixels in both images.
        item->set_pattern_pen(QPen(QColor(200, 30, 30)));
        auto draw = [&](QImage::Format format) {
            QImage image(100, 90, format);
            image.fill(Qt::white);
            QPainter p(&image);
            // A scale of 8.3 with the y axis turned up, so that 10 drawing units span 83 pixels.
            p.setWorldTransform(QTransform(8.3, 0, 0, -8.3, 5.2, 87.1));
            QStyleOptionGraphicsItem option;
            item->paint(&p, &option, nullptr);
            p.end();
            // Both results are converted to one format, so their pixels compare directly.
            return image.convertToFormat(QImage::Format_ARGB32);
        };
        // The premultiplied image lets blend_polygon fill the tint, while the unpremultiplied one
        // leaves it to Qt, as leaves_other_drawing_to_qt checks.
        const QImage ours = draw(QImage::Format_ARGB32_Premultiplied), qt = draw(QImage::Format_ARGB32);
        int tinted = 0, differ = 0;
        for (int y = 0; y < ours.height(); ++y)
            for (int x = 0; x < ours.width(); ++x) {
                // A pixel counts as tinted when Qt's drawing left it other than white.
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
};

QTEST_MAIN(TestSpanFill)
#include "test_span_fill.moc"
