// Move, copy, rotate, mirror and move by reference driven through a recording context: their
// refusals, ghosts, typed values, messages and the one undo step each records.
#include "core/document.h"
#include "core/history.h"
#include "core/support_drawing.h"
#include "tools/modify_tools.h"
#include "tools/support_context.h"

#include "dxf/entity.h"

#include <QTest>

#include "test_main.h"

#include <cmath>
#include <functional>
#include <memory>

namespace test_modify_tools {

using namespace korvel;
using korvel::test::key;
using korvel::test::lines;
using korvel::test::move;
using korvel::test::press;
using korvel::test::RecordingContext;
using korvel::test::right_press;

namespace {

using MakeTool = std::function<std::unique_ptr<BaseTool>(ToolContext*)>;

// Wraps the construction of tool type T in a MakeTool, so a data row can carry which tool to
// build; each call makes a new tool bound to the context it is given.
template <class T>
MakeTool maker()
{
    return [](ToolContext* c) { return std::make_unique<T>(c); };
}

}  // namespace

}  // namespace test_modify_tools
// Registers MakeTool with Qt's meta-type system, which QTest::addColumn and QFETCH need to store a
// std::function in a row; the macro has to sit outside any namespace, so the namespace is closed
// around it and reopened.
Q_DECLARE_METATYPE(test_modify_tools::MakeTool)
namespace test_modify_tools {

class TestModifyTools : public QObject {
    Q_OBJECT

    std::unique_ptr<Document> doc;
    // Stands in for the view: it records messages, the ghost and its placement, the tooltip, the
    // preview, the requested tool, the selection and the undo history, which the tests read back.
    std::unique_ptr<RecordingContext> context;
    // Set by select_line, or directly by a test, and compared against the selection, the ghost and
    // the drawing.
    dxf::Entity* line = nullptr;

    // Adds a horizontal line from (0, 0) to (10, 0) and makes it the only selected entity, so any
    // tool activated afterwards reports one object.
    void select_line()
    {
        line = doc->add_line({0, 0}, {10, 0});
        context->selection = {line};
    }

private slots:
    // QTest calls init before every test function and every data row, so each case starts on an
    // empty document and a context with no messages, selection or history.
    void init()
    {
        doc = std::make_unique<Document>();
        context = std::make_unique<RecordingContext>(doc.get());
    }

    // The four tools share the same refusal; only the verb spliced into the error message differs.
    void an_empty_selection_is_refused_data()
    {
        QTest::addColumn<MakeTool>("make");
        QTest::addColumn<QString>("verb");
        QTest::newRow("move") << maker<MoveTool>() << "Déplacer";
        QTest::newRow("copy") << maker<CopyTool>() << "Copier";
        QTest::newRow("rotate") << maker<RotateTool>() << "Tourner";
        QTest::newRow("mirror") << maker<MirrorTool>() << "appliquer une symétrie";
    }

    void an_empty_selection_is_refused()
    {
        QFETCH(MakeTool, make);
        QFETCH(QString, verb);
        auto tool = make(context.get());
        // init left the selection empty, so activation must refuse and ask for the selection tool
        // instead of waiting for a base point.
        tool->activate();
        QCOMPARE(context->messages.last(), "Erreur : sélectionnez des objets avant de " + verb + ".");
        QCOMPARE(context->requested_tool, QString("selection"));
        // Clicks do nothing without entities.
        tool->mousePressEvent(press({1, 1}));
        tool->mousePressEvent(press({2, 2}));
        // Two clicks would complete a move or copy if the tool were running; no undo step and no
        // ghost show they were ignored.
        QVERIFY(context->history.undo_stack.empty());
        QVERIFY(!context->ghost);
    }

