/*
 * Checks how the canvas corrects the cursor: object snaps with their marker and label, grid nodes,
 * a perpendicular foot from the tool's start, and tracking that aligns on up to three remembered
 * origins with dashed guides. Canvas-only tests get a fresh 600×400 canvas on one reused Document,
 * centred on the origin at zoom 1, so small pixel offsets are close to the same number of drawing
 * units. Those tests move the mouse through move_near or call apply_tracking directly. The
 * MainWindow tests click and type through the support_tools helpers.
 */
#include "core/document.h"
#include "core/support_env.h"
#include "support_tools.h"
#include "tools/base_tool.h"
#include "view/canvas.h"
#include "ui/main_window.h"

#include "dxf/entities.h"
#include "dxf/operations.h"
#include "dxf/structure.h"

#include <QApplication>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QTest>

#include "test_main.h"

namespace test_canvas_snapping {

using namespace korvel;

namespace {

// A plain mouse move over the viewport pixel under the drawing point `at`, offset by `pixels`.
QPointF move_near(Canvas& c, QPointF at, QPoint pixels = {})
{
    // mapFromScene gives the viewport pixel. The returned scene point under the shifted pixel is
    // the raw cursor, before any snap.
    const QPoint pixel = c.mapFromScene(at) + pixels;
    QMouseEvent move(QEvent::MouseMove, QPointF(pixel), c.viewport()->mapToGlobal(QPointF(pixel)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(c.viewport(), &move);
    return c.mapToScene(pixel);
}

// A line in the model space, shown as the history would show it.
void add_line(Document& d, QPointF a, QPointF b) { emit d.entity_added(d.add_line(a, b)); }

bool near(QPointF a, QPointF b, double tolerance = 1e-9)
{
    return std::abs(a.x() - b.x()) <= tolerance && std::abs(a.y() - b.y()) <= tolerance;
}

}  // namespace

class TestCanvasSnapping : public QObject {
    Q_OBJECT

    Document doc;
    // The canvas is rebuilt in init and destroyed in cleanup, so no snap or tracking state carries
    // from one test to the next. The document is only emptied.
    std::unique_ptr<Canvas> canvas;

private slots:
    void initTestCase() { test::use_private_settings(); }

    void init()
    {
        doc.new_document();
        canvas = std::make_unique<Canvas>(&doc);
        canvas->resize(600, 400);
        canvas->show();
        QVERIFY(QTest::qWaitForWindowExposed(canvas.get()));
        canvas->centerOn(0, 0);
    }
    void cleanup() { canvas.reset(); }

    void cursor_snaps_to_a_line_end()
    {
        Canvas& c = *canvas;
        add_line(doc, {0, 0}, {100, 40});
        // An offset of 4 right and 3 up, at zoom 1, falls inside the snap tolerance of the end
        // (100, 40).
        move_near(c, {100, 40}, {4, -3});
        QVERIFY(c.current_snap_pos);
        QCOMPARE(*c.current_snap_pos, QPointF(100, 40));
        QVERIFY(c.snap_marker->isVisible() && c.snap_label->isVisible());
        QCOMPARE(c.snap_marker->pos(), QPointF(100, 40));
        QCOMPARE(c.snap_label->toPlainText(), QString::fromUtf8("Extrémité"));
        // The marker goes with the cursor when it leaves the view; the snapped point stays.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(c.viewport(), &leave);
        QVERIFY(!c.snap_marker->isVisible() && !c.snap_label->isVisible());
        QCOMPARE(*c.current_snap_pos, QPointF(100, 40));
        move_near(c, {100, 40}, {4, -3});
        QVERIFY(c.snap_marker->isVisible());

        // Farther than the 10-pixel tolerance at zoom 2 (5 units), with no grid node near either.
        c.zoom_by(2.0);
        c.snap_to_grid = false;
        const QPointF raw = move_near(c, {100, 40}, {9, 9});
        QCOMPARE(*c.current_snap_pos, raw);
        QVERIFY(!c.snap_marker->isVisible() && !c.snap_label->isVisible());
    }

    // A grid of 3 columns 50 apart and 2 rows 40 apart, turned a quarter: the cells' lines end
    // at (100 - 40 r, 50 c + 10). The display, the extent and the snaps all see every cell.
    void multiple_insertion_is_placed_alike_everywhere()
    {
        Canvas& c = *canvas;
        // Block G holds one line from (0, 0) to (10, 0). The insertion at (100, 0) is turned 90°,
        // and the four codes set the counts and spacings described in the comment above the test.
        dxf::add_line(dxf::new_block(doc.dxf_doc(), "G"), {0, 0, 0}, {10, 0, 0});
        dxf::Entity* ref = dxf::add_blockref(doc.modelspace(), "G", {100, 0, 0}, 1, 1, 90);
        ref->set_int(70, 3);
        ref->set_int(71, 2);
        ref->set_real(44, 50);
        ref->set_real(45, 40);
        emit doc.entity_added(ref);

        const QRectF shown = c.items_map.at(ref)->sceneBoundingRect();
        const auto box = dxf::bounding_box(*ref);
        QVERIFY(box);
        const QRectF extent(QPointF(box->min.x, box->min.y), QPointF(box->max.x, box->max.y));
        // The displayed item must cover exactly the DXF extent, to within 1e-6.
        QVERIFY2(near(shown.topLeft(), extent.topLeft(), 1e-6) && near(shown.bottomRight(), extent.bottomRight(), 1e-6),
                 qPrintable(QString("%1 %2 %3 %4").arg(shown.left()).arg(shown.top()).arg(shown.right()).arg(shown.bottom())));
        // x runs from 100 - 40 = 60 to 100, and y from 0 to the farthest end 100 + 10 = 110.
        QVERIFY(near(extent.topLeft(), {60, 0}) && near(extent.bottomRight(), {100, 110}));

        // Zooming to the extents puts every cell's end inside the viewport, which is checked on
        // each end before the move.
        c.zoom_extents();
        c.snap_to_grid = false;
        c.active_snap_modes = {"endpoint"};
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column < 3; ++column) {
                // For example, row 1, column 2 has its end at (60, 110).
                const QPointF end(100 - 40 * row, 50 * column + 10);
                QVERIFY(c.viewport()->rect().contains(c.mapFromScene(end)));
                move_near(c, end, {2, -2});
                QVERIFY(c.current_snap_pos);
                QVERIFY2(near(*c.current_snap_pos, end, 1e-9), qPrintable(QString("%1 %2").arg(row).arg(column)));
            }
    }

    void disabled_snapping_leaves_the_raw_cursor()
    {
        Canvas& c = *canvas;
        add_line(doc, {0, 0}, {100, 40});
        c.toggle_snapping(false);
        const QPointF raw = move_near(c, {100, 40}, {2, 2});
        QCOMPARE(*c.current_snap_pos, raw);
        QVERIFY(!c.snap_marker->isVisible());
    }

    void grid_node_has_no_label()
    {
        Canvas& c = *canvas;
        // With nothing drawn, the grid node (20, 40) is what catches a cursor 2 pixels right and 1
        // pixel up.
        move_near(c, {20, 40}, {2, -1});
        QCOMPARE(*c.current_snap_pos, QPointF(20, 40));
        QVERIFY(c.snap_marker->isVisible());
        QVERIFY(!c.snap_label->isVisible());
    }

    void perpendicular_from_the_tools_start_point()
    {
        Canvas& c = *canvas;
        add_line(doc, {0, 0}, {100, 0});
        c.active_snap_modes = {"perpendicular"};
        c.snap_to_grid = false;
        BaseTool tool(&c);
        tool.start_point = QPointF(30, 50);
        c.set_tool(&tool);
        // From the start (30, 50), the foot on the line y = 0 is (30, 0).
        move_near(c, {30, 0}, {3, 2});
        QCOMPARE(*c.current_snap_pos, QPointF(30, 0));
        QCOMPARE(c.snap_label->toPlainText(), QString("Perpendiculaire"));
        // The tool lives on the stack, so the canvas must drop it before the function returns.
        c.set_tool(nullptr);
    }

    void tracking_aligns_on_remembered_points()
    {
        Canvas& c = *canvas;
        c.snap_to_grid = false;
        c.remember_tracking_point(QPointF(0, 0));
        // 5 pixels right of x = 0 at zoom 1: aligned on the vertical through the origin.
        const QPointF raw = move_near(c, {0, 40}, {5, 0});
        // Only x is pulled onto the origin's vertical; y keeps the raw cursor's value.
        QCOMPARE(*c.current_snap_pos, QPointF(0, raw.y()));
        QCOMPARE(c.tracking_guides.size(), std::size_t(1));
        const QGraphicsLineItem* guide = c.tracking_guides.front();
        QCOMPARE(guide->scene(), c.scene);
        QCOMPARE(guide->line(), QLineF(QPointF(0, 0), QPointF(0, raw.y())));
        QCOMPARE(guide->zValue(), 950.0);
        QCOMPARE(guide->pen().style(), Qt::DashLine);
        QVERIFY(guide->pen().isCosmetic());

        // 9 pixels away is outside the 8-pixel band; the previous guide leaves the scene.
        const QPointF far = move_near(c, {0, 40}, {9, 0});
        QCOMPARE(*c.current_snap_pos, far);
        QVERIFY(c.tracking_guides.empty());
        QCOMPARE(c.scene->items().size(), 3);   // the three feedback overlays only

        c.tracking_enabled = false;
        // With tracking off, the same 5-pixel offset stays raw.
        const QPointF off = move_near(c, {0, 40}, {5, 0});
        QCOMPARE(*c.current_snap_pos, off);
    }

    void tracking_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QPointF>("aligned");
        QTest::addColumn<int>("guides");
        // Origins (0, 0) and (100, 50), the tool's last point (200, 0), zoom 1.
        QTest::newRow("vertical") << QPointF(5, 40) << QPointF(0, 40) << 1;
        QTest::newRow("outside") << QPointF(9, 40) << QPointF(9, 40) << 0;
        // (3, 47) is 3 from x = 0 of the first origin and 3 from y = 50 of the second, so both
        // axes move, giving two guides.
        QTest::newRow("both axes of two origins") << QPointF(3, 47) << QPointF(0, 50) << 2;
        // y = -7 is within 8 of y = 0 for both (0, 0) and (200, 0), so the result is (150, 0) with
        // two guides.
        QTest::newRow("horizontal on two origins") << QPointF(150, -7) << QPointF(150, 0) << 2;
        // x = 197 aligns on x = 200, and y = 4 aligns on y = 0 from both (0, 0) and (200, 0),
        // giving (200, 0) with three guides.
        QTest::newRow("later origin wins") << QPointF(197, 4) << QPointF(200, 0) << 3;
    }
    void tracking()
    {
        QFETCH(QPointF, point);
        QFETCH(QPointF, aligned);
        QFETCH(int, guides);
        Canvas& c = *canvas;
        c.remember_tracking_point(QPointF(0, 0));
        c.remember_tracking_point(QPointF(100, 50));
        BaseTool tool(&c);
        tool.prev_point = QPointF(200, 0);
        c.set_tool(&tool);
        QVERIFY(near(c.apply_tracking(point), aligned));
        QCOMPARE(int(c.tracking_guides.size()), guides);
        // Clearing removes every guide from the scene, leaving the three overlays.
        c.clear_tracking_guides();
        QCOMPARE(c.scene->items().size(), 3);
        c.set_tool(nullptr);
    }

