// The freehand tool driven through a recording context: the trace under way, its preview in
// pieces, and the polyline it leaves with its raw trace.
#include "core/document.h"
#include "core/freehand.h"
#include "core/settings.h"
#include "core/support_drawing.h"
#include "core/support_env.h"
#include "support_context.h"
#include "tools/freehand_tool.h"

#include "dxf/entities.h"

#include <QTest>

#include "test_main.h"

#include <cmath>
#include <memory>

namespace test_freehand_tool {

using namespace korvel;
using namespace korvel::test;

namespace {

// A release at the given point, with the same point for both positions and no modifier; it ends a
// trace.
ToolEvent release(QPointF at) { return {at, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier, false}; }

// A loop that comes back to its start, one move per step.
void draw_loop(FreehandTool& tool, int moves, double radius = 40)
{
    // The trace starts at (radius, 0). The last move, at angle 2π, comes back to about the same
    // point. The 3 × sin(9a) term adds a wobble of amplitude 3 to the circle.
    tool.mousePressEvent(press({radius, 0}));
    for (int i = 1; i <= moves; ++i) {
        const double a = 2 * M_PI * i / moves;
        tool.mouseMoveEvent(move({radius * std::cos(a), radius * std::sin(a) + 3 * std::sin(9 * a)}));
    }
}

}  // namespace

// Each test starts from reset settings, a fresh document and a context at scale 100.
class TestFreehandTool : public QObject {
    Q_OBJECT

    std::unique_ptr<Document> doc;
    std::unique_ptr<RecordingContext> context;

private slots:
    void initTestCase() { use_private_settings(); }

    void init()
    {
        // Resets the settings before each test, so a smoothing level written by handle_command in
        // one test does not reach the next.
        settings::reset();
        doc = std::make_unique<Document>();
        context = std::make_unique<RecordingContext>(doc.get());
        // Zoomed in enough for every move of the loops to count.
        context->scale = 100;
    }

    void a_trace_becomes_one_smoothed_polyline()
    {
        settings::set_value("draw/freehand_smoothing", 3);
        FreehandTool tool(context.get());
        // The freehand tool does not snap.
        QVERIFY(!tool.SNAPS);
        tool.activate();
        QCOMPARE(context->messages.last(),
                 QString("Dessin libre : gardez le bouton gauche enfoncé et tracez (lissage faible)."));
        draw_loop(tool, 2000);
        // The press plus 2000 moves gives 2001 points; at scale 100, every move is far enough to
        // be kept.
        QCOMPARE(tool.points.size(), std::size_t(2001));
        QVERIFY(!tool.tracking_base());
        tool.mouseReleaseEvent(release({40, 0}));

        const auto traces = entities_of(*doc, "LWPOLYLINE");
        QCOMPARE(traces.size(), std::size_t(1));
        const dxf::Entity* trace = traces.front();
        // Open, though it comes back to its start.
        QVERIFY(!dxf::is_closed(*trace));
        // The polyline stores its raw trace and smoothing level. The stored raw trace is at most
        // MAX_RAW_POINTS long and starts at the press point (40,0).
        const auto stored = freehand::read(trace);
        QVERIFY(stored);
        QCOMPARE(stored->level, 3);
        QVERIFY(stored->raw.size() <= freehand::MAX_RAW_POINTS);
        QCOMPARE(stored->raw.front(), QPointF(40, 0));
        // The vertices equal smooth(raw, 3) point for point, so the polyline can be rebuilt from
        // the stored raw trace.
        const freehand::Points smoothed = freehand::smooth(stored->raw, 3);
        const auto vertices = dxf::lwpolyline_vertices(*trace);
        QCOMPARE(vertices.size(), smoothed.size());
        for (std::size_t i = 0; i < vertices.size(); ++i) QCOMPARE(QPointF(vertices[i].x, vertices[i].y), smoothed[i]);
        QCOMPARE(context->history.undo_stack.size(), std::size_t(1));
        QCOMPARE(context->history.undo_label(), QString("Dessin libre"));
        QCOMPARE(context->messages.last(),
                 QString("Dessin libre créé (%1 sommets, lissage faible) — réglable dans les Propriétés.")
                     .arg(vertices.size()));
        // Releasing ends the trace and clears the collected points.
        QVERIFY(!tool.drawing);
        QVERIFY(tool.points.empty());
    }

