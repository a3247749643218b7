// Scale and array driven through a recording context: the factor by reference or typed, a
// dimension measuring again, rows and columns and places around a centre, one undo step each.
#include "core/document.h"
#include "core/history.h"
#include "core/support_drawing.h"
#include "tools/support_context.h"
#include "tools/transform_tools.h"

#include "dxf/entities.h"
#include "dxf/entity.h"

#include <QTest>

#include "test_main.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace test_transform_tools {

using namespace korvel;
using korvel::test::entities_of;
using korvel::test::lines;
using korvel::test::move;
using korvel::test::point_of;
using korvel::test::press;
using korvel::test::real_of;
using korvel::test::RecordingContext;

namespace {

// Returns the text in group 1, or an empty string when the entity has none.
QString text_of(const dxf::Entity* e) { return QString::fromStdString(std::string(e->get_str(1).value_or(""))); }

// The places of the circles, rounded to a thousandth and sorted.
std::vector<std::pair<double, double>> centres(const Document& doc)
{
    // Rounding absorbs tiny floating errors, and adding 0.0 turns a -0.0 from rounding into 0.0.
    std::vector<std::pair<double, double>> out;
    for (const dxf::Entity* c : entities_of(doc, "CIRCLE")) {
        const QPointF p = point_of(c, 10);
        out.emplace_back(std::round(p.x() * 1000) / 1000 + 0.0, std::round(p.y() * 1000) / 1000 + 0.0);
    }
    // Sorting makes the result independent of the order in which the copies were made.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

class TestTransformTools : public QObject {
    Q_OBJECT

    std::unique_ptr<Document> doc;
    std::unique_ptr<RecordingContext> context;

private slots:
    void init()
    {
        // Qt calls init before each test function, so the selection and history start empty.
        doc = std::make_unique<Document>();
        context = std::make_unique<RecordingContext>(doc.get());
    }

    void scale_by_reference_and_undo()
    {
        context->selection = {doc->add_circle({1, 1}, 1)};
        ScaleTool tool(context.get());
        tool.activate();
        QCOMPARE(context->messages.last(), QString("Échelle : cliquez le point fixe."));
        // A typed factor is not taken before the fixed point is given.
        QVERIFY(!tool.handle_command("2"));
        tool.mousePressEvent(press({0, 0}));
        QVERIFY(context->ghost);
        tool.mouseMoveEvent(move({0, 2}));
        // The reference length is the distance from the fixed point (0,0) to the cursor.
        QCOMPARE(*context->tooltip, QString("Référence : 2.00"));
        tool.mousePressEvent(press({0, 0}));
        // A reference on the fixed point is refused, and the tool still waits for a reference.
        QCOMPARE(context->messages.last(), QString("Point de référence trop proche du point fixe."));
        tool.mousePressEvent(press({1, 0}));
        tool.mouseMoveEvent(move({2, 0}));
        // With a reference length of 1 and the cursor at distance 2, the factor is 2. The ghost
        // shows it about (0,0), while the entity itself stays unchanged until the click.
        QCOMPARE(*context->tooltip, QString("× 2.0000"));
        QCOMPARE(context->ghost_placement.map(QPointF(1, 1)), QPointF(2, 2));
        QCOMPARE(real_of(context->selection[0], 40), 1.0);
        // Distance 3 gives factor 3: the centre (1,1) moves to (3,3) and the radius goes from 1 to
        // 3.
        tool.mousePressEvent(press({3, 0}));
        QCOMPARE(context->messages.last(), QString("Échelle × 3.0000 appliquée."));
        QCOMPARE(point_of(context->selection[0], 10), QPointF(3, 3));
        QCOMPARE(real_of(context->selection[0], 40), 3.0);
        QCOMPARE(context->history.undo_label(), QString("Échelle"));
        QCOMPARE(context->requested_tool, QString("selection"));
        QVERIFY(!context->ghost);
        // One undo restores both the centre and the radius.
        QVERIFY(context->history.undo());
        QCOMPARE(point_of(context->selection[0], 10), QPointF(1, 1));
        QCOMPARE(real_of(context->selection[0], 40), 1.0);
    }

    void a_typed_factor_and_a_dimension_measuring_again()
    {
        doc->set_units(6);
        dxf::Entity* dim = doc->add_linear_dim({0, 2}, {0, 0}, {10, 0}, 0.5);
        dxf::Entity* line = doc->add_line({0, 0}, {10, 0});
        context->selection = {dim, line};
        ScaleTool tool(context.get());
        tool.activate();
        tool.mousePressEvent(press({0, 0}));
        // A zero factor is refused with a message, nothing is recorded, and the tool keeps waiting
        // for a factor.
        QVERIFY(tool.handle_command("0"));
        QCOMPARE(context->messages.last(), QString("Le facteur doit être positif."));
        QVERIFY(context->history.undo_stack.empty());
        // "0,5" is read with a decimal comma and scales about (0,0), halving the line to
        // (0,0)-(5,0).
        QVERIFY(tool.handle_command("0,5"));
        QCOMPARE(context->messages.last(), QString("Échelle × 0.5000 appliquée."));
        QCOMPARE(lines(*doc), (std::vector<QLineF>{{0, 0, 5, 0}}));
        // The dimension's text is measured again after scaling, and undo restores the old text.
        QCOMPARE(text_of(dim), QString("5,00 m"));
        QVERIFY(context->history.undo());
        QCOMPARE(text_of(dim), QString("10,00 m"));
    }

    void scale_refuses_an_empty_selection()
    {
        ScaleTool tool(context.get());
        tool.activate();
        QCOMPARE(context->messages.last(), QString("Erreur : sélectionnez des objets avant de mettre à l'échelle."));
        QCOMPARE(context->requested_tool, QString("selection"));
    }

    void a_stretch_of_a_framed_corner()
    {
        dxf::Entity* room = doc->add_lwpolyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true);
        doc->add_line({10, 10}, {20, 10});
        dxf::Entity* circle = doc->add_circle({9, 9}, 0.5);
        doc->add_line({30, 30}, {40, 30});
        StretchTool tool(context.get());
        tool.activate();
        QVERIFY(!tool.cancel());
        // The window from (12,12) to (8,8) holds the room's corner (10,10), the start of the first
        // line and the circle's centre. The line at (30,30) is left out.
        tool.mousePressEvent(press({12, 12}));
        tool.mouseMoveEvent(move({8, 8}));
        QCOMPARE(context->preview.boundingRect(), QRectF(8, 8, 4, 4));
        tool.mousePressEvent(press({8, 8}));
        QCOMPARE(context->messages.last(), QString("3 objet(s) concerné(s). Cliquez le point de base."));
        QVERIFY(context->preview.isEmpty());
        tool.mousePressEvent(press({10, 10}));
        // The base is (10,10) and "@5,2" is taken from it, so the move is (5,2).
        QVERIFY(tool.handle_command("@5,2"));
        QCOMPARE(context->messages.last(), QString("Étirement appliqué."));
        QCOMPARE(context->requested_tool, QString("selection"));
        const auto vertices = dxf::lwpolyline_vertices(*room);
        QCOMPARE(QPointF(vertices[1].x, vertices[1].y), QPointF(10, 0));
        // Only vertices inside the window move: the room's third vertex goes to (15,12), while the
        // other vertices and the line's far end stay put.
        QCOMPARE(QPointF(vertices[2].x, vertices[2].y), QPointF(15, 12));
        QCOMPARE(QPointF(vertices[3].x, vertices[3].y), QPointF(0, 10));
        QCOMPARE(lines(*doc), (std::vector<QLineF>{{15, 12, 20, 10}, {30, 30, 40, 30}}));
        // The circle, whose centre is inside the window, moves whole to (14,11).
        QCOMPARE(point_of(circle, 10), QPointF(14, 11));
        QCOMPARE(context->history.undo_label(), QString("Étirement"));
        QVERIFY(context->history.undo());
        QCOMPARE(dxf::lwpolyline_vertices(*room)[2].x, 10.0);
        QCOMPARE(lines(*doc), (std::vector<QLineF>{{10, 10, 20, 10}, {30, 30, 40, 30}}));
        QCOMPARE(point_of(circle, 10), QPointF(9, 9));

        // A window that catches nothing starts the framing again.
        tool.activate();
        tool.mousePressEvent(press({50, 50}));
        tool.mousePressEvent(press({60, 60}));
        QCOMPARE(context->messages.last(), QString("Étirer : aucun sommet dans la fenêtre."));
        // The empty window leaves the tool in its framing stage.
        QCOMPARE(tool.stage, StretchTool::WINDOW);
    }

    void a_rectangular_array_of_three_rows_by_four_columns()
    {
        context->selection = {doc->add_circle({0, 0}, 1), doc->add_line({0, 0}, {1, 0})};
        ArrayTool tool(context.get());
        ArrayParameters p;
        p.rows = 3;
        p.columns = 4;
        p.dx = 10;
        p.dy = -5;
        tool.ask_parameters = [p] { return p; };
        tool.activate();
        // Three rows by four columns make 12 places, the original holding one of them, so each of
        // the two objects gets 11 copies: 22 in all.
        QCOMPARE(context->messages.last(), QString("Réseau créé : 22 copie(s)."));
        // The whole array is a single undo step.
        QCOMPARE(context->history.undo_stack.size(), std::size_t(1));
        QCOMPARE(context->history.undo_label(), QString("Réseau"));
        std::vector<std::pair<double, double>> expected;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 3; ++r) expected.emplace_back(c * 10.0, r * -5.0);
        std::sort(expected.begin(), expected.end());
        QCOMPARE(centres(*doc), expected);
        QCOMPARE(lines(*doc).size(), std::size_t(12));
        // One undo removes every copy.
        QVERIFY(context->history.undo());
        QCOMPARE(entities_of(*doc, "CIRCLE").size(), std::size_t(1));
        QCOMPARE(lines(*doc).size(), std::size_t(1));
    }

