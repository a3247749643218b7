// The circle, rectangle, arc, ellipse, curve, point and measure tools in the real main window:
// started from a menu, a command name or a sub-mode, driven by clicks, keys and typed values on
// the canvas, each creation undone and redone, and the new entities snapped on.
#include "core/support_env.h"
#include "support_tools.h"

#include "core/document.h"
#include "core/history.h"
#include "dxf/entities.h"
#include "tools/shape_tools.h"
#include "view/canvas.h"
#include "ui/command_line.h"
#include "ui/main_window.h"

#include <QAction>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QTest>

#include "test_main.h"

#include <cmath>

namespace test_shape_tools {

using namespace korvel;
using namespace korvel::test;

namespace {

// Undo takes the tool's entities away one step at a time, redo gives them back as they were.
void check_undo_redo(MainWindow& w, std::string_view type, std::size_t steps, const QString& label)
{
    // The count is taken before undoing, so the check holds whatever else the document already
    // contains; only the newest `steps` entities of `type` are taken away and given back.
    const std::size_t count = entities_of(*w.document, type).size();
    // The label names the newest undo step, so it has to be read before any undo moves it.
    QCOMPARE(w.history_manager->undo_label(), label);
    for (std::size_t i = 0; i < steps; ++i) w.undo();
    QCOMPARE(entities_of(*w.document, type).size(), count - steps);
    for (std::size_t i = 0; i < steps; ++i) w.redo();
    QCOMPARE(entities_of(*w.document, type).size(), count);
    // After the round trip, the canvas's item map must hold exactly as many items as model space
    // holds entities.
    QCOMPARE(w.canvas->items_map.size(), w.document->modelspace().entities().size());
}

// Returns an empty string while the tooltip is hidden, so that a comparison against expected text
// fails instead of reading stale text.
QString tooltip(const Canvas& c) { return c.dim_tooltip->isVisible() ? c.dim_tooltip->toPlainText() : QString(); }

}  // namespace

class TestShapeTools : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before every test function, so each one starts after a fresh
    // use_private_settings call.
    void init() { use_private_settings(); }

    void started_from_menu_command_and_icon_data()
    {
        // Each row pairs a tool with one of its command names, in the letter case it is typed in,
        // and the exact prompt that the tool must show when it starts.
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("circle") << "circle" << "cercle" << "Cercle (Centre, Rayon) : spécifiez le centre.";
        QTest::newRow("rectangle") << "rectangle" << "R" << "Rectangle : cliquez sur le premier coin (Maj = carré).";
        QTest::newRow("arc") << "arc" << "a" << "Arc : spécifiez le centre.";
        QTest::newRow("ellipse") << "ellipse" << "EL" << "Ellipse : cliquez le centre.";
        QTest::newRow("spline") << "spline" << "spl"
                                << QString::fromUtf8("Courbe : cliquez les points de passage, Entrée pour terminer.");
        QTest::newRow("point") << "point" << "PT" << QString::fromUtf8("Point : cliquez pour poser un point de repère.");
        QTest::newRow("measure") << "measure" << "dist"
                                 << QString::fromUtf8("Mesure : cliquez les points à mesurer (Échap pour repartir de zéro).");
    }
    void started_from_menu_command_and_icon()
    {
        QFETCH(QString, tool);
        QFETCH(QString, command);
        QFETCH(QString, prompt);
        MainWindow w;
        show_for_input(w);
        QVERIFY(enter(w, command));
        QCOMPARE(w.active_tool, std::optional<QString>(tool));
        QCOMPARE(w.last_message(), prompt);
        QCOMPARE(w.canvas->viewport()->cursor().shape(), Qt::CrossCursor);
        // Escape with nothing under way falls back to the selection tool, so the menu entry below
        // starts from a tool other than this one.
        key(w, Qt::Key_Escape);
        QCOMPARE(w.active_tool, std::optional<QString>("selection"));
        // The menu entry, with its icon, is alive and checked while the tool is active.
        QAction* entry = w.tool_actions.at(tool).front();
        QVERIFY(entry->isEnabled() && !entry->icon().isNull());
        entry->trigger();
        QCOMPARE(w.active_tool, std::optional<QString>(tool));
        QCOMPARE(w.last_message(), prompt);
        QVERIFY(entry->isChecked());
        // A right click with nothing under way leaves it.
        click(*w.canvas, {300, 300}, Qt::RightButton);
        QCOMPARE(w.active_tool, std::optional<QString>("selection"));
    }

