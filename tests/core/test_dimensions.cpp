// The program's dimensions: the measurement text, linear and angular dimensions with their
// geometry blocks, a dimension too short for its text, and the text that follows the measure
// through move, rotate and scale steps of the history.
#include "core/dimensions.h"
#include "core/document.h"
#include "core/history.h"
#include "core/support_env.h"
#include "core/transform_commands.h"

#include "dxf/dimensions.h"
#include "dxf/entities.h"
#include "dxf/edits.h"
#include "dxf/operations.h"

#include <QTest>

#include "test_main.h"

#include <cmath>

namespace test_dimensions {

using namespace korvel;

namespace {

// Looks up the block named by the dimension's group 2 and returns its entities of the given type,
// in block order. Both the name and the block are used without a check.
std::vector<dxf::Entity*> block_entities(const dxf::Entity& dim, std::string_view type)
{
    std::vector<dxf::Entity*> out;
    for (dxf::Entity* e : dim.drawing().block(*dim.get_str(2))->entities())
        if (e->type() == type) out.push_back(e);
    return out;
}

dxf::Entity* block_text(const dxf::Entity& dim)
{
    const auto texts = block_entities(dim, "MTEXT");
    // Gives null when the block has no MTEXT or more than one.
    return texts.size() == 1 ? texts.front() : nullptr;
}

// Group 1 of the dimension, the text it shows, or an empty string when the group is absent.
QString text_of(const dxf::Entity& dim) { return QString::fromStdString(std::string(dim.get_str(1).value_or(""))); }

// A missing point reads as the origin.
dxf::Vec3 at(const dxf::Entity& e, int code) { return e.get_point(code).value_or(dxf::Vec3{}); }

// The text's rotation as a reader sees it: never turned past a quarter either way.
bool readable(const dxf::Entity& text)
{
    // Adding 360 before fmod brings negative angles into 0 to 360: -30 becomes 330, which counts
    // as readable because it lies past 270.
    const double r = std::fmod(text.get_real(50).value_or(0.0) + 360.0, 360.0);
    return r <= 90.0 + 1e-9 || r > 270.0 - 1e-9;
}

// The tip of an arrowhead is the SOLID's group 10 point.
double arrow_tip_x(const dxf::Entity& solid) { return at(solid, 10).x; }
// Where an arrowhead lies from its tip: the middle of its base.
double arrow_body_x(const dxf::Entity& solid) { return (at(solid, 11).x + at(solid, 12).x) / 2; }

}  // namespace

class TestDimensions : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { test::use_private_settings(); }

    void measurement_text_data()
    {
        QTest::addColumn<double>("length");
        QTest::addColumn<int>("units");
        QTest::addColumn<QString>("text");
        // Per the row names, units 4 are millimetres, 5 centimetres, 6 metres and 0 no unit.
        // Metres take two decimals, centimetres and millimetres one, kilometres three, and the
        // decimal separator is a comma.
        QTest::newRow("metres from mm") << 2400.0 << 4 << "2,40 m";
        QTest::newRow("centimetres") << 240.0 << 4 << "24,0 cm";
        QTest::newRow("millimetres") << 8.0 << 4 << "8,0 mm";
        QTest::newRow("kilometres") << 1250000.0 << 4 << "1,250 km";
        QTest::newRow("zero") << 0.0 << 4 << "0,0 mm";
        QTest::newRow("no units") << 3.5 << 0 << "3,50 u";
        QTest::newRow("metres drawing") << 2.4 << 6 << "2,40 m";
        QTest::newRow("cm drawing") << 240.0 << 5 << "2,40 m";
        QTest::newRow("negative is a length") << -2400.0 << 4 << "2,40 m";
        // Rounding edges: the unit follows the rounded value, halves go up.
        QTest::newRow("9.99 mm rounds to a centimetre") << 9.99 << 4 << "1,0 cm";
        QTest::newRow("9.94 mm") << 9.94 << 4 << "9,9 mm";
        QTest::newRow("999.96 mm rounds to a metre") << 999.96 << 4 << "1,00 m";
        QTest::newRow("999.999 m rounds to a kilometre") << 999.999 << 6 << "1,000 km";
        // 12.5 mm is 1.25 cm; the half rounds up to 1,3 cm.
        QTest::newRow("half a millimetre up") << 12.5 << 4 << "1,3 cm";
        QTest::newRow("2.345 m up") << 2345.0 << 4 << "2,35 m";
        QTest::newRow("1 cm exactly") << 10.0 << 4 << "1,0 cm";
    }
    void measurement_text()
    {
        QFETCH(double, length);
        QFETCH(int, units);
        QFETCH(QString, text);
        QCOMPARE(korvel::measurement_text(length, units), text);
    }

