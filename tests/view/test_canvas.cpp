/*
 * Tests the drawing view on its own, without the main window: the grid step, major-line and
 * scale-bar arithmetic, the initial transform and overlay items, wheel zoom about the cursor and
 * its limits, zoom extents, the pan and zoom-window modes, the text formats, the grid as actually
 * painted, theme colours, and the mouse position report. Each test builds its own Document and
 * Canvas, and the ones that send real events show the canvas and wait for it to be exposed first.
 * Positions are checked through drawing_at, which turns a viewport pixel into drawing coordinates,
 * so the tests do not depend on scroll offsets.
 */
#include "core/document.h"
#include "core/support_env.h"
#include "view/canvas.h"
#include "view/theme.h"
#include "view/view_math.h"

#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "test_main.h"
#include <QWheelEvent>

namespace test_canvas {

using namespace korvel;

namespace {

// Sends one wheel event straight to the viewport, where the view receives its input; dy is the
// vertical angle delta, 120 per notch, and the pixel delta is left empty.
void send_wheel(Canvas& c, QPointF pos, int dy, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QWheelEvent ev(pos, c.viewport()->mapToGlobal(pos), QPoint(), QPoint(0, dy), Qt::NoButton, mods,
                   Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(c.viewport(), &ev);
}

// Inverts the viewport transform, which includes scrolling, zoom and the y flip, to get the
// drawing point under a viewport pixel.
QPointF drawing_at(const Canvas& c, QPointF pos) { return c.viewportTransform().inverted().map(pos); }

}  // namespace

class TestCanvas : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the whole class, so every test shares the same private settings.
    void initTestCase() { test::use_private_settings(); }

    // Zoom 1 up to 8 gives a step of 10 and just above 8 gives 1; 0.5 gives 100 and 800 gives 0.1;
    // zero and negative zooms fall back to 10.
    void grid_step_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("step");
        QTest::newRow("1") << 1.0 << 10.0;
        QTest::newRow("8") << 8.0 << 10.0;
        QTest::newRow("8.01") << 8.01 << 1.0;
        QTest::newRow("0.5") << 0.5 << 100.0;
        QTest::newRow("800") << 800.0 << 0.1;
        QTest::newRow("0") << 0.0 << 10.0;
        QTest::newRow("negative") << -2.0 << 10.0;
    }
    void grid_step()
    {
        QFETCH(double, zoom);
        QFETCH(double, step);
        QCOMPARE(view::dynamic_grid_step(zoom), step);
    }

    // With step 10, positions 0, 100 and -100 are major while 10 and -90 are not; by index, -30 is
    // major and -31 is not, so negative indices follow the same rule.
    void major_lines()
    {
        QVERIFY(view::is_major_line(0, 10));
        QVERIFY(view::is_major_line(100, 10));
        QVERIFY(view::is_major_line(-100, 10));
        QVERIFY(!view::is_major_line(10, 10));
        QVERIFY(!view::is_major_line(-90, 10));
        QVERIFY(view::is_major_index(-30));
        QVERIFY(!view::is_major_index(-31));
    }

