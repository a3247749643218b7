// The circle, rectangle, arc, ellipse, curve, point and measure tools through a recording
// context: their entities, messages, previews, typed values and refusals.
#include "core/document.h"
#include "core/support_drawing.h"
#include "core/units.h"
#include "dxf/entities.h"
#include "support_context.h"
#include "tools/curve_tools.h"
#include "tools/measure_tool.h"
#include "tools/shape_tools.h"

#include <QTest>

#include "test_main.h"

#include <cmath>
#include <memory>

namespace test_shape_tools {

using namespace korvel;
using namespace korvel::test;

namespace {

// An absolute tolerance of 1e-9, which is small enough for the coordinates of order 1 to 100 used
// here.
bool near(double a, double b) { return std::abs(a - b) <= 1e-9; }
bool near(QPointF a, QPointF b) { return near(a.x(), b.x()) && near(a.y(), b.y()); }

}  // namespace

class TestShapeTools : public QObject {
    Q_OBJECT

    std::unique_ptr<Document> doc;
    std::unique_ptr<RecordingContext> context;

    // Gives null both when no entity of the type exists and when several do, so QVERIFY on the
    // result also checks that exactly one was made.
    const dxf::Entity* only(std::string_view type)
    {
        const auto found = entities_of(*doc, type);
        return found.size() == 1 ? found.front() : nullptr;
    }

private slots:
    void init()
    {
        // Qt calls init before each test function, so every test starts from an empty document,
        // history and message list.
        doc = std::make_unique<Document>();
        context = std::make_unique<RecordingContext>(doc.get());
    }