    void linear_dimensions_data()
    {
        QTest::addColumn<QPointF>("p2");
        QTest::addColumn<double>("angle");   // negative: chosen by the document
        QTest::addColumn<double>("expected_angle");
        QTest::addColumn<double>("length");
        QTest::addColumn<QString>("text");
        QTest::newRow("horizontal") << QPointF(2400, 300) << -1.0 << 0.0 << 2400.0 << "2,40 m";
        // With no angle given, the document picks vertical when the points differ more in y, and
        // horizontal on a tie.
        QTest::newRow("vertical") << QPointF(300, 2400) << -1.0 << 90.0 << 2400.0 << "2,40 m";
        QTest::newRow("tie is horizontal") << QPointF(100, 100) << -1.0 << 0.0 << 100.0 << "10,0 cm";
        // An angle of atan(4000 / 3000) ≈ 53.13 degrees measures along the segment itself: the
        // 3-4-5 triangle gives 5000 mm, shown as 5,00 m.
        QTest::newRow("slanted along itself") << QPointF(3000, 4000) << 53.13010235415598 << 53.13010235415598
                                              << 5000.0 << "5,00 m";
        QTest::newRow("degenerate") << QPointF(0, 0) << -1.0 << 0.0 << 0.0 << "0,0 mm";
    }
    void linear_dimensions()
    {
        QFETCH(QPointF, p2);
        QFETCH(double, angle);
        QFETCH(double, expected_angle);
        QFETCH(double, length);
        QFETCH(QString, text);
        Document doc;
        doc.set_units(4);
        const std::optional<double> a = angle < 0 ? std::nullopt : std::optional<double>(angle);
        // The dimension line goes through (-500, 3000), and 250 is the wanted text height.
        dxf::Entity* dim = doc.add_linear_dim({-500, 3000}, {0, 0}, p2, 250.0, a);
        QVERIFY(dim);
        QCOMPARE(dxf::dimension_type(*dim), 0);
        QVERIFY(std::abs(dim->get_real(50).value_or(-1) - expected_angle) < 1e-9);
        QVERIFY(std::abs(dxf::dimension_measurement(*dim) - length) < 1e-6);
        QCOMPARE(text_of(*dim), text);
        QCOMPARE(QString::fromStdString(std::string(dim->get_str(3).value_or(""))), QString("KORVEL"));
        QCOMPARE(dim->layer(), std::string("0"));
        // The height 250 becomes DIMSCALE 250 with DIMTXT 1, so the block text comes out at 1 ×
        // 250 = 250.
        QCOMPARE(dxf::dimension_var(*dim, "DIMSCALE"), 250.0);
        QCOMPARE(dxf::dimension_var(*dim, "DIMTXT"), 1.0);
        const dxf::Entity* shown = block_text(*dim);
        QVERIFY(shown);
        QCOMPARE(QString::fromStdString(dxf::mtext_text(*shown)), text);
        QCOMPARE(shown->get_real(40).value_or(0), 250.0);
        QVERIFY(readable(*shown));
        // The degenerate row is left out because a zero length is not checked for arrows.
        if (length > 0) QCOMPARE(block_entities(*dim, "SOLID").size(), std::size_t(2));
    }

