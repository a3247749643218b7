/*
 * Drives the main window's command line the way a user does: type a text into the entry, press
 * Return, then check the active tool, the last message, the log and what each tool received.
 * Fixture swaps the registry's tools for Tool objects that record every text they get. This lets
 * the tests tell which texts the window treats as command words and which it passes on to a tool.
 * Other tests cover the command-name table, the history words, erase, recall with the arrow keys,
 * Escape, shortcuts from an empty entry, and the file words new, save and open. Some of these
 * answer modal dialogs from zero-delay timers.
 */
#include "core/document.h"
#include "core/history.h"
#include "core/support_env.h"
#include "support_dialogs.h"
#include "tools/base_tool.h"
#include "tools/tool_table.h"
#include "view/canvas.h"
#include "ui/command_line.h"
#include "file_io/dxf_handler.h"
#include "ui/main_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QGraphicsItem>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include "test_main.h"
#include <QTimer>

#include <memory>
#include <set>
#include <utility>

namespace test_command_line {

using namespace korvel;

namespace {

// Takes typed texts when `takes` is set, and remembers what it was given.
class Tool : public BaseTool {
public:
    // `takes` is what handle_command returns for every text; the context goes straight to
    // BaseTool.
    Tool(ToolContext* context, bool takes) : BaseTool(context), takes(takes) {}
    // Records the text before answering, so a test sees every text the window sent, including
    // those the tool refuses.
    bool handle_command(const QString& text) override
    {
        received << text;
        return takes;
    }
    bool takes;
    // Texts in arrival order; the tests compare them with the typed text after trimming.
    QStringList received;
};

// A main window whose registry holds stand-in tools: `rotate` takes typed values, the others
// do not; `offset` is taken out of it, as a tool the window does not have.
struct Fixture {
    // std::exchange puts each original tool into `replaced`, so it lives as long as the fixture.
    // Only the tool named rotate is built with takes set to true. The window's canvas serves as
    // the ToolContext.
    Fixture()
    {
        // The window's own tools stay alive: the active one is deactivated on the switch.
        for (const char* name : {"selection", "line", "circle", "ellipse", "rotate", "move"})
            replaced.push_back(std::exchange(w.tools[name], std::make_unique<Tool>(w.canvas, QString(name) == "rotate")));
        // offset is moved out before the erase, so its object stays alive in `replaced` while the
        // registry loses the name. Typing O then reports an unknown tool, as in the "unregistered
        // tool" row.
        replaced.push_back(std::move(w.tools.at("offset")));
        w.tools.erase("offset");
        // Activating selection last makes the recording selection tool the one entered_texts
        // inspects.
        w.set_active_tool("selection");
    }
    // The cast holds only for names swapped in by the constructor; at() throws for offset or any
    // name not in the registry.
    Tool* tool(const QString& name) const { return static_cast<Tool*>(w.tools.at(name).get()); }
    // Sets the whole text at once and presses Return, the road every entered text takes in these
    // tests.
    void enter(const QString& text)
    {
        w.command_line->input->setText(text);
        QTest::keyClick(w.command_line->input, Qt::Key_Return);
    }
    // The log's full text, holding both the "> " echoes of entered texts and the print_msg
    // messages.
    QString log() const { return w.command_line->log->toPlainText(); }

    // Members are destroyed in reverse order, so the tools kept in `replaced` are destroyed before
    // the window.
    MainWindow w;
    std::vector<std::unique_ptr<BaseTool>> replaced;
};

// Expected message when a point or number is typed while no tool is waiting; %1 is the text as
// typed.
QString ignored(const QString& text)
{
    return QString::fromUtf8("Saisie « %1 » ignorée : aucun tracé en cours (démarrez un outil, puis saisissez le point).")
        .arg(text);
}

// Expected message for an unknown word; callers pass it upper-cased, as the window reports it, so
// "abc" gives ABC.
QString unknown(const QString& word)
{
    return QString::fromUtf8("Commande inconnue : « %1 ». Tapez ? pour la liste.").arg(word);
}

}  // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    // Qt runs init() before every test function, so each one starts from the settings state that
    // test::use_private_settings sets up.
    void init() { test::use_private_settings(); }

