// The offset tool driven through a recording context: the pick and its refusals, the distance
// following the cursor with its preview, the typed distance kept for the following objects, the
// refusal of a circle shrunk past its centre, and one undo step per copy.
#include "core/document.h"
#include "core/history.h"
#include "core/support_drawing.h"
#include "tools/offset_tool.h"
#include "tools/support_context.h"

#include "dxf/entities.h"
#include "dxf/entity.h"

#include <QTest>

#include "test_main.h"

#include <cmath>
#include <memory>

namespace test_offset_tool {

using namespace korvel;
using korvel::test::entities_of;
using korvel::test::key;
using korvel::test::lines;
using korvel::test::move;
using korvel::test::point_of;
using korvel::test::press;
using korvel::test::real_of;
using korvel::test::RecordingContext;

class TestOffsetTool : public QObject {
    Q_OBJECT

    std::unique_ptr<Document> doc;
    std::unique_ptr<RecordingContext> context;

    // Makes the entity pickable at `at`.
    dxf::Entity* pickable(dxf::Entity* e, QPointF at)
    {
        // The key is the exact click point, so only a press at those coordinates finds the entity.
        context->pickable[{at.x(), at.y()}] = e;
        return e;
    }

private slots:
    void init()
    {
        doc = std::make_unique<Document>();
        context = std::make_unique<RecordingContext>(doc.get());
    }

    void a_line_on_either_side_at_the_cursor_distance()
    {
        pickable(doc->add_line({0, 0}, {10, 0}), {5, 0});
        OffsetTool tool(context.get());
        tool.activate();
        // At the first activation the proposed distance is 1.000.
        QCOMPARE(context->messages.last(), QString("Décaler : cliquez l'objet à décaler (dernière distance : 1.000)."));
        tool.mousePressEvent(press({5, 0}));
        QCOMPARE(context->messages.last(),
                 QString("Déplacez le curseur pour régler la distance, cliquez pour valider (ou tapez une distance)."));
        // The cursor at (5, 3) is 3 from the line y = 0, which sets the distance; the preview is
        // the offset line, starting at (0, 3) on the cursor's side.
        tool.mouseMoveEvent(move({5, 3}));
        QCOMPARE(context->preview.elementCount(), 2);
        QCOMPARE(QPointF(context->preview.elementAt(0)), QPointF(0, 3));
        QCOMPARE(*context->tooltip, QString("Décalage : 3.00"));
        // The preview does not touch the drawing: there is still only one line before the click.
        QCOMPARE(lines(*doc).size(), std::size_t(1));
        tool.mousePressEvent(press({5, 3}));
        // The tool stays active for another object and clears its preview.
        QCOMPARE(context->messages.last(), QString("Décalage de 3.00 créé. Cliquez un autre objet ou Échap."));
        QVERIFY(context->preview.isEmpty());
        QCOMPARE(lines(*doc), (std::vector<QLineF>{{0, 0, 10, 0}, {0, 3, 10, 3}}));
        QCOMPARE(context->history.undo_label(), QString("Décalage"));

        // The other side; then a cursor exactly on the line takes the last distance.
        tool.mousePressEvent(press({5, 0}));
        // The next object is the same line, offset 2 below by the click at (5, -2).
        tool.mousePressEvent(press({5, -2}));
        tool.mousePressEvent(press({5, 0}));
        // The click on the line itself is at distance 0, so the last distance, 2, is used; the
        // copy lands at y = 2.
        tool.mousePressEvent(press({5, 0}));
        QCOMPARE(lines(*doc), (std::vector<QLineF>{{0, 0, 10, 0}, {0, 3, 10, 3}, {0, -2, 10, -2}, {0, 2, 10, 2}}));
        QCOMPARE(tool.distance, 2.0);
        // Three copies make three undo steps; one undo removes only the last copy.
        QCOMPARE(context->history.undo_stack.size(), std::size_t(3));
        QVERIFY(context->history.undo());
        QCOMPARE(lines(*doc).size(), std::size_t(3));
    }

    void a_typed_distance_holds_for_the_following_objects()
    {
        pickable(doc->add_line({0, 0}, {10, 0}), {5, 0});
        pickable(doc->add_line({0, 20}, {10, 20}), {5, 20});
        OffsetTool tool(context.get());
        tool.activate();
        // Text that is not a number and negative distances are refused.
        QVERIFY(!tool.handle_command("abc"));
        QVERIFY(!tool.handle_command("-1"));
        // "2,5" is read as 2.5 with a comma decimal, and the distance then stays fixed for the
        // following objects.
        QVERIFY(tool.handle_command("2,5"));
        QCOMPARE(context->messages.last(), QString("Distance de décalage : 2.500. Cliquez du côté voulu."));
        tool.mousePressEvent(press({5, 0}));
        // The click's distance of 9 is ignored; only its side counts, so the copy is at y = -2.5.
        tool.mousePressEvent(press({5, -9}));
        tool.mousePressEvent(press({5, 20}));
        // Above the second line, at 20 + 2.5 = 22.5, also with the fixed distance.
        tool.mousePressEvent(press({5, 29}));
        QCOMPARE(lines(*doc),
                 (std::vector<QLineF>{{0, 0, 10, 0}, {0, 20, 10, 20}, {0, -2.5, 10, -2.5}, {0, 22.5, 10, 22.5}}));
        // A new activation proposes it and measures at the cursor again.
        tool.activate();
        QCOMPARE(context->messages.last(), QString("Décaler : cliquez l'objet à décaler (dernière distance : 2.500)."));
        // After reactivation 2.5 is only proposed: locked_distance is false and the cursor sets
        // the distance again.
        QVERIFY(!tool.locked_distance);
    }