    void no_wanted_height_no_override()
    {
        Document doc;
        dxf::Entity* dim = doc.add_linear_dim({0, 5}, {0, 0}, {10, 0});
        // Without a wanted height no overrides are written. dimension_scale keeps only positive
        // heights, so zero and negatives give none.
        QVERIFY(dxf::dimension_overrides(*dim).empty());
        QCOMPARE(dimension_scale(std::nullopt), std::nullopt);
        QCOMPARE(dimension_scale(0.0), std::nullopt);
        QCOMPARE(dimension_scale(-3.0), std::nullopt);
        QCOMPARE(dimension_scale(250.0), std::optional<double>(250.0));
    }

    // The text never reads upside down, whichever way the measured points and the line lie.
    void text_reads_upright_data()
    {
        QTest::addColumn<QPointF>("p1");
        QTest::addColumn<QPointF>("p2");
        QTest::addColumn<QPointF>("base");
        QTest::newRow("right to left, line below") << QPointF(10, 0) << QPointF(0, 0) << QPointF(5, -4);
        QTest::newRow("top to bottom, line left") << QPointF(0, 10) << QPointF(0, 0) << QPointF(-4, 5);
        QTest::newRow("bottom to top, line right") << QPointF(0, 0) << QPointF(0, 10) << QPointF(4, 5);
    }
    void text_reads_upright()
    {
        QFETCH(QPointF, p1);
        QFETCH(QPointF, p2);
        QFETCH(QPointF, base);
        Document doc;
        dxf::Entity* dim = doc.add_linear_dim(base, p1, p2, 0.5);
        QVERIFY(readable(*block_text(*dim)));
        // Above the dimension line, on the reader's upper side.
        const dxf::Vec3 t = at(*block_text(*dim), 10);
        // In a horizontal row, the text must be above the base point. In a vertical row, it must
        // be to the left of it.
        if (p1.y() == p2.y()) QVERIFY(t.y > base.y());
        else QVERIFY(t.x < base.x());
    }

    // Across 0° and over 180°: the angle is the one on the side of the arc's location.
    void angular_dimensions_data()
    {
        QTest::addColumn<double>("side1");
        QTest::addColumn<double>("side2");
        QTest::addColumn<QPointF>("location");
        QTest::addColumn<double>("degrees");
        QTest::newRow("quarter") << 0.0 << 90.0 << QPointF(5, 5) << 90.0;
        QTest::newRow("across zero") << -30.0 << 30.0 << QPointF(8, 0) << 60.0;
        // Swapping the sides still gives 60, because the location (8, 0) lies inside the narrow
        // angle.
        QTest::newRow("across zero, sides swapped") << 30.0 << -30.0 << QPointF(8, 0) << 60.0;
        // The location (-6, -6) lies on the far side of the quarter, so 360 - 90 = 270 is
        // measured.
        QTest::newRow("over 180") << 0.0 << 90.0 << QPointF(-6, -6) << 270.0;
        QTest::newRow("flat angle") << 0.0 << 180.0 << QPointF(0, 7) << 180.0;
    }
    void angular_dimensions()
    {
        QFETCH(double, side1);
        QFETCH(double, side2);
        QFETCH(QPointF, location);
        QFETCH(double, degrees);
        Document doc;
        // Puts a point 10 from the origin at the given angle in degrees.
        auto on = [](double deg) { return QPointF(10 * std::cos(deg * M_PI / 180), 10 * std::sin(deg * M_PI / 180)); };
        dxf::Entity* dim = doc.add_angular_dim({0, 0}, on(side1), on(side2), location, 0.5);
        QVERIFY(dim);
        QCOMPARE(dxf::dimension_type(*dim), 5);
        QCOMPARE(QString::fromStdString(std::string(dim->get_str(3).value_or(""))), QString("KORVEL_CURVED"));
        QVERIFY(std::abs(dxf::dimension_measurement(*dim) - degrees) < 1e-9);
        const auto arcs = block_entities(*dim, "ARC");
        QCOMPARE(arcs.size(), std::size_t(1));
        // Sweep is end minus start, with 360 added when it is not positive: start 330 and end 30
        // give -300 + 360 = 60.
        double sweep = arcs[0]->get_real(51).value_or(0) - arcs[0]->get_real(50).value_or(0);
        if (sweep <= 0) sweep += 360;
        QVERIFY(std::abs(sweep - degrees) < 1e-9);
        // The arc passes through the location.
        QVERIFY(std::abs(arcs[0]->get_real(40).value_or(0) - std::hypot(location.x(), location.y())) < 1e-9);
        QVERIFY(readable(*block_text(*dim)));
        // This angular dimension is reported as not following the measure.
        QVERIFY(!dimension_follows_measure(*dim, doc.units()));
    }