    void the_preview_grows_piece_by_piece()
    {
        FreehandTool tool(context.get());
        tool.activate();
        draw_loop(tool, 1000);
        // 1001 points in pieces of 120 that each start where the one before ends.
        QCOMPARE(tool.pieces, std::size_t(9));
        QCOMPARE(context->trace.size(), std::size_t(9));
        for (std::size_t i = 0; i + 1 < context->trace.size(); ++i) {
            const QPainterPath& piece = context->trace[i];
            const QPainterPath& next = context->trace[i + 1];
            // Every piece but the last is full, and each next piece starts at the previous piece's
            // last point.
            QCOMPARE(piece.elementCount(), int(FreehandTool::PREVIEW_CHUNK));
            QCOMPARE(QPointF(next.elementAt(0)), QPointF(piece.elementAt(piece.elementCount() - 1)));
        }
        // The last piece ends at the tool's newest point.
        QCOMPARE(context->trace.rbegin()->second.currentPosition(), tool.points.back());
        tool.mouseReleaseEvent(release({40, 0}));
        // Releasing removes the preview pieces from the view.
        QVERIFY(context->trace.empty());
    }

    // A move too close to the last kept point is dropped. Eight 1.5-pixel steps keep the press and
    // every second move, at 0, 3, 6, 9 and 12 pixels, for 5 points. Eight 2.5-pixel steps keep all
    // 9. At 10 pixels per unit, 0.15 and 0.25 units give the same pixel steps. Scale 0 keeps 5
    // points with 1.5-unit steps.
    void small_moves_are_not_recorded_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("step");
        QTest::addColumn<std::size_t>("kept");
        QTest::newRow("1 px per unit, 1.5 px steps") << 1.0 << 1.5 << std::size_t(5);
        QTest::newRow("1 px per unit, 2.5 px steps") << 1.0 << 2.5 << std::size_t(9);
        QTest::newRow("10 px per unit, 0.15 unit steps") << 10.0 << 0.15 << std::size_t(5);
        QTest::newRow("10 px per unit, 0.25 unit steps") << 10.0 << 0.25 << std::size_t(9);
        QTest::newRow("no screen: 2 units") << 0.0 << 1.5 << std::size_t(5);
    }
    void small_moves_are_not_recorded()
    {
        QFETCH(double, scale);
        QFETCH(double, step);
        QFETCH(std::size_t, kept);
        context->scale = scale;
        FreehandTool tool(context.get());
        tool.activate();
        tool.mousePressEvent(press({0, 0}));
        for (int i = 1; i <= 8; ++i) tool.mouseMoveEvent(move({i * step, 0}));
        QCOMPARE(tool.points.size(), kept);
    }

    void too_short_creates_nothing_data()
    {
        QTest::addColumn<QPointF>("end");
        QTest::newRow("a click") << QPointF(5, 5);
        QTest::newRow("a move of one pixel") << QPointF(6, 5);
    }
    // A click without movement, or a move of one pixel at scale 1, creates nothing and leaves no
    // undo step.
    void too_short_creates_nothing()
    {
        QFETCH(QPointF, end);
        context->scale = 1;
        FreehandTool tool(context.get());
        tool.activate();
        tool.mousePressEvent(press({5, 5}));
        tool.mouseMoveEvent(move(end));
        tool.mouseReleaseEvent(release(end));
        QCOMPARE(context->messages.last(), QString("Dessin libre : tracé trop court, rien n'a été créé."));
        QVERIFY(entities_of(*doc, "LWPOLYLINE").empty());
        QVERIFY(context->history.undo_stack.empty());
        // A typed point arrives as a click.
        tool.point_typed({20, 20});
        QCOMPARE(context->messages.last(), QString("Dessin libre : tracé trop court, rien n'a été créé."));
        QVERIFY(entities_of(*doc, "LWPOLYLINE").empty());
    }

    void level_zero_keeps_the_raw_trace()
    {
        settings::set_value("draw/freehand_smoothing", 0);
        FreehandTool tool(context.get());
        tool.activate();
        QCOMPARE(context->messages.last(),
                 QString("Dessin libre : gardez le bouton gauche enfoncé et tracez (lissage aucun (trace brut))."));
        // With level 0, the five zigzag points are stored as the polyline's vertices exactly as
        // drawn.
        const std::vector<QPointF> zigzag{{0, 0}, {10, 5}, {20, 0}, {30, 5}, {40, 0}};
        tool.mousePressEvent(press(zigzag[0]));
        for (std::size_t i = 1; i < zigzag.size(); ++i) tool.mouseMoveEvent(move(zigzag[i]));
        tool.mouseReleaseEvent(release(zigzag.back()));
        QCOMPARE(polylines(*doc).front().vertices, zigzag);
        QCOMPARE(freehand::read(entities_of(*doc, "LWPOLYLINE").front())->level, 0);
        QVERIFY(context->messages.last().endsWith("lissage aucun (trace brut)) — réglable dans les Propriétés."));
    }