    void move_follows_the_cursor_with_a_ghost_and_records_one_step()
    {
        select_line();
        MoveTool tool(context.get());
        tool.activate();
        // The count in the message is the size of the selection, here the single line.
        QCOMPARE(context->messages.last(), QString("Déplacer : 1 objet(s). Cliquez le point de base."));
        tool.mousePressEvent(press({1, 1}));
        QCOMPARE(context->messages.last(), QString("Cliquez le point de destination."));
        // After the base point the ghost shows exactly the selected entities.
        QCOMPARE(*context->ghost, std::vector<dxf::Entity*>{line});
        tool.mouseMoveEvent(move({4, 5}));
        // Cursor (4, 5) minus base (1, 1) gives a translation of (3, 4); the tooltip shows its
        // length, hypot(3, 4) = 5.00.
        QCOMPARE(context->ghost_placement, QTransform::fromTranslate(3, 4));
        QCOMPARE(*context->tooltip, QString("5.00"));
        // The drawing is untouched until the last click.
        QCOMPARE(lines(*doc), (std::vector<QLineF>{{0, 0, 10, 0}}));

        // Escape abandons the move and waits for a new base point with the same entities.
        QVERIFY(key(tool, Qt::Key_Escape));
        // Escape drops the base point and the ghost but keeps the selection, so a new base point
        // can be clicked at once.
        QCOMPARE(context->messages.last(), QString("Déplacement annulé."));
        QVERIFY(!context->ghost);
        // After Escape nothing is under way, so cancel has nothing to abandon and returns false.
        QVERIFY(!tool.cancel());

        // A new base point at (1, 1), with the same selection and no new activation.
        tool.mousePressEvent(press({1, 1}));
        // A typed relative point counts from the base point.
        tool.mouseMoveEvent(move({30, 30}));
        // "@2,3" is added to the base point (1, 1), not to the cursor at (30, 30), giving a target
        // of (3, 4) and a move of (2, 3), so the line lands on (2, 3)–(12, 3).
        QVERIFY(tool.handle_command("@2,3"));
        QCOMPARE(context->current_point, std::optional<QPointF>(QPointF(3, 4)));
        QCOMPARE(lines(*doc), (std::vector<QLineF>{{2, 3, 12, 3}}));
        // The whole move is a single undo step, after which the tool hands back to selection and
        // clears the ghost.
        QCOMPARE(context->history.undo_stack.size(), std::size_t(1));
        QCOMPARE(context->history.undo_label(), QString("Déplacement"));
        QCOMPARE(context->requested_tool, QString("selection"));
        QVERIFY(!context->ghost);
        // Undoing that single step puts the line back where it started.
        QVERIFY(context->history.undo());
        QCOMPARE(lines(*doc), (std::vector<QLineF>{{0, 0, 10, 0}}));
    }

    void move_with_ortho_and_a_switch_of_tool_mid_way()
    {
        select_line();
        MoveTool tool(context.get());
        tool.activate();
        tool.mousePressEvent(press({0, 0}));
        // Deactivating with a base point pending leaves no ghost and records nothing.
        tool.deactivate();
        QVERIFY(!context->ghost);
        QVERIFY(context->history.undo_stack.empty());

        // A new activation starts again from the base point, with the line still selected.
        tool.activate();
        context->ortho_enabled = true;
        tool.mousePressEvent(press({0, 0}));
        // From (0, 0) to (10, 1) the nearest orthogonal direction is +x; the length hypot(10, 1) ≈
        // 10.05 is kept, so the move is (d, 0), not (10, 0).
        tool.mousePressEvent(press({10, 1}));
        // ORTHO keeps the distance and takes the nearest allowed direction.
        const double d = std::hypot(10.0, 1.0);
        QCOMPARE(lines(*doc), (std::vector<QLineF>{{QPointF(d, 0), QPointF(10 + d, 0)}}));
    }

