/*
 * Builds the main window and wires the document, canvas, docks, tools and status bar together,
 * then carries out file, history and tool actions. The document's signals drive the refreshes: a
 * load rebuilds the layers, the library, the unit marks and the title, while layer and unit
 * changes update the panels and the canvas. Reading and writing run under a progress dialog and a
 * DXFHandler::Hold, and their exceptions become message boxes, so the drawing on screen and the
 * file path stay as they were. set_active_tool keeps active_tool, current_tool and last_command in
 * step and refreshes the check marks. Autosave copies left by an earlier session are offered once
 * the window is shown.
 */
#include "main_window.h"

#include "array_dialog.h"
#include "busy_progress.h"
#include "view/canvas.h"
#include "command_line.h"
#include "layer_panel.h"
#include "library_panel.h"
#include "property_panel.h"
#include "recent_files.h"
#include "status_bar.h"
#include "stylesheet.h"
#include "tool_panel.h"
#include "view/theme.h"

#include "core/document.h"
#include "core/history.h"
#include "core/settings.h"
#include "file_io/dxf_handler.h"
#include "tools/base_tool.h"
#include "tools/tool_table.h"
#include "tools/transform_tools.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDockWidget>
#include <QKeyEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>

#include <cmath>

namespace korvel {

namespace {

QString icon_path()
{
    // The icon beside the executable is preferred; otherwise the bare name is resolved against the
    // working directory, and the constructor sets an icon only when that file exists.
    const QString beside = QCoreApplication::applicationDirPath() + "/icon.ico";
    return QFileInfo::exists(beside) ? beside : QStringLiteral("icon.ico");
}

// Holds back the canvas's painting while a drawing is replaced: the progress dialog lets the
// event loop run, and a half-built scene is neither worth painting nor meant to be seen.
class PaintHold : public QObject {
public:
    // The filter lives exactly as long as the hold; the destructor's update asks for one paint of
    // whatever was built, because the paints dropped meanwhile are not replayed.
    explicit PaintHold(QWidget* widget) : widget_(widget) { widget_->installEventFilter(this); }
    ~PaintHold() override
    {
        widget_->removeEventFilter(this);
        widget_->update();
    }

protected:
    // Returning true consumes the event, so every paint during the hold is dropped while all other
    // events still reach the widget.
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Paint; }

private:
    QWidget* widget_;
};

// The stored interval may be a fraction of a minute (set by hand); what is not a number at all
// counts as the default.
double autosave_minutes()
{
    // "0.5" gives 30 seconds of interval; "abc", "inf" or "nan" give 5. Callers start the autosave
    // only when the result is above zero.
    bool ok = false;
    const double minutes = settings::get("file/autosave_minutes").toDouble(&ok);
    return ok && std::isfinite(minutes) ? minutes : 5.0;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent)
{
    setWindowTitle(APP_NAME);
    resize(1400, 900);
    // The stored theme is made current before any widget exists; "light" when none is stored.
    theme::set_current(QSettings().value("canvas/theme", "light").toString());

    document = new Document(this);
    // The history belongs to the document; its change callback keeps the undo and redo actions in
    // step, and refresh_undo_redo returns early until the menus have made them.
    history_manager = &document->history();
    history_manager->on_change = [this] { refresh_undo_redo(); };
    if (const QString icon = icon_path(); QFileInfo::exists(icon)) setWindowIcon(QIcon(icon));

    connect(document, &Document::document_loaded, this, &MainWindow::on_document_loaded);
    connect(document, &Document::modified_changed, this, &MainWindow::refresh_title);
    connect(document, &Document::layers_changed, this, &MainWindow::on_layers_changed);
    connect(document, &Document::units_changed, this, &MainWindow::on_units_changed);

    setStyleSheet(DARK_STYLESHEET);
    tool_actions.clear();
    dxf_handler = new DXFHandler(document, this);
    connect(dxf_handler, &DXFHandler::autosave_failed, this, &MainWindow::print_msg);

    canvas = new Canvas(document, this);
    canvas->set_shell(this);
    connect(canvas, &Canvas::selection_changed, this, &MainWindow::on_selection_changed);
    setCentralWidget(canvas);
    // Files dropped on the drawing are the window's to open: the canvas takes none itself.
    canvas->setAcceptDrops(false);
    setAcceptDrops(true);

    // The order matters: tools need the canvas, menus and the toolbar need the tools, and the
    // first set_active_tool needs all of them.
    create_docks();
    // Once the command line exists, which tells why the autosave cannot start.
    if (autosave_minutes() > 0) start_autosave_from_settings();
    create_tools();
    create_menus();
    create_toolbar();

    // With current_tool null, set_active_tool takes the full switching path and activates the
    // selection tool; selection is never stored as last_command.
    active_tool.reset();
    active_sub_mode.reset();
    last_command.reset();
    current_tool = nullptr;
    set_active_tool("selection");

    // The status bar only exists after the first tool switch, which is why refresh_drawing_aids
    // checks it for null.
    status_bar = new StatusBar(this);
    setStatusBar(status_bar);
    connect(canvas, &Canvas::mouse_moved, status_bar, &StatusBar::update_coordinates);
    connect(canvas, &Canvas::status_info, status_bar, &StatusBar::set_info);
    connect(status_bar, &StatusBar::aid_toggled, this, &MainWindow::refresh_drawing_aids);
    refresh_layers();
    refresh_undo_redo();
    // Once the window is on screen: the question then shows over it, and a recovered drawing is
    // zoomed in the window's real size.
    QTimer::singleShot(0, this, &MainWindow::offer_recovery);
    refresh_title();
    tell_library_problem();
    restore_window_state();
}

MainWindow::~MainWindow() = default;

void MainWindow::create_docks()
{
    // Each dock gets an object name, which Qt's saving and restoring of window state uses to find
    // it; without DockWidgetClosable the docks can be moved and floated but not closed.
    auto dock = [this](const QString& title, const char* name, Qt::DockWidgetArea area, QWidget* content = nullptr) {
        auto* d = new QDockWidget(title, this);
        d->setObjectName(name);
        d->setWidget(content ? content : new QWidget(d));
        d->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
        addDockWidget(area, d);
        return d;
    };
    property_editor = new PropertyEditor(this);
    property_dock = dock(QString::fromUtf8("Propriétés"), "property_dock", Qt::RightDockWidgetArea, property_editor);
    layer_panel = new LayerPanel(this);
    layer_dock = dock("Calques", "layer_dock", Qt::RightDockWidgetArea, layer_panel);
    library_panel = new LibraryPanel(this);
    library_dock = dock(QString::fromUtf8("Bibliothèque"), "library_dock", Qt::RightDockWidgetArea, library_panel);
    // Library and layers share one tabbed area, with the layers tab shown first.
    tabifyDockWidget(library_dock, layer_dock);
    layer_dock->raise();
    // Made without a parent; setWidget in the dock helper reparents it. Its main_window is set
    // before any message can reach it.
    command_line = new CommandLine;
    command_line->main_window = this;
    command_dock = dock("Ligne de commande", "command_dock", Qt::BottomDockWidgetArea, command_line);
    tool_panel = new ToolPanel(this);
    tool_dock = dock("Outils", "tool_dock", Qt::LeftDockWidgetArea, tool_panel);
    property_dock->widget()->setMinimumWidth(240);
    command_dock->widget()->setMinimumHeight(90);
}

void MainWindow::create_tools()
{
    // Entries without a make function get no tool. tools.at("array") throws std::out_of_range when
    // the table has no "array" entry.
    for (const ToolInfo& tool : tool_table())
        if (tool.make) tools[QString::fromUtf8(tool.name)] = tool.make(canvas);
    if (auto* array = dynamic_cast<ArrayTool*>(tools.at("array").get()))
        array->ask_parameters = [this] { return ask_array_parameters(this); };
}

void MainWindow::print_msg(const QString& text)
{
    // The message is remembered even before the command line exists.
    last_message_ = text;
    if (command_line) command_line->print_msg(text);
}

bool MainWindow::append_to_command_line(const QString& text)
{
    if (!command_line) return false;
    // Focus moves to the input so the next keys type there; the text is appended, not replaced.
    command_line->input->setFocus();
    command_line->input->setText(command_line->input->text() + text);
    return true;
}

bool MainWindow::handle_window_key(const QKeyEvent& event)
{
    // Every QAction child is scanned for one whose shortcuts include the key, and the first
    // enabled one is triggered. A disabled undo or redo still runs, so an empty history prints
    // "Rien à annuler." instead of staying silent; other disabled actions are skipped and the
    // search goes on. False lets the caller handle the key.
    const QKeySequence key(event.keyCombination());
    for (QAction* action : findChildren<QAction*>()) {
        if (!action->shortcuts().contains(key)) continue;
        if (action->isEnabled()) {
            action->trigger();
            return true;
        }
        if (action == action_undo || action == action_redo) {
            action == action_undo ? undo() : redo();
            return true;
        }
    }
    return false;
}

void MainWindow::set_active_tool(const QString& tool_name, const std::optional<QString>& sub_mode)
{
    const auto it = tools.find(tool_name);
    if (it == tools.end()) {
        print_msg("Outil inconnu : " + tool_name);
        return;
    }
    BaseTool* tool = it->second.get();
    // Choosing the active tool again only changes its sub mode, without deactivating and
    // reactivating it; with no sub mode it just refreshes the marks.
    if (active_tool == tool_name && current_tool == tool) {
        if (sub_mode) {
            tool->set_sub_mode(*sub_mode);
            active_sub_mode = sub_mode;
        }
        update_check_marks();
        return;
    }
    // The old tool is deactivated before the canvas receives the new one; the canvas gets the tool
    // before the sub mode is set and before it is activated. Switching without a sub mode clears
    // active_sub_mode.
    if (current_tool) current_tool->deactivate();
    active_tool = tool_name;
    active_sub_mode = sub_mode;
    current_tool = tool;
    // After "line" with sub mode "x" and then "selection", repeat_last_command brings back
    // ("line", "x").
    if (tool_name != "selection") last_command = std::make_pair(tool_name, sub_mode);
    canvas->set_tool(tool);
    if (sub_mode) tool->set_sub_mode(*sub_mode);
    tool->activate();
    update_check_marks();
    canvas->setFocus();
}


void MainWindow::update_check_marks()
{
    for (auto& [name, actions] : tool_actions)
        for (QAction* a : actions) a->setChecked(active_tool && name == *active_tool);
    if (tool_panel) tool_panel->set_active(active_tool.value_or(QString()), active_sub_mode);
}

void MainWindow::repeat_last_command()
{
    if (last_command) set_active_tool(last_command->first, last_command->second);
}

void MainWindow::toggle_aid(DrawingAid aid, bool on)
{
    set_aid(*canvas, aid, on);
    refresh_drawing_aids();
}

void MainWindow::refresh_drawing_aids()
{
    for (auto& [aid, action] : aid_actions) action->setChecked(aid_state(*canvas, aid));
    if (status_bar) status_bar->refresh();
}

void MainWindow::undo()
{
    step_history(&HistoryManager::undo, QString::fromUtf8("Rien à annuler."), QStringLiteral("Annulation impossible"));
}

void MainWindow::redo()
{
    step_history(&HistoryManager::redo, QString::fromUtf8("Rien à rétablir."),
                 QString::fromUtf8("Rétablissement impossible"));
}

// A command that fails half way has left its stack; the error is told instead of ending the
// program from inside an event handler.
void MainWindow::step_history(bool (HistoryManager::*step)(), const QString& nothing, const QString& failure)
{
    try {
        // The member pointer picks undo or redo; false means there was nothing to step.
        if (!(history_manager->*step)()) print_msg(nothing);
    } catch (const std::exception& e) {
        // The actions are refreshed so their state and labels match the stacks as the failure left
        // them.
        refresh_undo_redo();
        print_msg(failure + " : " + QString::fromUtf8(e.what()));
    }
}

void MainWindow::refresh_undo_redo()
{
    if (!action_undo || !action_redo) return;
    const auto with_label = [](QString text, const QString& label) {
        // An empty label gives "Annuler"; a label "Déplacer" gives "Annuler Déplacer".
        return label.isEmpty() ? text : text + ' ' + label;
    };
    action_undo->setEnabled(history_manager->can_undo());
    action_redo->setEnabled(history_manager->can_redo());
    action_undo->setText(with_label("Annuler", history_manager->undo_label()));
    action_redo->setText(with_label(QString::fromUtf8("Rétablir"), history_manager->redo_label()));
}

void MainWindow::on_selection_changed(const std::vector<dxf::Entity*>& entities)
{
    property_editor->set_properties(entities);
    // An empty selection still clears the property editor but prints nothing.
    if (!entities.empty())
        print_msg(QString::number(entities.size()) + QString::fromUtf8(" objet(s) sélectionné(s)"));
}

void MainWindow::refresh_layers()
{
    if (layer_panel) layer_panel->refresh_layers();
    if (property_editor) property_editor->refresh_layers();
}

void MainWindow::apply_preferences()
{
    canvas->apply_snap_settings();
    canvas->viewport()->update();
    refresh_drawing_aids();
    // A positive interval restarts the autosave with the new value; zero or less stops it.
    if (autosave_minutes() > 0) start_autosave_from_settings();
    else dxf_handler->stop_autosave();
    print_msg(QString::fromUtf8("Préférences appliquées."));
}

void MainWindow::set_canvas_theme(const QString& name)
{
    canvas->set_theme(name);
    canvas->update_styles();
    refresh_layers();
    property_editor->refresh_theme();
    const QString current = theme::current_name();
    if (theme_group)
        for (QAction* a : theme_group->actions()) a->setChecked(a->data().toString() == current);
    // What is stored is the theme that became current, read back after set_theme, not the name
    // that was asked for.
    QSettings().setValue("canvas/theme", current);
    print_msg("Fond de plan : " + theme::label(current.toStdString()));
}

void MainWindow::refresh_title()
{
    const auto& path = dxf_handler->current_filepath;
    const QString base = path ? QFileInfo(*path).fileName() : QStringLiteral("Sans titre");
    // With a path and unsaved changes the title reads "plan.dxf* — " followed by the application
    // name; without a path the name is "Sans titre".
    setWindowTitle(base + (document->modified() ? "*" : "") + QString::fromUtf8(" — ") + APP_NAME);
}

void MainWindow::on_document_loaded()
{
    refresh_layers();
    if (library_panel) library_panel->refresh();
    set_active_tool("selection");
    if (unit_group)
        for (QAction* a : unit_group->actions()) a->setChecked(a->data().toInt() == document->units());
    if (status_bar) status_bar->refresh();
    refresh_title();
    print_msg(QString::fromUtf8("Document chargé."));
    tell_library_problem();
}

void MainWindow::on_layers_changed()
{
    refresh_layers();
    canvas->on_layers_changed();
}

void MainWindow::on_units_changed()
{
    if (unit_group)
        for (QAction* a : unit_group->actions()) a->setChecked(a->data().toInt() == document->units());
    if (status_bar) status_bar->refresh();
    canvas->viewport()->update();
    print_msg(QString::fromUtf8("Unité du dessin : ") + document->unit_label());
}

void MainWindow::start_autosave_from_settings()
{
    dxf_handler->start_autosave(autosave_minutes() * 60.0);
}

bool MainWindow::write_to(const QString& path)
{
    try {
        // The progress dialog and the hold last only for the try block. When saving fails, the
        // path, the recent files and the title are left unchanged and false is returned.
        BusyProgress busy(this, "Enregistrement du dessin...");
        const DXFHandler::Hold hold(*dxf_handler);
        document->save_dxf(path, settings::get_text("file/dxf_version"), busy.callback());
    } catch (const std::exception& e) {
        report_failure("Enregistrement impossible", "Impossible d'enregistrer le fichier :", e);
        return false;
    }
    dxf_handler->current_filepath = path;
    recent_files::remember(path);
    refresh_title();
    print_msg(QString::fromUtf8("Fichier DXF enregistré : ") + path);
    return true;
}

void MainWindow::report_failure(const QString& title, const QString& lead, const std::exception& error)
{
    QMessageBox::critical(this, title, lead + "\n" + QString::fromUtf8(error.what()));
}

// Reads a file into the document with the wait cursor and progress; the drawing on screen stays
// until the file has been read completely, and stays when it cannot be (the box `title` says why
// under `lead`).
bool MainWindow::load_with_progress(const QString& path, const QString& title, const QString& lead)
{
    try {
        read_with_progress(path);
    } catch (const std::exception& e) {
        report_failure(title, lead, e);
        return false;
    }
    return true;
}

void MainWindow::read_with_progress(const QString& path)
{
    BusyProgress busy(this, "Lecture du fichier...");
    const DXFHandler::Hold hold(*dxf_handler);
    const PaintHold no_paint(canvas->viewport());
    // The stage label is set on the first call only. The lambda holds busy by reference; Restore
    // is declared last, so it is destroyed first, clearing the callback before the paint hold
    // repaints and before busy goes away, on success and on exception alike.
    canvas->build_progress = [&busy, started = false](double fraction) mutable {
        if (!started) busy.set_stage(QString::fromUtf8("Préparation de l'affichage..."));
        started = true;
        busy.step(fraction);
    };
    struct Restore {
        Canvas* canvas;
        ~Restore() { canvas->build_progress = nullptr; }
    } restore{canvas};
    // The pictures of the drawing's images are looked for beside it; a file that cannot be read
    // leaves the drawing shown, and its folder, as they were.
    const QString former = canvas->drawing_folder;
    // The folder is set before loading because the images are looked for while the file is read;
    // on failure it is restored and the exception goes on to load_with_progress.
    canvas->drawing_folder = QFileInfo(path).absolutePath();
    try {
        document->load_dxf(path, busy.callback());
    } catch (...) {
        canvas->drawing_folder = former;
        throw;
    }
}

void MainWindow::action_new()
{
    if (!confirm_discard_changes()) return;
    // Path and image folder are cleared, so the next save asks for a name and images are not
    // looked for in the old folder.
    dxf_handler->current_filepath.reset();
    canvas->drawing_folder.clear();
    document->new_document();
    print_msg("Nouveau dessin.");
}

void MainWindow::action_open_dxf()
{
    if (!confirm_discard_changes()) return;
    const QString path = QFileDialog::getOpenFileName(this, "Ouvrir DXF", recent_files::last_folder(), "Fichiers DXF (*.dxf)");
    if (!path.isEmpty()) open_path(path);
}

bool MainWindow::open_path(const QString& path)
{
    // The path is adopted only after a complete read; a failed read keeps the former path and
    // drawing.
    if (!load_with_progress(path, "Ouverture impossible", "Impossible de lire le fichier :")) return false;
    dxf_handler->current_filepath = path;
    recent_files::remember(path);
    refresh_title();
    canvas->zoom_extents();
    if (document->upgraded_from())
        print_msg(QString::fromUtf8("Fichier DXF R12 : converti en R2000 pour pouvoir y dessiner. "
                                    "L'enregistrement suit la version choisie dans les Préférences."));
    return true;
}

bool MainWindow::action_save_dxf()
{
    // A drawing never saved, or recovered, has no path, so saving asks for one.
    if (!dxf_handler->current_filepath) return action_save_dxf_as();
    return write_to(*dxf_handler->current_filepath);
}

bool MainWindow::action_save_dxf_as()
{
    // Starts on the open file, as a copy is most often saved beside it.
    QString path = QFileDialog::getSaveFileName(this, "Enregistrer DXF",
                                                dxf_handler->current_filepath.value_or(recent_files::last_folder()),
                                                "Fichiers DXF (*.dxf)");
    if (path.isEmpty()) return false;
    // The check ignores case: "Plan.DXF" is kept, "plan" becomes "plan.dxf".
    if (!path.toLower().endsWith(".dxf")) path += ".dxf";
    return write_to(path);
}

void MainWindow::offer_recovery()
{
    Orphans orphans = dxf_handler->claim_orphans();
    // A problem in claiming the copies stops the whole offer before any question is asked.
    if (orphans.problem) {
        print_msg(QString::fromUtf8("Récupération impossible : ") + *orphans.problem + ".");
        return;
    }
    for (OrphanCopy& copy : orphans.copies) {
        const QDateTime& when = copy.written;
        // A copy without a valid write time is skipped without asking.
        if (!when.isValid()) continue;
        const auto answer = QMessageBox::question(
            this, QString::fromUtf8("Récupération"),
            "Une sauvegarde automatique du " + when.toString("dd/MM/yyyy") + QString::fromUtf8(" à ") +
                when.toString("HH:mm") + QString::fromUtf8(" a été trouvée.\nVoulez-vous la récupérer ?"),
            QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes) continue;
        // An unreadable copy shows its box and the next copy is offered.
        if (!load_with_progress(copy.path, QString::fromUtf8("Récupération impossible"),
                                "Impossible de relire la sauvegarde :"))
            continue;
        // The recovered drawing has no path and is marked modified, so closing asks before it is
        // lost; the handler then adopts the copy.
        dxf_handler->current_filepath.reset();
        document->set_modified(true);
        refresh_title();
        canvas->zoom_extents();
        dxf_handler->adopt(std::move(copy));
        print_msg(QString::fromUtf8("Sauvegarde automatique récupérée."));
        // One drawing per window: the other copies wait for a later start.
        if (const std::size_t others = orphans.copies.size() - 1)
            print_msg(QString::fromUtf8("%1 autre(s) sauvegarde(s) proposée(s) au prochain démarrage.").arg(others));
        return;
    }
}

bool MainWindow::confirm_discard_changes()
{
    if (!document->modified()) return true;
    const auto answer = QMessageBox::question(
        this, QString::fromUtf8("Modifications non enregistrées"),
        QString::fromUtf8("Le dessin a été modifié. Voulez-vous l'enregistrer ?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    // Saving can fail or be cancelled in the save dialog; false then stops the new, open or close
    // that asked.
    if (answer == QMessageBox::Save) return action_save_dxf();
    return answer == QMessageBox::Discard;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!confirm_discard_changes()) {
        event->ignore();
        return;
    }
    // Reached only once the close is confirmed; a cancelled close keeps the autosave running.
    dxf_handler->stop_autosave(true);
    save_window_state();
    event->accept();
}

}  // namespace korvel