    void a_typed_level_smooths_the_last_trace_again()
    {
        FreehandTool tool(context.get());
        tool.activate();
        // A typed level is saved as the smoothing setting for the next traces; 4 is called
        // "moyen".
        QVERIFY(tool.handle_command("4"));
        QCOMPARE(settings::get_int("draw/freehand_smoothing"), 4);
        QCOMPARE(context->messages.last(), QString("Dessin libre : lissage moyen pour les prochains tracés."));
        draw_loop(tool, 600);
        tool.mouseReleaseEvent(release({40, 0}));
        dxf::Entity* trace = doc->modelspace().entities().back();
        QCOMPARE(freehand::level_of(trace), 4);
        const auto at_four = polylines(*doc).front().vertices;

        // With a trace drawn, a level also re-smooths the last trace. Level 0 makes its vertices
        // equal the stored raw trace, in one undo step named "Lissage".
        QVERIFY(tool.handle_command(" 0 "));
        QCOMPARE(freehand::level_of(trace), 0);
        QCOMPARE(polylines(*doc).front().vertices, freehand::read(trace)->raw);
        QCOMPARE(context->history.undo_label(), QString("Lissage"));
        QVERIFY(context->messages.last().startsWith("Dessin libre : lissage aucun (trace brut) appliqué au dernier tracé"));
        // Undoing the re-smoothing restores the level-4 vertices and level 4, leaving only the
        // trace's own undo step.
        QVERIFY(context->history.undo());
        QCOMPARE(polylines(*doc).front().vertices, at_four);
        QCOMPARE(freehand::level_of(trace), 4);
        QCOMPARE(context->history.undo_stack.size(), std::size_t(1));

        // Not a level: a typed point, which is a click, too short for a trace; a bare distance needs
        // a last point, which this tool never has.
        QVERIFY(tool.handle_command("10,10"));
        QCOMPARE(context->messages.last(), QString("Dessin libre : tracé trop court, rien n'a été créé."));
        // Neither 2.5 nor 11 is taken, and the smoothing setting stays at 0.
        QVERIFY(!tool.handle_command("2.5"));
        QVERIFY(!tool.handle_command("11"));
        QCOMPARE(settings::get_int("draw/freehand_smoothing"), 0);
        // Once the trace is undone, a level only sets the next traces'.
        QVERIFY(context->history.undo());
        // With the trace undone, 7 only sets the level for the next traces, and it is called
        // "fort".
        QVERIFY(tool.handle_command("7"));
        QCOMPARE(context->messages.last(), QString("Dessin libre : lissage fort pour les prochains tracés."));
    }

    void escape_abandons_the_trace_under_way()
    {
        FreehandTool tool(context.get());
        tool.activate();
        QVERIFY(!key(tool, Qt::Key_Escape));   // nothing under way: the canvas leaves the tool
        draw_loop(tool, 300);
        QVERIFY(!context->trace.empty());
        QVERIFY(key(tool, Qt::Key_Escape));
        QCOMPARE(context->messages.last(), QString("Dessin libre annulé."));
        QVERIFY(context->trace.empty());
        // Once the trace is abandoned, a move and a release create nothing and add no message.
        tool.mouseMoveEvent(move({0, 0}));
        tool.mouseReleaseEvent(release({0, 0}));
        QVERIFY(entities_of(*doc, "LWPOLYLINE").empty());
        QCOMPARE(context->messages.last(), QString("Dessin libre annulé."));
        // A right click abandons as Escape does.
        draw_loop(tool, 300);
        // finish abandons the trace under way and returns true.
        QVERIFY(tool.finish());
        QVERIFY(!tool.drawing);
        // Leaving the tool mid-trace leaves no preview.
        draw_loop(tool, 300);
        // Deactivating mid-trace clears the preview pieces and the collected points.
        tool.deactivate();
        QVERIFY(context->trace.empty());
        QVERIFY(tool.points.empty());
    }
};

KORVEL_TEST_MAIN(TestFreehandTool)

}  // namespace test_freehand_tool

#include "test_freehand_tool.moc"
