/*
 * Tests for the main window's behaviour as a user meets it: the frame and its docks, the title
 * with file name and modified mark, reactions to document signals, undo and redo through actions,
 * keys and a failing command, the canvas theme read from and saved to settings, reapplied
 * preferences, and the prompt on close. Each test builds its own MainWindow and reads results from
 * its public members, chiefly the status text given by last_message(). The history checks all go
 * through history_manager, which is the document's own history, so document changes and the Edit
 * actions stay in step.
 */
#include "core/document.h"
#include "core/history.h"
#include "core/settings.h"
#include "core/support_env.h"
#include "view/canvas.h"
#include "file_io/dxf_handler.h"
#include "ui/main_window.h"
#include "view/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDockWidget>
#include <QMessageBox>
#include <QTimer>
#include <QSettings>
#include <QTabBar>
#include <QTest>

#include "test_main.h"

namespace test_main_window {

using namespace korvel;

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void init() { test::use_private_settings(); }

    void frame_and_docks()
    {
        MainWindow w;
        // The window opens at 1400×900 with the canvas as its central widget.
        QCOMPARE(w.size(), QSize(1400, 900));
        QCOMPARE(w.centralWidget(), w.canvas);
        QCOMPARE(w.property_dock->windowTitle(), QString::fromUtf8("Propriétés"));
        QCOMPARE(w.layer_dock->windowTitle(), QString("Calques"));
        QCOMPARE(w.library_dock->windowTitle(), QString::fromUtf8("Bibliothèque"));
        QCOMPARE(w.command_dock->windowTitle(), QString("Ligne de commande"));
        QCOMPARE(w.tool_dock->windowTitle(), QString("Outils"));
        QCOMPARE(w.dockWidgetArea(w.property_dock), Qt::RightDockWidgetArea);
        QCOMPARE(w.dockWidgetArea(w.layer_dock), Qt::RightDockWidgetArea);
        QCOMPARE(w.dockWidgetArea(w.command_dock), Qt::BottomDockWidgetArea);
        QCOMPARE(w.dockWidgetArea(w.tool_dock), Qt::LeftDockWidgetArea);
        // Docks sharing tabs with the layer dock: the library dock alone.
        const auto tabbed = w.tabifiedDockWidgets(w.layer_dock);
        QCOMPARE(tabbed.size(), 1);
        QCOMPARE(tabbed.front(), w.library_dock);
        // The style sheet is checked for one of its colours to show it was applied.
        QVERIFY(w.styleSheet().contains("#094771"));
    }

    void title_states()
    {
        MainWindow w;
        QCOMPARE(w.windowTitle(), QString::fromUtf8("Sans titre — Korvel - Application CAO 2D"));
        w.document->set_modified(true);
        QCOMPARE(w.windowTitle(), QString::fromUtf8("Sans titre* — Korvel - Application CAO 2D"));
        w.dxf_handler->current_filepath = "/tmp/somewhere/plan.dxf";
        // current_filepath is assigned directly, so the title is refreshed by hand; only the base
        // name "plan.dxf" is shown.
        w.refresh_title();
        QCOMPARE(w.windowTitle(), QString::fromUtf8("plan.dxf* — Korvel - Application CAO 2D"));
        w.document->set_modified(false);
        QCOMPARE(w.windowTitle(), QString::fromUtf8("plan.dxf — Korvel - Application CAO 2D"));
        // Emitting entity_added, even with a null entity, puts the modified mark back.
        emit w.document->entity_added(nullptr);
        QCOMPARE(w.windowTitle(), QString::fromUtf8("plan.dxf* — Korvel - Application CAO 2D"));
    }

    void unknown_tool_changes_nothing()
    {
        MainWindow w;
        const auto tool = w.active_tool;
        const auto last = w.last_command;
        // An unknown tool only prints a message; the active tool, last command, sub-mode and
        // canvas tool are all left unchanged.
        w.set_active_tool("teleporter", QString("fast"));
        QCOMPARE(w.last_message(), QString("Outil inconnu : teleporter"));
        QVERIFY(w.active_tool == tool);
        QVERIFY(w.last_command == last);
        QVERIFY(!w.active_sub_mode);
        QCOMPARE(w.canvas->current_tool, w.current_tool);
    }

