// The tool protocol as the canvas and the main window drive it: activation, routing of mouse
// and keys, Escape and right click, typed points replayed as clicks, the selection tool.
#include "core/support_env.h"
#include "support_tools.h"

#include "core/document.h"
#include "tools/base_tool.h"
#include "tools/selection_tool.h"
#include "view/canvas.h"
#include "ui/main_window.h"

#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>

#include "test_main.h"

namespace test_tool_framework {

using namespace korvel;
using namespace korvel::test;

}  // namespace test_tool_framework
// Lets std::optional<QPointF> be a QTest column type for last_point_rule_data.
Q_DECLARE_METATYPE(std::optional<QPointF>)
namespace test_tool_framework {

namespace {

// A tool that writes down what reaches it.
class Probe : public BaseTool {
public:
    // The canvas is passed as the tool's ToolContext, as add_probe and last_point_rule do.
    explicit Probe(ToolContext* c) : BaseTool(c) {}

    // What one ToolEvent carried: the event type comes from which override ran, then the button
    // that changed, the buttons held, the modifiers and the drawing-space point.
    struct Mouse {
        QEvent::Type type;
        Qt::MouseButton button;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        QPointF at;
    };
    std::vector<Mouse> mouse;
    std::vector<int> keys;
    // Starts true and stays true only while every key arrives unaccepted; one accepted arrival
    // clears it for good.
    bool keys_arrived_unaccepted = true;
    int activations = 0, deactivations = 0, cancels = 0, finishes = 0;
    bool busy = false;           // an operation under way, for cancel and finish
    // The two ways a tool can take a key, used by keys_are_offered_to_the_tool_first to show that
    // either one keeps the key from reaching the canvas.
    int consume_key = -1;        // taken by returning true
    int accept_key = -1;         // taken by accepting the event

    void activate() override { ++activations; }
    void deactivate() override { ++deactivations; }
    void mousePressEvent(const ToolEvent& e) override { log(QEvent::MouseButtonPress, e); }
    void mouseMoveEvent(const ToolEvent& e) override { log(QEvent::MouseMove, e); }
    void mouseReleaseEvent(const ToolEvent& e) override { log(QEvent::MouseButtonRelease, e); }
    bool keyPressEvent(QKeyEvent* e) override
    {
        keys.push_back(e->key());
        keys_arrived_unaccepted = keys_arrived_unaccepted && !e->isAccepted();
        if (e->key() == accept_key) e->accept();
        return e->key() == consume_key;
    }
    bool cancel() override
    {
        ++cancels;
        // Reports whether an operation was under way and clears it, so the next cancel or finish
        // with busy unset returns false.
        return std::exchange(busy, false);
    }
    bool finish() override
    {
        ++finishes;
        return std::exchange(busy, false);
    }

private:
    void log(QEvent::Type type, const ToolEvent& e) { mouse.push_back({type, e.button, e.buttons, e.modifiers, e.point}); }
};

// w.tools takes ownership, so the raw pointer stays valid for the window's lifetime; the probe is
// only registered, and set_active_tool must still be called.
Probe* add_probe(MainWindow& w)
{
    auto probe = std::make_unique<Probe>(w.canvas);
    Probe* p = probe.get();
    w.tools["probe"] = std::move(probe);
    return p;
}

QGraphicsLineItem* selected_item(Canvas& c)
{
    auto* item = c.scene->addLine(QLineF(0, 0, 10, 10));
    // Qt ignores setSelected on an item that is not selectable, so the flag has to come first.
    item->setFlag(QGraphicsItem::ItemIsSelectable);
    item->setSelected(true);
    return item;
}

}  // namespace

class TestToolFramework : public QObject {
    Q_OBJECT

private slots:
    void init() { use_private_settings(); }

