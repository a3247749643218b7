/*
 * Checks the pictures create_icon paints for each name. Unknown names get a question-mark picture,
 * every listed name gets its own picture, and unknown "shape_" names fall back to the rectangle.
 * Shape icons follow the outline of the block the shape tool places, and some icons carry their
 * accent colours. The icons are painted at the requested size and device pixel ratio, with a
 * fainter picture when disabled. The helpers render an icon at ICON_SIZE and scale 1, then count
 * its touched pixels (painted_pixels) or its summed opacity (ink).
 */
#include "ui/icons.h"

#include "core/geometry.h"
#include "core/shapes.h"
#include "view/entity_items.h"

#include "dxf/structure.h"

#include <QImage>
#include <QPainterPath>
#include <QTest>

#include "test_main.h"

#include <cmath>
#include <map>

namespace test_icons {

using namespace korvel;

namespace {

QImage image(const QString& name) { return create_icon(name).pixmap(ICON_SIZE, ICON_SIZE).toImage(); }

int painted_pixels(const QImage& img)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) n += qAlpha(img.pixel(x, y)) > 0;
    return n;
}

// Each of these names must give a picture distinct from the question mark and from every other
// name in the list.
const char* const ICON_NAMES[] = {
    "selection", "line", "polyline", "circle_center", "circle_2pts", "rectangle", "arc", "ellipse",
    "spline", "point", "hatch", "freehand", "measure", "block", "move", "move_ref", "copy", "rotate",
    "mirror", "offset", "fillet", "chamfer", "scale", "stretch", "array", "text", "dimension", "zoom_extents",
    "shape_rectangle", "shape_rounded_rectangle", "shape_circle", "shape_isosceles_triangle",
    "shape_right_triangle", "shape_parallelogram", "shape_trapezoid", "shape_rhombus", "shape_pentagon",
    "shape_hexagon", "shape_arrow", "shape_double_arrow", "file_new", "file_open", "file_save",
};

// The sum of the pixels' opacities, in pixels.
double ink(const QImage& img)
{
    double sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) sum += qAlpha(img.pixel(x, y)) / 255.0;
    return sum;
}

}  // namespace

class TestIcons : public QObject {
    Q_OBJECT

private slots:
    void unknown_names_give_the_question_mark()
    {
        const QImage unknown = image("no_such_icon");
        QCOMPARE(unknown.size(), QSize(ICON_SIZE, ICON_SIZE));
        QVERIFY(painted_pixels(unknown) > 10);
        QCOMPARE(qAlpha(unknown.pixel(0, 0)), 0);
        // The empty name and "shapes_rectangle", whose prefix is not "shape_", both give the
        // question mark.
        QCOMPARE(image(""), unknown);
        QCOMPARE(image("shapes_rectangle"), unknown);
    }

    // Every name has its own picture: none is the "?" and no two are alike.
    void every_name_paints_its_own_picture()
    {
        const QImage unknown = image("no_such_icon");
        std::map<QString, QImage> seen;
        for (const char* name : ICON_NAMES) {
            const QImage img = image(name);
            QVERIFY2(img != unknown, name);
            QVERIFY2(painted_pixels(img) > 20, name);
            QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
            // Each picture is compared with every picture kept so far, so a duplicate fails with
            // the pair of names.
            for (const auto& [other, other_img] : seen) QVERIFY2(img != other_img, qPrintable(other + " = " + name));
            seen.emplace(name, img);
        }
    }

    void an_unknown_shape_is_a_square()
    {
        // An unknown name with the "shape_" prefix gives the rectangle picture, not the question
        // mark.
        QCOMPARE(image("shape_blob"), image("shape_rectangle"));
        QVERIFY(image("shape_blob") != image("no_such_icon"));
    }

    void shape_icons_draw_their_blocks_data()
    {
        QTest::addColumn<QString>("type");
        // One row for each entry of SHAPE_TYPES.
        for (const ShapeType& t : SHAPE_TYPES) QTest::newRow(t.name.data()) << QString::fromUtf8(t.name);
    }