    void repeat_without_history_does_nothing()
    {
        MainWindow w;
        w.print_msg("avant");
        // With no command run yet, repeating prints nothing over the earlier message.
        w.repeat_last_command();
        QCOMPARE(w.last_message(), QString("avant"));
    }

    void document_signals_reach_the_window()
    {
        MainWindow w;
        w.document->set_units(4);
        QCOMPARE(w.last_message(), QString::fromUtf8("Unité du dessin : mm"));
        w.document->new_document();
        QCOMPARE(w.last_message(), QString::fromUtf8("Document chargé."));
        QVERIFY(!w.windowTitle().contains('*'));
        // The message counts the selection's entries, here three nulls; an empty selection prints
        // nothing.
        w.on_selection_changed({nullptr, nullptr, nullptr});
        QCOMPARE(w.last_message(), QString::fromUtf8("3 objet(s) sélectionné(s)"));
        w.print_msg("x");
        w.on_selection_changed({});
        QCOMPARE(w.last_message(), QString("x"));
        w.undo();
        QCOMPARE(w.last_message(), QString::fromUtf8("Rien à annuler."));
        w.redo();
        QCOMPARE(w.last_message(), QString::fromUtf8("Rien à rétablir."));
    }

    void failing_undo_is_reported_and_the_window_goes_on()
    {
        // With fail_undo, undo throws; otherwise execute returns quietly on its first call and
        // throws on every later one, so the redo fails.
        struct Failing : Command {
            bool fail_undo;
            explicit Failing(bool u) : Command("Essai"), fail_undo(u) {}
            void undo() override { if (fail_undo) throw std::runtime_error("boom"); }
            void execute() override { if (!fail_undo && executed++) throw std::runtime_error("boom"); }
            int executed = 0;
        };
        MainWindow w;
        for (bool on_undo : {true, false}) {
            w.history_manager->clear();
            w.history_manager->add_command(std::make_unique<Failing>(on_undo));
            if (on_undo) {
                w.undo();
                QCOMPARE(w.last_message(), QString("Annulation impossible : boom"));
            } else {
                w.undo();
                w.redo();
                QCOMPARE(w.last_message(), QString::fromUtf8("Rétablissement impossible : boom"));
            }
            // After either failure nothing is left to undo or redo, and the action text loses its
            // label, so the failing command is dropped.
            QVERIFY(!w.history_manager->can_undo() && !w.history_manager->can_redo());
            QCOMPARE(w.action_undo->text(), QString("Annuler"));
        }
    }