    void start_with_the_selection_tool()
    {
        MainWindow w;
        // The window starts in the selection tool with rubber-band selection, and starting there
        // leaves last_command empty.
        QCOMPARE(w.active_tool, std::optional<QString>("selection"));
        QCOMPARE(w.canvas->current_tool, w.tools.at("selection").get());
        QCOMPARE(w.canvas->dragMode(), QGraphicsView::RubberBandDrag);
        QCOMPARE(w.canvas->rubberBandSelectionMode(), Qt::IntersectsItemShape);
        QVERIFY(!w.last_command);
        QCOMPARE(w.last_message(), QString("Sélection : double-clic pour désigner, cliquer-glisser pour une zone."));
        // QVERIFY2 names whichever tool is missing.
        for (const char* name : {"selection", "line", "polyline"}) QVERIFY2(w.tools.count(name), name);
    }

    void activation_lifecycle()
    {
        MainWindow w;
        show_for_input(w);
        Probe* probe = add_probe(w);
        w.set_active_tool("probe");
        QCOMPARE(probe->activations, 1);
        QCOMPARE(w.canvas->current_tool, probe);
        QCOMPARE(w.canvas->dragMode(), QGraphicsView::NoDrag);
        QVERIFY(w.last_command && w.last_command->first == "probe");
        QVERIFY(w.canvas->hasFocus());

        // Choosing the active tool again restarts nothing.
        w.set_active_tool("probe", QString("mode"));
        QCOMPARE(probe->activations, 1);
        QCOMPARE(probe->deactivations, 0);
        QCOMPARE(w.active_sub_mode, std::optional<QString>("mode"));
        QVERIFY(!w.last_command->second);

        // Leaving the probe deactivates it and restores the rubber band, and choosing selection
        // does not replace last_command.
        w.set_active_tool("selection");
        QCOMPARE(probe->deactivations, 1);
        QCOMPARE(w.canvas->dragMode(), QGraphicsView::RubberBandDrag);
        QVERIFY(w.last_command && w.last_command->first == "probe");

        // Return, Enter and Space repeat the last command when the tool leaves them.
        for (int k : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            key(w, k);
            QCOMPARE(w.active_tool, std::optional<QString>("probe"));
            w.set_active_tool("selection");
        }
        // One activation from the first choice plus one for each of the three repeat keys.
        QCOMPARE(probe->activations, 4);
    }

    void mouse_routing()
    {
        MainWindow w;
        show_for_input(w);
        Probe* probe = add_probe(w);
        w.set_active_tool("probe");
        const QPoint px(300, 200);
        click(*w.canvas, px, Qt::LeftButton, Qt::ShiftModifier);
        // The click helper sends a move, then a press, then a release.
        QCOMPARE(probe->mouse.size(), std::size_t(3));
        QCOMPARE(probe->mouse[0].type, QEvent::MouseMove);
        QCOMPARE(probe->mouse[1].type, QEvent::MouseButtonPress);
        QCOMPARE(probe->mouse[1].modifiers, Qt::ShiftModifier);
        QCOMPARE(probe->mouse[2].type, QEvent::MouseButtonRelease);
        // The press reads the position the canvas computed at the last move.
        QVERIFY(near(probe->mouse[1].at, drawing_at(*w.canvas, px)));
        QCOMPARE(*w.canvas->current_snap_pos, drawing_at(*w.canvas, px));

        // The middle button pans and the right button finishes: neither reaches the tool's press.
        probe->mouse.clear();
        // Moves may still reach the tool, so only presses are checked; the right click calls
        // finish exactly once.
        click(*w.canvas, px, Qt::MiddleButton);
        click(*w.canvas, px, Qt::RightButton);
        for (const auto& m : probe->mouse) QVERIFY(m.type != QEvent::MouseButtonPress);
        QCOMPARE(probe->finishes, 1);
    }