    void copy_makes_new_entities_in_one_step()
    {
        select_line();
        // A circle and an arc join the line, so the copy covers three kinds of entity.
        dxf::Entity* circle = doc->add_circle({5, 5}, 1);
        dxf::Entity* arc = doc->add_arc({5, 5}, 2, 0, 90);
        context->selection = {line, circle, arc};
        CopyTool tool(context.get());
        tool.activate();
        QCOMPARE(context->messages.last(), QString("Copier : 3 objet(s). Cliquez le point de base."));
        tool.mousePressEvent(press({0, 0}));
        tool.mouseMoveEvent(move({0, 7}));
        QCOMPARE(context->ghost_placement, QTransform::fromTranslate(0, 7));
        // Unlike the move test, cancel is called directly; with a base point pending it returns
        // true and nothing has been copied yet.
        QVERIFY(tool.cancel());
        QCOMPARE(context->messages.last(), QString("Copie annulée."));
        QCOMPARE(doc->modelspace().entities().size(), std::size_t(3));

        tool.mousePressEvent(press({0, 0}));
        tool.mousePressEvent(press({0, 7}));
        // Each of the three selected entities gets one copy: 3 + 3 = 6.
        QCOMPARE(doc->modelspace().entities().size(), std::size_t(6));
        QCOMPARE(context->history.undo_stack.size(), std::size_t(1));
        QCOMPARE(context->history.undo_label(), QString("Copie"));
        // Only the lines are listed: the original at y = 0 and its copy shifted by (0, 7).
        QCOMPARE(lines(*doc), (std::vector<QLineF>{{0, 0, 10, 0}, {0, 7, 10, 7}}));
        // The selection still holds the originals, not the new copies.
        QCOMPARE(context->selection, (std::vector<dxf::Entity*>{line, circle, arc}));
        QVERIFY(context->history.undo());
        // A single undo removes all three copies and leaves the originals in their first order.
        QCOMPARE(doc->modelspace().entities(), (std::vector<dxf::Entity*>{line, circle, arc}));
    }

    // Rows either click or type the angle, measured about the base point (0, 0); a click at (0, 5)
    // points at 90°, which turns the end (10, 0) into (0, 10).
    void rotate_by_the_cursor_or_a_typed_angle_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QPointF>("click");
        QTest::addColumn<QLineF>("result");
        QTest::addColumn<QString>("said");
        QTest::newRow("click straight up") << QString() << QPointF(0, 5) << QLineF(0, 0, 0, 10)
                                           << "Rotation de 90.00 deg appliquée.";
        QTest::newRow("typed 90") << "90" << QPointF() << QLineF(0, 0, 0, 10) << "Rotation de 90.00 deg appliquée.";
        // The surrounding spaces show that the typed text is trimmed before it is read, and the
        // sign turns the line clockwise to (0, -10).
        QTest::newRow("typed -90") << " -90 " << QPointF() << QLineF(0, 0, 0, -10)
                                   << "Rotation de -90.00 deg appliquée.";
        // The comma is read as a decimal separator, giving 10.5°, and the expected end is (10·cos
        // 10.5°, 10·sin 10.5°).
        QTest::newRow("typed 10,5") << "10,5" << QPointF() << QLineF(QPointF(0, 0), QPointF(10 * std::cos(10.5 * M_PI / 180), 10 * std::sin(10.5 * M_PI / 180)))
                                    << "Rotation de 10.50 deg appliquée.";
    }