    // The picture is the shape: the outline of the block the tool places (read back as the view
    // reads it), its unit square over the icon's middle 22 pixels, is inked all along, and nothing
    // else is.
    void shape_icons_draw_their_blocks()
    {
        QFETCH(QString, type);
        const auto drawing = dxf::new_drawing();
        // The scale is 22 and y is flipped, because the drawing's y goes up while the image's goes
        // down; the origin moves to (16, 16). For example, the block point (0.5, 0.5) maps to
        // pixel (27, 5) and (-0.5, -0.5) maps to (5, 27).
        const QTransform to_icon(22, 0, 0, -22, 16, 16);
        std::vector<QPointF> samples;
        for (const dxf::Entity* e : ensure_shape_block(*drawing, type).entities()) {
            const std::optional<Geometry> geometry = geometry_of(*e);
            QVERIFY(geometry);
            for (const Piece& piece : geometry->pieces) {
                const QPainterPath path = to_icon.map(piece_path(piece));
                // 101 samples per piece, both ends included.
                for (int i = 0; i <= 100; ++i) samples.push_back(path.pointAtPercent(i / 100.0));
            }
        }

        const QImage img = image("shape_" + type);
        std::vector<QPointF> inked;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) >= 128) inked.emplace_back(x + 0.5, y + 0.5);
        const auto nearest = [](QPointF p, const std::vector<QPointF>& points) {
            double best = 1e9;
            for (QPointF q : points) best = std::min(best, std::hypot(p.x() - q.x(), p.y() - q.y()));
            return best;
        };
        // Every sample must lie within 1.5 pixels of ink, and every ink pixel within 2.0 pixels of
        // a sample; the nearest distances are found by brute force.
        for (QPointF s : samples)
            QVERIFY2(nearest(s, inked) <= 1.5, qPrintable(QString("no ink near (%1, %2)").arg(s.x()).arg(s.y())));
        for (QPointF p : inked)
            QVERIFY2(nearest(p, samples) <= 2.0, qPrintable(QString("ink off the outline at (%1, %2)").arg(p.x()).arg(p.y())));
    }

    void accents_are_green_and_blue()
    {
        const auto has = [](const QImage& img, QColor c) {
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (qAlpha(img.pixel(x, y)) == 255 && QColor(img.pixel(x, y)).rgb() == c.rgb()) return true;
            return false;
        };
        QVERIFY(has(image("line"), QColor(0, 200, 130)));
        QVERIFY(has(image("line"), QColor(200, 200, 200)));
        QVERIFY(has(image("freehand"), QColor(100, 180, 255)));
        QVERIFY(has(image("offset"), QColor(100, 180, 255)));
        QVERIFY(has(image("shape_hexagon"), QColor(0, 200, 130)));
    }

    // Painted at the size and screen scale asked for, never a small bitmap blown up: on a screen
    // scaled 1.5 a 32-pixel icon is 48 device pixels of picture.
    void icons_are_painted_at_every_scale_data()
    {
        QTest::addColumn<double>("scale");
        QTest::newRow("1") << 1.0;
        QTest::newRow("1.5") << 1.5;
        QTest::newRow("2") << 2.0;
    }

    void icons_are_painted_at_every_scale()
    {
        QFETCH(double, scale);
        // The question mark is checked along with every listed name.
        QStringList names{"no_such_icon"};
        for (const char* name : ICON_NAMES) names << name;
        for (const QString& name : names) {
            const QPixmap pixmap = create_icon(name).pixmap(QSize(ICON_SIZE, ICON_SIZE), scale);
            QCOMPARE(pixmap.devicePixelRatio(), scale);
            // For example, with an ICON_SIZE of 32 at a scale of 1.5, the side is 48 device
            // pixels.
            const int side = qRound(ICON_SIZE * scale);
            QCOMPARE(pixmap.size(), QSize(side, side));
            const QImage img = pixmap.toImage();
            QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
            // The strokes keep their proportions: the ink grows with the square of the scale.
            const double ratio = ink(img) / (scale * scale * ink(image(name)));
            // At a scale of 1.5 the ink must be about 2.25 times the ink at scale 1, within 15 %.
            QVERIFY2(ratio > 0.85 && ratio < 1.15, qPrintable(QString("%1: %2").arg(name).arg(ratio)));
        }
    }

    // A toolbar of 20-pixel icons gets a picture drawn for 20 pixels, and a disabled entry a
    // fainter one.
    void any_size_and_the_disabled_look()
    {
        const QIcon icon = create_icon("file_save");
        QCOMPARE(icon.pixmap(QSize(20, 20)).size(), QSize(20, 20));
        // actualSize gives the full 48 asked for, with no cap at a native size.
        QCOMPARE(icon.actualSize(QSize(48, 48)), QSize(48, 48));
        const QImage normal = icon.pixmap(QSize(32, 32), 1.0, QIcon::Normal).toImage();
        const QImage disabled = icon.pixmap(QSize(32, 32), 1.0, QIcon::Disabled).toImage();
        int stronger = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) stronger += qAlpha(normal.pixel(x, y)) > qAlpha(disabled.pixel(x, y)) + 60;
        QVERIFY(stronger > 20);
    }
};

KORVEL_TEST_MAIN(TestIcons)

}  // namespace test_icons

#include "test_icons.moc"
