// The hatch tool by one click through a recording context: the searches it makes (the whole
// drawing, the visible part, the refinement, the closed entity around the click), the fitting onto
// walls, its scale and pattern, its refusals; and the print-area tool.
#include "core/document.h"
#include "core/settings.h"
#include "core/support_drawing.h"
#include "core/support_env.h"
#include "support_context.h"
#include "tools/hatch_tool.h"
#include "tools/print_area_tool.h"

#include "dxf/entities.h"
#include "dxf/entity.h"

#include <QKeyEvent>
#include <QTest>

#include "test_main.h"

#include <cmath>
#include <memory>
#include <numbers>

namespace test_hatch_tool {

using namespace korvel;
using namespace korvel::test;

namespace {

void square(Document& d, QPointF corner, double side, double gap = 0)
{
    // Draws four lines counterclockwise from `corner`; the last one, up the west side, stops `gap`
    // above the start, so a gap of 20 on a 100 square leaves an opening from (0,0) to (0,20),
    // while the default 0 closes the outline.
    const QPointF a = corner, b = corner + QPointF(side, 0), c = corner + QPointF(side, side),
                  e = corner + QPointF(0, side);
    d.add_line(a, b);
    d.add_line(b, c);
    d.add_line(c, e);
    d.add_line(e, a + QPointF(0, gap));
}

// A polyline round a circle that stops short of its start by `gap` (a hand-drawn ring).
void almost_closed_ring(Document& d, QPointF center, double radius, double gap)
{
    std::vector<std::vector<double>> vertices;
    // The points cover the angle 2π − gap/radius, so the arc left unvisited is `gap` long: for
    // radius 50 and gap 1.5 they stop 0.03 rad short of a full turn, over 72 segments.
    const double stop = 2 * std::numbers::pi - gap / radius;
    for (int k = 0; k <= 72; ++k) {
        const double t = stop * k / 72;
        vertices.push_back({center.x() + radius * std::cos(t), center.y() + radius * std::sin(t)});
    }
    // The false flag leaves the polyline open, so no segment bridges the gap between its last and
    // first points.
    d.add_lwpolyline(vertices, false);
}

// Keeps the found area and drops the refusal reason, so a test can check it as a truth value and
// use -> on it; tests that name a refusal use std::get<AreaRefusal> instead.
std::optional<HatchArea> area_of(const std::variant<HatchArea, AreaRefusal>& found)
{
    const auto* area = std::get_if<HatchArea>(&found);
    return area ? std::optional(*area) : std::nullopt;
}

}  // namespace

// Each test runs on a fresh document and recording context made by init(), so entities, messages
// and undo steps never carry from one test into the next.
class TestHatchTool : public QObject {
    Q_OBJECT

    std::unique_ptr<Document> doc;
    std::unique_ptr<RecordingContext> context;

    std::vector<const dxf::Entity*> hatches() const { return entities_of(*doc, "HATCH"); }
    // Calls the area search directly on the model space's boundaries and the context's visible
    // rectangle, without the tool, so a test can read which pass found the area, whether it was
    // refined and how many contours were fitted, and no hatch is created.
    std::variant<HatchArea, AreaRefusal> search(QPointF at) const
    {
        return find_hatch_area(make_boundaries(boundary_outlines(doc->modelspace())), at, context->visible);
    }

private slots:
    void initTestCase() { use_private_settings(); }

    // Settings are reset before each test because some tests set the hatch scale or pattern, which
    // would otherwise reach later tests.
    void init()
    {
        settings::reset();
        doc = std::make_unique<Document>();
        context = std::make_unique<RecordingContext>(doc.get());
    }