    void only_three_origins_are_kept()
    {
        Canvas& c = *canvas;
        // An empty optional remembers nothing.
        c.remember_tracking_point(std::nullopt);
        QVERIFY(c.tracking_origins.empty());
        for (int i = 1; i <= 4; ++i) c.remember_tracking_point(QPointF(i, i));
        // A fourth origin drops the oldest, and the rest stay in order from oldest to newest.
        QCOMPARE(c.tracking_origins, (std::vector<QPointF>{{2, 2}, {3, 3}, {4, 4}}));
    }

    void a_drawn_line_starts_on_a_snapped_end()
    {
        MainWindow w;
        test::show_for_input(w);
        Canvas& c = *w.canvas;
        // show_for_input turned snapping off, so it is switched back on here.
        c.toggle_snapping(true);
        c.active_snap_modes = {"endpoint"};
        c.snap_to_grid = false;
        w.set_active_tool("line");
        test::click(c, {200, 300});
        test::click(c, {400, 300});
        // The right click ends the first chain, so the next click starts a new line.
        test::click(c, {400, 300}, Qt::RightButton);
        const QPointF end = test::lines(*w.document).at(0).p2();
        // A new chain started 4 pixels off the end starts on it.
        test::click(c, {403, 297});
        test::click(c, {450, 200});
        const auto drawn = test::lines(*w.document);
        QCOMPARE(drawn.size(), std::size_t(2));
        QCOMPARE(drawn[1].p1(), end);
        // No end is near (450, 200), so the second point stays on the raw pixel.
        QCOMPARE(drawn[1].p2(), test::drawing_at(c, QPoint(450, 200)));
    }