    void undo_redo_from_canvas_keys_and_edit_actions()
    {
        MainWindow w;
        QCOMPARE(w.action_undo->text(), QString("Annuler"));
        QCOMPARE(w.action_redo->text(), QString::fromUtf8("Rétablir"));
        QVERIFY(!w.action_undo->isEnabled() && !w.action_redo->isEnabled());
        // The window uses the document's own history, capped at 200 steps.
        QCOMPARE(w.history_manager, &w.document->history());
        QCOMPARE(w.history_manager->max_depth, std::size_t(200));

        dxf::Entity* line = w.document->add_line({0, 0}, {10, 5});
        w.history_manager->add_command(std::make_unique<AddEntityCommand>(w.document, line, "Ligne"));
        QCOMPARE(w.action_undo->text(), QString("Annuler Ligne"));
        QVERIFY(w.action_undo->isEnabled());

        // With the window active the Edit menu's shortcuts catch the keys; without, the canvas does.
        for (bool shown : {false, true}) {
            if (shown) {
                w.show();
                w.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&w));
                w.canvas->setFocus();
            }
            w.print_msg("-");
            QTest::keyClick(w.canvas, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY(!w.document->modelspace().contains(line));
            QCOMPARE(w.last_message(), QString("-"));   // one undo, not a second one on an empty stack
            QCOMPARE(w.action_undo->text(), QString("Annuler"));
            QVERIFY(!w.action_undo->isEnabled());
            QCOMPARE(w.action_redo->text(), QString::fromUtf8("Rétablir Ligne"));
            QVERIFY(w.action_redo->isEnabled());
            QTest::keyClick(w.canvas, Qt::Key_Y, Qt::ControlModifier);
            QVERIFY(w.document->modelspace().contains(line));
            QCOMPARE(w.action_undo->text(), QString("Annuler Ligne"));
            QCOMPARE(w.action_redo->text(), QString::fromUtf8("Rétablir"));
            // The desktop's own Redo keys, beside Ctrl+Y.
            QTest::keyClick(w.canvas, Qt::Key_Z, Qt::ControlModifier);
            QVERIFY(!w.document->modelspace().contains(line));
            QTest::keyClick(w.canvas, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            QVERIFY(w.document->modelspace().contains(line));
            QCOMPARE(w.last_message(), QString("-"));
            QCOMPARE(w.action_redo->text(), QString::fromUtf8("Rétablir"));
        }

        w.print_msg("avant");
        // Ctrl+Y with an empty redo stack reports through the status text.
        QTest::keyClick(w.canvas, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(w.last_message(), QString::fromUtf8("Rien à rétablir."));
        w.action_undo->trigger();
        QVERIFY(!w.document->modelspace().contains(line));
        QVERIFY(!w.action_undo->isEnabled());
        w.undo();
        QCOMPARE(w.last_message(), QString::fromUtf8("Rien à annuler."));

        // A new drawing empties the history.
        w.action_redo->trigger();
        // new_document empties both stacks, even with a step waiting to be redone.
        w.document->new_document();
        QVERIFY(!w.history_manager->can_undo() && !w.history_manager->can_redo());
        QCOMPARE(w.action_undo->text(), QString("Annuler"));
    }

    void theme_from_settings_and_switching()
    {
        QSettings().setValue("canvas/theme", "dark");
        {
            MainWindow w;
            QCOMPARE(theme::current_name(), QString("dark"));
            // The dark theme saved in settings is applied at startup, with its background.
            QCOMPARE(w.canvas->backgroundBrush().color(), QColor("#1a1a2e"));
            w.set_canvas_theme("light");
            QCOMPARE(QSettings().value("canvas/theme").toString(), QString("light"));
            QCOMPARE(w.last_message(), QString("Fond de plan : Clair (blanc)"));
            // An unknown theme name is not saved: the setting keeps "light".
            w.set_canvas_theme("violet");
            QCOMPARE(QSettings().value("canvas/theme").toString(), QString("light"));
            w.set_canvas_theme("dark");
            QCOMPARE(w.last_message(), QString("Fond de plan : Sombre"));
        }
        QSettings().setValue("canvas/theme", "unknown");
        MainWindow w2;
        // An unknown saved name falls back to the light theme at startup.
        QCOMPARE(theme::current_name(), QString("light"));
    }

    void preferences_are_reapplied()
    {
        MainWindow w;
        // Settings are changed behind the window's back; apply_preferences copies them into the
        // canvas.
        settings::set_value("snap/tolerance_px", 25.0);
        settings::set_value("snap/enabled", "off");
        settings::set_snap_modes({"endpoint"});
        w.apply_preferences();
        QCOMPARE(w.canvas->snap_tolerance_px, 25.0);
        QVERIFY(!w.canvas->snapping_enabled);
        QCOMPARE(w.canvas->active_snap_modes, QStringList({"endpoint"}));
        QCOMPARE(w.last_message(), QString::fromUtf8("Préférences appliquées."));
    }

    void close_without_changes_is_accepted()
    {
        MainWindow w;
        w.show();
        // With no changes close() asks nothing and returns true.
        QVERIFY(w.close());
    }

    void close_with_changes_asks_and_cancel_keeps_window()
    {
        MainWindow w;
        w.show();
        w.document->set_modified(true);
        // close() blocks while the modal box runs, so the answer is queued with a zero-delay timer
        // that fires inside the box's event loop; Cancel keeps the window open and visible.
        QTimer::singleShot(0, this, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QCOMPARE(box->windowTitle(), QString::fromUtf8("Modifications non enregistrées"));
            QCOMPARE(box->text(), QString::fromUtf8("Le dessin a été modifié. Voulez-vous l'enregistrer ?"));
            box->button(QMessageBox::Cancel)->click();
        });
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        // The second close is answered Discard, which closes without saving.
        QTimer::singleShot(0, this, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            box->button(QMessageBox::Discard)->click();
        });
        QVERIFY(w.close());
    }
};

KORVEL_TEST_MAIN(TestMainWindow)

}  // namespace test_main_window

#include "test_main_window.moc"