    void rotate_by_the_cursor_or_a_typed_angle()
    {
        QFETCH(QString, typed);
        QFETCH(QPointF, click);
        QFETCH(QLineF, result);
        QFETCH(QString, said);
        select_line();
        RotateTool tool(context.get());
        tool.activate();
        QCOMPARE(context->messages.last(), QString("Rotation : cliquez le point de base."));
        // With no base point a typed angle is not taken, so handle_command returns false.
        QVERIFY(!tool.handle_command("45"));   // no base point yet: not taken
        tool.mousePressEvent(press({0, 0}));
        tool.mouseMoveEvent(move({-3, 3}));
        // (-3, 3) seen from (0, 0) is at 135°, shown with one decimal.
        QCOMPARE(*context->tooltip, QString("135.0deg"));
        // The ghost is already turned by 135°, so (1, 0) maps to a negative x.
        QVERIFY(context->ghost_placement.map(QPointF(1, 0)).x() < 0);
        // Text that is not a number is refused, and the tool keeps waiting for the angle.
        QVERIFY(!tool.handle_command("abc"));
        if (typed.isEmpty()) tool.mousePressEvent(press(click));
        else QVERIFY(tool.handle_command(typed));
        QCOMPARE(context->messages.last(), said);
        const QLineF got = lines(*doc).front();
        // Only the end point is compared, within 1e-6 because of the trigonometry; on failure its
        // coordinates are printed.
        QVERIFY2(QLineF(got.p2(), result.p2()).length() < 1e-6, qPrintable(QString("%1 %2").arg(got.x2()).arg(got.y2())));
        QCOMPARE(context->history.undo_label(), QString("Rotation"));
        QCOMPARE(context->requested_tool, QString("selection"));
        QVERIFY(context->history.undo());
        // Undo brings the end back to (10, 0) up to rounding.
        QVERIFY(QLineF(lines(*doc).front().p2(), QPointF(10, 0)).length() < 1e-9);
    }

    void rotate_on_the_base_point_records_nothing()
    {
        select_line();
        RotateTool tool(context.get());
        tool.activate();
        tool.mousePressEvent(press({0, 0}));
        // A second click on the base point gives no direction to measure an angle from; nothing is
        // recorded, yet the tool still hands back to selection.
        tool.mousePressEvent(press({0, 0}));
        QVERIFY(context->history.undo_stack.empty());
        QCOMPARE(context->requested_tool, QString("selection"));
    }

    void mirror_on_two_points()
    {
        select_line();
        MirrorTool tool(context.get());
        tool.activate();
        QCOMPARE(context->messages.last(), QString("Miroir : cliquez sur le premier point de l'axe de symétrie."));
        tool.mousePressEvent(press({0, 2}));
        QCOMPARE(context->messages.last(), QString("Miroir : cliquez sur le deuxième point de l'axe."));
        // Two identical points: refused, and a new first point is awaited.
        tool.mousePressEvent(press({0, 2}));
        // Two equal points give a zero-length axis; the tool refuses and waits for a new first
        // point.
        QCOMPARE(context->messages.last(), QString("Miroir : axe de longueur nulle."));
        QVERIFY(context->history.undo_stack.empty());
        // After the refusal no axis is under way, so cancel returns false.
        QVERIFY(!tool.cancel());

        tool.mousePressEvent(press({0, 2}));
        tool.mouseMoveEvent(move({5, 2}));
        // The preview path follows the cursor, ending at the second axis point (5, 2).
        QCOMPARE(context->preview.currentPosition(), QPointF(5, 2));
        // The axis is y = 2, so reflecting (3, 0) gives (3, 2·2 − 0) = (3, 4).
        QCOMPARE(context->ghost_placement.map(QPointF(3, 0)), QPointF(3, 4));
        tool.mousePressEvent(press({5, 2}));
        QCOMPARE(context->messages.last(), QString("Symétrie appliquée."));
        // The mirror replaces the original rather than adding a copy: the only line left is the y
        // = 0 line reflected to y = 4.
        QCOMPARE(lines(*doc), (std::vector<QLineF>{{0, 4, 10, 4}}));
        QCOMPARE(context->history.undo_label(), QString("Symétrie"));
        QVERIFY(context->preview.isEmpty());
        QVERIFY(context->history.undo());
        QCOMPARE(lines(*doc), (std::vector<QLineF>{{0, 0, 10, 0}}));
    }

