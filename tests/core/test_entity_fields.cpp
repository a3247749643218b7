// What a properties panel reads of one entity: the measures in the plane (along the arcs of a
// polyline), the values that may be edited, the hatch fill, and the linetype a selection compares.
#include "core/document.h"
#include "core/entity_fields.h"

#include "dxf/entities.h"

#include <QTest>

#include "test_main.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace test_entity_fields {

using namespace korvel;

namespace {

using Make = std::function<dxf::Entity*(Document&)>;

std::optional<FieldValue> field_of(const dxf::Entity& e, Field field)
{
    for (const FieldValue& v : geometric_fields(e))
        if (v.field == field) return v;
    return std::nullopt;
}

dxf::Entity* square(Document& doc, bool closed)
{
    // A 10 by 10 square from the origin. Closed, its length is 40 and its area 100. Open, only
    // three edges count, so 30 with no area.
    return doc.add_lwpolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, closed);
}

}  // namespace

}  // namespace test_entity_fields
// QTest columns can only hold registered metatypes, and Q_DECLARE_METATYPE must stand outside any
// namespace, so the namespace is closed around it.
Q_DECLARE_METATYPE(test_entity_fields::Make)
namespace test_entity_fields {

class TestEntityFields : public QObject {
    Q_OBJECT

private slots:
    void measures_data()
    {
        QTest::addColumn<Make>("make");
        QTest::addColumn<double>("length");   // NaN: no length field
        QTest::addColumn<double>("area");     // NaN: no area field
        // NaN marks a field the entity must not show. measures tests presence with std::isnan,
        // since NaN never compares equal to anything.
        const double none = std::nan("");
        const double pi = std::numbers::pi;
        QTest::newRow("line 3-4-5") << Make([](Document& d) { return d.add_line({1, 1}, {4, 5}); }) << 5.0 << none;
        QTest::newRow("circle") << Make([](Document& d) { return d.add_circle({3, 3}, 2); }) << none << 4 * pi;
        // A quarter of a circle of radius 2 is 2π·2/4 = π.
        QTest::newRow("quarter arc") << Make([](Document& d) { return d.add_arc({0, 0}, 2, 0, 90); }) << pi << none;
        // Counter-clockwise from 270 to 90 the arc crosses 0 and sweeps 180 degrees, so its length
        // is π for radius 1. Plain end minus start would give −180.
        QTest::newRow("arc across 0") << Make([](Document& d) { return d.add_arc({0, 0}, 1, 270, 90); }) << pi << none;
        // Equal angles draw the whole circle, and its length is the circle's.
        QTest::newRow("arc of equal angles") << Make([](Document& d) { return d.add_arc({0, 0}, 1, 30, 30); })
                                             << 2 * pi << none;
        QTest::newRow("closed square") << Make([](Document& d) { return square(d, true); }) << 40.0 << 100.0;
        QTest::newRow("open square") << Make([](Document& d) { return square(d, false); }) << 30.0 << none;
        // Out and back along a 10-long edge gives 20, and the polyline encloses nothing, so it has
        // no area.
        QTest::newRow("closed two vertices") << Make([](Document& d) {
            return d.add_lwpolyline({{0, 0}, {10, 0}}, true);
        }) << 20.0 << none;
        // Two half circles of radius 1: the length and area of the circle, not of its chords.
        QTest::newRow("bulged circle") << Make([](Document& d) {
            return d.add_lwpolyline({{0, 0, 1}, {2, 0, 1}}, true, VertexForm::XYB);
        }) << 2 * pi << none;
        // Side 2, with bulge 1 on the edge from (2,0) to (2,2). A half circle of radius 1 replaces
        // that side of 2, so the length is 8 − 2 + π and the area 4 + π/2.
        QTest::newRow("square with a half disc out") << Make([](Document& d) {
            return d.add_lwpolyline({{0, 0, 0}, {2, 0, 1}, {2, 2, 0}, {0, 2, 0}}, true, VertexForm::XYB);
        }) << 6 + pi << 4 + pi / 2;
        // A negative bulge bends the half circle into the square. The length stays 6 + π, but the
        // half disc is taken off the area: 4 − π/2.
        QTest::newRow("square with a half disc in") << Make([](Document& d) {
            return d.add_lwpolyline({{0, 0, 0}, {2, 0, -1}, {2, 2, 0}, {0, 2, 0}}, true, VertexForm::XYB);
        }) << 6 + pi << 4 - pi / 2;
        // The vertices run clockwise and the bulge is negative, so the arc still bulges outward.
        // The area comes out 4 + π/2, not with the sign of the winding.
        QTest::newRow("clockwise square with a half disc out") << Make([](Document& d) {
            return d.add_lwpolyline({{0, 0, 0}, {0, 2, 0}, {2, 2, -1}, {2, 0, 0}}, true, VertexForm::XYB);
        }) << 6 + pi << 4 + pi / 2;
    }
    void measures()
    {
        QFETCH(Make, make);
        QFETCH(double, length);
        QFETCH(double, area);
        Document doc;
        const dxf::Entity* e = make(doc);
        // Length and area are checked in turn. Each must be present exactly when its expected
        // value is not NaN.
        for (const auto& [field, expected] : {std::pair{Field::Length, length}, std::pair{Field::Area, area}}) {
            const auto shown = field_of(*e, field);
            QCOMPARE(shown.has_value(), !std::isnan(expected));
            if (!shown) continue;
            // Sums with π are not exact, hence the 1e-9 tolerance. A failure prints the value
            // shown, to 12 digits.
            QVERIFY2(std::fabs(shown->number - expected) < 1e-9, qPrintable(QString::number(shown->number, 'g', 12)));
            // Measures are derived from the geometry and are never editable.
            QVERIFY(!shown->editable);
        }
    }

