// The modification tools and the clipboard in the real main window: a selection moved, copied,
// turned and mirrored with clicks and typed values, the ghost on the canvas, the Edit menu's
// clipboard entries and their shortcuts.
#include "core/support_env.h"
#include "support_tools.h"

#include "core/document.h"
#include "core/history.h"
#include "ui/command_line.h"
#include "ui/main_window.h"
#include "view/canvas.h"

#include <QGraphicsItem>
#include <QGraphicsItemGroup>
#include <QPlainTextEdit>
#include <QTest>

#include "test_main.h"

namespace test_modify_session {

using namespace korvel;
using namespace korvel::test;

namespace {

// Records an AddEntityCommand so the line is its own undo step; this is why a single move leaves
// two steps on the undo stack.
dxf::Entity* drawn_line(MainWindow& w, QPointF a, QPointF b)
{
    dxf::Entity* e = w.document->add_line(a, b);
    w.document->history().add_command(std::make_unique<AddEntityCommand>(w.document, e, "Ligne"));
    return e;
}

void select(MainWindow& w, std::initializer_list<dxf::Entity*> entities)
{
    // Every entity needs a canvas item already; items_map.at throws otherwise.
    for (dxf::Entity* e : entities) w.canvas->items_map.at(e)->setSelected(true);
}

// The message before the last: a tool's own, followed by the selection tool's.
QString previous_message(const MainWindow& w)
{
    // Needs at least two log lines; after a tool ends, the last line is the selection tool's
    // prompt, so the tool's own message is the second-to-last.
    const QStringList log = w.command_line->log->toPlainText().split('\n');
    return log.at(log.size() - 2);
}

// Endpoints are compared in order, each within 1e-6, so a reversed line does not match.
bool near_line(QLineF got, QLineF want) { return near(got.p1(), want.p1(), 1e-6) && near(got.p2(), want.p2(), 1e-6); }

}  // namespace

class TestModifySession : public QObject {
    Q_OBJECT

private slots:
    void init() { use_private_settings(); }

    void move_with_clicks_shows_a_ghost_and_records_one_step()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        const QPointF a = drawing_at(c, {200, 300}), b = drawing_at(c, {300, 300});
        dxf::Entity* line = drawn_line(w, a, b);
        select(w, {line});
        QVERIFY(enter(w, "M"));
        QCOMPARE(w.active_tool, std::optional<QString>("move"));
        QCOMPARE(w.last_message(), QString("Déplacer : 1 objet(s). Cliquez le point de base."));
        click(c, {200, 300});
        QVERIFY(c.ghost);
        // One ghost child for the one selected line.
        QCOMPARE(c.ghost->childItems().size(), 1);
        mouse_move(c, {250, 200});
        const QPointF shift = drawing_at(c, {250, 200}) - a;
        // The ghost is only translated by the cursor offset from the base point; the document line
        // has not moved yet.
        QVERIFY(near(c.ghost->transform().map(QPointF(0, 0)), shift));
        // Nothing moved yet.
        QCOMPARE(lines(*w.document).front(), QLineF(a, b));
        click(c, {250, 200});
        QVERIFY(near_line(lines(*w.document).front(), QLineF(a + shift, b + shift)));
        QVERIFY(!c.ghost);
        QCOMPARE(w.active_tool, std::optional<QString>("selection"));
        QCOMPARE(w.history_manager->undo_label(), QString("Déplacement"));
        // Two undo steps: the line's addition and the move.
        QCOMPARE(w.history_manager->undo_stack.size(), std::size_t(2));
        // The moved entity's item is where the entity is.
        QVERIFY(near(c.items_map.at(line)->sceneBoundingRect().center(), (a + b) / 2 + shift, 1e-6));
        w.history_manager->undo();
        QCOMPARE(lines(*w.document).front(), QLineF(a, b));
    }

    void an_empty_selection_is_refused_and_the_selection_tool_shown()
    {
        MainWindow w;
        show_for_input(w);
        QVERIFY(enter(w, "RO"));
        QCOMPARE(previous_message(w), QString("Erreur : sélectionnez des objets avant de Tourner."));
        QCOMPARE(w.active_tool, std::optional<QString>("selection"));
        // The rotate entry does not stay checked after the refusal.
        QVERIFY(!w.tool_actions.at("rotate").front()->isChecked());
    }