    void circle_both_modes_by_clicks()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        w.set_active_tool("circle");
        const QPoint a(300, 300);
        click(c, a);
        QCOMPARE(w.last_message(), QString("Cercle : spécifiez le second point."));
        // At the default view one pixel is one drawing unit: a drag of (30, −40) is 50 pixels
        // long, read as R = 50.00 m, and the full-circle preview is 100 by 100.
        mouse_move(c, a + QPoint(30, -40));
        QCOMPARE(tooltip(c), QString("R = 50.00 m"));
        // The drawing tools' preview pen is 2 pixels wide; the ellipse and measure previews
        // further down use a 1-pixel pen.
        QCOMPARE(c.tool_preview->pen().widthF(), 2.0);
        QCOMPARE(c.tool_preview->path().boundingRect().size(), QSizeF(100, 100));
        click(c, a + QPoint(30, -40));
        QCOMPARE(w.last_message(), QString("Cercle créé (R = 50.00 m)."));
        auto circles = entities_of(*w.document, "CIRCLE");
        QCOMPARE(circles.size(), std::size_t(1));
        // The entity holds the first click as its point 10 and the 50-unit distance as its real
        // 40.
        QCOMPARE(point_of(circles[0], 10), drawing_at(c, a));
        QCOMPARE(real_of(circles[0], 40), 50.0);
        // Creation clears both the preview and the tooltip.
        QVERIFY(!c.tool_preview && !c.dim_tooltip->isVisible());

