/*
 * Checks the text layout helpers against worked coordinates. text_line_transform maps a line's own
 * space, where it runs ADVANCE long with capitals 1 tall, onto the drawing for each justification,
 * width factor, rotation, slant and mirroring. wrap_paragraph breaks a paragraph into lines at
 * spaces, with the width function given by the caller. font_to_text_space takes a font's y-down
 * coordinates into that same text space.
 */
#include "view/text_layout.h"

#include <QLineF>
#include <QTest>

#include "test_main.h"

namespace test_text_layout {

using namespace korvel;

namespace {

// Each case: a text 3 long in its own space, its capitals 2 tall, its font 0.2 below the baseline.
constexpr double ADVANCE = 3.0;
// Scaled by the height of 2, it lifts a bottom-justified baseline 0.4 above its point.
constexpr double DESCENT = 0.2;

}  // namespace

}  // namespace test_text_layout
// The macro must stand outside any namespace, so the namespace is closed around it;
// TextLinePlacement is found through the using-directive for korvel.
Q_DECLARE_METATYPE(test_text_layout::TextLinePlacement)
namespace test_text_layout {

class TestTextLayout : public QObject {
    Q_OBJECT

private slots:
    // Where the start of the baseline and the top of the capitals at the end of the line land.
    void justification_places_the_line_data()
    {
        QTest::addColumn<TextLinePlacement>("placement");
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QPointF>("end_top");
        const QPointF p10(10, 20), p11(50, 50);
        // A placement on (10, 20) and (50, 50) with capitals 2 tall; only the two justification
        // codes change between rows.
        auto at = [&](int horizontal, int vertical) {
            TextLinePlacement p{.first = p10, .second = p11, .height = 2};
            p.horizontal = horizontal;
            p.vertical = vertical;
            return p;
        };
        // With height 2 the line is 6 long and 2 tall, so from (10, 20) the top of its end is (16,
        // 22).
        QTest::newRow("left baseline: the first point, the second ignored") << at(0, 0) << p10 << QPointF(16, 22);
        // Centred, the 6-long line spans x 47 to 53 around the second point; right-justified it
        // ends there and starts at 44.
        QTest::newRow("centre") << at(1, 0) << QPointF(47, 50) << QPointF(53, 52);
        QTest::newRow("right") << at(2, 0) << QPointF(44, 50) << QPointF(50, 52);
        QTest::newRow("middle: centred on half the capitals") << at(4, 0) << QPointF(47, 49) << QPointF(53, 51);
        // Bottom puts the descent, 0.2 × 2, on the point, lifting the baseline to 50.4; middle
        // lowers it by half the capitals to 49, and top by the whole capitals to 48.
        QTest::newRow("left bottom: the descent on the point") << at(0, 1) << QPointF(50, 50.4) << QPointF(56, 52.4);
        QTest::newRow("left middle") << at(0, 2) << QPointF(50, 49) << QPointF(56, 51);
        QTest::newRow("left top") << at(0, 3) << QPointF(50, 48) << QPointF(56, 50);
        QTest::newRow("centre middle") << at(1, 2) << QPointF(47, 49) << QPointF(53, 51);
        QTest::newRow("right top") << at(2, 3) << QPointF(44, 48) << QPointF(50, 50);
        QTest::newRow("right bottom") << at(2, 1) << QPointF(44, 50.4) << QPointF(50, 52.4);

        TextLinePlacement narrow = at(2, 0);
        narrow.width_factor = 0.5;
        // Width factor 0.5 halves the length to 3, so ending at 50 it starts at 47.
        QTest::newRow("right, half as wide") << narrow << QPointF(47, 50) << QPointF(50, 52);
        TextLinePlacement turned = at(2, 0);
        turned.rotation = 90;
        // A quarter turn runs the baseline up from (50, 44) to (50, 50), with the capitals
        // pointing towards -x.
        QTest::newRow("right, turned a quarter") << turned << QPointF(50, 44) << QPointF(48, 50);
        TextLinePlacement slanted = at(0, 0);
        slanted.oblique = 45;
        // A 45-degree slant shifts the top of the end by the capitals' height, 2, to (18, 22).
        QTest::newRow("slanted 45 degrees about the baseline") << slanted << p10 << QPointF(18, 22);
        TextLinePlacement slanted_top = at(0, 3);
        slanted_top.oblique = 45;
        // Top justification uses the upright box, putting the baseline at 48 as without a slant;
        // the slant then moves the end's top 2 to the right, to (58, 50).
        QTest::newRow("slanted, top: justified on the upright box") << slanted_top << QPointF(50, 48) << QPointF(58, 50);

        TextLinePlacement backward = at(0, 0);
        backward.backward = true;
        // Read backward, the end lies 6 to the left of the point: (4, 22).
        QTest::newRow("backward: reads leftwards from the point") << backward << p10 << QPointF(4, 22);
        TextLinePlacement backward_right = at(2, 0);
        backward_right.backward = true;
        QTest::newRow("backward, right: the mirrored box ends on the point") << backward_right << QPointF(56, 50)
                                                                             << QPointF(50, 52);
        TextLinePlacement upside_down = at(0, 0);
        upside_down.upside_down = true;
        // Upside down, the capitals point down, so the end's top is at (16, 18).
        QTest::newRow("upside down") << upside_down << p10 << QPointF(16, 18);

        TextLinePlacement aligned{.first = {0, 0}, .second = QPointF(12, 0), .height = 2};
        aligned.horizontal = 3;
        // Aligned stretches the line between the points 12 apart: 12 / 3 = 4, so the capitals are
        // 4 tall and the given height of 2 is ignored.
        QTest::newRow("aligned: the height follows the width") << aligned << QPointF(0, 0) << QPointF(12, 4);
        aligned.width_factor = 2;
        // With width factor 2 the capitals are 12 / (3 × 2) = 2 tall.
        QTest::newRow("aligned keeps its width factor") << aligned << QPointF(0, 0) << QPointF(12, 2);
        aligned.vertical = 3;
        QTest::newRow("aligned ignores the vertical mode") << aligned << QPointF(0, 0) << QPointF(12, 2);
        TextLinePlacement fit{.first = {0, 0}, .second = QPointF(0, 12), .height = 2, .rotation = 30};
        fit.horizontal = 5;
        // Fit stretches the line over the 12 units up to the second point and keeps the height 2;
        // the direction comes from the points, not the rotation of 30, so the capitals point to -x
        // and the end's top is (-2, 12).
        QTest::newRow("fit upwards: the height kept, the direction of the points")
            << fit << QPointF(0, 0) << QPointF(-2, 12);
        TextLinePlacement fit_alone{.first = p10, .second = {}, .height = 2};
        fit_alone.horizontal = 5;
        QTest::newRow("fit without its second point: left") << fit_alone << p10 << QPointF(16, 22);
        TextLinePlacement centre_alone{.first = p10, .second = {}, .height = 2};
        centre_alone.horizontal = 1;
        // Centred on the first point alone, the line spans x 7 to 13 around x 10.
        QTest::newRow("centre without its second point: on the first") << centre_alone << QPointF(7, 20)
                                                                       << QPointF(13, 22);
    }
    void justification_places_the_line()
    {
        QFETCH(TextLinePlacement, placement);
        QFETCH(QPointF, start);
        QFETCH(QPointF, end_top);
        const QTransform m = text_line_transform(placement, ADVANCE, DESCENT);
        // (ADVANCE, 1) is the top of the capitals at the end of the line in text space.
        const QPointF got_start = m.map(QPointF(0, 0)), got_end = m.map(QPointF(ADVANCE, 1));
        QVERIFY2(QLineF(got_start, start).length() < 1e-9,
                 qPrintable(QString("start (%1, %2)").arg(got_start.x()).arg(got_start.y())));
        QVERIFY2(QLineF(got_end, end_top).length() < 1e-9,
                 qPrintable(QString("end (%1, %2)").arg(got_end.x()).arg(got_end.y())));
    }