    void rotate_copy_and_mirror_with_typed_values()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        const QPointF a = drawing_at(c, {200, 300});
        dxf::Entity* line = drawn_line(w, a, a + QPointF(10, 0));
        select(w, {line});
        QVERIFY(enter(w, "RO"));
        // The centre of a rotation is clicked, its angle typed.
        QVERIFY(!enter(w, "0,0"));
        click(c, {200, 300});
        QVERIFY(c.ghost);
        // 90 degrees turns counterclockwise about a: the end at a+(10,0) goes to a+(0,10).
        QVERIFY(enter(w, "90"));
        QVERIFY(near_line(lines(*w.document).front(), QLineF(a, a + QPointF(0, 10))));
        QCOMPARE(previous_message(w), QString("Rotation de 90.00 deg appliquée."));
        QVERIFY(!c.ghost);

        select(w, {line});
        QVERIFY(enter(w, "CO"));
        QVERIFY(enter(w, "0,0"));
        QVERIFY(enter(w, "@5,0"));
        QCOMPARE(w.document->modelspace().entities().size(), std::size_t(2));
        QVERIFY(near_line(lines(*w.document).back(), QLineF(a + QPointF(5, 0), a + QPointF(5, 10))));
        QCOMPARE(w.history_manager->undo_label(), QString("Copie"));

        select(w, {line});
        QVERIFY(enter(w, "MI"));
        // The mirror axis is the vertical line x = a.x-1, through that point and one unit up; x =
        // a.x reflects to a.x-2.
        QVERIFY(enter(w, QString("%1,0").arg(a.x() - 1)));
        QVERIFY(enter(w, "@0,1"));
        QCOMPARE(previous_message(w), QString("Symétrie appliquée."));
        QVERIFY(near_line(lines(*w.document).front(), QLineF(a - QPointF(2, 0), a + QPointF(-2, 10))));
        // Four steps: addition, rotation, copy and mirror.
        QCOMPARE(w.history_manager->undo_stack.size(), std::size_t(4));
    }

    void the_clipboard_entries_and_their_shortcuts()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        key(w, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(w.last_message(), QString::fromUtf8("Rien à copier."));
        key(w, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w.last_message(), QString("Le presse-papiers est vide."));
        key(w, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(w.last_message(), QString::fromUtf8("Rien à dupliquer."));

        dxf::Entity* line = drawn_line(w, drawing_at(c, {200, 300}), drawing_at(c, {300, 300}));
        select(w, {line});
        key(w, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(w.last_message(), QString::fromUtf8("1 objet(s) copié(s)."));
        // Pasted with the lower-left corner of the copy at the cursor.
        mouse_move(c, {400, 100});
        key(w, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w.last_message(), QString::fromUtf8("Collé."));
        QCOMPARE(w.history_manager->undo_label(), QString("Collage"));
        // The copied line is horizontal, so its first point is the lower-left corner of the copy
        // and lands at the cursor.
        QVERIFY(near(lines(*w.document).back().p1(), drawing_at(c, {400, 100}), 1e-6));

        // Duplicate: ten pixels right and down.
        key(w, Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(w.last_message(), QString::fromUtf8("1 objet(s) dupliqué(s)."));
        // The duplicate is offset from the original at pixel (200,300), not from the pasted copy.
        QVERIFY(near(lines(*w.document).back().p1(), drawing_at(c, {210, 310}), 1e-6));

        key(w, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(w.last_message(), QString::fromUtf8("1 objet(s) coupé(s)."));
        QVERIFY(!w.document->modelspace().contains(line));
        w.history_manager->undo();
        QVERIFY(w.document->modelspace().contains(line));
        // Three entities: the original restored by undo, the pasted copy and the duplicate.
        QCOMPARE(w.document->modelspace().entities().size(), std::size_t(3));
    }
};

KORVEL_TEST_MAIN(TestModifySession)

}  // namespace test_modify_session

#include "test_modify_session.moc"