        // The two-point sub-mode, chosen while the tool is active, keeps a first point given.
        click(c, a);
        // Switching the sub-mode mid-way keeps the pending first point a, so the click at a +
        // (100, 0) gives a diameter of 100, a centre at a + (50, 0) and a radius of 50.
        w.set_active_tool("circle", "2points");
        QCOMPARE(w.active_sub_mode, std::optional<QString>("2points"));
        mouse_move(c, a + QPoint(100, 0));
        QCOMPARE(tooltip(c), QString("D = 100.00 m"));
        click(c, a + QPoint(100, 0));
        circles = entities_of(*w.document, "CIRCLE");
        QCOMPARE(circles.size(), std::size_t(2));
        QCOMPARE(point_of(circles[1], 10), drawing_at(c, a + QPoint(50, 0)));
        QCOMPARE(real_of(circles[1], 40), 50.0);
        // The mode outlives the tool: started again by its command name, it draws by two points.
        w.set_active_tool("selection");
        // C, a different name from the data's cercle, reaches the same tool, which is now in the
        // remembered 2points mode.
        QVERIFY(enter(w, "C"));
        QCOMPARE(w.last_message(), QString("Cercle (2 Points) : spécifiez le premier point."));
        // A sub-mode given with the activation is applied before the prompt.
        w.set_active_tool("selection");
        w.set_active_tool("circle", "center_radius");
        QCOMPARE(w.last_message(), QString("Cercle (Centre, Rayon) : spécifiez le centre."));
        // This test made two circles, so two undo steps are taken back and replayed.
        check_undo_redo(w, "CIRCLE", 2, "Cercle");
    }

    void typed_values_draw_exact_shapes()
    {
        MainWindow w;
        show_for_input(w);
        QVERIFY(enter(w, "C"));
        // The command line reads what the current step expects: this entry is a point, while the
        // next one is a single length, so only there is the comma read as a decimal.
        QVERIFY(enter(w, "10,20"));
        QVERIFY(enter(w, "2,5"));   // the radius, with a decimal comma
        QVERIFY(enter(w, "R"));
        QVERIFY(enter(w, "0,0"));
        // @ makes the point relative to the last one: the far corner is (0, 0) + (4, −3), which
        // gives the corners checked below in the order (0, 0), (4, 0), (4, −3), (0, −3).
        QVERIFY(enter(w, "@4,-3"));
        QVERIFY(enter(w, "A"));
        QVERIFY(enter(w, "0,0"));
        QVERIFY(enter(w, "@-10,0"));    // the start point, from the centre: 180 degrees
        QVERIFY(enter(w, "270"));       // the included angle: across 0 degrees, to 90
        QVERIFY(enter(w, "EL"));
        QVERIFY(enter(w, "5,5"));
        QVERIFY(enter(w, "@0,8"));
        QVERIFY(enter(w, "3,2"));       // the minor half-axis
        const auto circle = entities_of(*w.document, "CIRCLE");
        QCOMPARE(circle.size(), std::size_t(1));
        QCOMPARE(point_of(circle[0], 10), QPointF(10, 20));
        QCOMPARE(real_of(circle[0], 40), 2.5);
        QCOMPARE(polylines(*w.document).size(), std::size_t(1));
        QCOMPARE(polylines(*w.document)[0].vertices, std::vector<QPointF>({{0, 0}, {4, 0}, {4, -3}, {0, -3}}));
        const auto arc = entities_of(*w.document, "ARC");
        QCOMPARE(arc.size(), std::size_t(1));
        QCOMPARE(real_of(arc[0], 40), 10.0);
        // The start angle is 180, and 180 + 270 = 450 wraps to 90, the end angle that is stored.
        QCOMPARE(real_of(arc[0], 50), 180.0);
        QCOMPARE(real_of(arc[0], 51), 90.0);
        const auto ellipse = entities_of(*w.document, "ELLIPSE");
        QCOMPARE(ellipse.size(), std::size_t(1));
        // The major axis is stored relative to the centre, so @0,8 from (5, 5) is (0, 8); the
        // ratio is the minor half-axis over the major one, 3.2 / 8 = 0.4.
        QCOMPARE(point_of(ellipse[0], 11), QPointF(0, 8));
        QCOMPARE(real_of(ellipse[0], 40), 3.2 / 8);
        // There is one undo step per shape: the circle, the rectangle, the arc and the ellipse.
        QCOMPARE(w.history_manager->undo_stack.size(), std::size_t(4));
        check_undo_redo(w, "ELLIPSE", 1, "Ellipse");
    }

    void arc_and_rectangle_by_clicks()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        w.set_active_tool("arc");
        const QPoint o(300, 250);
        click(c, o);
        // The second click fixes both the radius, 100, and the start angle, 0 degrees, to the
        // right of the centre.
        click(c, o + QPoint(100, 0));
        mouse_move(c, o + QPoint(0, 100));   // below the centre on screen: -90 degrees
        QCOMPARE(tooltip(c), QString::fromUtf8("R = 100.00 m, A = 270.0°"));
        // Sweeping 270 degrees anticlockwise from 0 to −90 passes the top and the bottom of the
        // circle, so the preview covers the whole 200-unit height.
        QVERIFY(c.tool_preview->path().boundingRect().height() > 199);
        click(c, o + QPoint(0, 100));
        const auto arc = entities_of(*w.document, "ARC");
        QCOMPARE(arc.size(), std::size_t(1));
        // The end angle is stored as −90 and is not wrapped to 270.
        QCOMPARE(real_of(arc[0], 50), 0.0);
        QCOMPARE(real_of(arc[0], 51), -90.0);
        check_undo_redo(w, "ARC", 1, "Arc");

        w.set_active_tool("rectangle");
        click(c, o);
        // With Shift held, the square takes the larger of the two offsets, 70; the upward 70
        // pixels on screen become +70 in drawing y, as the vertices below show.
        mouse_move(c, o + QPoint(30, -70), Qt::ShiftModifier);
        QCOMPARE(tooltip(c), QString("70.00 x 70.00 m"));
        click(c, o + QPoint(30, -70), Qt::LeftButton, Qt::ShiftModifier);
        const QPointF p = drawing_at(c, o);
        QCOMPARE(polylines(*w.document).front().vertices,
                 std::vector<QPointF>({p, p + QPointF(70, 0), p + QPointF(70, 70), p + QPointF(0, 70)}));
        QVERIFY(polylines(*w.document).front().closed);
        // The rectangle is stored as a closed LWPOLYLINE and is undone under its tool's label.
        check_undo_redo(w, "LWPOLYLINE", 1, "Rectangle");
    }

    void curves_points_and_their_previews()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        w.set_active_tool("ellipse");
        click(c, {300, 300});
        click(c, {400, 300});
        // The first two clicks give the centre and a major half-axis of 100; the cursor, 40 pixels
        // off that axis, sets the minor half-axis to 40, so the stored ratio is 40 / 100 = 0.4.
        mouse_move(c, {350, 260});
        QCOMPARE(tooltip(c), QString::fromUtf8("100.00 m × 40.00 m"));
        QCOMPARE(c.tool_preview->pen().widthF(), 1.0);   // thinner than the drawing tools' pen
        QCOMPARE(c.tool_preview->pen().style(), Qt::DashLine);
        click(c, {350, 260});
        QCOMPARE(real_of(entities_of(*w.document, "ELLIPSE").front(), 40), 0.4);

        w.set_active_tool("spline");
        const QList<QPoint> through{{100, 300}, {200, 200}, {300, 300}, {400, 250}};
        for (QPoint p : through) click(c, p);
        mouse_move(c, {450, 300});
        // The preview runs through the clicked points and ends at the cursor.
        QCOMPARE(c.tool_preview->path().currentPosition(), drawing_at(c, {450, 300}));
        // Return, sent to the window, ends the curve, and its fit points are exactly the clicked
        // points, in order.
        key(w, Qt::Key_Return);
        QCOMPARE(w.last_message(), QString::fromUtf8("Courbe créée (4 points)."));
        const dxf::SplineData spline = dxf::spline_data(*entities_of(*w.document, "SPLINE").front());
        QCOMPARE(spline.fit_points.size(), std::size_t(4));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(QPointF(spline.fit_points[i].x, spline.fit_points[i].y), drawing_at(c, through[i]));
        // One point then Return: nothing made, the key goes to the canvas, which keeps the tool.
        click(c, {100, 100});
        key(w, Qt::Key_Return);
        QCOMPARE(w.active_tool, std::optional<QString>("spline"));
        QCOMPARE(entities_of(*w.document, "SPLINE").size(), std::size_t(1));
        // Escape drops the pending point and removes the preview.
        key(w, Qt::Key_Escape);
        QCOMPARE(w.last_message(), QString::fromUtf8("Courbe annulée."));
        QVERIFY(!c.tool_preview);
        // Only the one curve made earlier is undone here.
        check_undo_redo(w, "SPLINE", 1, "Courbe");

        w.set_active_tool("point");
        click(c, {120, 80});
        // Each click makes its own POINT entity and its own undo step, and the tool stays active
        // between the clicks.
        click(c, {140, 80});
        QCOMPARE(point_of(entities_of(*w.document, "POINT").back(), 10), drawing_at(c, {140, 80}));
        check_undo_redo(w, "POINT", 2, "Point");
    }

    void measure_reads_in_the_drawings_unit()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        // MES is another name for the measure tool, besides the data's dist.
        QVERIFY(enter(w, "MES"));
        QVERIFY(enter(w, "0,0"));
        QVERIFY(enter(w, "3,0"));
        // Each new point adds a segment and reports its length, its direction from the previous
        // point and the running total.
        QCOMPARE(w.last_message(), QString::fromUtf8("Segment : 3.00 m  ∠0.00°   ·   Cumul : 3.00 m"));
        QVERIFY(enter(w, "3,4"));
        // From (3, 0) to (3, 4) is 4 units straight up, at 90 degrees, for a total of 3 + 4 = 7;
        // with three points the area shown is the triangle's, 3 × 4 / 2 = 6.
        QCOMPARE(w.last_message(),
                 QString::fromUtf8("Segment : 4.00 m  ∠90.00°   ·   Cumul : 7.00 m   ·   Surface : 6.000 m²"));
        QCOMPARE(c.tool_preview->pen().widthF(), 1.0);
        // In millimetres, the same clicks read in the unit that suits them.
        w.document->set_units(4);
        // Escape resets the measure and clears its preview but keeps the tool, so the entries that
        // follow start a new measure.
        key(w, Qt::Key_Escape);
        QCOMPARE(w.last_message(), QString::fromUtf8("Mesure remise à zéro."));
        QVERIFY(!c.tool_preview);
        QVERIFY(enter(w, "0,0"));
        QVERIFY(enter(w, "300,0"));
        QVERIFY(enter(w, "300,400"));
        // The same shape in millimetres: 400 mm shows as 40.0 cm, 700 mm as 70.0 cm, and 300 × 400
        // / 2 = 60000 mm² as 600.0 cm².
        QCOMPARE(w.last_message(),
                 QString::fromUtf8("Segment : 40.0 cm  ∠90.00°   ·   Cumul : 70.0 cm   ·   Surface : 600.0 cm²"));
        // Measuring adds no entity and no undo step.
        QVERIFY(w.document->modelspace().entities().empty());
        QVERIFY(!w.history_manager->can_undo());
    }

    void new_entities_are_snapped_on_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QPointF>("near");
        QTest::addColumn<QPointF>("snapped");
        // Each row names one snap mode, a drawing point close to a feature of the entities typed
        // in the test, and the point where the snap must land.
        QTest::newRow("circle centre") << "center" << QPointF(2, 1) << QPointF(0, 0);
        QTest::newRow("circle quadrant") << "quadrant" << QPointF(1, 49) << QPointF(0, 50);
        // The line started at (−80, 0), 80 units from the centre of the radius-50 circle, so the
        // tangent point lies at x = −50² / 80 = −31.25 and y = 50·√(1 − 0.625²), since 31.25 / 50
        // = 0.625.
        QTest::newRow("tangent from the line's start")
            << "tangent" << QPointF(-31, 38) << QPointF(-31.25, 50 * std::sqrt(1 - 0.625 * 0.625));
        // The arc starts at (100, 0) + (20, 0) = (120, 0).
        QTest::newRow("arc end") << "endpoint" << QPointF(119, 2) << QPointF(120, 0);
        // (−120, 0) is the first corner typed for the rectangle.
        QTest::newRow("rectangle corner") << "endpoint" << QPointF(-118, -1) << QPointF(-120, 0);
        QTest::newRow("point") << "endpoint" << QPointF(-99, 101) << QPointF(-100, 100);
        QTest::newRow("ellipse centre") << "center" << QPointF(201, 1) << QPointF(200, 0);
        // The ellipse's minor half-axis is 10, so that axis ends at (200, 10), above the centre
        // (200, 0).
        QTest::newRow("ellipse minor axis end") << "quadrant" << QPointF(201, 9) << QPointF(200, 10);
        // (0, −100) is the first point typed for the curve.
        QTest::newRow("curve end") << "endpoint" << QPointF(-1, -99) << QPointF(0, -100);
    }
    void new_entities_are_snapped_on()
    {
        QFETCH(QString, mode);
        QFETCH(QPointF, near);
        QFETCH(QPointF, snapped);
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        // An empty entry is Return for the tool: it ends the curve.
        for (const char* typed : {"C", "0,0", "50", "A", "100,0", "@20,0", "90", "R", "-120,0", "@-20,20", "PT",
                                  "-100,100", "EL", "200,0", "@30,0", "10", "SPL", "0,-100", "30,-130", "60,-100",
                                  "", "L", "-80,0"})
            QVERIFY2(enter(w, typed), typed);
        // Snapping is on and the grid is off, so only the single mode under test can supply the
        // snap.
        c.toggle_snapping(true);
        c.snap_to_grid = false;
        c.active_snap_modes = {mode};
        // Centring on the origin keeps the whole construction in view, so the point near is on
        // screen where the mouse is moved.
        c.centerOn(0, 0);
        mouse_move(c, c.mapFromScene(near));
        // A snap must be found, and it must equal the expected point to within 1e-6.
        QVERIFY(c.current_snap_pos);
        QVERIFY2(test::near(*c.current_snap_pos, snapped, 1e-6),
                 qPrintable(QString("%1, %2").arg(c.current_snap_pos->x()).arg(c.current_snap_pos->y())));
    }
};

KORVEL_TEST_MAIN(TestShapeTools)

}  // namespace test_shape_tools

#include "test_shape_tools.moc"