    // The perpendicular foot is measured from the polyline's last vertex, as from a line's start.
    void perpendicular_snap_while_drawing_a_polyline()
    {
        MainWindow w;
        test::show_for_input(w);
        Canvas& c = *w.canvas;
        add_line(*w.document, {-1000, 0}, {1000, 0});
        c.toggle_snapping(true);
        c.active_snap_modes = {"perpendicular"};
        c.snap_to_grid = false;
        w.set_active_tool("polyline");
        // Typed absolute vertices give the polyline an exact last vertex at (50, 90).
        QVERIFY(test::enter(w, "30,80"));
        QVERIFY(test::enter(w, "50,90"));
        // Near the foot of the last vertex (50, 90) on the line y = 0, off by a few pixels.
        const QPointF at = move_near(c, {50, 0}, {4, 3});
        // The raw cursor is really off the foot, so a pass can only come from the snap.
        QVERIFY(!near(at, {50, 0}, 1e-3));
        QVERIFY(c.current_snap_pos);
        QVERIFY(near(*c.current_snap_pos, {50, 0}));
        test::key(w, Qt::Key_Return);
    }

    void a_load_drops_the_guides()
    {
        Canvas& c = *canvas;
        c.remember_tracking_point(QPointF(0, 0));
        c.apply_tracking({3, 40});
        QCOMPARE(c.tracking_guides.size(), std::size_t(1));
        doc.new_document();
        QVERIFY(c.tracking_guides.empty());
        // Loading a new document drops the guides but keeps the remembered origin.
        QCOMPARE(c.tracking_origins.size(), std::size_t(1));
        move_near(c, {3, 40});
        // After a move, the scene holds only the three overlays and the guides just drawn, with
        // nothing left over from before the load.
        QCOMPARE(c.scene->items().size(), 3 + int(c.tracking_guides.size()));
    }
};

KORVEL_TEST_MAIN(TestCanvasSnapping)

}  // namespace test_canvas_snapping

#include "test_canvas_snapping.moc"
