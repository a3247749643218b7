#include "ui/icons.h"

#include <QImage>
#include <QTest>

#include <map>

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

const char* const ICON_NAMES[] = {
    "selection", "line", "polyline", "circle_center", "circle_2pts", "rectangle", "arc", "ellipse",
    "spline", "point", "hatch", "freehand", "measure", "block", "move", "move_ref", "copy", "rotate",
    "mirror", "offset", "fillet", "chamfer", "scale", "stretch", "array", "text", "dimension", "zoom_extents",
    "shape_rectangle", "shape_rounded_rectangle", "shape_circle", "shape_isosceles_triangle",
    "shape_right_triangle", "shape_parallelogram", "shape_trapezoid", "shape_rhombus", "shape_pentagon",
    "shape_hexagon", "shape_arrow", "shape_double_arrow",
};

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
            for (const auto& [other, other_img] : seen) QVERIFY2(img != other_img, qPrintable(other + " = " + name));
            seen.emplace(name, img);
        }
    }

    void an_unknown_shape_is_a_square()
    {
        QCOMPARE(image("shape_blob"), image("shape_rectangle"));
        QVERIFY(image("shape_blob") != image("no_such_icon"));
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
};

QTEST_MAIN(TestIcons)
#include "test_icons.moc"