    // Each character 1 long.
    void paragraphs_wrap_between_words_data()
    {
        QTest::addColumn<QString>("paragraph");
        QTest::addColumn<double>("width");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("fits") << "aa bb cc" << 8.0 << QStringList{"aa bb cc"};
        QTest::newRow("one short") << "aa bb cc" << 7.9 << QStringList{"aa bb", "cc"};
        QTest::newRow("a word a line") << "aa bb cc" << 2.0 << QStringList{"aa", "bb", "cc"};
        QTest::newRow("a word too long stands alone") << "a abcdefgh ij" << 4.0 << QStringList{"a", "abcdefgh", "ij"};
        QTest::newRow("no space to break at") << "abcdefgh" << 3.0 << QStringList{"abcdefgh"};
        QTest::newRow("empty paragraph") << "" << 3.0 << QStringList{""};
    }
    void paragraphs_wrap_between_words()
    {
        QFETCH(QString, paragraph);
        QFETCH(double, width);
        QFETCH(QStringList, lines);
        // Each character is 1 wide, so "aa bb cc" measures 8: it fits in 8 but not in 7.9. A word
        // longer than the width takes a line of its own rather than being split, and an empty
        // paragraph gives one empty line.
        QCOMPARE(wrap_paragraph(paragraph, width, [](const QString& s) { return double(s.size()); }), lines);
    }

    void a_font_maps_its_capitals_to_one()
    {
        // A font 20 tall whose capitals are 14 and first baseline at 18 (y down).
        const QTransform m = font_to_text_space(18, 14);
        // The baseline at y 18 goes to 0 and y 4, 14 above it, goes to 1: y turns upward and
        // lengths are divided by the capitals' 14, so x 28 becomes 2.
        QVERIFY(QLineF(m.map(QPointF(0, 18)), QPointF(0, 0)).length() < 1e-12);
        QVERIFY(QLineF(m.map(QPointF(28, 4)), QPointF(2, 1)).length() < 1e-12);
    }
};

KORVEL_TEST_APPLESS_MAIN(TestTextLayout)

}  // namespace test_text_layout

#include "test_text_layout.moc"
