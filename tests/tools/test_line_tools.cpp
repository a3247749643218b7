// The line and polyline tools driven through a recording context: no view, no window.
#include "core/document.h"
#include "core/support_drawing.h"
#include "core/history.h"
#include "support_context.h"
#include "tools/draw_tools.h"

#include <QKeyEvent>
#include <QTest>

#include "test_main.h"

#include <cmath>
#include <memory>
#include <vector>

namespace test_line_tools {

using namespace korvel;
using namespace korvel::test;

// Each test gets a new document and recording context from init(); no settings are reset here.
class TestLineTools : public QObject {
    Q_OBJECT

    std::unique_ptr<Document> doc;
    std::unique_ptr<RecordingContext> context;

private slots:
    void init()
    {
        doc = std::make_unique<Document>();
        context = std::make_unique<RecordingContext>(doc.get());
    }

    void line_clicks_make_a_chain_of_undo_steps()
    {
        LineTool tool(context.get());
        tool.activate();
        tool.mousePressEvent(press({0, 0}));
        QCOMPARE(context->messages.last(), QString("Ligne : cliquez le point suivant."));
        tool.mouseMoveEvent(move({3, 4}));
        QCOMPARE(context->preview.currentPosition(), QPointF(3, 4));
        // The tooltip gives the length and angle from the last point to the cursor: √(3² + 4²) = 5
        // and atan(4/3) ≈ 53.1°.
        QCOMPARE(*context->tooltip, QString::fromUtf8("5.00  ∠53.1°"));
        tool.mousePressEvent(press({3, 4}));
        tool.mousePressEvent(press({3, 10}));
        // Each click after the first ends one line and starts the next from its end, and each line
        // is its own undo step.
        QCOMPARE(lines(*doc), (std::vector<QLineF>{{0, 0, 3, 4}, {3, 4, 3, 10}}));
        QCOMPARE(context->history.undo_stack.size(), std::size_t(2));
        QCOMPARE(context->history.undo_label(), QString("Ligne"));
        // Buttons other than the left one draw nothing.
        ToolEvent right = press({9, 9});
        right.button = Qt::RightButton;
        tool.mousePressEvent(right);
        QCOMPARE(lines(*doc).size(), std::size_t(2));

        // cancel() ends the chain and clears preview and tooltip; it returns true only while a
        // chain is under way.
        QVERIFY(tool.cancel());
        QCOMPARE(context->messages.last(), QString("Ligne terminée."));
        QVERIFY(context->preview.isEmpty());
        QVERIFY(!context->tooltip);
        QVERIFY(!tool.cancel());   // nothing under way: the canvas leaves the tool
    }

    void line_typed_points_act_as_clicks()
    {
        LineTool tool(context.get());
        tool.activate();
        // Typed points: "0,0" is absolute, "@10,0" relative to the last point, "@0<90" polar with
        // length 0, which still adds a zero-length line at (10, 0); a bare number is a distance
        // toward the cursor, so 5 from (10, 0) toward (10, 50) gives (10, 5).
        QVERIFY(tool.handle_command("0,0"));
        QCOMPARE(context->current_point, std::optional<QPointF>(QPointF(0, 0)));
        QVERIFY(tool.handle_command("@10,0"));
        QVERIFY(tool.handle_command("@0<90"));   // zero length: refused nothing
        context->cursor = {10, 50};
        QVERIFY(tool.handle_command("5"));       // 5 toward the cursor, straight up
        QVERIFY(!tool.handle_command("abc"));
        QCOMPARE(lines(*doc), (std::vector<QLineF>{{0, 0, 10, 0}, {10, 0, 10, 0}, {10, 0, 10, 5}}));
        // With ORTHO on, a typed point keeps its distance and takes the nearest allowed direction.
        context->ortho_enabled = true;
        QVERIFY(tool.handle_command("@10,3"));
        // @10,3 from (10, 5) is √(10² + 3²) = √109 ≈ 10.44 long; ORTHO turns it horizontal, ending
        // at (10 + √109, 5).
        const double x = 10 + std::sqrt(109.0);
        QCOMPARE(lines(*doc).back(), QLineF(10, 5, x, 5));
        // Shift gives the free position back, from a click.
        tool.mousePressEvent(press({16, 7}, Qt::ShiftModifier));
        QCOMPARE(lines(*doc).back(), QLineF(x, 5, 16, 7));
    }

    void polyline_snaps_from_its_last_vertex()
    {
        PolylineTool tool(context.get());
        tool.activate();
        // Before the first vertex there is no base to snap from.
        QVERIFY(!tool.snap_base());
        tool.mousePressEvent(press({0, 0}));
        tool.mousePressEvent(press({5, 0}));
        QCOMPARE(tool.snap_base(), std::optional<QPointF>(QPointF(5, 0)));
        QCOMPARE(tool.tracking_base(), tool.snap_base());
    }

    void polyline_keys()
    {
        PolylineTool tool(context.get());
        tool.activate();
        QVERIFY(!key(tool, Qt::Key_Return));   // nothing under way: the canvas repeats the command
        for (QPointF p : {QPointF(0, 0), QPointF(4, 0), QPointF(4, 3)}) tool.mousePressEvent(press(p));
        // Ctrl+Z removes the last of the three points and is consumed.
        QVERIFY(key(tool, Qt::Key_Z, Qt::ControlModifier));
        QCOMPARE(tool.points.size(), std::size_t(2));
        QCOMPARE(context->messages.last(), QString("Dernier point retiré. 2 point(s) restant(s)."));
        // Ctrl+C is not taken as the close key; plain C closes even with two points, then clears
        // the points and preview, and a further C is still consumed but refused with a message.
        QVERIFY(!key(tool, Qt::Key_C, Qt::ControlModifier));
        QVERIFY(key(tool, Qt::Key_C));
        QCOMPARE(context->messages.last(), QString("Polyligne fermée créée (2 points)."));
        QCOMPARE(context->history.undo_label(), QString("Polyligne"));
        QVERIFY(tool.points.empty());
        QVERIFY(context->preview.isEmpty());
        QVERIFY(key(tool, Qt::Key_C));
        QCOMPARE(context->messages.last(), QString("Polyligne : au moins 2 points requis."));
    }
};

KORVEL_TEST_MAIN(TestLineTools)

}  // namespace test_line_tools

#include "test_line_tools.moc"