    // Each name of each table entry must be upper case and must map back to that same entry
    // through tool_for_command.
    void command_names_are_complete()
    {
        std::set<std::string_view> names, tools;
        std::size_t count = 0;
        for (const ToolInfo& tool : tool_table())
            for (std::string_view name : command_names(tool)) {
                ++count;
                names.insert(name);
                tools.insert(tool.name);
                const QString word = QString::fromUtf8(name);
                QCOMPARE(word.toUpper(), word);
                QCOMPARE(tool_for_command(name), &tool);
            }
        // The set drops repeats, so this holds only when no name is shared between entries.
        QCOMPARE(names.size(), count);
        // 72 distinct names spread over 30 tools.
        QCOMPARE(names.size(), std::size_t(72));
        QCOMPARE(tools.size(), std::size_t(30));
        // calibrate_image has no typed name at all.
        QVERIFY(!tools.count("calibrate_image"));
        QVERIFY(find_tool("fillet") && find_tool("dim_angular"));
        QCOMPARE(tool_for_command("RACCORD"), find_tool("fillet"));
        QCOMPARE(tool_for_command("DIMANG"), find_tool("dim_angular"));
        // Lookup is exact: lower case, empty and two-word strings give null, although typing "l"
        // works, because the entry upper-cases and splits the text before looking it up.
        QVERIFY(!tool_for_command("l"));
        QVERIFY(!tool_for_command(""));
        QVERIFY(!tool_for_command("L LINE"));
    }

    // "-" in the message column means the "-" printed before typing is still the last message,
    // that is, entering the text printed nothing.
    void entered_texts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tool");      // the active tool afterwards
        QTest::addColumn<QString>("message");   // the last message afterwards