    void keys_are_offered_to_the_tool_first()
    {
        MainWindow w;
        show_for_input(w);
        Probe* probe = add_probe(w);
        w.set_active_tool("probe");
        // A last command that differs from the active tool, so a repeat shows up as a change of
        // active_tool.
        w.last_command = std::make_pair(QString("line"), std::optional<QString>());
        probe->consume_key = Qt::Key_Return;
        probe->accept_key = Qt::Key_Space;
        key(w, Qt::Key_Return);
        QCOMPARE(w.active_tool, std::optional<QString>("probe"));
        key(w, Qt::Key_Space);
        QCOMPARE(w.active_tool, std::optional<QString>("probe"));
        // Keys reach the tool unaccepted, so accepting one is a signal the canvas can act on.
        QVERIFY(probe->keys_arrived_unaccepted);
        // A key the tool leaves goes on to the canvas: Enter repeats the last command.
        key(w, Qt::Key_Enter);
        QCOMPARE(w.active_tool, std::optional<QString>("line"));
        // The tool saw all three keys, including Enter, which it left to the canvas.
        QCOMPARE(probe->keys, std::vector<int>({Qt::Key_Return, Qt::Key_Space, Qt::Key_Enter}));
    }

    void escape_and_right_click()
    {
        MainWindow w;
        show_for_input(w);
        Probe* probe = add_probe(w);
        QGraphicsLineItem* item = selected_item(*w.canvas);

        // With something under way the tool stays and the selection is kept.
        w.set_active_tool("probe");
        probe->busy = true;
        // With busy set, cancel returns true, so the window keeps the tool and does not clear the
        // selection.
        key(w, Qt::Key_Escape);
        QCOMPARE(w.active_tool, std::optional<QString>("probe"));
        QVERIFY(item->isSelected());
        // cancel cleared busy, so it is set again for the right-click case, which goes through
        // finish.
        probe->busy = true;
        click(*w.canvas, {200, 200}, Qt::RightButton);
        QCOMPARE(w.active_tool, std::optional<QString>("probe"));

        // With nothing under way: right click keeps the selection, Escape clears it.
        click(*w.canvas, {200, 200}, Qt::RightButton);
        QCOMPARE(w.active_tool, std::optional<QString>("selection"));
        QVERIFY(item->isSelected());
        w.set_active_tool("probe");
        key(w, Qt::Key_Escape);
        QCOMPARE(w.active_tool, std::optional<QString>("selection"));
        QVERIFY(!item->isSelected());

        // Escape in the selection tool empties the selection and keeps the tool.
        item->setSelected(true);
        key(w, Qt::Key_Escape);
        QCOMPARE(w.active_tool, std::optional<QString>("selection"));
        QVERIFY(!item->isSelected());
    }

    void typed_point_is_a_click()
    {
        MainWindow w;
        show_for_input(w);
        Probe* probe = add_probe(w);
        w.set_active_tool("probe");
        mouse_move(*w.canvas, {100, 100});
        probe->mouse.clear();
        // Spaces around the text are trimmed, and the point is replayed as a left press, a release
        // and a move, all at (3.5, -4) in drawing units with no modifiers; the canvas snap
        // position moves there too.
        QVERIFY(probe->handle_command(" 3.5, -4 "));
        QCOMPARE(probe->mouse.size(), std::size_t(3));
        const QEvent::Type types[] = {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseMove};
        const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::LeftButton, Qt::NoButton};
        const Qt::MouseButtons held[] = {Qt::LeftButton, Qt::NoButton, Qt::NoButton};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(probe->mouse[i].type, types[i]);
            QCOMPARE(probe->mouse[i].button, buttons[i]);
            QCOMPARE(probe->mouse[i].buttons, held[i]);
            QCOMPARE(probe->mouse[i].modifiers, Qt::NoModifier);
            QCOMPARE(probe->mouse[i].at, QPointF(3.5, -4));
        }
        QCOMPARE(*w.canvas->current_snap_pos, QPointF(3.5, -4));