    // The length in pixels is the value times the zoom: 200 × 0.5 = 100, 50 × 3 = 150, 100 × 1.1 =
    // 110; the value is chosen so that the length stays between 60 and 150.
    void scale_bar_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("length");
        QTest::newRow("1") << 1.0 << 100.0 << 100.0;
        QTest::newRow("0.5") << 0.5 << 200.0 << 100.0;
        QTest::newRow("2") << 2.0 << 50.0 << 100.0;
        QTest::newRow("3") << 3.0 << 50.0 << 150.0;
        QTest::newRow("1.1") << 1.1 << 100.0 << 110.0;
    }
    void scale_bar()
    {
        QFETCH(double, zoom);
        QFETCH(double, value);
        QFETCH(double, length);
        const auto bar = view::scale_bar(zoom);
        QCOMPARE(bar.value, value);
        QCOMPARE(bar.length, length);
        QVERIFY(bar.length >= 60 && bar.length <= 150);
    }

    // m22 of -1 flips y so that the drawing's y axis points up; NoAnchor leaves it to the canvas
    // to decide where a zoom is centred.
    void set_up_and_overlays()
    {
        Document doc;
        Canvas c(&doc);
        QCOMPARE(c.transform().m11(), 1.0);
        QCOMPARE(c.transform().m22(), -1.0);
        QCOMPARE(c.transformationAnchor(), QGraphicsView::NoAnchor);
        QVERIFY(c.hasMouseTracking());
        QCOMPARE(c.snap_marker->zValue(), 1000.0);
        QCOMPARE(c.snap_label->zValue(), 1001.0);
        QCOMPARE(c.dim_tooltip->zValue(), 2000.0);
        QVERIFY(!c.snap_marker->isVisible());
        QVERIFY(c.snap_marker->flags() & QGraphicsItem::ItemIgnoresTransformations);
        QCOMPARE(c.snap_tolerance_px, 10.0);
        QCOMPARE(c.active_snap_modes.size(), 8);
        // A load rebuilds the overlays in the cleared scene.
        c.show_snap_marker({1, 2}, "endpoint");
        c.scene->addLine(QLineF(0, 0, 5, 5));
        // Four items: the three overlays (snap marker, snap label, dimension tooltip) and the
        // added line; after new_document only the rebuilt overlays remain, hidden again.
        QCOMPARE(c.scene->items().size(), 4);
        doc.new_document();
        QCOMPARE(c.scene->items().size(), 3);
        QCOMPARE(c.snap_marker->scene(), c.scene);
        QVERIFY(!c.snap_marker->isVisible() && !c.snap_label->isVisible());
    }

    // Each notch in multiplies the zoom by 1.15; the drift of the point under the cursor, times
    // the zoom, is its drift in pixels and must stay under one.
    void wheel_keeps_the_point_under_the_cursor()
    {
        Document doc;
        Canvas c(&doc);
        c.resize(800, 600);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        const QPointF cursor(600, 150);
        const QPointF before = drawing_at(c, cursor);
        for (int i = 0; i < 3; ++i) {
            send_wheel(c, cursor, 120);
            QCOMPARE(c.zoom(), std::pow(1.15, i + 1));
            const QPointF now = drawing_at(c, cursor);
            QVERIFY2(std::abs(now.x() - before.x()) * c.zoom() < 1.0 && std::abs(now.y() - before.y()) * c.zoom() < 1.0,
                     qPrintable(QString("%1,%2 vs %3,%4").arg(now.x()).arg(now.y()).arg(before.x()).arg(before.y())));
        }
        const QPointF cursor2(100, 500);
        const QPointF before2 = drawing_at(c, cursor2);
        // Eight notches out from 1.15³ leave a zoom of 1.15⁻⁵, which is below 1, so zooming out is
        // checked as well.
        for (int i = 0; i < 8; ++i) send_wheel(c, cursor2, -120);
        QVERIFY(std::abs(c.zoom() - std::pow(1.15, 3) / std::pow(1.15, 8)) < 1e-9);
        const QPointF now2 = drawing_at(c, cursor2);
        QVERIFY(std::abs(now2.x() - before2.x()) * c.zoom() < 1.0);
        QVERIFY(std::abs(now2.y() - before2.y()) * c.zoom() < 1.0);
        // The y axis points up on screen.
        QVERIFY(drawing_at(c, QPointF(100, 100)).y() > drawing_at(c, QPointF(100, 200)).y());
    }

    void wheel_limits_and_shift()
    {
        Document doc;
        Canvas c(&doc);
        c.resize(400, 300);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        // One notch more, × 1.15, would pass MAX_ZOOM; the zoom stays where it was rather than
        // being clamped to the maximum.
        c.scale(Canvas::MAX_ZOOM / 1.1, Canvas::MAX_ZOOM / 1.1);
        const double z = c.zoom();
        send_wheel(c, QPointF(200, 150), 120);
        QCOMPARE(c.zoom(), z);
        c.resetTransform();
        // Restores the y flip that resetTransform removed, so the canvas is back to its normal
        // orientation.
        c.scale(1, -1);
        const double z1 = c.zoom();
        const int h = c.horizontalScrollBar()->value();
        // Shift turns the wheel into a horizontal scroll: -120 moves the scroll bar by 120 and
        // leaves the zoom alone.
        send_wheel(c, QPointF(200, 150), -120, Qt::ShiftModifier);
        QCOMPARE(c.zoom(), z1);
        QCOMPARE(c.horizontalScrollBar()->value(), h + 120);
    }

    void zoom_extents_of_empty_drawing()
    {
        Document doc;
        Canvas c(&doc);
        c.resize(600, 400);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        c.zoom_extents();
        // The part of the drawing the viewport currently shows, in drawing units.
        const QRectF shown = c.viewportTransform().inverted().mapRect(QRectF(c.viewport()->rect()));
        // (-60, -60)-(60, 60) fits the height of a wide viewport, centred on the origin.
        QVERIFY(std::abs(shown.center().x()) < 1.0 && std::abs(shown.center().y()) < 1.0);
        QVERIFY(std::abs(shown.height() - 120.0) < 2.0);
        QVERIFY(shown.width() > shown.height());
    }

    // The line's box is 400 × 400 from (1000, 2000); a visible width under 560 units means the box
    // fills over 70% of the 600-pixel view.
    void zoom_extents_of_items()
    {
        Document doc;
        Canvas c(&doc);
        c.resize(600, 600);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        emit doc.entity_added(doc.add_line({1000, 2000}, {1400, 2400}));
        c.zoom_extents();
        const QRectF shown = c.viewportTransform().inverted().mapRect(QRectF(c.viewport()->rect()));
        QVERIFY(shown.contains(QRectF(1000, 2000, 400, 400)));
        QVERIFY(shown.width() < 560);
    }

    // Both modes are armed without showing the canvas, and escape() disarms each of them.
    void modes_and_escape()
    {
        Document doc;
        Canvas c(&doc);
        c.start_pan_mode();
        QVERIFY(c.pan_armed());
        c.escape();
        QVERIFY(!c.pan_armed());
        c.start_zoom_window();
        QVERIFY(c.zoom_window_armed());
        c.escape();
        QVERIFY(!c.zoom_window_armed());
    }

    void middle_drag_pans_with_the_cursor()
    {
        Document doc;
        Canvas c(&doc);
        c.resize(600, 400);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        const QPointF grabbed = drawing_at(c, QPointF(200, 200));
        QTest::mousePress(c.viewport(), Qt::MiddleButton, {}, QPoint(200, 200));
        // Built by hand so that the move carries the held middle button in its buttons.
        QMouseEvent move(QEvent::MouseMove, QPointF(260, 170), c.viewport()->mapToGlobal(QPointF(260, 170)),
                         Qt::NoButton, Qt::MiddleButton, Qt::NoModifier);
        QCoreApplication::sendEvent(c.viewport(), &move);
        QTest::mouseRelease(c.viewport(), Qt::MiddleButton, {}, QPoint(260, 170));
        // After a move of 60 pixels right and 30 up, the grabbed drawing point lies under the new
        // cursor position; the drag pans without zooming.
        const QPointF now = drawing_at(c, QPointF(260, 170));
        QVERIFY2(std::abs(now.x() - grabbed.x()) < 1e-6 && std::abs(now.y() - grabbed.y()) < 1e-6,
                 qPrintable(QString("%1,%2 vs %3,%4").arg(now.x()).arg(now.y()).arg(grabbed.x()).arg(grabbed.y())));
        QCOMPARE(c.zoom(), 1.0);
    }

    void zoom_window_fits_the_dragged_rectangle()
    {
        Document doc;
        Canvas c(&doc);
        c.resize(600, 400);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        const QPointF a = drawing_at(c, QPointF(100, 100)), b = drawing_at(c, QPointF(160, 140));
        c.start_zoom_window();
        QTest::mousePress(c.viewport(), Qt::LeftButton, {}, QPoint(100, 100));
        QMouseEvent move(QEvent::MouseMove, QPointF(160, 140), c.viewport()->mapToGlobal(QPointF(160, 140)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(c.viewport(), &move);
        QCOMPARE(c.scene->items().size(), 4);   // the three overlays and the zoom rectangle
        QTest::mouseRelease(c.viewport(), Qt::LeftButton, {}, QPoint(160, 140));
        QVERIFY(!c.zoom_window_armed());
        QCOMPARE(c.scene->items().size(), 3);
        const QRectF target = QRectF(a, b).normalized();
        const QRectF shown = c.viewportTransform().inverted().mapRect(QRectF(c.viewport()->rect()));
        // One unit of slack allows for the aspect ratio and for rounding in the fit.
        QVERIFY(shown.adjusted(-1, -1, 1, 1).contains(target));
        QVERIFY(c.zoom() > 6.0);   // 40 pixels of height now fill most of 400
        QVERIFY(std::abs(shown.center().x() - target.center().x()) < 1.0);
    }

    // The key goes to the canvas widget itself, and Escape must also put the cursor back to an
    // arrow.
    void escape_key_leaves_modes_without_tools()
    {
        Document doc;
        Canvas c(&doc);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        c.start_pan_mode();
        QTest::keyClick(&c, Qt::Key_Escape);
        QVERIFY(!c.pan_armed());
        QCOMPARE(c.viewport()->cursor().shape(), Qt::ArrowCursor);
        c.start_zoom_window();
        QTest::keyClick(&c, Qt::Key_Escape);
        QVERIFY(!c.zoom_window_armed());
    }

    // The default unit is metres with two decimals; set_units(0) shows "u", and set_units(4) turns
    // 80 and 120 into "8.0 x 12.0 cm".
    void texts_for_display()
    {
        Document doc;
        Canvas c(&doc);
        QCOMPARE(c.format_length(0), QString("0"));
        QCOMPARE(c.format_dimensions(2.4, 1.1), QString("2.40 x 1.10 m"));
        QCOMPARE(c.format_dimensions(0.8, 1.2), QString("0.80 x 1.20 m"));
        doc.set_units(0);
        QCOMPARE(c.format_dimensions(3, 1.5), QString("3.00 x 1.50 u"));
        doc.set_units(4);
        QCOMPARE(c.format_dimensions(80, 120), QString("8.0 x 12.0 cm"));
    }

    // Each grid line is one row or column of pixels where its position falls in the view, every
    // tenth one major, the axes over them; between the lines, the background.
    void grid_lines_fall_where_the_view_puts_them()
    {
        Document doc;
        Canvas c(&doc);
        c.set_theme("light");
        c.resize(400, 300);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        // The fit sets a zoom from which the grid step is derived, and it leaves the origin inside
        // the view.
        c.fitInView(QRectF(-3.3, -2.2, 40, 30), Qt::KeepAspectRatio);
        const QImage image = c.viewport()->grab().toImage();
        const double g = view::dynamic_grid_step(c.zoom());
        const QTransform to_view = c.viewportTransform();
        const double spacing = g * c.zoom();
        // At least 4 pixels between lines keeps neighbouring lines apart and leaves the mid row
        // and mid column on background.
        QVERIFY(spacing >= 4);
        const QColor minor = theme::color("grid_minor"), major = theme::color("grid_major");
        const QColor background = c.backgroundBrush().color();
        // A row halfway between two horizontal lines, a column halfway between two vertical ones.
        const int mid_row = int(std::floor(to_view.map(QPointF(0, 2.5 * g)).y()));
        const int mid_column = int(std::floor(to_view.map(QPointF(2.5 * g, 0)).x()));
        QCOMPARE(image.pixelColor(mid_column, mid_row), background);
        int majors = 0;
        for (long long i = -2; i * g < 30; ++i) {
            const int column = int(std::floor(to_view.map(QPointF(double(i) * g, 0)).x()));
            const int row = int(std::floor(to_view.map(QPointF(0, double(i) * g)).y()));
            const QColor expected = i == 0 ? QColor() : view::is_major_index(i) ? major : minor;
            majors += view::is_major_index(i);
            if (column >= 0 && column < image.width() && i != 0)
                QCOMPARE(image.pixelColor(column, mid_row), expected);
            // The scale bar takes the bottom rows.
            if (row >= 0 && row < image.height() - 40 && i != 0)
                QCOMPARE(image.pixelColor(mid_column, row), expected);
        }
        QVERIFY(majors > 0);
        // The axes pass through the origin.
        const QPoint origin(int(std::floor(to_view.map(QPointF(0, 0)).x())), int(std::floor(to_view.map(QPointF(0, 0)).y())));
        QCOMPARE(image.pixelColor(origin.x(), mid_row), theme::color("axis_y"));
        QCOMPARE(image.pixelColor(mid_column, origin.y()), theme::color("axis_x"));
    }

    void theme_switch_recolours()
    {
        Document doc;
        Canvas c(&doc);
        // A switch repaints the background and the snap marker at once, without waiting for a new
        // canvas.
        c.set_theme("dark");
        QCOMPARE(c.backgroundBrush().color(), QColor("#1a1a2e"));
        QCOMPARE(c.snap_marker->pen().color(), QColor("#ffd700"));
        // An unknown theme name falls back to the light theme and its background.
        c.set_theme("nope");
        QCOMPARE(theme::current_name(), QString("light"));
        QCOMPARE(c.backgroundBrush().color(), QColor("#ffffff"));
    }

    void mouse_move_reports_drawing_position()
    {
        Document doc;
        Canvas c(&doc);
        c.resize(400, 300);
        c.show();
        QVERIFY(QTest::qWaitForWindowExposed(&c));
        // Without snapping the reported position is the raw cursor.
        c.toggle_snapping(false);
        QSignalSpy spy(&c, &Canvas::mouse_moved);
        QTest::mouseMove(c.viewport(), QPoint(50, 60));
        // QTRY_VERIFY keeps processing events until the signal has come, since the move may be
        // delivered later.
        QTRY_VERIFY(spy.count() >= 1);
        const QPointF p = spy.last().at(0).toPointF();
        QCOMPARE(p, drawing_at(c, QPointF(50, 60)));
        // With snapping off, the current snap position is the raw cursor position.
        QCOMPARE(*c.current_snap_pos, p);
    }
};

KORVEL_TEST_MAIN(TestCanvas)

}  // namespace test_canvas

#include "test_canvas.moc"