    void refusals_leave_the_drawing_alone()
    {
        // The circle of radius 5 is picked at (5, 0), on its edge.
        pickable(doc->add_circle({0, 0}, 5), {5, 0});
        pickable(doc->add_text("A", {20, 0}), {20, 0});
        OffsetTool tool(context.get());
        tool.activate();
        tool.mousePressEvent(press({50, 50}));
        QCOMPARE(context->messages.last(), QString("Aucun objet à cet endroit."));
        tool.mousePressEvent(press({20, 0}));
        QCOMPARE(context->messages.last(), QString("Décalage non pris en charge pour TEXT."));

        // Inward past the centre: no preview, then the refusal at the click.
        QVERIFY(tool.handle_command("6"));
        tool.mousePressEvent(press({5, 0}));
        // The cursor at (1, 0) is inside the circle, so the offset goes inward, and 5 − 6 < 0
        // gives no preview.
        tool.mouseMoveEvent(move({1, 0}));
        QVERIFY(context->preview.isEmpty());
        tool.mousePressEvent(press({1, 0}));
        QCOMPARE(context->messages.last(), QString("Décalage impossible (distance trop grande ?)."));
        QVERIFY(context->history.undo_stack.empty());
        // After the refusal the drawing still holds one circle and the history is empty.
        QCOMPARE(entities_of(*doc, "CIRCLE").size(), std::size_t(1));

        // Escape with an object abandons it; without one, it leaves the tool.
        tool.mousePressEvent(press({5, 0}));
        // With an object picked, Escape drops only that object and keeps the tool; the second
        // Escape, with nothing picked, asks for the selection tool.
        QVERIFY(key(tool, Qt::Key_Escape));
        QCOMPARE(context->messages.last(), QString("Décaler : sélection annulée."));
        QVERIFY(context->requested_tool.isEmpty());
        QVERIFY(key(tool, Qt::Key_Escape));
        QCOMPARE(context->requested_tool, QString("selection"));
    }

    void a_bulged_polyline_keeps_its_arcs_on_the_current_layer()
    {
        // Straight, a half circle about (10, 5), straight back.
        dxf::Entity* source = doc->add_lwpolyline({{0, 0, 0}, {10, 0, 1}, {10, 10, 0}, {0, 10, 0}}, false,
                                                  VertexForm::XYB, {{"layer", dxf::Value(std::string("MURS"))}});
        // (0, 5) is on the last segment, from (0, 10) to (0, 0).
        pickable(source, {0, 5});
        pickable(doc->add_circle({30, 0}, 5), {35, 0});
        OffsetTool tool(context.get());
        tool.activate();
        tool.mousePressEvent(press({0, 5}));
        // The cursor is 1 below the bottom segment, so every part moves out by 1 and the half
        // circle about (10, 5) grows from radius 5 to 6.
        tool.mouseMoveEvent(move({5, -1}));
        // The preview's half circle bulges the way the polyline's does.
        QVERIFY(std::abs(context->preview.boundingRect().right() - 16) < 1e-6);
        tool.mousePressEvent(press({5, -1}));
        const auto polylines = entities_of(*doc, "LWPOLYLINE");
        QCOMPARE(polylines.size(), std::size_t(2));
        const auto vertices = dxf::lwpolyline_vertices(*polylines[1]);
        QCOMPARE(vertices.size(), std::size_t(4));
        // The offset is 1 outward all round: the bottom at y = -1, the top at y = 11, and the
        // bulge is still 1 because the arc is still a half circle.
        const double expected[][3] = {{0, -1, 0}, {10, -1, 1}, {10, 11, 0}, {0, 11, 0}};
        for (std::size_t i = 0; i < 4; ++i) {
            QVERIFY(std::abs(vertices[i].x - expected[i][0]) < 1e-9 && std::abs(vertices[i].y - expected[i][1]) < 1e-9);
            QVERIFY(std::abs(vertices[i].bulge - expected[i][2]) < 1e-9);
        }
        // Group 8 is the layer: the copy goes on the document's active layer, not on the source's
        // MURS.
        QCOMPARE(QString::fromStdString(std::string(polylines[1]->get_str(8).value_or(""))), doc->active_layer);

        // A circle outward keeps its centre.
        tool.mousePressEvent(press({35, 0}));
        // The click at (38, 0) is 3 outside the circle of radius 5, giving radius 8 (group 40) and
        // the same centre (group 10).
        tool.mousePressEvent(press({38, 0}));
        const auto circles = entities_of(*doc, "CIRCLE");
        QCOMPARE(circles.size(), std::size_t(2));
        QCOMPARE(point_of(circles[1], 10), QPointF(30, 0));
        QCOMPARE(real_of(circles[1], 40), 8.0);
    }
};

KORVEL_TEST_GUILESS_MAIN(TestOffsetTool)

}  // namespace test_offset_tool

#include "test_offset_tool.moc"