    void a_click_in_a_square_of_lines()
    {
        square(*doc, {0, 0}, 20);
        HatchTool tool(context.get());
        tool.activate();
        QCOMPARE(context->messages.last(), QString("Hachure (ANSI31) : cliquez à l'intérieur d'une zone fermée."));
        tool.mousePressEvent(press({5, 5}));
        QCOMPARE(hatches().size(), std::size_t(1));
        // mid(1) skips the activation prompt. The automatic scale is the area's size over 50 times
        // 25.4: 20 / 50 × 25.4 = 10.16, the same value the hatch is written with just below.
        QCOMPARE(context->messages.mid(1), QStringList({"Échelle automatique de hachure : 10.16", "Hachure ANSI31 créée."}));
        QCOMPARE(context->history.undo_label(), QString("Hachure"));
        const dxf::HatchData data = dxf::hatch_data(*hatches().front());
        QCOMPARE(data.pattern_name, std::string("ANSI31"));
        QCOMPARE(data.pattern_scale, 20 / 50.0 * 25.4);
        QCOMPARE(data.style, 0);
        // 256 is the DXF colour number for by-layer.
        QCOMPARE(hatches().front()->color(), 256);
        QCOMPARE(data.paths.size(), std::size_t(1));
        QVERIFY(data.paths[0].flags & 1);
        // Fitted onto the walls: the corners themselves.
        std::vector<QPointF> corners;
        // The order of the vertices is not assumed; each expected corner only has to match one of
        // them within 1e-9.
        for (const dxf::LwVertex& v : data.paths[0].vertices) corners.push_back({v.x, v.y});
        QCOMPARE(corners.size(), std::size_t(4));
        for (QPointF expected : {QPointF(0, 0), QPointF(20, 0), QPointF(20, 20), QPointF(0, 20)})
            QVERIFY(std::any_of(corners.begin(), corners.end(),
                                [&](QPointF p) { return QLineF(p, expected).length() < 1e-9; }));
    }

    void islands_stay_empty()
    {
        square(*doc, {0, 0}, 100);
        doc->add_circle({50, 50}, 20);
        // A set hatch scale replaces the automatic one: the hatch is written with 2.0 as it is.
        settings::set_value("draw/hatch_scale", 2.0);
        HatchTool tool(context.get());
        tool.activate();
        tool.mousePressEvent(press({10, 10}));
        QCOMPARE(context->messages.last(), QString("Hachure ANSI31 créée (1 îlot(s) laissé(s) vide(s))."));
        dxf::HatchData data = dxf::hatch_data(*hatches().front());
        QCOMPARE(data.pattern_scale, 2.0);
        QCOMPARE(data.paths.size(), std::size_t(2));
        QVERIFY(data.paths[0].flags & 1);
        QVERIFY(!(data.paths[1].flags & 1));
        // The pillar is a circle: two half turns of its radius.
        QCOMPARE(data.paths[1].vertices.size(), std::size_t(2));
        QCOMPARE(std::abs(data.paths[1].vertices[0].bulge), 1.0);
        QCOMPARE(QLineF(data.paths[1].vertices[0].x, data.paths[1].vertices[0].y, data.paths[1].vertices[1].x,
                        data.paths[1].vertices[1].y).length(), 40.0);

        // Clicking inside the pillar hatches the pillar alone: one path, the circle itself, and no
        // island in the message.
        tool.mousePressEvent(press({50, 50}));
        QCOMPARE(context->messages.last(), QString("Hachure ANSI31 créée."));
        data = dxf::hatch_data(*hatches().back());
        QCOMPARE(data.paths.size(), std::size_t(1));
        QCOMPARE(data.paths[0].vertices.size(), std::size_t(2));
    }

    void crossing_ellipses_give_their_common_part()
    {
        // Ellipses with semi-axes 40 and 20, one lying along x and one along y; their common part
        // is bounded by each one's short axis, so it spans −20 to 20 both ways, which the bounds
        // below check to within one unit.
        doc->add_ellipse({0, 0}, {40, 0}, 0.5);
        doc->add_ellipse({0, 0}, {0, 40}, 0.5);
        const auto area = area_of(search({0, 0}));
        QVERIFY(area);
        QCOMPARE(area->contours.size(), std::size_t(1));
        QCOMPARE(area->fitted, std::size_t(0));
        const QRectF box = *region::region_bounds({area->contours[0].points});
        QVERIFY(QRectF(-20, -20, 40, 40).contains(box));
        QVERIFY(box.width() > 39 && box.height() > 39);
    }

    // The whole drawing's image, then a finer one around what it found.
    void whole_pass_then_refinement()
    {
        square(*doc, {0, 0}, 40);
        // The far circle stretches the drawing's extent to 2000 units, so the square is a small
        // part of the whole image; the area still comes back at its exact size of 40.
        doc->add_circle({2000, 2000}, 1);
        // 900 pixels over 2000 units: the square is 17 pixels wide, found but coarse.
        const auto area = area_of(search({5, 5}));
        QVERIFY(area);
        QCOMPARE(area->pass, AreaPass::Whole);
        QVERIFY(area->refined);
        QCOMPARE(area->fitted, std::size_t(1));
        QCOMPARE(area->size, 40.0);
    }