    void circle_modes_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QPointF>("second");
        QTest::addColumn<QPointF>("center");
        QTest::addColumn<double>("radius");
        QTest::addColumn<QString>("tooltip");
        // Centre-radius: the origin is the centre and (3,4) gives radius 5. Two points: (0,0) and
        // (10,0) are the ends of a diameter, giving centre (5,0) and radius 5, and the tooltip
        // shows the diameter.
        QTest::newRow("centre, radius") << "center_radius" << QPointF(3, 4) << QPointF(0, 0) << 5.0 << "R = 5.00";
        QTest::newRow("two points") << "2points" << QPointF(10, 0) << QPointF(5, 0) << 5.0 << "D = 10.00";
        // An unknown mode behaves as two points: (0,0) and (0,-6) give centre (0,-3) and radius 3.
        QTest::newRow("any other mode is two points") << "x" << QPointF(0, -6) << QPointF(0, -3) << 3.0 << "D = 6.00";
    }
    void circle_modes()
    {
        QFETCH(QString, mode);
        QFETCH(QPointF, second);
        QFETCH(QPointF, center);
        QFETCH(double, radius);
        QFETCH(QString, tooltip);
        CircleTool tool(context.get());
        tool.set_sub_mode(mode);
        tool.activate();
        tool.mousePressEvent(press({0, 0}));
        QCOMPARE(context->messages.last(), QString("Cercle : spécifiez le second point."));
        tool.mouseMoveEvent(move(second));
        QCOMPARE(*context->tooltip, tooltip);
        // The preview's bounds are the circle's enclosing square, centre ± radius on each axis.
        QCOMPARE(context->preview.boundingRect(), QRectF(center - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius)));
        tool.mousePressEvent(press(second));
        const dxf::Entity* c = only("CIRCLE");
        QVERIFY(c);
        QVERIFY(near(point_of(c, 10), center));
        QVERIFY(near(real_of(c, 40), radius));
        // The radius is shown with two decimals.
        QCOMPARE(context->messages.last(), QString("Cercle créé (R = %1).").arg(radius, 0, 'f', 2));
        QCOMPARE(context->history.undo_label(), QString("Cercle"));
        // Once the circle is made, the first point, the preview and the tooltip are all cleared
        // for the next circle.
        QVERIFY(!tool.p1 && context->preview.isEmpty() && !context->tooltip);
    }

    void circle_mode_survives_activations()
    {
        CircleTool tool(context.get());
        tool.activate();
        // The default mode is centre, radius.
        QCOMPARE(context->messages.last(), QString("Cercle (Centre, Rayon) : spécifiez le centre."));
        tool.set_sub_mode("2points");
        tool.deactivate();
        tool.activate();
        // The sub-mode chosen survives deactivate and activate.
        QCOMPARE(context->messages.last(), QString("Cercle (2 Points) : spécifiez le premier point."));
        // Switching the mode with a point given keeps it, as the first end of a diameter.
        tool.mousePressEvent(press({0, 0}));
        tool.set_sub_mode("center_radius");
        // The kept point (0,0) is now the centre, so (0,2) gives radius 2 rather than the 1 a
        // diameter would give.
        tool.mousePressEvent(press({0, 2}));
        QVERIFY(near(real_of(only("CIRCLE"), 40), 2));
    }

    void circle_mode_typed()
    {
        CircleTool tool(context.get());
        tool.activate();
        // Typed mode names are trimmed and matched without regard to case, and the call returns
        // true when the text is taken.
        QVERIFY(tool.handle_command(" 2p "));
        QCOMPARE(context->messages.last(), QString("Cercle (2 Points) : spécifiez le premier point."));
        tool.mousePressEvent(press({0, 0}));
        QVERIFY(tool.handle_command("CR"));
        // Switching the mode mid-way keeps the first point, so the prompt asks for the second one.
        QCOMPARE(context->messages.last(), QString("Cercle (Centre, Rayon) : spécifiez le second point."));
        tool.mousePressEvent(press({0, 3}));
        QVERIFY(near(point_of(only("CIRCLE"), 10), QPointF(0, 0)));
        QVERIFY(near(real_of(only("CIRCLE"), 40), 3));
        // A typed mode is remembered across activations, as one set through set_sub_mode is.
        QVERIFY(tool.handle_command("2P"));
        tool.deactivate();
        tool.activate();
        QCOMPARE(context->messages.last(), QString("Cercle (2 Points) : spécifiez le premier point."));
    }

    void circle_typed_values_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QPointF>("center");
        QTest::addColumn<double>("radius");   // 0: nothing created
        // The first point is (1,1) and the cursor is at (1,50). After a first point, "2,5" is read
        // as a radius with a decimal comma.
        QTest::newRow("radius, decimal comma") << "center_radius" << "2,5" << QPointF(1, 1) << 2.5;
        QTest::newRow("radius, decimal point") << "center_radius" << " 4.25 " << QPointF(1, 1) << 4.25;
        // In two-points mode "6" is a diameter laid toward the cursor, straight up from (1,1) to
        // (1,7), giving centre (1,4) and radius 3.
        QTest::newRow("diameter toward the cursor") << "2points" << "6" << QPointF(1, 4) << 3.0;
        // "@3,4" is taken relative to (1,1), giving (4,5), so the radius is hypot(3,4) = 5 about
        // (1,1).
        QTest::newRow("a point is still a point") << "center_radius" << "@3,4" << QPointF(1, 1) << 5.0;
        // A zero or negative value is refused with the zero-radius message and nothing is created.
        QTest::newRow("zero radius") << "center_radius" << "0" << QPointF() << 0.0;
        QTest::newRow("negative radius") << "center_radius" << "-2" << QPointF() << 0.0;
    }
    void circle_typed_values()
    {
        QFETCH(QString, mode);
        QFETCH(QString, typed);
        QFETCH(QPointF, center);
        QFETCH(double, radius);
        CircleTool tool(context.get());
        tool.set_mode(mode);
        tool.activate();
        QVERIFY(tool.handle_command("1,1"));   // before a first point, a comma separates coordinates
        QCOMPARE(tool.p1, std::optional<QPointF>(QPointF(1, 1)));
        // The cursor gives the direction for a bare value in two-points mode.
        context->cursor = {1, 50};
        QVERIFY(tool.handle_command(typed));
        // The first point is cleared whether the circle was made or refused.
        QVERIFY(!tool.p1);
        if (radius == 0) {
            QCOMPARE(context->messages.last(), QString("Cercle : rayon nul, rien n'a été créé."));
            QVERIFY(doc->modelspace().entities().empty());
            return;
        }
        QVERIFY(near(point_of(only("CIRCLE"), 10), center));
        QVERIFY(near(real_of(only("CIRCLE"), 40), radius));
    }

    void circle_refusals_and_escape()
    {
        CircleTool tool(context.get());
        tool.activate();
        // cancel returns false when nothing is under way.
        QVERIFY(!tool.cancel());
        QVERIFY(!tool.handle_command("5"));   // no first point: no value to take
        tool.mousePressEvent(press({2, 2}));
        // A second click on the first point gives radius 0, so the circle is refused and the tool
        // starts over.
        tool.mousePressEvent(press({2, 2}));
        QCOMPARE(context->messages.last(), QString("Cercle : rayon nul, rien n'a été créé."));
        // This click starts a fresh circle, giving Escape something to cancel.
        tool.mousePressEvent(press({2, 2}));
        QVERIFY(key(tool, Qt::Key_Escape));
        QCOMPARE(context->messages.last(), QString("Cercle annulé."));
        QVERIFY(!key(tool, Qt::Key_Escape));   // nothing under way: the canvas leaves the tool
        // Keys other than Escape are not taken by the tool.
        QVERIFY(!key(tool, Qt::Key_A));
        QVERIFY(doc->modelspace().entities().empty());
    }

    void rectangle_corners_data()
    {
        QTest::addColumn<QPointF>("second");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QPointF>("corner");   // the opposite corner; none drawn when on an axis of the first
        QTest::newRow("lower left to upper right") << QPointF(10, 5) << false << QPointF(10, 5);
        QTest::newRow("upper left to lower right") << QPointF(10, -5) << false << QPointF(10, -5);
        // With Shift, (3,-7) becomes (7,-7): both sides get length 7, each keeping its own sign,
        // and a zero dx counts as positive, so (0,-4) becomes (4,-4).
        QTest::newRow("shift squares") << QPointF(3, -7) << true << QPointF(7, -7);
        QTest::newRow("shift, zero dx counts as positive") << QPointF(0, -4) << true << QPointF(4, -4);
        QTest::newRow("same x") << QPointF(0, 5) << false << QPointF(0, 5);
        QTest::newRow("same point") << QPointF(0, 0) << false << QPointF(0, 0);
    }
    void rectangle_corners()
    {
        QFETCH(QPointF, second);
        QFETCH(bool, shift);
        QFETCH(QPointF, corner);
        RectangleTool tool(context.get());
        tool.activate();
        tool.mousePressEvent(press({0, 0}, shift ? Qt::ShiftModifier : Qt::NoModifier));
        QCOMPARE(context->messages.last(), QString("Rectangle : cliquez sur le coin opposé."));
        const Qt::KeyboardModifiers mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
        tool.mouseMoveEvent(move(second, mods));
        // normalized() makes the comparison hold when the corner lies below or to the left of the
        // first click.
        QCOMPARE(context->preview.boundingRect(), QRectF(QPointF(0, 0), corner).normalized());
        tool.mousePressEvent(press(second, mods));
        const auto drawn = polylines(*doc);
        // A zero width or height, including a click on the first corner, is refused with nothing
        // drawn.
        if (corner.x() == 0 || corner.y() == 0) {
            QCOMPARE(context->messages.last(), QString("Rectangle : surface nulle, rien n'a été créé."));
            QVERIFY(drawn.empty());
            return;
        }
        QCOMPARE(drawn.size(), std::size_t(1));
        QVERIFY(drawn[0].closed);
        // The vertices start at the first corner, run along x, reach the opposite corner and come
        // back along y.
        QCOMPARE(drawn[0].vertices,
                 std::vector<QPointF>({{0, 0}, {corner.x(), 0}, corner, {0, corner.y()}}));
        QCOMPARE(context->history.undo_label(), QString("Rectangle"));
        QCOMPARE(context->messages.last(), QString("Rectangle créé. Cliquez le premier coin du suivant."));
    }

    void arc_angles_data()
    {
        QTest::addColumn<QPointF>("start");
        QTest::addColumn<QString>("end");   // a click "x;y", or a typed text
        QTest::addColumn<double>("a0");
        QTest::addColumn<double>("a1");
        QTest::addColumn<QString>("tooltip");
        // The centre is always the origin. The start (10,0) is at 0° and the click (0,-10) at
        // -90°, so the arc runs counter-clockwise over 270°. Angles are stored in degrees in
        // (-180, 180].
        QTest::newRow("three quarters") << QPointF(10, 0) << "0;-10" << 0.0 << -90.0 << QString::fromUtf8("R = 10.00, A = 270.0°");
        QTest::newRow("across 0 degrees") << QPointF(0, -10) << "10;10" << -90.0 << 45.0 << QString::fromUtf8("R = 10.00, A = 135.0°");
        // Radius 10/cos 10° ≈ 10.15. The arc runs from 170° to -170° counter-clockwise through
        // 180°, a span of 20°.
        QTest::newRow("from 170 to -170") << QPointF(-10, 1.7632698070846) << "-10;-1.7632698070846" << 170.0 << -170.0
                                          << QString::fromUtf8("R = 10.15, A = 20.0°");
        // Only the end's direction counts: (20,0) lies on 0°, so the span is 0 even though the end
        // is 20 away.
        QTest::newRow("end on the start direction") << QPointF(10, 0) << "20;0" << 0.0 << 0.0 << QString::fromUtf8("R = 10.00, A = 0.0°");
        QTest::newRow("typed angle, decimal comma") << QPointF(0, 10) << "45,5" << 90.0 << 135.5 << QString();
        // A typed value is a sweep added to the start angle: 90 + 120 = 210, which is stored as
        // -150.
        QTest::newRow("typed angle past 180") << QPointF(0, 10) << "120" << 90.0 << -150.0 << QString();
        // A negative sweep runs clockwise, and the arc is stored counter-clockwise from 60° to
        // 90°.
        QTest::newRow("typed angle, clockwise") << QPointF(0, 10) << "-30" << 60.0 << 90.0 << QString();
        // "@-10,10" is taken from the start point (10,0), giving (0,10) at 90°.
        QTest::newRow("typed point from the start") << QPointF(10, 0) << "@-10,10" << 0.0 << 90.0 << QString();
    }
    void arc_angles()
    {
        QFETCH(QPointF, start);
        QFETCH(QString, end);
        QFETCH(double, a0);
        QFETCH(double, a1);
        QFETCH(QString, tooltip);
        ArcTool tool(context.get());
        tool.activate();
        tool.mousePressEvent(press({0, 0}));
        tool.mouseMoveEvent(move(start));
        QVERIFY(context->tooltip->startsWith("R = "));
        tool.mousePressEvent(press(start));
        QCOMPARE(tool.get_last_point(), std::optional<QPointF>(start));   // relative entries count from here
        if (end.contains(';')) {
            // Click rows are written "x;y" and split here.
            const QPointF p(end.section(';', 0, 0).toDouble(), end.section(';', 1, 1).toDouble());
            tool.mouseMoveEvent(move(p));
            QCOMPARE(*context->tooltip, tooltip);
            tool.mousePressEvent(press(p));
        } else {
            QVERIFY(tool.handle_command(end));
        }
        const dxf::Entity* arc = only("ARC");
        QVERIFY(arc);
        QVERIFY(near(point_of(arc, 10), {0, 0}));
        // The radius is the centre-to-start distance, whatever the distance of the end point.
        QVERIFY(near(real_of(arc, 40), std::hypot(start.x(), start.y())));
        QVERIFY2(std::abs(real_of(arc, 50) - a0) < 1e-9 && std::abs(real_of(arc, 51) - a1) < 1e-9,
                 qPrintable(QString("%1 -> %2").arg(real_of(arc, 50)).arg(real_of(arc, 51))));
        QCOMPARE(context->history.undo_label(), QString("Arc"));
        QCOMPARE(context->messages.last(), QString("Arc créé. Spécifiez le centre du suivant."));
    }

    void arc_zero_radius_and_escape()
    {
        ArcTool tool(context.get());
        tool.activate();
        // The start click on the centre is not refused at once; the zero radius is reported at the
        // end click, and the centre and start are then cleared.
        tool.mousePressEvent(press({1, 1}));
        QCOMPARE(tool.get_last_point(), std::optional<QPointF>(QPointF(1, 1)));
        tool.mousePressEvent(press({1, 1}));
        tool.mousePressEvent(press({5, 1}));
        QCOMPARE(context->messages.last(), QString("Arc : rayon nul, rien n'a été créé."));
        QVERIFY(!tool.center && !tool.p1);
        tool.mousePressEvent(press({1, 1}));
        QVERIFY(key(tool, Qt::Key_Escape));   // with a centre only
        QCOMPARE(context->messages.last(), QString("Arc annulé."));
        // After Escape nothing is under way, so finish returns false.
        QVERIFY(!tool.finish());
        QVERIFY(doc->modelspace().entities().empty());
    }

    void ellipse_ratio_data()
    {
        QTest::addColumn<QPointF>("third");
        QTest::addColumn<double>("ratio");
        // The centre is the origin and the major end is (10,0). The ratio is the distance from the
        // axis line over 10: 4/10 = 0.4.
        QTest::newRow("(3,4): 0.4") << QPointF(3, 4) << 0.4;
        // A distance beyond the half-axis is capped to ratio 1, and a point on the axis line is
        // raised to 0.001.
        QTest::newRow("beyond the axis length: a circle") << QPointF(0, 25) << 1.0;
        QTest::newRow("on the axis line") << QPointF(-30, 0) << 0.001;
    }
    void ellipse_ratio()
    {
        QFETCH(QPointF, third);
        QFETCH(double, ratio);
        EllipseTool tool(context.get());
        tool.activate();
        tool.mousePressEvent(press({0, 0}));
        tool.mouseMoveEvent(move({6, 8}));
        // Before the major axis is set, the tooltip gives hypot(6,8) = 10 and nothing is drawn.
        QCOMPARE(*context->tooltip, QString("Grand axe : 10.00"));
        QVERIFY(context->preview.isEmpty());
        tool.mousePressEvent(press({10, 0}));
        QCOMPARE(context->messages.last(), QString::fromUtf8("Ellipse : réglez le petit axe."));
        QCOMPARE(context->preview_pen, std::optional<PreviewPen>(PreviewPen::Thin));
        tool.mouseMoveEvent(move(third));
        // The tooltip shows the major half-axis × the minor one (10 × ratio), and the preview's
        // height is the full minor axis, 20 × ratio.
        QCOMPARE(*context->tooltip, QString::fromUtf8("10.00 × %1").arg(10 * ratio, 0, 'f', 2));
        QVERIFY(near(context->preview.boundingRect().height(), 20 * ratio));
        QCOMPARE(tool.get_last_point(), std::optional<QPointF>(QPointF(0, 0)));
        tool.mousePressEvent(press(third));
        const dxf::Entity* e = only("ELLIPSE");
        QVERIFY(e);
        // Group 11 is the major-axis end relative to the centre; with the centre at the origin it
        // is the clicked point itself.
        QVERIFY(near(point_of(e, 11), {10, 0}));
        QVERIFY(near(real_of(e, 40), ratio));
        // Start parameter 0 and end parameter 2π make a full ellipse.
        QCOMPARE(real_of(e, 41), 0.0);
        QVERIFY(near(real_of(e, 42), 2 * M_PI));
        QCOMPARE(context->history.undo_label(), QString("Ellipse"));
        QCOMPARE(context->messages.last(), QString::fromUtf8("Ellipse créée. Cliquez le centre de la suivante."));
        QVERIFY(!tool.center && !tool.major && context->preview.isEmpty() && !context->tooltip);
    }

    void ellipse_typed_values_and_refusals()
    {
        EllipseTool tool(context.get());
        tool.activate();
        // The cursor (1,40) points straight up from the centre (1,2), so the half-axis 8 becomes
        // the relative end (0,8). Then "2,5" is a minor half-axis of 2.5, giving ratio 2.5/8 =
        // 0.3125.
        QVERIFY(tool.handle_command("1,2"));            // the centre, a point
        context->cursor = {1, 40};
        QVERIFY(tool.handle_command("8"));              // the major half-axis toward the cursor
        QVERIFY(tool.handle_command("2,5"));            // the minor half-axis
        const dxf::Entity* e = only("ELLIPSE");
        QVERIFY(near(point_of(e, 10), {1, 2}));
        QVERIFY(near(point_of(e, 11), {0, 8}));
        QVERIFY(near(real_of(e, 40), 2.5 / 8));

        // A major axis of no length is refused; Escape abandons.
        tool.mousePressEvent(press({3, 3}));
        // Unlike the arc, the zero major axis is refused at this second click, and the centre is
        // dropped.
        tool.mousePressEvent(press({3, 3}));
        QCOMPARE(context->messages.last(), QString::fromUtf8("Ellipse : grand axe nul, rien n'a été créé."));
        QVERIFY(!tool.center);
        tool.mousePressEvent(press({3, 3}));
        tool.mousePressEvent(press({9, 3}));
        QVERIFY(key(tool, Qt::Key_Escape));
        QCOMPARE(context->messages.last(), QString::fromUtf8("Ellipse annulée."));
        QVERIFY(context->preview.isEmpty());
        QVERIFY(!tool.cancel());
        // Only the typed ellipse remains; the cancelled one left nothing behind.
        QCOMPARE(entities_of(*doc, "ELLIPSE").size(), std::size_t(1));
    }

    void spline_ends_data()
    {
        QTest::addColumn<QList<QPointF>>("clicks");
        QTest::addColumn<int>("end");   // Qt::Key_Return, or 0 for a right click
        QTest::addColumn<int>("fit");   // fit points of the curve; 0 for none
        QTest::addColumn<QString>("said");
        using P = QList<QPointF>;
        // A repeated consecutive click adds no fit point: four clicks give three points. Key_Enter
        // ends the curve as Key_Return does.
        QTest::newRow("three points, Return") << P{{0, 0}, {5, 5}, {10, 0}} << int(Qt::Key_Return) << 3
                                              << QString::fromUtf8("Courbe créée (3 points).");
        QTest::newRow("two points, right click") << P{{0, 0}, {5, 5}} << 0 << 2 << QString::fromUtf8("Courbe créée (2 points).");
        QTest::newRow("a point clicked twice counts once") << P{{0, 0}, {0, 0}, {5, 5}, {9, 1}} << int(Qt::Key_Enter) << 3
                                                           << QString::fromUtf8("Courbe créée (3 points).");
        // The same point clicked twice leaves fewer than two distinct points, so the curve is
        // refused. A single click then a right click cancels instead.
        QTest::newRow("one point twice") << P{{2, 2}, {2, 2}} << int(Qt::Key_Return) << 0
                                         << QString::fromUtf8("Courbe : au moins 2 points distincts requis, rien n'a été créé.");
        QTest::newRow("one point, right click") << P{{2, 2}} << 0 << 0 << QString::fromUtf8("Courbe annulée.");
    }
    void spline_ends()
    {
        QFETCH(QList<QPointF>, clicks);
        QFETCH(int, end);
        QFETCH(int, fit);
        QFETCH(QString, said);
        SplineTool tool(context.get());
        tool.activate();
        QCOMPARE(context->messages.last(), QString::fromUtf8("Courbe : cliquez les points de passage, Entrée pour terminer."));
        for (QPointF p : clicks) tool.mousePressEvent(press(p));
        // The number in the message counts clicks, repeated ones included.
        QCOMPARE(context->messages.last(), QString::fromUtf8("Point %1 ajouté. Entrée pour terminer.").arg(clicks.size()));
        QCOMPARE(tool.snap_base(), std::optional<QPointF>(clicks.last()));
        tool.mouseMoveEvent(move({20, 20}));
        // The preview runs from the first click to the cursor.
        QCOMPARE(QPointF(context->preview.elementAt(0)), clicks.first());
        QCOMPARE(context->preview.currentPosition(), QPointF(20, 20));
        // finish() stands in for the right click.
        QVERIFY(end ? key(tool, end) : tool.finish());
        QCOMPARE(context->messages.last(), said);
        // The points and the preview are cleared whether the curve was made, refused or cancelled.
        QVERIFY(tool.points.empty() && context->preview.isEmpty());
        const auto curves = entities_of(*doc, "SPLINE");
        QCOMPARE(int(curves.size()), fit ? 1 : 0);
        if (!fit) return;
        const dxf::SplineData data = dxf::spline_data(*curves[0]);
        QCOMPARE(int(data.fit_points.size()), fit);
        QCOMPARE(QPointF(data.fit_points.front().x, data.fit_points.front().y), clicks.first());
        QCOMPARE(QPointF(data.fit_points.back().x, data.fit_points.back().y), clicks.last());
        QCOMPARE(context->history.undo_label(), QString("Courbe"));
    }

    void spline_keys_left_to_the_canvas()
    {
        SplineTool tool(context.get());
        tool.activate();
        // With no point, Return and Escape are left to the canvas.
        QVERIFY(!key(tool, Qt::Key_Return));   // the canvas repeats the command
        QVERIFY(!key(tool, Qt::Key_Escape));   // the canvas leaves the tool
        tool.mousePressEvent(press({0, 0}));
        QVERIFY(!key(tool, Qt::Key_Return));
        QVERIFY(!key(tool, Qt::Key_Space));
        // With a single point, Return and Space are not taken, and the point stays until Escape
        // cancels it.
        QCOMPARE(tool.points.size(), std::size_t(1));
        QVERIFY(key(tool, Qt::Key_Escape));
        QCOMPARE(context->messages.last(), QString::fromUtf8("Courbe annulée."));
    }

    void point_each_click_one_step()
    {
        PointTool tool(context.get());
        tool.activate();
        QCOMPARE(context->messages.last(), QString::fromUtf8("Point : cliquez pour poser un point de repère."));
        tool.mousePressEvent(press({1, 2}));
        // With no last point, the @ entry is read as absolute, (3,0).
        QVERIFY(tool.handle_command("@3,0"));   // no last point: absolute
        const auto points = entities_of(*doc, "POINT");
        QCOMPARE(points.size(), std::size_t(2));
        QCOMPARE(point_of(points[0], 10), QPointF(1, 2));
        QCOMPARE(point_of(points[1], 10), QPointF(3, 0));
        // Each point is its own undo step.
        QCOMPARE(context->history.undo_stack.size(), std::size_t(2));
        QCOMPARE(context->history.undo_label(), QString("Point"));
        // The only message is the activation prompt.
        QCOMPARE(context->messages.size(), 1);   // nothing said per point
        QVERIFY(!tool.cancel());
    }

    void measure_lines()
    {
        MeasureTool tool(context.get());
        tool.activate();
        tool.mousePressEvent(press({0, 0}));
        QCOMPARE(context->messages.last(), QString("Mesure : cliquez le point suivant."));
        tool.mouseMoveEvent(move({0, 2}));
        // While moving, the tooltip shows the pending segment and the total including it.
        QCOMPARE(*context->tooltip, QString("2.00  |  cumul 2.00"));
        tool.mousePressEvent(press({3, 0}));
        // Two points: no area yet.
        QCOMPARE(context->messages.last(), QString::fromUtf8("Segment : 3.00  ∠0.00°   ·   Cumul : 3.00"));
        tool.mouseMoveEvent(move({3, 4}));
        QCOMPARE(*context->tooltip, QString("4.00  |  cumul 7.00"));
        tool.mousePressEvent(press({3, 4}));
        // With three points, the area of the triangle (0,0), (3,0), (3,4) is 6, shown with three
        // decimals.
        QCOMPARE(context->messages.last(),
                 QString::fromUtf8("Segment : 4.00  ∠90.00°   ·   Cumul : 7.00   ·   Surface : 6.000 m²"));
        tool.mousePressEvent(press({0, 0}));
        // Going back to (0,0) gives a segment of 5 at atan2(-4,-3) = -126.87° and a total of 12;
        // the area is unchanged at 6.
        QCOMPARE(context->messages.last(),
                 QString::fromUtf8("Segment : 5.00  ∠-126.87°   ·   Cumul : 12.00   ·   Surface : 6.000 m²"));
        // Measuring creates no entity and records no undo step.
        QVERIFY(doc->modelspace().entities().empty());
        QVERIFY(!context->history.can_undo());
        QVERIFY(tool.finish());   // a right click starts again from nothing
        QCOMPARE(context->messages.last(), QString::fromUtf8("Mesure remise à zéro."));
        QVERIFY(context->preview.isEmpty() && !context->tooltip && tool.points.empty());
        // After the reset nothing is under way, so Escape is left to the canvas.
        QVERIFY(!key(tool, Qt::Key_Escape));
    }

    void polygon_area_is_exact_data()
    {
        QTest::addColumn<QList<QPointF>>("polygon");
        QTest::addColumn<double>("area");
        using P = QList<QPointF>;
        // The area is positive whatever the direction of the vertices.
        QTest::newRow("clockwise square") << P{{0, 0}, {0, 2}, {2, 2}, {2, 0}} << 4.0;
        QTest::newRow("L shape") << P{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}} << 6.0;
        // A 3 × 4 right triangle offset by 10^6; the area must still come out as 6.
        QTest::newRow("far from the origin") << P{{1e6, 1e6}, {1e6 + 3, 1e6}, {1e6 + 3, 1e6 + 4}} << 6.0;
        QTest::newRow("collinear") << P{{0, 0}, {1, 1}, {2, 2}} << 0.0;
    }
    void polygon_area_is_exact()
    {
        QFETCH(QList<QPointF>, polygon);
        QFETCH(double, area);
        // QCOMPARE on doubles uses a relative fuzzy comparison, except against 0 where only exact
        // zero passes.
        QCOMPARE(polygon_area(std::vector<QPointF>(polygon.begin(), polygon.end())), area);
    }
};

KORVEL_TEST_MAIN(TestShapeTools)

}  // namespace test_shape_tools

#include "test_shape_tools.moc"