        const QString none = "-";
        QTest::newRow("lower case") << "l" << "line" << none;
        QTest::newRow("further words") << "ligne 12" << "line" << none;
        QTest::newRow("blanks around") << "  Cercle " << "circle" << none;
        QTest::newRow("tab separates") << "el\t3" << "ellipse" << none;
        // EL picks ellipse even though E alone is the erase word.
        QTest::newRow("EL is not E") << "EL" << "ellipse" << none;
        QTest::newRow("ESC") << "esc" << "selection" << none;
        // Upper-casing keeps the accent, giving DÉPLACER, which matches no command.
        QTest::newRow("accent") << QString::fromUtf8("déplacer") << "selection" << unknown(QString::fromUtf8("DÉPLACER"));
        // Number and coordinate forms, including 1.2.3 and @-2, count as point input and are
        // ignored when no tool is waiting. By contrast 1e3, a lone point and a lone minus are
        // reported as unknown words.
        QTest::newRow("coordinates") << "12.5,4" << "selection" << ignored("12.5,4");
        QTest::newRow("polar") << "@3<45" << "selection" << ignored("@3<45");
        QTest::newRow("negative") << "-5" << "selection" << ignored("-5");
        QTest::newRow("decimal") << "12.5" << "selection" << ignored("12.5");
        QTest::newRow("two points") << "1.2.3" << "selection" << ignored("1.2.3");
        QTest::newRow("relative number") << "@-2" << "selection" << ignored("@-2");
        QTest::newRow("exponent") << "1e3" << "selection" << unknown("1E3");
        QTest::newRow("word") << "abc" << "selection" << unknown("ABC");
        QTest::newRow("lone point") << "." << "selection" << unknown(".");
        QTest::newRow("lone minus") << "-" << "selection" << unknown("-");
        // o names offset, which Fixture removed from the registry.
        QTest::newRow("unregistered tool") << "o" << "selection" << "Outil inconnu : offset";
        QTest::newRow("undo, empty") << "u" << "selection" << QString::fromUtf8("Rien à annuler.");
        QTest::newRow("annuler") << "ANNULER" << "selection" << QString::fromUtf8("Rien à annuler.");
        QTest::newRow("redo, empty") << "retablir" << "selection" << QString::fromUtf8("Rien à rétablir.");
        QTest::newRow("zoom") << "ze" << "selection" << QString::fromUtf8("Zoom étendu.");
        // E with nothing selected prints nothing and stays in selection.
        QTest::newRow("erase") << "e" << "selection" << none;
    }

    // Printing "-" first means the last message changes only if entering the text printed one.
    void entered_texts()
    {
        QFETCH(QString, text);
        QFETCH(QString, tool);
        QFETCH(QString, message);
        Fixture f;
        f.w.print_msg("-");
        f.enter(text);
        QCOMPARE(f.w.active_tool.value_or("?"), tool);
        QCOMPARE(f.w.last_message(), message);
        // The log echoes the entry trimmed, after "> ".
        QVERIFY(f.log().contains("> " + text.trimmed()));
        // The entry is empty after Return in every row.
        QVERIFY(f.w.command_line->input->text().isEmpty());
        // Command words never reach the tool; texts that are not commands do, unchanged.
        const bool command = message == "-" || message.startsWith("Rien") || message.startsWith("Zoom")
                             || message.startsWith("Outil");
        // A row counts as a command when it has no message or its message starts with Rien, Zoom
        // or Outil. Every other row expects the trimmed text to reach the selection tool; that
        // tool refuses it (takes is false), so the window prints its own message.
        QCOMPARE(f.tool("selection")->received, command ? QStringList() : QStringList{text.trimmed()});
    }

    // rotate is the only tool built to take texts, so after RO the values go to it instead of
    // being ignored.
    void a_waiting_tool_takes_values()
    {
        Fixture f;
        f.enter("ro");
        QCOMPARE(f.w.active_tool.value_or("?"), QString("rotate"));
        f.w.print_msg("-");
        f.enter("5");
        // The trailing blank is trimmed before the tool sees "12,5".
        f.enter("12,5 ");
        QCOMPARE(f.tool("rotate")->received, QStringList({"5", "12,5"}));
        // Values the tool took print nothing, so "-" stays the last message.
        QCOMPARE(f.w.last_message(), QString("-"));
        // Command names win over the waiting tool.
        f.enter("C");
        QCOMPARE(f.w.active_tool.value_or("?"), QString("circle"));
        // C switches to circle; rotate still holds only its two earlier values.
        QCOMPARE(f.tool("rotate")->received.size(), 2);
    }

    void undo_and_redo_words_use_the_history()
    {
        Fixture f;
        // The line is added to the document, then registered as an AddEntityCommand, so undo and
        // redo reach it through the history.
        dxf::Entity* line = f.w.document->add_line({0, 0}, {5, 5});
        f.w.history_manager->add_command(std::make_unique<AddEntityCommand>(f.w.document, line, "Ligne"));
        f.enter("undo");
        QVERIFY(!f.w.document->modelspace().contains(line));
        f.enter("redo");
        QVERIFY(f.w.document->modelspace().contains(line));
    }

    void erase_word_deletes_the_selection_in_one_step()
    {
        Fixture f;
        std::vector<dxf::Entity*> lines;
        // Three lines, each with its own history entry, so the undo stack starts at three.
        for (int i = 0; i < 3; ++i) {
            lines.push_back(f.w.document->add_line({0, double(i)}, {10, double(i)}));
            f.w.history_manager->add_command(std::make_unique<AddEntityCommand>(f.w.document, lines.back(), "Ligne"));
        }
        // E with an empty selection adds no history entry.
        f.enter("e");   // nothing selected: nothing happens
        QCOMPARE(f.w.history_manager->undo_stack.size(), std::size_t(3));

        f.w.canvas->items_map.at(lines[0])->setSelected(true);
        f.w.canvas->items_map.at(lines[2])->setSelected(true);
        // With two lines selected, EL still only switches to ellipse and deletes nothing.
        f.enter("el");
        QCOMPARE(f.w.document->modelspace().entities().size(), std::size_t(3));
        f.w.set_active_tool("selection");
        // Both selected lines are deleted as one history entry labelled Suppression multiple, and
        // their canvas items leave items_map.
        f.enter("E");
        QCOMPARE(f.w.document->modelspace().entities(), std::vector<dxf::Entity*>{lines[1]});
        QVERIFY(!f.w.canvas->items_map.count(lines[0]) && !f.w.canvas->items_map.count(lines[2]));
        QCOMPARE(f.w.history_manager->undo_label(), QString("Suppression multiple"));
        // Three adds plus one delete.
        QCOMPARE(f.w.history_manager->undo_stack.size(), std::size_t(4));
        // One undo brings back both lines and their canvas items.
        f.enter("u");
        QCOMPARE(f.w.document->modelspace().entities().size(), std::size_t(3));
        QVERIFY(f.w.canvas->items_map.count(lines[0]) && f.w.canvas->items_map.count(lines[2]));

        // The Delete key on the canvas takes the same road.
        f.w.canvas->items_map.at(lines[1])->setSelected(true);
        // Delete is sent to the canvas itself, with the middle line selected.
        QTest::keyClick(f.w.canvas, Qt::Key_Delete);
        QVERIFY(!f.w.document->modelspace().contains(lines[1]));
        QCOMPARE(f.w.history_manager->undo_label(), QString("Suppression multiple"));
    }

    // A blank-only entry is neither echoed to the log nor added to the recall list `entered`.
    void blank_entry_does_nothing()
    {
        Fixture f;
        const QString before = f.log();
        f.enter("   ");
        QCOMPARE(f.log(), before);
        QVERIFY(f.w.command_line->entered.isEmpty());
    }

    void recall_walks_the_entered_texts()
    {
        Fixture f;
        QLineEdit* input = f.w.command_line->input;
        // Up with nothing entered yet leaves the entry empty.
        QTest::keyClick(input, Qt::Key_Up);
        QCOMPARE(input->text(), QString());
        for (const char* t : {"l", "c", "12,3"}) f.enter(t);
        // Up stops at the oldest text, so a second Up on l keeps l. Down past the newest gives an
        // empty entry and stays there. Up from that end starts again at the newest.
        const QList<std::pair<Qt::Key, QString>> steps = {
            {Qt::Key_Up, "12,3"}, {Qt::Key_Up, "c"}, {Qt::Key_Up, "l"}, {Qt::Key_Up, "l"},
            {Qt::Key_Down, "c"}, {Qt::Key_Down, "12,3"}, {Qt::Key_Down, ""}, {Qt::Key_Down, ""},
            {Qt::Key_Up, "12,3"},
        };
        for (const auto& [key, expected] : steps) {
            QTest::keyClick(input, key);
            QCOMPARE(input->text(), expected);
        }
        // A new entry puts the recall back after the newest text.
        f.enter("ze");
        // The recall starts from ze, not from where the earlier walk left off.
        QTest::keyClick(input, Qt::Key_Up);
        QCOMPARE(input->text(), QString("ze"));
    }

    void escape_clears_and_returns_to_selection()
    {
        Fixture f;
        // Shown and active, so focus and the window-wide shortcut behave as in a real session.
        f.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.w));
        f.w.set_active_tool("line");
        // A window-wide Escape shortcut does not keep the entry from clearing itself.
        auto* shortcut = new QAction(&f.w);
        shortcut->setShortcut(Qt::Key_Escape);
        connect(shortcut, &QAction::triggered, f.w.canvas, &Canvas::escape);
        f.w.addAction(shortcut);
        f.w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.w));
        QLineEdit* input = f.w.command_line->input;
        input->setFocus();
        // Half-typed coordinates; Escape must clear them, return to selection and give focus to
        // the canvas.
        input->setText("12,");
        QTest::keyClick(input, Qt::Key_Escape);
        QCOMPARE(input->text(), QString());
        QCOMPARE(f.w.active_tool.value_or("?"), QString("selection"));
        QCOMPARE(QApplication::focusWidget(), f.w.canvas);
    }

    void drawing_shortcuts_from_an_empty_entry()
    {
        Fixture f;
        f.w.show();
        f.w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.w));
        // The test emits entity_added itself for each of the two lines it adds.
        for (double y : {0.0, 5.0}) emit f.w.document->entity_added(f.w.document->add_line({0, y}, {10, y}));
        QLineEdit* input = f.w.command_line->input;
        input->setFocus();
        // With text, Ctrl+A is the entry's own.
        input->setText("12,5");
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(input->selectedText(), QString("12,5"));
        QVERIFY(f.w.canvas->selected_entities().empty());
        // Empty, it selects the drawing.
        input->clear();
        QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
        // Both lines are selected and focus stays in the entry.
        QCOMPARE(f.w.canvas->selected_entities().size(), std::size_t(2));
        QCOMPARE(QApplication::focusWidget(), input);
    }

    void keys_typed_on_the_canvas_land_in_the_entry()
    {
        Fixture f;
        f.w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.w));
        // The canvas has focus, so the first key is typed there.
        f.w.canvas->setFocus();
        QTest::keyClicks(f.w.canvas, "e");
        // Sent to whichever widget has focus now, which the e has already moved to the entry.
        QTest::keyClicks(QApplication::focusWidget(), "l");
        QCOMPARE(f.w.command_line->input->text(), QString("el"));
        QCOMPARE(QApplication::focusWidget(), f.w.command_line->input);
        // Return runs EL from the entry and then hands focus back to the canvas.
        QTest::keyClick(f.w.command_line->input, Qt::Key_Return);
        QCOMPARE(f.w.active_tool.value_or("?"), QString("ellipse"));
        QCOMPARE(QApplication::focusWidget(), f.w.canvas);
    }

    void messages_go_to_the_log()
    {
        Fixture f;
        // Each print_msg becomes its own log line; last_message gives the newest one.
        f.w.print_msg("premier");
        f.w.print_msg("second");
        QVERIFY(f.log().endsWith("premier\nsecond"));
        QCOMPARE(f.w.last_message(), QString("second"));
        QCOMPARE(f.w.command_line->input->placeholderText(),
                 QString::fromUtf8("Commande (L=Ligne, C=Cercle, R=Rect, P=Polyligne, O=Offset, ZE=Zoom, ? = aide) "
                                   "ou coordonnées x,y"));
        // The command line is the widget held by the command dock.
        QCOMPARE(f.w.command_dock->widget(), f.w.command_line);
    }

    void new_and_save_words()
    {
        Fixture f;
        QTemporaryDir dir;
        const QString path = dir.filePath("plan.dxf");
        // A path is already set, so enregistrer saves there with no file dialog.
        f.w.dxf_handler->current_filepath = path;
        f.w.document->add_line({0, 0}, {1, 1});
        f.enter("enregistrer");
        QCOMPARE(f.w.last_message(), QString::fromUtf8("Fichier DXF enregistré : ") + path);
        QVERIFY(QFile::exists(path));
        // A command after the save: the drawing is modified again, and the question comes.
        f.w.history_manager->add_command(std::make_unique<Command>());
        // ModalScript answers the unsaved-changes box with Discard; finished() confirms the box
        // was shown and answered.
        test::ModalScript discard;
        discard.box(QMessageBox::Discard);
        f.enter("nouveau");
        QVERIFY(discard.finished());
        QCOMPARE(f.w.last_message(), QString("Nouveau dessin."));
        // Nouveau clears the file path, the undo history and every entity.
        QVERIFY(!f.w.dxf_handler->current_filepath);
        QVERIFY(!f.w.history_manager->can_undo());
        QVERIFY(f.w.document->modelspace().entities().empty());
    }

    void new_refused_keeps_the_drawing()
    {
        Fixture f;
        f.w.show();
        f.w.document->add_line({0, 0}, {1, 1});
        f.w.document->set_modified(true);
        // The zero-delay timer fires inside the box's modal loop and presses Cancel.
        QTimer::singleShot(0, this, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            box->button(QMessageBox::Cancel)->click();
        });
        f.w.print_msg("-");
        f.enter("new");
        // Refusing prints nothing and keeps the one line.
        QCOMPARE(f.w.last_message(), QString("-"));
        QCOMPARE(f.w.document->modelspace().entities().size(), std::size_t(1));
    }

    void open_word_reports_unreadable_files()
    {
        Fixture f;
        f.w.show();
        QTemporaryDir dir;
        const QString bad = dir.filePath("abime.dxf");
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // An entity section whose LINE coordinate value is not a number, so reading the file
        // fails.
        file.write("0\nSECTION\n2\nENTITIES\n0\nLINE\n10\npas un nombre\n");
        file.close();
        dxf::Entity* kept = f.w.document->add_line({0, 0}, {1, 1});
        // Marked unmodified, so opening goes straight to the file dialog without an
        // unsaved-changes question.
        f.w.document->set_modified(false);

        QString dialog_title, dialog_filter, box_title, box_text;
        // The first timer reads the file dialog's title and filters. It then arms a second timer
        // for the error box that follows, picks the bad file and accepts.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog_title = dialog->windowTitle();
            dialog_filter = dialog->nameFilters().join(";");
            QTimer::singleShot(0, this, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                box_title = box->windowTitle();
                box_text = box->text();
                box->accept();
            });
            dialog->selectFile(bad);
            static_cast<QDialog*>(dialog)->accept();
        });
        f.enter("ouvrir");
        QCOMPARE(dialog_title, QString("Ouvrir DXF"));
        QCOMPARE(dialog_filter, QString("Fichiers DXF (*.dxf)"));
        QCOMPARE(box_title, QString("Ouverture impossible"));
        // The box text carries some detail after the fixed prefix.
        QVERIFY(box_text.startsWith("Impossible de lire le fichier :\n"));
        QVERIFY(box_text.size() > QString("Impossible de lire le fichier :\n").size());
        // The failed open leaves the current drawing in place and still sets no file path.
        QVERIFY(f.w.document->modelspace().contains(kept));
        QVERIFY(!f.w.dxf_handler->current_filepath);
    }
};

KORVEL_TEST_MAIN(TestCommandLine)

}  // namespace test_command_line

#include "test_command_line.moc"