        // Relative to the last point.
        probe->base_point = QPointF(10, 10);
        QVERIFY(probe->handle_command("@1,2"));
        QCOMPARE(probe->mouse.back().at, QPointF(11, 12));
    }

    void text_that_is_not_a_point_changes_nothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("with_last_point");
        // Each row must be rejected: the relative and distance forms have a last point to work
        // from, yet a lone "@", two '<', a word, a single number with a trailing comma, and a
        // distance in exponent form are all refused.
        QTest::newRow("empty") << "" << true;
        QTest::newRow("@ alone") << "@" << true;
        QTest::newRow("two <") << "1<2<3" << true;
        QTest::newRow("word") << "LIGNE" << true;
        QTest::newRow("single piece") << "7," << true;
        // A bare distance needs a last point, so "5" is rejected when points is left empty.
        QTest::newRow("distance without last point") << "5" << false;
        QTest::newRow("distance with exponent") << "1e2" << true;
    }
    void text_that_is_not_a_point_changes_nothing()
    {
        QFETCH(QString, text);
        QFETCH(bool, with_last_point);
        MainWindow w;
        show_for_input(w);
        Probe* probe = add_probe(w);
        w.set_active_tool("probe");
        if (with_last_point) probe->points = {QPointF(1, 1)};
        mouse_move(*w.canvas, {420, 260});
        const auto snap = w.canvas->current_snap_pos;
        probe->mouse.clear();
        // A rejected text sends no events and leaves the snap position as the last real move set
        // it.
        QVERIFY(!probe->handle_command(text));
        QVERIFY(probe->mouse.empty());
        QCOMPARE(w.canvas->current_snap_pos, snap);
    }

    void bare_distance_goes_toward_the_cursor()
    {
        MainWindow w;
        show_for_input(w);
        Probe* probe = add_probe(w);
        w.set_active_tool("probe");
        const QPoint px(500, 250);
        QCursor::setPos(w.canvas->viewport()->mapToGlobal(px));
        // Some platforms cannot move the cursor, and the direction comes from the real cursor
        // position, so the test is skipped there.
        if (w.canvas->viewport()->mapFromGlobal(QCursor::pos()) != px) QSKIP("this platform does not move the cursor");
        const QPointF cursor = drawing_at(*w.canvas, px);
        const QPointF base = cursor - QPointF(30, 40);   // the cursor 50 units away
        probe->start_point = base;
        QVERIFY(probe->handle_command("10"));
        // The cursor lies at (30,40) from base, 50 units away; 10 units along the unit direction
        // (0.6,0.8) gives base + (6,8).
        QVERIFY(near(probe->mouse.back().at, base + QPointF(6, 8)));
        QVERIFY(probe->handle_command("@-5"));
        // A negative relative distance goes the opposite way: -5 × (0.6,0.8) = (-3,-4).
        QVERIFY(near(probe->mouse.back().at, base + QPointF(-3, -4)));
        probe->start_point = cursor;
        probe->mouse.clear();
        // With the last point on the cursor there is no direction, so the distance is refused and
        // nothing is sent.
        QVERIFY(!probe->handle_command("10"));
        QVERIFY(probe->mouse.empty());
    }

    void last_point_rule_data()
    {
        QTest::addColumn<QString>("set");
        QTest::addColumn<std::optional<QPointF>>("expected");
        QTest::newRow("nothing") << "" << std::optional<QPointF>();
        QTest::newRow("points") << "points" << std::optional<QPointF>(QPointF(6, 6));
        // Priority order: start_point, then p1, then center, then prev_point, then base_point,
        // then the last entry of points. tracking_base follows the same rule.
        QTest::newRow("start point first") << "start_point p1 center prev_point base_point points"
                                           << std::optional<QPointF>(QPointF(1, 1));
        QTest::newRow("arc start before centre") << "p1 center" << std::optional<QPointF>(QPointF(2, 2));
        QTest::newRow("centre before previous") << "center prev_point base_point"
                                                << std::optional<QPointF>(QPointF(3, 3));
        QTest::newRow("previous before base") << "prev_point base_point" << std::optional<QPointF>(QPointF(4, 4));
        QTest::newRow("base before points") << "base_point points" << std::optional<QPointF>(QPointF(5, 5));
    }
    void last_point_rule()
    {
        QFETCH(QString, set);
        QFETCH(std::optional<QPointF>, expected);
        MainWindow w;
        Probe probe(w.canvas);
        const QStringList names = set.split(' ', Qt::SkipEmptyParts);
        if (names.contains("start_point")) probe.start_point = QPointF(1, 1);
        if (names.contains("p1")) probe.p1 = QPointF(2, 2);
        if (names.contains("center")) probe.center = QPointF(3, 3);
        if (names.contains("prev_point")) probe.prev_point = QPointF(4, 4);
        if (names.contains("base_point")) probe.base_point = QPointF(5, 5);
        // Two points, so the row shows that the last entry (6,6) wins over the first.
        if (names.contains("points")) probe.points = {QPointF(9, 9), QPointF(6, 6)};
        QCOMPARE(probe.get_last_point(), expected);
        QCOMPARE(probe.tracking_base(), expected);
    }

    void selection_tool_band_follows_the_drag()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        auto* tool = static_cast<SelectionTool*>(w.tools.at("selection").get());
        // Events go straight to the viewport with explicit button states, because a drag needs
        // LeftButton in buttons() during the move.
        auto press = [&](QPoint p) {
            QMouseEvent e(QEvent::MouseButtonPress, QPointF(p), c.viewport()->mapToGlobal(QPointF(p)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(c.viewport(), &e);
        };
        auto drag = [&](QPoint p) {
            QMouseEvent e(QEvent::MouseMove, QPointF(p), c.viewport()->mapToGlobal(QPointF(p)), Qt::NoButton,
                          Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(c.viewport(), &e);
        };
        auto release = [&](QPoint p) {
            QMouseEvent e(QEvent::MouseButtonRelease, QPointF(p), c.viewport()->mapToGlobal(QPointF(p)), Qt::LeftButton,
                          Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(c.viewport(), &e);
        };
        press({300, 300});
        QCOMPARE(tool->drag_start, std::optional<QPointF>(drawing_at(c, {300, 300})));
        drag({360, 340});
        // From (300,300) a band drawn rightward selects only enclosed items (window); one drawn
        // leftward or straight up selects anything it touches (crossing), whatever the vertical
        // direction.
        QCOMPARE(c.rubberBandSelectionMode(), Qt::ContainsItemShape);
        drag({280, 340});
        QCOMPARE(c.rubberBandSelectionMode(), Qt::IntersectsItemShape);
        drag({400, 250});
        QCOMPARE(c.rubberBandSelectionMode(), Qt::ContainsItemShape);
        drag({300, 250});   // straight up: crossing
        QCOMPARE(c.rubberBandSelectionMode(), Qt::IntersectsItemShape);
        release({300, 250});
        // Releasing the button ends the drag.
        QVERIFY(!tool->drag_start);
        // A move with no button held changes nothing.
        mouse_move(c, {500, 300});
        QCOMPARE(c.rubberBandSelectionMode(), Qt::IntersectsItemShape);

        // A typed point reaches the tool as a click and selects nothing; a bare distance is not taken.
        QGraphicsLineItem* item = selected_item(c);
        // Typed points are taken as clicks, yet they keep the selection and start no drag; a bare
        // distance is refused.
        QVERIFY(tool->handle_command("5,5"));
        QVERIFY(tool->handle_command("@10<45"));
        QVERIFY(!tool->handle_command("5"));
        QVERIFY(item->isSelected());
        QVERIFY(!tool->drag_start);

        w.set_active_tool("line");
        // Leaving the selection tool turns rubber-band dragging off again.
        QCOMPARE(c.dragMode(), QGraphicsView::NoDrag);
    }
};

KORVEL_TEST_MAIN(TestToolFramework)

}  // namespace test_tool_framework

#include "test_tool_framework.moc"
