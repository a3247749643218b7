// Whole drawing sessions as a user works: commands and coordinates typed on the canvas, clicks,
// Escape, Enter, and the Edit menu following the history.
#include "core/support_env.h"
#include "support_tools.h"

#include "core/document.h"
#include "core/history.h"
#include "view/canvas.h"
#include "ui/command_line.h"
#include "ui/main_window.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "test_main.h"

namespace test_drawing_session {

using namespace korvel;
using namespace korvel::test;

class TestDrawingSession : public QObject {
    Q_OBJECT

private slots:
    void init() { use_private_settings(); }

    // The short command "l" opens the line tool and prints its prompt.
    void chain_of_lines()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        QVERIFY(enter(w, "l"));
        QCOMPARE(w.active_tool, std::optional<QString>("line"));
        QCOMPARE(w.last_message(), QString("Ligne : cliquez le point de départ (Maj = ortho, Échap = fin)."));

        const QPoint a(250, 400), b(450, 300);
        click(c, a);
        click(c, b);
        // Malformed coordinates are refused by the command line and change nothing.
        for (const char* text : {"1<2<3", "@", "12,", "abc,4"}) {
            QVERIFY2(!enter(w, text), text);
            QCOMPARE(lines(*w.document).size(), std::size_t(1));
        }
        // The relative point is taken from b, the end of the first segment.
        QVERIFY(enter(w, "@100,0"));
        key(w, Qt::Key_Escape);
        QCOMPARE(w.last_message(), QString("Ligne terminée."));
        QCOMPARE(w.active_tool, std::optional<QString>("line"));

        const QPointF pa = drawing_at(c, a), pb = drawing_at(c, b);
        const auto drawn = lines(*w.document);
        QCOMPARE(drawn.size(), std::size_t(2));
        QCOMPARE(drawn[0], QLineF(pa, pb));
        QCOMPARE(drawn[1], QLineF(pb, pb + QPointF(100, 0)));
        // The undo and redo action texts carry the label of the command they would act on.
        QCOMPARE(w.action_undo->text(), QString("Annuler Ligne"));
        QVERIFY(w.action_undo->isEnabled());
        // The trailing star in the title marks the unsaved document as modified.
        QVERIFY(w.windowTitle().startsWith("Sans titre*"));

        w.action_undo->trigger();
        QCOMPARE(lines(*w.document), std::vector<QLineF>({QLineF(pa, pb)}));
        QCOMPARE(w.action_redo->text(), QString::fromUtf8("Rétablir Ligne"));
        // Undo is still labelled "Ligne" because the first segment remains on the stack.
        QCOMPARE(w.action_undo->text(), QString("Annuler Ligne"));

        key(w, Qt::Key_Escape);
        QCOMPARE(w.active_tool, std::optional<QString>("selection"));
        // Enter on the drawing with no tool under way repeats the last command, which reopens the
        // line tool with its prompt.
        key(w, Qt::Key_Enter);
        QCOMPARE(w.active_tool, std::optional<QString>("line"));
        QCOMPARE(w.last_message(), QString("Ligne : cliquez le point de départ (Maj = ortho, Échap = fin)."));
    }

    void closed_polyline_from_typed_points()
    {
        MainWindow w;
        show_for_input(w);
        Canvas& c = *w.canvas;
        QVERIFY(enter(w, "LIGNE"));
        QCOMPARE(w.active_tool, std::optional<QString>("line"));
        click(c, {300, 300});
        QVERIFY(enter(w, "POLYLIGNE"));   // the line under way is dropped
        QCOMPARE(w.active_tool, std::optional<QString>("polyline"));
        QVERIFY(enter(w, "0,0"));
        QVERIFY(enter(w, "@50,0"));
        QVERIFY(enter(w, "PL"));   // already active: the vertices stay
        QVERIFY(enter(w, "@0,30"));
        QCOMPARE(w.last_message(), QString("Point 3 ajouté. C=Fermer, Entrée=Terminer."));
        // After a typed point the keyboard is back on the drawing: C reaches the tool.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&c));
        key(w, Qt::Key_C);
        QCOMPARE(w.last_message(), QString("Polyligne fermée créée (3 points)."));
        QVERIFY(lines(*w.document).empty());
        const auto drawn = polylines(*w.document);
        QCOMPARE(drawn.size(), std::size_t(1));
        QVERIFY(drawn[0].closed);
        QCOMPARE(drawn[0].vertices, std::vector<QPointF>({QPointF(0, 0), QPointF(50, 0), QPointF(50, 30)}));
        QCOMPARE(w.action_undo->text(), QString("Annuler Polyligne"));
        // The line dropped by switching to POLYLIGNE left no undo entry, so the closed polyline is
        // the only one.
        QCOMPARE(w.history_manager->undo_stack.size(), std::size_t(1));

        // Return in the empty entry ends an open polyline as Return on the drawing does.
        QVERIFY(enter(w, "0,0"));
        QVERIFY(enter(w, "@10,0"));
        // The entry gets focus so that Return with no text goes to the command line, not to the
        // canvas.
        w.command_line->input->setFocus();
        QTest::keyClick(w.command_line->input, Qt::Key_Return);
        QCOMPARE(w.last_message(), QString("Polyligne ouverte créée (2 points)."));
        QCOMPARE(polylines(*w.document).size(), std::size_t(2));

        key(w, Qt::Key_Escape);
        QCOMPARE(w.active_tool, std::optional<QString>("selection"));
        // Space, like Enter, repeats the last command and reopens the polyline tool.
        key(w, Qt::Key_Space);
        QCOMPARE(w.active_tool, std::optional<QString>("polyline"));
    }
};

KORVEL_TEST_MAIN(TestDrawingSession)

}  // namespace test_drawing_session

#include "test_drawing_session.moc"