    void eight_around_a_centre_turn_as_they_go()
    {
        context->selection = {doc->add_line({10, 0}, {12, 0})};
        ArrayTool tool(context.get());
        ArrayParameters p;
        p.mode = ArrayParameters::Mode::Polar;
        p.count = 8;
        p.angle = 360;
        tool.ask_parameters = [p] { return p; };
        tool.activate();
        // A full turn is split into 8 places of 45° each, and the original's place counts as one
        // of them, leaving 7 copies.
        QCOMPARE(context->messages.last(), QString("Réseau créé : 7 copie(s)."));
        const auto got = lines(*doc);
        QCOMPARE(got.size(), std::size_t(8));
        for (std::size_t k = 1; k < 8; ++k) {
            // The k-th line must be the original turned by k × 45° about the origin, its ends
            // staying at distances 10 and 12.
            const double a = k * 45 * M_PI / 180;
            QVERIFY(std::hypot(got[k].p1().x() - 10 * std::cos(a), got[k].p1().y() - 10 * std::sin(a)) < 1e-9);
            QVERIFY(std::hypot(got[k].p2().x() - 12 * std::cos(a), got[k].p2().y() - 12 * std::sin(a)) < 1e-9);
        }
        // Over a part of a turn the last place is on its end.
        p.count = 3;
        // Over 90° with 3 places the step is 90/(3-1) = 45°, so the last copy lands on 90°, with
        // its start at (0,10).
        p.angle = 90;
        tool.ask_parameters = [p] { return p; };
        tool.activate();
        QVERIFY(std::abs(lines(*doc).back().p1().y() - 10) < 1e-9);
        QVERIFY(std::abs(lines(*doc).back().p1().x()) < 1e-9);
    }

    void an_array_given_up_or_empty_records_nothing()
    {
        context->selection = {doc->add_circle({0, 0}, 1)};
        ArrayTool tool(context.get());
        // A null answer means the parameters were given up: the tool goes back to selection.
        tool.ask_parameters = [] { return std::nullopt; };
        tool.activate();
        QCOMPARE(context->requested_tool, QString("selection"));
        ArrayParameters single;
        single.rows = 1;
        single.columns = 1;
        // A 1 × 1 array holds only the original, so nothing is created or recorded.
        tool.ask_parameters = [single] { return single; };
        tool.activate();
        QCOMPARE(context->messages.last(), QString("Réseau : rien à créer."));
        QVERIFY(context->history.undo_stack.empty());
        context->selection.clear();
        tool.activate();
        QCOMPARE(context->messages.last(), QString("Erreur : sélectionnez des objets avant de créer un réseau."));
    }
};

KORVEL_TEST_GUILESS_MAIN(TestTransformTools)

}  // namespace test_transform_tools

#include "test_transform_tools.moc"