    void a_polyline_without_vertices_shows_no_measure()
    {
        Document doc;
        dxf::Entity* p = square(doc, true);
        // With every vertex gone, no measure is shown at all, not even a zero length.
        dxf::set_lwpolyline_vertices(*p, {});
        QVERIFY(geometric_fields(*p).empty());
    }

    // Its formatting lives in the text: the panel shows the plain lines and does not write them.
    void a_multiline_text_shows_its_lines_joined()
    {
        Document doc;
        // The paragraph break \P and the colour group are MTEXT formatting. The panel shows them
        // as the lines joined by " | ", without the colour code.
        dxf::Entity* m = dxf::add_mtext(doc.modelspace(), "Salle\\P{\\C1;Cuisine}", {0, 0, 0}, 3.5);
        const auto text = field_of(*m, Field::Text);
        QVERIFY(text);
        QCOMPARE(text->text, QStringLiteral("Salle | Cuisine"));
        QVERIFY(!text->editable);
        QCOMPARE(field_of(*m, Field::TextHeight)->number, 3.5);
        // No edit command is produced for the multiline text, which matches its read-only field.
        QVERIFY(!field_command(doc, *m, Field::Text, 0, QStringLiteral("autre")));
    }

    void the_hatch_fill_as_chosen()
    {
        Document doc;
        dxf::HatchData h;
        // The pattern name is stored in lowercase and the scale is 0. The fill reads back with an
        // uppercase name and a scale of 1.0.
        h.solid = false;
        h.pattern_name = "ansi31";
        h.pattern_scale = 0;
        dxf::HatchPath outer;
        outer.flags = 3;
        outer.is_polyline = true;
        outer.vertices = {{0, 0}, {5, 0}, {5, 5}};
        h.paths = {outer};
        dxf::Entity* hatch = dxf::add_hatch(doc.modelspace(), h);
        QCOMPARE(hatch_fill(*hatch)->pattern, QStringLiteral("ANSI31"));
        QCOMPARE(hatch_fill(*hatch)->scale, 1.0);
        // A scale far below the minimum is raised to MIN_HATCH_SCALE.
        h.pattern_scale = 0.001;
        dxf::set_hatch_data(*hatch, h);
        QCOMPARE(hatch_fill(*hatch)->scale, MIN_HATCH_SCALE);
        // Once solid, the fill is named SOLID whatever pattern_name still holds.
        h.solid = true;
        dxf::set_hatch_data(*hatch, h);
        QCOMPARE(hatch_fill(*hatch)->pattern, QStringLiteral("SOLID"));
        // An entity that is not a hatch has no fill.
        QVERIFY(!hatch_fill(*doc.add_line({0, 0}, {1, 1})));
    }

    void the_own_linetype()
    {
        Document doc;
        dxf::Entity* line = doc.add_line({0, 0}, {1, 1});
        // A fresh line, like the ByLayer, ByBlock and empty names below, has no linetype of its
        // own. Case is ignored in these names.
        QVERIFY(!own_linetype(*line));
        for (const char* by : {"ByLayer", "byblock", ""}) {
            line->set_linetype(by);
            QVERIFY2(!own_linetype(*line), by);
        }
        line->set_linetype("dashed");
        // Its own linetype is returned in uppercase.
        QCOMPARE(own_linetype(*line), std::optional<QString>("DASHED"));
    }
};

KORVEL_TEST_GUILESS_MAIN(TestEntityFields)

}  // namespace test_entity_fields

#include "test_entity_fields.moc"