    void move_by_reference_designates_then_moves()
    {
        // Nothing is selected here, so the tool must start by designating objects.
        line = doc->add_line({0, 0}, {10, 0});
        dxf::Entity* other = doc->add_line({0, 5}, {10, 5});
        // A press exactly at (1, 0) finds the line, and at (1, 5) the other one.
        context->pickable[{1, 0}] = line;
        context->pickable[{1, 5}] = other;
        MoveReferenceTool tool(context.get());
        tool.activate();
        QCOMPARE(tool.stage, MoveReferenceTool::PICK);
        // Return with nothing designated is not taken and leaves the stage at PICK.
        QVERIFY(!key(tool, Qt::Key_Return));   // nothing designated: not taken
        tool.mousePressEvent(press({50, 50}));
        QCOMPARE(context->messages.last(), QString("Aucun objet à cet endroit."));
        tool.mousePressEvent(press({1, 0}));
        tool.mousePressEvent(press({1, 5}));
        // The second press on the same entity removes it from the designation, leaving only the
        // first line.
        tool.mousePressEvent(press({1, 5}));   // the second click takes it back
        QCOMPARE(context->messages.last(), QString("1 objet(s) retenu(s). Entrée pour valider."));
        QCOMPARE(context->selection, std::vector<dxf::Entity*>{line});
        // Return validates the designation and moves on to the reference point.
        QVERIFY(key(tool, Qt::Key_Return));
        QCOMPARE(tool.stage, MoveReferenceTool::REFERENCE);
        tool.mousePressEvent(press({0, 0}));
        QCOMPARE(tool.stage, MoveReferenceTool::TARGET);
        tool.mouseMoveEvent(move({0, 3}));
        // The offset (0, 3) from the reference is shown as its length and its angle.
        QCOMPARE(*context->tooltip, QString::fromUtf8("3.00  ∠90.0°"));
        // "@3,0" counts from the reference (0, 0): only the designated line moves, to (3, 0)–(13,
        // 0), and the other one stays.
        QVERIFY(tool.handle_command("@3,0"));
        QCOMPARE(lines(*doc), (std::vector<QLineF>{{3, 0, 13, 0}, {0, 5, 10, 5}}));
        QCOMPARE(context->messages.last(), QString("1 objet(s) déplacé(s)."));
        QCOMPARE(context->history.undo_stack.size(), std::size_t(1));
    }

    void move_by_reference_with_a_selection_and_a_zero_move()
    {
        // With one entity already selected, activation skips PICK and asks straight for the
        // reference point.
        select_line();
        MoveReferenceTool tool(context.get());
        tool.activate();
        QCOMPARE(context->messages.last(),
                 QString("Déplacer : 1 objet(s) déjà sélectionné(s). Cliquez le point de référence."));
        tool.mousePressEvent(press({2, 2}));
        // A target equal to the reference is a zero move: nothing is recorded, but the tool still
        // hands back to selection.
        tool.mousePressEvent(press({2, 2}));
        QVERIFY(context->history.undo_stack.empty());
        QCOMPARE(context->requested_tool, QString("selection"));

        // A right click during the designation abandons it and clears the selection.
        context->requested_tool.clear();
        tool.activate();
        // The existing comment calls this the right click; during designation it clears the
        // selection, returns to PICK and reports the abandon.
        QVERIFY(tool.finish());
        QCOMPARE(tool.stage, MoveReferenceTool::PICK);
        QVERIFY(context->selection.empty());
        QCOMPARE(context->messages.last(), QString("Déplacement annulé."));
        // Once back at PICK with nothing designated, finish has nothing to abandon and returns
        // false.
        QVERIFY(!tool.finish());
        // A right press in that state records nothing either.
        tool.mousePressEvent(right_press({0, 0}));
        QVERIFY(context->history.undo_stack.empty());
    }
};

KORVEL_TEST_MAIN(TestModifyTools)

}  // namespace test_modify_tools

#include "test_modify_tools.moc"