    // A gap only the finer image shows: the first finding stays.
    void refinement_that_leaks_keeps_the_first_finding()
    {
        // The 0.4 gap in the west wall, with the extent stretched to 1000 by the far circle, is
        // invisible in the whole image but leaks in the finer one, so the unrefined first contour
        // is returned.
        square(*doc, {0, 0}, 100, 0.4);
        doc->add_circle({1000, 1000}, 1);
        const auto area = area_of(search({50, 50}));
        QVERIFY(area);
        QCOMPARE(area->contours.size(), std::size_t(1));
        QCOMPARE(area->pass, AreaPass::Whole);
        QVERIFY(!area->refined);
    }

    // An area too small for the whole drawing's image is found in the view's.
    void visible_pass_finds_small_areas()
    {
        square(*doc, {0, 0}, 1);
        // With the extent stretched to 100000, the unit square is too small in the whole image, so
        // the search refuses until the visible rectangle is set to a 5-unit box around it.
        doc->add_circle({100000, 100000}, 1);
        QCOMPARE(std::get<AreaRefusal>(search({0.5, 0.5})), AreaRefusal::TooSmall);
        context->visible = QRectF(-2, -2, 5, 5);
        const auto area = area_of(search({0.5, 0.5}));
        QVERIFY(area);
        QCOMPARE(area->pass, AreaPass::Visible);
        QVERIFY(area->refined);
        // The size follows the area's width: 1 here, 40 for the 40 square, about 100 for the ring
        // of radius 50 and about 40 for the ring of radius 20.
        QCOMPARE(area->size, 1.0);
    }

    // A ring whose ends nearly meet leaks in every image but closes as an entity.
    void exact_fallback_closes_a_ring()
    {
        almost_closed_ring(*doc, {0, 0}, 50, 1.5);
        // The view frames the whole ring so the visible pass runs too, and it leaks there as well
        // before the entity itself closes the area.
        context->visible = QRectF(-60, -60, 120, 120);
        const auto area = area_of(search({0, 0}));
        QVERIFY(area);
        QCOMPARE(area->pass, AreaPass::Exact);
        QVERIFY(!area->refined);
        QCOMPARE(area->contours.size(), std::size_t(1));
        QVERIFY(std::abs(area->size - 100) < 0.1);
        // Ends farther apart than the closing share: nothing.
        doc = std::make_unique<Document>();
        almost_closed_ring(*doc, {0, 0}, 50, 5);
        QCOMPARE(std::get<AreaRefusal>(search({0, 0})), AreaRefusal::NotClosed);
    }

    // The smallest closed shape around the click wins when the images find nothing.
    void exact_fallback_takes_the_smallest_shape()
    {
        // The small ring, radius 20 with a 0.6 gap, lies inside the large one and both surround
        // the click at (5, 0); a size of about 40 is the small ring's diameter.
        almost_closed_ring(*doc, {0, 0}, 50, 1.5);
        almost_closed_ring(*doc, {5, 0}, 20, 0.6);
        const auto area = area_of(search({5, 0}));
        QVERIFY(area);
        QCOMPARE(area->pass, AreaPass::Exact);
        QVERIFY(std::abs(area->size - 40) < 0.1);
    }