    void angular_refused()
    {
        Document doc;
        const std::size_t before = doc.modelspace().entities().size();
        // Each refused call must log a warning with this prefix, so ignoreMessage is set before
        // each call. The first call has collinear sides; the second has a side point on the
        // vertex.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cotation angulaire impossible : "));
        QCOMPARE(doc.add_angular_dim({0, 0}, {5, 0}, {10, 0}, {3, 3}), nullptr);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cotation angulaire impossible : "));
        QCOMPARE(doc.add_angular_dim({0, 0}, {0, 0}, {10, 0}, {3, 3}), nullptr);
        // A refused angular dimension adds nothing to model space.
        QCOMPARE(doc.modelspace().entities().size(), before);
    }

    // A dimension shorter than its text and arrows: the text goes beyond the second extension
    // line, on the dimension line carried on, and the arrows turn round outside.
    void too_short_goes_outside()
    {
        Document doc;
        doc.set_units(4);
        dxf::Entity* dim = doc.add_linear_dim({0, 10}, {0, 0}, {4, 0}, 2.5);
        const dxf::Entity* text = block_text(*dim);
        const double width = dxf::dimension_text_width(dxf::mtext_text(*text), 2.5);
        // Measured 4 long with text height 2.5, the text's left edge must lie past the second
        // extension line at x = 4.
        QVERIFY(at(*text, 10).x - width / 2 > 4.0);
        const auto arrows = block_entities(*dim, "SOLID");
        QCOMPARE(arrows.size(), std::size_t(2));
        for (const dxf::Entity* a : arrows) {
            // The arrow whose tip is at x = 0 points in from the left, so its body lies below 0.
            // The other one lies past 4.
            if (std::abs(arrow_tip_x(*a)) < 1e-9) QVERIFY(arrow_body_x(*a) < 0);
            else QVERIFY(arrow_body_x(*a) > 4.0);
        }
        // Long enough for the text but not for the arrows beside it: text inside, arrows outside.
        dxf::Entity* medium = doc.add_linear_dim({0, 10}, {0, 0}, {width + 2.0, 0}, 2.5);
        const dxf::Entity* mt = block_text(*medium);
        // With room for the text, the text is centred at half the length, while the arrows still
        // fall outside the extension lines.
        QVERIFY(std::abs(at(*mt, 10).x - (width + 2.0) / 2) < 1e-9);
        for (const dxf::Entity* a : block_entities(*medium, "SOLID"))
            QVERIFY(arrow_body_x(*a) < 0 || arrow_body_x(*a) > width + 2.0);
        // Long: everything between the extension lines.
        dxf::Entity* wide = doc.add_linear_dim({0, 10}, {0, 0}, {100, 0}, 2.5);
        for (const dxf::Entity* a : block_entities(*wide, "SOLID"))
            QVERIFY(arrow_body_x(*a) > 0 && arrow_body_x(*a) < 100);
    }

