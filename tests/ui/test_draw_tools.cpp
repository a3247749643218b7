// The line and polyline tools in the real main window, driven by mouse, keys and typed points.
#include "core/support_env.h"
#include "support_tools.h"

#include "core/document.h"
#include "core/history.h"
#include "tools/draw_tools.h"
#include "view/canvas.h"
#include "ui/main_window.h"

#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QKeyEvent>
#include <QTest>

#include "test_main.h"

#include <cmath>

namespace test_draw_tools {

using namespace korvel;
using namespace korvel::test;

namespace {

LineTool& line_tool(MainWindow& w) { return static_cast<LineTool&>(*w.tools.at("line")); }
PolylineTool& polyline_tool(MainWindow& w) { return static_cast<PolylineTool&>(*w.tools.at("polyline")); }

// Items drawn with the preview pen: what a tool leaves in the scene.
int previews(const Canvas& c)
{
    int n = 0;
    for (const QGraphicsItem* item : c.scene->items()) {
        QPen pen;
        if (const auto* line = qgraphicsitem_cast<const QGraphicsLineItem*>(item)) pen = line->pen();
        else if (const auto* path = qgraphicsitem_cast<const QGraphicsPathItem*>(item)) pen = path->pen();
        else continue;
        n += pen.style() == Qt::DashLine && pen.isCosmetic() && pen.widthF() == 2.0;
    }
    return n;
}

QPointF polar(double r, double degrees)
{
    const double a = degrees * M_PI / 180.0;
    return {r * std::cos(a), r * std::sin(a)};
}

double length(QPointF d) { return std::hypot(d.x(), d.y()); }

QStringList undo_labels(const MainWindow& w)
{
    QStringList out;
    for (const auto& c : w.history_manager->undo_stack) out << c->label;
    return out;
}

// The line tool's rubber segment, as the canvas shows it.
QLineF preview_line(const Canvas& c)
{
    const QPainterPath& path = c.tool_preview->path();
    return {path.elementAt(0), path.elementAt(path.elementCount() - 1)};
}

void check_preview_pen(const Canvas& c, const QPen& pen)
{
    QCOMPARE(pen.style(), Qt::DashLine);
    QCOMPARE(pen.widthF(), 2.0);
    QVERIFY(pen.isCosmetic());
    QCOMPARE(pen.color(), c.get_preview_color());
}

}  // namespace

class TestDrawTools : public QObject {
    Q_OBJECT

private slots:
    void init() { use_private_settings(); }

    // Each left click after the first closes a segment from the previous point and starts the next
    // one at the clicked point, so three clicks give two LINE entities that share the middle
    // point.
    void line_chain_of_clicks()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        w.set_active_tool("line");
        QCOMPARE(w.last_message(), QString("Ligne : cliquez le point de départ (Maj = ortho, Échap = fin)."));
        QCOMPARE(c.viewport()->cursor().shape(), Qt::CrossCursor);
        const QPoint a(200, 300), b(400, 300), d(400, 150);
        click(c, a);
        QCOMPARE(w.last_message(), QString("Ligne : cliquez le point suivant."));
        QVERIFY(lines(*w.document).empty());
        click(c, b);
        // The marker message lets the check after the third click prove that closing a segment
        // prints nothing new.
        w.print_msg("-");
        click(c, d);
        QCOMPARE(w.last_message(), QString("-"));   // no message per segment
        const auto drawn = lines(*w.document);
        QCOMPARE(drawn.size(), std::size_t(2));
        QCOMPARE(drawn[0], QLineF(drawing_at(c, a), drawing_at(c, b)));
        QCOMPARE(drawn[1], QLineF(drawing_at(c, b), drawing_at(c, d)));
        QCOMPARE(undo_labels(w), QStringList({"Ligne", "Ligne"}));
        // Group code 11 is the LINE end point in DXF, so this checks that every segment is drawn
        // flat at z = 0 on layer "0".
        for (const dxf::Entity* e : w.document->modelspace().entities()) {
            QCOMPARE(e->layer(), std::string_view("0"));
            QCOMPARE(e->get_point(11)->z, 0.0);
        }
        QVERIFY(w.document->modified());
        // Each segment is its own undo step.
        w.history_manager->undo();
        // Undo removes only the last segment and leaves the first in the document.
        QCOMPARE(lines(*w.document).size(), std::size_t(1));
    }