    void refusals_create_nothing_data()
    {
        // Every row clicks into the same drawing built below: a 100 square opened by `gap` and a
        // 0.1 square far off at (3000, 3000); the last row clicks the tiny square's centre.
        QTest::addColumn<QPointF>("click");
        QTest::addColumn<double>("gap");
        QTest::addColumn<QString>("expected");
        QTest::newRow("open outline") << QPointF(50, 50) << 20.0
                                      << "Aucune zone fermée à cet emplacement : vérifiez que le contour se referme bien.";
        QTest::newRow("outside the drawing") << QPointF(-500, 50) << 0.0
                                             << "Clic en dehors du dessin : aucune zone fermée à cet emplacement.";
        QTest::newRow("too small for the search")
            << QPointF(3000.05, 3000.05) << 0.0
            << "Zone trop petite pour être trouvée à ce zoom : zoomez dessus et cliquez à nouveau.";
    }
    void refusals_create_nothing()
    {
        QFETCH(QPointF, click);
        QFETCH(double, gap);
        QFETCH(QString, expected);
        square(*doc, {0, 0}, 100, gap);
        // The tiny square also stretches the drawing's extent to about 3000 units.
        square(*doc, {3000, 3000}, 0.1);
        HatchTool tool(context.get());
        tool.activate();
        tool.mousePressEvent(press(click));
        QCOMPARE(context->messages.last(), expected);
        QVERIFY(hatches().empty());
        // A refusal leaves no undo step behind.
        QVERIFY(!context->history.can_undo());
        // The automatic scale is decided by the first hatch made, not by a refusal.
        QVERIFY(!tool.scale_computed);
    }

    void solid_and_a_scale_kept_for_the_activation()
    {
        square(*doc, {0, 0}, 100);
        square(*doc, {200, 0}, 10);
        settings::set_value("draw/hatch_pattern", "solid");
        HatchTool tool(context.get());
        tool.activate();
        tool.mousePressEvent(press({50, 50}));
        // The first activation gives one automatic-scale message even with a solid pattern.
        QCOMPARE(context->messages.filter("Échelle automatique").size(), 1);
        QVERIFY(dxf::hatch_data(*hatches().front()).solid);
        // An empty pattern setting falls back to ANSI31, as the last check shows.
        settings::set_value("draw/hatch_pattern", "");
        // Reactivating computes the scale again from the first hatch of the new activation: the
        // 100 square gives 100 / 50 × 25.4 = 50.8, and the 10 square hatched next keeps it instead
        // of getting 5.08.
        tool.activate();
        tool.mousePressEvent(press({50, 50}));
        tool.mousePressEvent(press({205, 5}));
        QCOMPARE(context->messages.filter("Échelle automatique").size(), 2);
        QCOMPARE(dxf::hatch_data(*hatches().back()).pattern_scale, 100 / 50.0 * 25.4);
        QCOMPARE(dxf::hatch_data(*hatches().back()).pattern_name, std::string("ANSI31"));
    }

    void print_area_by_two_corners()
    {
        PrintAreaTool tool(context.get());
        tool.activate();
        QCOMPARE(context->messages.last(), QString("Zone d'impression : cliquez sur le premier coin."));
        tool.mousePressEvent(press({10, 10}));
        QCOMPARE(context->messages.last(), QString("Zone d'impression : cliquez sur le coin opposé."));
        tool.mouseMoveEvent(move({4, 6}));
        // While moving, the preview spans the first corner (10, 10) and the cursor (4, 6): origin
        // (4, 6), size 6 by 4.
        QCOMPARE(context->preview.boundingRect(), QRectF(4, 6, 6, 4));
        tool.mousePressEvent(press({0, 0}));
        // Corners in either order give the same normalised rectangle. The outer optional being set
        // means the print area was changed; the inner one holds the rectangle, and is left empty
        // when the area is cleared, as in the next test.
        QCOMPARE(context->print_area, std::optional<std::optional<QRectF>>(QRectF(0, 0, 10, 10)));
        QCOMPARE(context->messages.last(), QString("Zone d'impression définie."));
        QCOMPARE(context->requested_tool, QString("selection"));
        QVERIFY(context->preview.isEmpty());
    }

    void print_area_flat_clears_and_escape_cancels()
    {
        PrintAreaTool tool(context.get());
        tool.activate();
        // With no first corner, Escape is not consumed and returns false; after one corner it is
        // consumed and drops the corner and the preview.
        QVERIFY(!key(tool, Qt::Key_Escape));
        tool.mousePressEvent(press({1, 1}));
        QVERIFY(key(tool, Qt::Key_Escape));
        QVERIFY(context->preview.isEmpty() && !tool.p1);
        tool.mousePressEvent(press({1, 1}));
        // Two corners on the same y make a flat rectangle, which clears the print area instead of
        // setting one.
        tool.mousePressEvent(press({5, 1}));
        QVERIFY(context->print_area && !*context->print_area);
    }
};

KORVEL_TEST_MAIN(TestHatchTool)

}  // namespace test_hatch_tool

#include "test_hatch_tool.moc"