    // Move, rotate and scale through the history: a text the program wrote follows the measure
    // and comes back with the undo; a text typed by hand stays.
    void refresh_after_transformation_data()
    {
        QTest::addColumn<int>("kind");   // 0 move, 1 rotate, 2 scale
        QTest::addColumn<QString>("after");
        QTest::newRow("move") << 0 << "10,00 m";
        QTest::newRow("rotate") << 1 << "10,00 m";
        QTest::newRow("scale") << 2 << "20,00 m";
    }
    void refresh_after_transformation()
    {
        QFETCH(int, kind);
        QFETCH(QString, after);
        Document doc;
        doc.set_units(6);
        dxf::Entity* dim = doc.add_linear_dim({0, 2}, {0, 0}, {10, 0}, 0.5);
        dxf::Entity* hand = doc.add_linear_dim({0, -2}, {0, 0}, {10, 0}, 0.5);
        // Replaces the program's text with a typed one, which the transformation must leave alone.
        hand->set_str(1, "VAR", "AcDbDimension");
        dxf::Entity* angle = doc.add_angular_dim({0, 0}, {10, 0}, {0, 10}, {4, 4}, 0.5);
        QCOMPARE(text_of(*dim), QString("10,00 m"));
        QVERIFY(dimension_follows_measure(*dim, doc.units()));
        // The program's text follows the measure; the typed one does not.
        QVERIFY(!dimension_follows_measure(*hand, doc.units()));
        const std::vector<dxf::Entity*> all{dim, hand, angle};
        dxf::Matrix44 forward, backward;
        if (kind == 0) {
            forward = dxf::Matrix44::translation({5, 7, 0});
            backward = dxf::Matrix44::translation({-5, -7, 0});
        } else if (kind == 1) {
            // A half turn lays the text upside down unless it is turned back, which the readable
            // check below requires.
            forward = dxf::rotation_about({0, 0, 0}, 180);
            backward = dxf::rotation_about({0, 0, 0}, -180);
        } else {
            forward = dxf::Matrix44::scaling(2, 2);
            backward = dxf::Matrix44::scaling(0.5, 0.5);
        }
        // The command carries both matrices, forward for doing and backward for undoing, so the
        // undo below restores the measure.
        doc.history().add_command(std::make_unique<TransformCommand>(&doc, all, forward, backward, "Pas", "{type}"));
        QCOMPARE(text_of(*dim), after);
        QCOMPARE(QString::fromStdString(dxf::mtext_text(*block_text(*dim))), after);
        QVERIFY(readable(*block_text(*dim)));
        QCOMPARE(text_of(*hand), QString("VAR"));
        QCOMPARE(QString::fromStdString(dxf::mtext_text(*block_text(*hand))), QString("VAR"));
        // The angular dimension in the same step still measures 90 degrees after each
        // transformation.
        QVERIFY(std::abs(dxf::dimension_measurement(*angle) - 90) < 1e-9);
        // The geometry went with the dimension: its text sits by the moved line.
        const dxf::Vec3 mid = forward.apply({5, 2, 0});
        QVERIFY(std::hypot(at(*block_text(*dim), 10).x - mid.x, at(*block_text(*dim), 10).y - mid.y) < 2.0);
        doc.history().undo();
        // After undo, the program's text is back to the original length.
        QCOMPARE(text_of(*dim), QString("10,00 m"));
        QCOMPARE(QString::fromStdString(dxf::mtext_text(*block_text(*dim))), QString("10,00 m"));
        QCOMPARE(text_of(*hand), QString("VAR"));
    }

    // The library's own measurement (an empty text) is left to it and still follows.
    void library_text_follows()
    {
        Document doc;
        doc.set_units(6);
        dxf::Entity* dim = doc.add_linear_dim({0, 2}, {0, 0}, {10, 0});
        // With the library's placeholder "<>" as group 1, the stored text stays "<>". The block
        // shows the number without a unit: 10,00 rather than 10,00 m.
        dim->set_str(1, "<>", "AcDbDimension");
        QVERIFY(dimension_follows_measure(*dim, doc.units()));
        refresh_dimension(*dim, doc.units());
        QCOMPARE(text_of(*dim), QString("<>"));
        QCOMPARE(QString::fromStdString(dxf::mtext_text(*block_text(*dim))), QString("10,00"));
    }
};

KORVEL_TEST_GUILESS_MAIN(TestDimensions)

}  // namespace test_dimensions

#include "test_dimensions.moc"
