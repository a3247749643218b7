// The freehand tool on a real canvas: the trace under way is shown in pieces that all go at the
// release, and the cursor is never attracted by snapping or alignment.
#include "core/document.h"
#include "core/freehand.h"
#include "core/support_env.h"
#include "tools/freehand_tool.h"
#include "view/canvas.h"

#include "dxf/entities.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QTest>

#include "test_main.h"

#include <cmath>

namespace test_freehand_canvas {

using namespace korvel;

namespace {

// Builds a mouse event at a viewport pixel, with no modifiers, and delivers it straight to the
// viewport, so the canvas has handled it by the time the call returns.
void send(Canvas& c, QEvent::Type type, QPointF pixel, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pixel, c.viewport()->mapToGlobal(pixel), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(c.viewport(), &event);
}

// Maps a viewport pixel back to drawing coordinates through the inverted view transform; the tests
// compare recorded trace points against this.
QPointF drawing_at(const Canvas& c, QPointF pixel) { return c.viewportTransform().inverted().map(pixel); }

}  // namespace

class TestFreehandCanvas : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::use_private_settings(); }

    void a_trace_over_end_points_is_not_attracted()
    {
        Document doc;
        Canvas c(&doc);
        c.resize(800, 600);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        // Endpoint, midpoint and grid snaps are all on, so any attraction toward the line's end
        // would show up.
        c.active_snap_modes = {"endpoint", "midpoint", "grid"};
        // A line whose end sits one pixel off the trace's path.
        emit doc.entity_added(doc.add_line(drawing_at(c, {100, 500}), drawing_at(c, {400, 301})));
        FreehandTool tool(&c);
        c.set_tool(&tool);
        tool.activate();

        send(c, QEvent::MouseButtonPress, {100, 300}, Qt::LeftButton, Qt::LeftButton);
        std::size_t most_pieces = 0;
        // Steps x from 103 to 700 in 3-pixel moves; y stays at 300 while x is at most 420, because
        // the factor (x > 420) is 0, then swings on a sine of 40 pixels. For example, x = 400
        // gives y = 300.
        for (int x = 103; x <= 700; x += 3) {
            const QPointF pixel(x, 300 + 40 * std::sin(x / 30.0) * (x > 420));
            send(c, QEvent::MouseMove, pixel, Qt::NoButton, Qt::LeftButton);
            // At each move there is no snap marker and no tracking guide, and the last recorded
            // point is exactly under the cursor.
            QVERIFY(!c.snap_marker->isVisible());
            QVERIFY(c.tracking_guides.empty());
            QCOMPARE(tool.points.back(), drawing_at(c, pixel));
            // Keeps the peak count of trace pieces during the drag; the trace must have been split
            // into two pieces at some point.
            most_pieces = std::max(most_pieces, c.trace_pieces.size());
        }
        // The move at (400, 300) is recorded where the cursor was, one pixel beside the end point.
        QVERIFY(std::find(tool.points.begin(), tool.points.end(), drawing_at(c, {400, 300})) != tool.points.end());
        QCOMPARE(most_pieces, std::size_t(2));
        for (QGraphicsPathItem* piece : c.trace_pieces) QCOMPARE(piece->scene(), c.scene);
        send(c, QEvent::MouseButtonRelease, {700, 300}, Qt::LeftButton, Qt::NoButton);
        QVERIFY(c.trace_pieces.empty());

        const auto traces = doc.modelspace().entities();
        // The two entities are the line added above and the new trace, which is last.
        QCOMPARE(traces.size(), std::size_t(2));
        QVERIFY(freehand::is_freehand(traces.back()));
        // The stored trace gets a canvas item like any other entity.
        QVERIFY(c.items_map.count(traces.back()));
        QCOMPARE(doc.history().undo_label(), QString("Dessin libre"));
    }

    void leaving_the_tool_mid_trace_leaves_nothing()
    {
        Document doc;
        Canvas c(&doc);
        c.resize(400, 300);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        FreehandTool tool(&c);
        c.set_tool(&tool);
        tool.activate();
        // Baseline scene item count with the tool active and no trace; both ways of leaving must
        // return to exactly this.
        const qsizetype overlays = c.scene->items().size();
        send(c, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
        // Moves in 4-pixel steps along a slope of one third; this run stays within a single piece.
        for (int x = 14; x < 390; x += 4) send(c, QEvent::MouseMove, QPointF(x, 10 + x / 3), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(c.trace_pieces.size(), std::size_t(1));
        c.escape();
        QVERIFY(c.trace_pieces.empty());
        QCOMPARE(c.scene->items().size(), overlays);
        // A second trace, this time abandoned by removing the tool rather than by Escape.
        send(c, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton, Qt::LeftButton);
        send(c, QEvent::MouseMove, {90, 90}, Qt::NoButton, Qt::LeftButton);
        c.set_tool(nullptr);
        QVERIFY(c.trace_pieces.empty());
        QCOMPARE(c.scene->items().size(), overlays);
        // Neither abandoned trace adds an entity to the document.
        QVERIFY(doc.modelspace().entities().empty());
    }
};

KORVEL_TEST_MAIN(TestFreehandCanvas)

}  // namespace test_freehand_canvas

#include "test_freehand_canvas.moc"
