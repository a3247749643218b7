// The main window: owns the document, the canvas, the docks and the tool registry; makes a
// tool active by name, keeps the title and the undo/redo actions up to date, and turns the
// document's signals into refreshes.
#pragma once

#include "view/view_shell.h"

#include "core/clipboard.h"

#include <QMainWindow>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QActionGroup;
class QComboBox;
class QDockWidget;
class QMenu;
class QToolBar;
class QUrl;

namespace dxf { class Entity; }

namespace korvel {

class BaseTool;
class Canvas;
class CommandLine;
class DXFHandler;
class Document;
class HistoryManager;
class LayerPanel;
class LibraryPanel;
class PropertyEditor;
class StatusBar;
class ToolPanel;
enum class DrawingAid;

inline constexpr const char* APP_NAME = "Korvel - Application CAO 2D";

class MainWindow : public QMainWindow, public ViewShell {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    Document* document = nullptr;
    // The document's history.
    HistoryManager* history_manager = nullptr;
    Canvas* canvas = nullptr;
    CommandLine* command_line = nullptr;
    StatusBar* status_bar = nullptr;
    // Keeps the open file's path (`current_filepath`) and the autosave.
    DXFHandler* dxf_handler = nullptr;

    QDockWidget* property_dock = nullptr;
    QDockWidget* layer_dock = nullptr;
    QDockWidget* library_dock = nullptr;
    QDockWidget* command_dock = nullptr;
    QDockWidget* tool_dock = nullptr;
    LayerPanel* layer_panel = nullptr;
    LibraryPanel* library_panel = nullptr;
    PropertyEditor* property_editor = nullptr;
    ToolPanel* tool_panel = nullptr;

    std::map<QString, std::unique_ptr<BaseTool>> tools;
    std::optional<QString> active_tool;
    std::optional<QString> active_sub_mode;
    BaseTool* current_tool = nullptr;
    std::optional<std::pair<QString, std::optional<QString>>> last_command;
    std::map<QString, std::vector<QAction*>> tool_actions;

    QAction* action_undo = nullptr;
    QAction* action_redo = nullptr;
    QActionGroup* theme_group = nullptr;
    QActionGroup* unit_group = nullptr;
    QComboBox* active_layer_combo = nullptr;
    QToolBar* main_toolbar = nullptr;
    // The window's own Escape action, in no menu.
    QAction* action_escape = nullptr;
    // The View menu's drawing-aid entries (F7, F9, F3, F8, F11) and the axes entry.
    std::map<DrawingAid, QAction*> aid_actions;
    QAction* action_show_axes = nullptr;

    void set_active_tool(const QString& tool_name, const std::optional<QString>& sub_mode);
    void set_active_tool(const QString& tool_name) override { set_active_tool(tool_name, std::nullopt); }
    void repeat_last_command() override;
    void undo();
    void redo();
    void refresh_undo_redo();
    void on_selection_changed(const std::vector<dxf::Entity*>& entities);
    void refresh_layers();
    void apply_preferences();
    void set_canvas_theme(const QString& name);
    void refresh_title();
    bool confirm_discard_changes();

    void action_new();
    void action_open_dxf();
    // Reads a chosen file into the drawing (no question asked); false, after telling the user,
    // when it cannot be read.
    bool open_path(const QString& path);
    bool action_save_dxf();
    bool action_save_dxf_as();
    // The File menu's recent files (desktop_actions.cpp): a file that is gone is told and leaves
    // the list.
    void open_recent(const QString& path);
    QMenu* recent_menu = nullptr;
    // Files dropped on the window: the first DXF file is opened (after the question about unsaved
    // changes), else the first image becomes the underlay. False when none was taken.
    bool open_dropped(const QList<QUrl>& urls);
    // The Insert menu's underlay entries.
    void action_load_underlay();
    bool load_underlay(const QString& path);
    void action_clear_underlay();
    void action_preferences();
    // Offers, newest first, the recovery copies of instances that ended abnormally; the first one
    // accepted is taken into the window.
    void offer_recovery();
    void action_clear_print_area();
    void action_select_all();
    void action_show_help();
    // The Edit menu's clipboard entries (clipboard_actions.cpp).
    void action_copy();
    void action_cut();
    void action_paste();
    void action_duplicate();
    // The Insertion menu's block entries (block_actions.cpp).
    void action_create_block();
    void action_explode();
    // The personal library's problem, told once on the command line.
    void tell_library_problem();
    // The drawing clipboard, kept across new and opened drawings.
    Clipboard clipboard;
    // A View menu toggle: stores the state, switches the aid on the canvas, refreshes the status bar.
    void toggle_aid(DrawingAid aid, bool on);
    // The View menu's check marks and the status bar's buttons from the canvas's state.
    void refresh_drawing_aids();

    // The user's one-line messages, shown in the command line's log.
    void print_msg(const QString& text) override;
    QString last_message() const { return last_message_; }
    // Appends typed text to the command line's entry and gives the entry the focus.
    bool append_to_command_line(const QString& text) override;
    // The window's shortcut for the key, triggered; undo and redo also say when there is nothing
    // to undo or redo.
    bool handle_window_key(const QKeyEvent& event) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void create_docks();
    // The menu bar and the main toolbar (main_window_menus.cpp).
    void create_menus();
    void create_file_menu();
    void create_edit_menu();
    void create_view_menu();
    void create_insert_menu();
    void create_tools_menu();
    void create_toolbar();
    void create_tools();
    void fill_recent_menu();
    // The window's size, position, docks and toolbar as the user left them.
    void restore_window_state();
    void save_window_state();
    void step_history(bool (HistoryManager::*step)(), const QString& nothing, const QString& failure);
    void on_document_loaded();
    void on_layers_changed();
    void on_units_changed();
    void update_check_marks();
    bool write_to(const QString& path);
    void start_autosave_from_settings();
    bool load_with_progress(const QString& path, const QString& title, const QString& lead);
    void read_with_progress(const QString& path);
    void report_failure(const QString& title, const QString& lead, const std::exception& error);

    QString last_message_;
};

}  // namespace korvel