    // A right click ends the chain but keeps the line tool active. A right click with no start
    // point leaves the tool.
    void line_right_click_ends_the_chain()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        w.set_active_tool("line");
        click(c, {200, 200});
        click(c, {300, 200});
        click(c, {350, 250}, Qt::RightButton);
        QCOMPARE(w.last_message(), QString("Ligne terminée."));
        QCOMPARE(w.active_tool, std::optional<QString>("line"));
        // Ending the chain clears the start point and removes the preview and the dimension
        // tooltip together.
        QVERIFY(!line_tool(w).start_point);
        QCOMPARE(previews(c), 0);
        QVERIFY(!c.tool_preview);
        QVERIFY(!c.dim_tooltip->isVisible());
        // The tool waits for a new first point, then leaves on a second right click.
        click(c, {100, 100});
        // The click after the chain ended only sets a start point, so the document still holds the
        // single earlier segment.
        QCOMPARE(lines(*w.document).size(), std::size_t(1));
        QVERIFY(line_tool(w).start_point);
        // The first right click drops that lone start point. The second finds nothing under way
        // and switches to the selection tool.
        click(c, {100, 100}, Qt::RightButton);
        click(c, {100, 100}, Qt::RightButton);
        QCOMPARE(w.active_tool, std::optional<QString>("selection"));
    }

    // Offsets are in screen pixels with y pointing down, so a negative y is upward and gives a
    // positive drawing angle. For example (173, -100) lies at about atan(100/173) = 30°, which
    // snaps to 45° with a 45° step, and (-100, 90) lies at about -138°, which snaps to -135°.
    void line_angular_constraint_data()
    {
        QTest::addColumn<bool>("ortho");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<double>("step");
        QTest::addColumn<QPoint>("offset");       // screen pixels from the first point
        QTest::addColumn<double>("direction");    // expected degrees; NaN for the free position
        // NaN marks rows where the end point must be the raw cursor position, with no snapping.
        const double free = std::nan("");
        QTest::newRow("ortho, 30 deg -> 45") << true << false << 45.0 << QPoint(173, -100) << 45.0;
        QTest::newRow("ortho, 10 deg -> 0") << true << false << 45.0 << QPoint(200, -35) << 0.0;
        QTest::newRow("ortho, 80 deg -> 90") << true << false << 45.0 << QPoint(20, -115) << 90.0;
        QTest::newRow("ortho, down left -> -135") << true << false << 45.0 << QPoint(-100, 90) << -135.0;
        QTest::newRow("ortho step 90, 40 deg -> 0") << true << false << 90.0 << QPoint(120, -100) << 0.0;
        QTest::newRow("ortho step 90, 50 deg -> 90") << true << false << 90.0 << QPoint(100, -120) << 90.0;
        // A step of 0 behaves as a 45° step here, since the 30° cursor direction still snaps to
        // 45°.
        QTest::newRow("ortho step 0 as 45") << true << false << 0.0 << QPoint(173, -100) << 45.0;
        // Ortho and Shift together cancel each other and leave the point free, while Shift alone
        // turns the constraint on.
        QTest::newRow("ortho and shift: free") << true << true << 45.0 << QPoint(173, -100) << free;
        QTest::newRow("shift alone constrains") << false << true << 45.0 << QPoint(173, -100) << 45.0;
        QTest::newRow("neither: free") << false << false << 45.0 << QPoint(173, -100) << free;
    }
    void line_angular_constraint()
    {
        QFETCH(bool, ortho);
        QFETCH(bool, shift);
        QFETCH(double, step);
        QFETCH(QPoint, offset);
        QFETCH(double, direction);
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        c.ortho_enabled = ortho;
        c.polar_step = step;
        w.set_active_tool("line");
        const QPoint a(300, 300);
        const Qt::KeyboardModifiers mods = shift ? Qt::ShiftModifier : Qt::NoModifier;
        click(c, a, Qt::LeftButton, mods);   // the first point is never constrained
        QCOMPARE(*line_tool(w).start_point, drawing_at(c, a));
        const QPointF raw = drawing_at(c, a + offset);
        const QPointF start = drawing_at(c, a);
        // The constraint keeps the cursor's distance from the start and replaces only its
        // direction. At zoom 1, offset (173, -100) is about 199.8 units away, so the 45° row
        // expects start + (141.3, 141.3).
        const QPointF expected =
            std::isnan(direction) ? raw : start + polar(length(raw - start), direction);

        // The preview follows the constraint, and so does the click.
        mouse_move(c, a + offset, mods);
        // The comparison is approximate because the expected point comes from cos and sin.
        QVERIFY(near(preview_line(c).p2(), expected));
        click(c, a + offset, Qt::LeftButton, mods);
        const auto drawn = lines(*w.document);
        QCOMPARE(drawn.size(), std::size_t(1));
        QVERIFY2(near(drawn[0].p2(), expected),
                 qPrintable(QString("(%1, %2)").arg(drawn[0].p2().x()).arg(drawn[0].p2().y())));
        // The next segment starts at the constrained end point, not at the raw cursor position.
        QCOMPARE(*line_tool(w).start_point, drawn[0].p2());
    }

    // "x,y" is absolute and "@dx,dy" is relative to the last point, so "@0,10" after (10,0) ends
    // at (10,10).
    void line_typed_points()
    {
        MainWindow w;
        show_for_input(w);
        w.set_active_tool("line");
        QVERIFY(enter(w, "0,0"));
        QVERIFY(enter(w, "@10,0"));
        QVERIFY(enter(w, "@0,10"));
        const auto drawn = lines(*w.document);
        QCOMPARE(drawn.size(), std::size_t(2));
        QCOMPARE(drawn[0], QLineF(0, 0, 10, 0));
        QCOMPARE(drawn[1], QLineF(10, 0, 10, 10));
        // A polar point is seen from the origin, even while a line is under way.
        QVERIFY(enter(w, "10<90"));
        // "10<90" gives (0,10) from the origin, not (10,20) from the current point (10,10).
        QVERIFY(near(lines(*w.document).back().p2(), QPointF(0, 10)));
        // The start point itself is refused nothing: a LINE of zero length.
        QVERIFY(enter(w, "@0,0"));
        QCOMPARE(lines(*w.document).size(), std::size_t(4));
        QCOMPARE(lines(*w.document).back().length(), 0.0);
    }

    // With ortho on, the typed offset (10,3) lies at about 16.7°, which snaps to 0°. Its length
    // sqrt(109) ≈ 10.44 is kept, so the end point is (15.44, 5).
    void line_typed_point_takes_the_constraint()
    {
        MainWindow w;
        show_for_input(w);
        w.canvas->ortho_enabled = true;
        w.set_active_tool("line");
        QVERIFY(enter(w, "5,5"));
        QVERIFY(enter(w, "@10,3"));
        const auto drawn = lines(*w.document);
        QCOMPARE(drawn.size(), std::size_t(1));
        QVERIFY(near(drawn[0].p2(), QPointF(5 + std::sqrt(109.0), 5)));
    }

    void line_preview_and_tooltip()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        w.set_active_tool("line");
        const QPoint a(300, 300);
        click(c, a);
        // A rubber segment of zero length at the first point.
        QVERIFY(c.tool_preview && c.tool_preview->scene() == c.scene);
        // Right after the first click, the preview path has zero length because both of its ends
        // sit at the start point.
        QCOMPARE(c.tool_preview->path().length(), 0.0);
        QCOMPARE(*line_tool(w).start_point, drawing_at(c, a));
        check_preview_pen(c, c.tool_preview->pen());

        mouse_move(c, a + QPoint(100, 0));   // 100 units to the right at zoom 1
        QVERIFY(c.dim_tooltip->isVisible());
        // The tooltip text is the length with two decimals and " m", two spaces, then the angle
        // with one decimal.
        QCOMPARE(c.dim_tooltip->toPlainText(), QString::fromUtf8("100.00 m  ∠0.0°"));
        // The tooltip sits at the segment's midpoint, 50 units along a 100-unit segment.
        QVERIFY(near(c.dim_tooltip->pos(), drawing_at(c, a) + QPointF(50, 0)));
        mouse_move(c, a + QPoint(-300, 0));
        QCOMPARE(c.dim_tooltip->toPlainText(), QString::fromUtf8("300.00 m  ∠180.0°"));
        c.ortho_enabled = true;
        // With ortho on, the cursor 3 pixels off vertical snaps to 90°. Only the angle field is
        // compared, since the length comes from the snapped point.
        mouse_move(c, a + QPoint(3, -200));
        QCOMPARE(c.dim_tooltip->toPlainText().section(' ', -1), QString::fromUtf8("∠90.0°"));
        c.ortho_enabled = false;
        mouse_move(c, a);
        // A zero-length segment shows "0" rather than "0.00 m".
        QCOMPARE(c.dim_tooltip->toPlainText(), QString::fromUtf8("0  ∠0.0°"));

        // A typed point is a click: it ends the segment and starts the next one there.
        QVERIFY(enter(w, "@1,1"));
        QCOMPARE(lines(*w.document).back(), QLineF(drawing_at(c, a), drawing_at(c, a) + QPointF(1, 1)));
        // The preview restarts at zero length from the typed end point.
        QCOMPARE(c.tool_preview->path().length(), 0.0);
        // Escape ends the chain and removes every preview item and the tooltip.
        key(w, Qt::Key_Escape);
        QCOMPARE(previews(c), 0);
        QVERIFY(!c.dim_tooltip->isVisible());
    }

    // Switching tools in the middle of a line or polyline drops the points under way. No entity
    // and no undo step are created.
    void changing_tool_abandons_without_creating()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        w.set_active_tool("line");
        click(c, {200, 200});
        mouse_move(c, {300, 250});
        w.set_active_tool("polyline");
        QCOMPARE(previews(c), 0);
        QVERIFY(!c.dim_tooltip->isVisible());
        QVERIFY(!line_tool(w).start_point);
        click(c, {200, 200});
        click(c, {300, 200});
        mouse_move(c, {300, 250});
        w.set_active_tool("line");
        QCOMPARE(previews(c), 0);
        QVERIFY(!c.dim_tooltip->isVisible());
        QVERIFY(polyline_tool(w).points.empty());
        QVERIFY(w.document->modelspace().entities().empty());
        QVERIFY(!w.history_manager->can_undo());
    }

    void loading_a_drawing_ends_the_tool_first()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        w.set_active_tool("polyline");
        click(c, {200, 200});
        click(c, {300, 200});
        mouse_move(c, {300, 300});
        // Starting a new document while a polyline is under way switches back to the selection
        // tool. It also clears the preview and the pending vertices before the drawing changes.
        w.document->new_document();
        QCOMPARE(w.active_tool, std::optional<QString>("selection"));
        QVERIFY(!c.tool_preview);
        QVERIFY(polyline_tool(w).points.empty());
        // The tool works again in the new drawing.
        w.set_active_tool("polyline");
        click(c, {200, 200});
        click(c, {300, 200});
        key(w, Qt::Key_Return);
        QCOMPARE(polylines(*w.document).size(), std::size_t(1));
    }

    // The prompt's point counter counts from 1. C closes the polyline through the vertices in
    // click order and records a single "Polyligne" undo step, and the tool stays active for the
    // next polyline.
    void polyline_closed_with_c()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        w.set_active_tool("polyline");
        QCOMPARE(w.last_message(),
                 QString("Polyligne : cliquez pour ajouter des points. C=Fermer, Entrée=Terminer, Échap=Annuler."));
        const QPoint a(200, 300), b(400, 300), d(300, 150);
        click(c, a);
        QCOMPARE(w.last_message(), QString("Point 1 ajouté. C=Fermer, Entrée=Terminer."));
        click(c, b);
        click(c, d);
        QCOMPARE(w.last_message(), QString("Point 3 ajouté. C=Fermer, Entrée=Terminer."));
        key(w, Qt::Key_C);
        QCOMPARE(w.last_message(), QString("Polyligne fermée créée (3 points)."));
        const auto drawn = polylines(*w.document);
        QCOMPARE(drawn.size(), std::size_t(1));
        QVERIFY(drawn[0].closed);
        QCOMPARE(drawn[0].vertices,
                 std::vector<QPointF>({drawing_at(c, a), drawing_at(c, b), drawing_at(c, d)}));
        QCOMPARE(undo_labels(w), QStringList({"Polyligne"}));
        QCOMPARE(previews(c), 0);
        QCOMPARE(w.active_tool, std::optional<QString>("polyline"));
    }

    void polyline_open_with_return_or_right_click()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        w.set_active_tool("polyline");
        click(c, {200, 300});
        // Clicking the same place twice gives two equal vertices, which is enough for an open
        // polyline with 2 points.
        click(c, {200, 300});   // a repeated vertex is kept
        key(w, Qt::Key_Return);
        QCOMPARE(w.last_message(), QString("Polyligne ouverte créée (2 points)."));
        click(c, {100, 100});
        click(c, {150, 100});
        click(c, {150, 150});
        // A right click with points under way finishes an open polyline, just as Return does.
        click(c, {150, 150}, Qt::RightButton);
        QCOMPARE(w.last_message(), QString("Polyligne ouverte créée (3 points)."));
        QCOMPARE(w.active_tool, std::optional<QString>("polyline"));
        const auto drawn = polylines(*w.document);
        QCOMPARE(drawn.size(), std::size_t(2));
        QVERIFY(!drawn[0].closed && !drawn[1].closed);
        QCOMPARE(drawn[0].vertices.size(), std::size_t(2));
        QCOMPARE(drawn[1].vertices.size(), std::size_t(3));
        // Nothing under way: a right click leaves the tool.
        click(c, {150, 150}, Qt::RightButton);
        QCOMPARE(w.active_tool, std::optional<QString>("selection"));
    }

    // A polyline needs at least 2 vertices. A shorter one is refused with a message, and its
    // points and preview are cleared.
    void polyline_too_short()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        w.set_active_tool("polyline");
        click(c, {200, 300});
        key(w, Qt::Key_Return);
        QCOMPARE(w.last_message(), QString("Polyligne : au moins 2 points requis."));
        QVERIFY(polyline_tool(w).points.empty());
        QCOMPARE(previews(c), 0);
        key(w, Qt::Key_C);   // C with no vertex is taken and says the same
        QCOMPARE(w.last_message(), QString("Polyligne : au moins 2 points requis."));
        QVERIFY(w.document->modelspace().entities().empty());

        // Return with no vertex is left to the canvas, which repeats the last command: the tool stays.
        QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // keyPressEvent returns false when it leaves the key unhandled, so Return with no vertex
        // falls through to the canvas.
        QVERIFY(!polyline_tool(w).keyPressEvent(&ret));
        w.print_msg("-");
        key(w, Qt::Key_Return);
        QCOMPARE(w.active_tool, std::optional<QString>("polyline"));
        // The marker is still shown, so the repeated polyline command printed no new prompt.
        QCOMPARE(w.last_message(), QString("-"));
        QVERIFY(w.document->modelspace().entities().empty());
    }

    void polyline_backspace_and_escape()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        w.set_active_tool("polyline");
        click(c, {200, 300});
        click(c, {300, 300});
        click(c, {300, 200});
        mouse_move(c, {250, 250});
        // The path holds the three vertices plus the rubber end at the cursor, which makes 4
        // elements.
        QCOMPARE(c.tool_preview->path().elementCount(), 4);
        key(w, Qt::Key_Backspace);
        QCOMPARE(w.last_message(), QString("Dernier point retiré. 2 point(s) restant(s)."));
        QCOMPARE(polyline_tool(w).points,
                 std::vector<QPointF>({drawing_at(c, {200, 300}), drawing_at(c, {300, 300})}));
        // After removing a vertex, the rubber segment only comes back on the next mouse move.
        QCOMPARE(c.tool_preview->path().elementCount(), 2);   // no rubber segment
        key(w, Qt::Key_Z, Qt::ControlModifier);   // the tool has the key before the window
        QCOMPARE(w.last_message(), QString("Dernier point retiré. 1 point(s) restant(s)."));
        key(w, Qt::Key_Backspace);
        QCOMPARE(w.last_message(), QString("Dernier point retiré. 0 point(s) restant(s)."));
        // Once the last vertex is removed, the preview and tooltip are gone but the tool stays
        // active.
        QCOMPARE(previews(c), 0);
        QVERIFY(!c.dim_tooltip->isVisible());
        w.print_msg("-");
        key(w, Qt::Key_Backspace);   // taken, even with nothing to remove
        QCOMPARE(w.last_message(), QString("-"));
        QCOMPARE(w.active_tool, std::optional<QString>("polyline"));

        click(c, {200, 300});
        click(c, {300, 300});
        // Escape with vertices under way cancels the polyline without creating it. A second Escape
        // with none leaves the tool.
        key(w, Qt::Key_Escape);
        QCOMPARE(w.last_message(), QString("Polyligne annulée."));
        QVERIFY(w.document->modelspace().entities().empty());
        QCOMPARE(previews(c), 0);
        QCOMPARE(w.active_tool, std::optional<QString>("polyline"));
        key(w, Qt::Key_Escape);
        QCOMPARE(w.active_tool, std::optional<QString>("selection"));
    }

    // The polyline takes Ctrl+Z before the window's undo, whatever the history holds.
    void polyline_ctrl_z_with_a_history()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        // A committed line gives the history an entry that Ctrl+Z could undo.
        w.set_active_tool("line");
        click(c, {100, 100});
        click(c, {150, 100});
        key(w, Qt::Key_Escape);
        QVERIFY(w.history_manager->can_undo());
        w.set_active_tool("polyline");
        click(c, {200, 300});
        click(c, {300, 300});
        // While vertices are under way, Ctrl+Z removes the last vertex and leaves the committed
        // line in place.
        key(w, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(w.last_message(), QString("Dernier point retiré. 1 point(s) restant(s)."));
        QCOMPARE(lines(*w.document).size(), std::size_t(1));
        // With no vertex under way, Ctrl+Z on the canvas undoes the line.
        key(w, Qt::Key_Escape);
        // After Escape cleared the vertices, the same keys reach the window's undo and remove the
        // line, while the polyline tool stays active.
        key(w, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(lines(*w.document).empty());
        QCOMPARE(w.active_tool, std::optional<QString>("polyline"));
    }

    void polyline_preview_and_tooltip()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        c.ortho_enabled = true;
        w.set_active_tool("polyline");
        const QPoint a(200, 300), b(300, 300);
        click(c, a);
        click(c, b);
        // The cursor 4 pixels right of vertical is snapped straight up from the last vertex b.
        mouse_move(c, b + QPoint(4, -50));   // constrained straight up from b
        const QPainterPath path = c.tool_preview->path();
        QCOMPARE(path.elementCount(), 3);
        QCOMPARE(QPointF(path.elementAt(0)), drawing_at(c, a));
        QCOMPARE(QPointF(path.elementAt(1)), drawing_at(c, b));
        // The expected rubber end keeps the raw distance from b, which is about 50.16 for (4,
        // -50), and points along +y in drawing coordinates.
        const QPointF rubber = drawing_at(c, b) + QPointF(0, length(drawing_at(c, b + QPoint(4, -50)) - drawing_at(c, b)));
        QVERIFY(near(path.elementAt(2), rubber));
        check_preview_pen(c, c.tool_preview->pen());
        // The tooltip gives the rubber segment only, at the cursor.
        c.ortho_enabled = false;
        mouse_move(c, b + QPoint(0, -50));
        // The polyline tooltip shows the rubber segment's length with no angle, and it sits at the
        // cursor, not at the midpoint.
        QCOMPARE(c.dim_tooltip->toPlainText(), QString("50.00 m"));
        QVERIFY(near(c.dim_tooltip->pos(), drawing_at(c, b + QPoint(0, -50))));
        // Typed vertices are constrained like clicks.
        c.ortho_enabled = true;
        QVERIFY(enter(w, "@3,40"));
        // The typed offset (3,40) lies at about 85.7°, which snaps to 90°. Its length hypot(3,40)
        // ≈ 40.11 is kept.
        QVERIFY(near(polyline_tool(w).points.back(), drawing_at(c, b) + QPointF(0, std::hypot(3, 40))));
        // Only one preview item remains, since the path is replaced rather than added to on each
        // change.
        QCOMPARE(previews(c), 1);   // one preview path, rebuilt each time
    }
};

KORVEL_TEST_MAIN(TestDrawTools)

}  // namespace test_draw_tools

#include "test_draw_tools.moc"
