// The main window's menu bar, main toolbar and the small actions behind them.
#include "main_window.h"

#include "view/canvas.h"
#include "export_dialog.h"
#include "help_text.h"
#include "icons.h"
#include "layer_panel.h"
#include "status_bar.h"
#include "view/theme.h"

#include "core/document.h"
#include "core/units.h"
#include "tools/tool_table.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDockWidget>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QToolBar>

#include <functional>
#include <string_view>

namespace korvel {

namespace {

// Pairs a submenu title with the ToolMenu value whose tools it lists. create_tools_menu walks
// TOOL_SUBMENUS in this order, so the submenus appear as Dessin, Modification, Annotation. A tool
// whose menu matches none of the three gets no entry under Outils.
struct ToolSubmenu {
    const char* title;
    ToolMenu menu;
};

constexpr ToolSubmenu TOOL_SUBMENUS[] = {
    {"Dessin", ToolMenu::drawing},
    {"Modification", ToolMenu::modification},
    {"Annotation", ToolMenu::annotation},
};

QString utf8(const char* text) { return QString::fromUtf8(text); }

// An entry whose feature the program does not have yet is shown greyed, with its shortcut, and
// does nothing.
QAction* add_entry(QMenu* menu, const QString& text, const QKeySequence& shortcut = {},
                   std::function<void()> run = {})
{
    QAction* a = menu->addAction(text);
    a->setShortcut(shortcut);
    // The lambda owns the moved function and uses the menu as its context object, so the
    // connection ends with the menu. A disabled action's shortcut does not fire either, so a
    // greyed entry's key is shown but does nothing.
    if (run) QObject::connect(a, &QAction::triggered, menu, [run = std::move(run)] { run(); });
    else a->setEnabled(false);
    return a;
}

// A tool's entry is live only once the tool is in the registry.
QAction* add_tool_entry(QMenu* menu, MainWindow* w, std::string_view name)
{
    // The name must be in the tool table; the assertion checks this in debug builds. The entry's
    // text is the table's label, not the name.
    const ToolInfo* tool = find_tool(name);
    Q_ASSERT(tool);
    const QString key = QString::fromUtf8(name);
    std::function<void()> run;
    // The registry is checked once, while the menu is built. The tools must already be registered
    // before create_menus runs, or every tool entry stays greyed for the window's whole life.
    if (w->tools.count(key)) run = [w, key] { w->set_active_tool(key); };
    return add_entry(menu, QString::fromUtf8(tool->label), {}, std::move(run));
}

}  // namespace

// The call order fixes the menu bar's order: Fichier, Édition, Affichage, Insertion, Outils, Aide.
// The view menu reads the canvas, the document and the docks, so those must exist before this
// runs.
void MainWindow::create_menus()
{
    create_file_menu();
    create_edit_menu();
    create_view_menu();
    create_insert_menu();
    create_tools_menu();
    QMenu* help = menuBar()->addMenu("Aide");
    add_entry(help, "Raccourcis et commandes...", {}, [this] { action_show_help(); });

    // Escape belongs to no menu. Adding the action to the window itself is what makes its shortcut
    // active. It sends the key to the canvas's escape.
    action_escape = new QAction(utf8("Annuler l'opération en cours"), this);
    action_escape->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(action_escape, &QAction::triggered, this, [this] { canvas->escape(); });
    addAction(action_escape);
}

void MainWindow::create_file_menu()
{
    QMenu* file = menuBar()->addMenu("Fichier");
    add_entry(file, "Nouveau", QKeySequence::New, [this] { action_new(); });
    add_entry(file, "Ouvrir DXF...", QKeySequence::Open, [this] { action_open_dxf(); });
    add_entry(file, "Enregistrer", QKeySequence::Save, [this] { action_save_dxf(); });
    add_entry(file, "Enregistrer sous...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
              [this] { action_save_dxf_as(); });
    // The submenu is rebuilt each time it is about to show, so files opened since startup appear.
    // It is also filled once here at creation.
    recent_menu = file->addMenu(utf8("Fichiers récents"));
    recent_menu->setToolTipsVisible(true);
    connect(recent_menu, &QMenu::aboutToShow, this, &MainWindow::fill_recent_menu);
    fill_recent_menu();
    file->addSeparator();
    add_tool_entry(file, this, "print_area");
    add_entry(file, "Effacer la zone d'impression", {}, [this] { action_clear_print_area(); });
    add_entry(file, "Mise en page et Export...", {}, [this] { ExportDialog(this).exec(); });
    add_entry(file, "Imprimer...", QKeySequence::Print, [this] { ExportDialog(this, true).exec(); });
    file->addSeparator();
    add_entry(file, "Quitter", QKeySequence::Quit, [this] { close(); });
}

void MainWindow::create_edit_menu()
{
    QMenu* edit = menuBar()->addMenu(utf8("Édition"));
    // Undo and redo are kept as members so refresh_undo_redo can enable them. The toolbar adds
    // these same objects, so a change shows in both places.
    action_undo = edit->addAction("Annuler", this, &MainWindow::undo);
    action_undo->setShortcut(QKeySequence::Undo);
    action_redo = edit->addAction(utf8("Rétablir"), this, &MainWindow::redo);
    // Ctrl+Y first, then the platform's own Redo keys (Ctrl+Shift+Z on most desktops).
    QList<QKeySequence> redo_keys{QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)};
    // The platform's Redo bindings are appended only when not already listed. For example, a
    // binding list of just Ctrl+Shift+Z leaves [Ctrl+Y, Ctrl+Shift+Z] unchanged, while any other
    // key is added after them.
    for (const QKeySequence& key : QKeySequence::keyBindings(QKeySequence::Redo))
        if (!redo_keys.contains(key)) redo_keys << key;
    action_redo->setShortcuts(redo_keys);
    edit->addSeparator();
    add_entry(edit, "Copier", QKeySequence::Copy, [this] { action_copy(); });
    add_entry(edit, "Couper", QKeySequence::Cut, [this] { action_cut(); });
    add_entry(edit, "Coller", QKeySequence::Paste, [this] { action_paste(); });
    add_entry(edit, "Dupliquer", QKeySequence(Qt::CTRL | Qt::Key_D), [this] { action_duplicate(); });
    edit->addSeparator();
    add_entry(edit, "Tout sélectionner", QKeySequence::SelectAll, [this] { action_select_all(); });
    add_entry(edit, "Supprimer la sélection", QKeySequence(Qt::Key_Delete), [this] { canvas->delete_selected(); });
    edit->addSeparator();
    add_entry(edit, "Préférences...", QKeySequence(Qt::CTRL | Qt::Key_Comma), [this] { action_preferences(); });
}

void MainWindow::create_view_menu()
{
    QMenu* view = menuBar()->addMenu("Affichage");
    // Each aid's check mark starts from the canvas's current state. The action is stored in
    // aid_actions under its aid so refresh_drawing_aids can set it later.
    auto add_aid = [this, view](DrawingAid aid) {
        const DrawingAidInfo& info = drawing_aid(aid);
        QAction* a = view->addAction(utf8(info.menu_text));
        a->setCheckable(true);
        a->setChecked(aid_state(*canvas, aid));
        a->setShortcut(QKeySequence(info.key));
        // triggered, not toggled: a check mark set to follow a status-bar button acts on nothing.
        connect(a, &QAction::triggered, this, [this, aid](bool on) { toggle_aid(aid, on); });
        aid_actions[aid] = a;
    };
    add_aid(DrawingAid::grid);
    add_aid(DrawingAid::ortho);
    add_aid(DrawingAid::tracking);
    // The axes toggle sits between the tracking and magnet entries. It is not a DrawingAid, so it
    // writes canvas->show_axes directly and repaints the viewport itself.
    action_show_axes = view->addAction("Afficher les axes X/Y");
    action_show_axes->setCheckable(true);
    action_show_axes->setChecked(canvas->show_axes);
    connect(action_show_axes, &QAction::triggered, this, [this](bool on) {
        canvas->show_axes = on;
        canvas->viewport()->update();
    });
    add_aid(DrawingAid::magnet);
    add_aid(DrawingAid::snap);

    view->addSeparator();
    add_entry(view, "Zoom étendu", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), [this] { canvas->zoom_extents(); });
    add_entry(view, "Zoom sur la sélection", {}, [this] { canvas->zoom_selection(); });
    add_entry(view, "Zoom fenêtre", {}, [this] { canvas->start_zoom_window(); });
    add_entry(view, "Panoramique", {}, [this] { canvas->start_pan_mode(); });
    // The zoom factors 1.25 and 0.8 are reciprocals. One zoom in followed by one zoom out returns
    // to the same scale, since 1.25 × 0.8 = 1.
    add_entry(view, "Zoom avant", QKeySequence::ZoomIn, [this] { canvas->zoom_by(1.25); });
    add_entry(view, "Zoom arrière", QKeySequence::ZoomOut, [this] { canvas->zoom_by(0.8); });

    QMenu* themes = view->addMenu("Fond de plan");
    theme_group = new QActionGroup(this);
    // Theme names and labels are string_views, so they are converted with an explicit length. Each
    // action carries its theme name as data. The group makes the check marks exclusive, and only
    // the current theme starts checked.
    for (const auto& [name, label] : theme::THEME_LABELS) {
        const QString key = QString::fromUtf8(name.data(), qsizetype(name.size()));
        QAction* a = themes->addAction(QString::fromUtf8(label.data(), qsizetype(label.size())));
        a->setCheckable(true);
        a->setData(key);
        a->setChecked(key == theme::current_name());
        theme_group->addAction(a);
        connect(a, &QAction::triggered, this, [this, key] { set_canvas_theme(key); });
    }

    view->addSeparator();
    QMenu* units = view->addMenu(utf8("Unités du dessin"));
    unit_group = new QActionGroup(this);
    // The unit code is copied through an init-capture because a structured binding cannot be
    // captured by a C++17 lambda. The check mark starts from the document's units at creation.
    // Choosing an entry sets the document's units.
    for (const auto& [code, label] : SELECTABLE_UNITS) {
        QAction* a = units->addAction(utf8(label));
        a->setCheckable(true);
        a->setData(code);
        a->setChecked(code == document->units());
        unit_group->addAction(a);
        connect(a, &QAction::triggered, this, [this, code = code] { document->set_units(code); });
    }

    view->addSeparator();
    for (QDockWidget* dock : {tool_dock, property_dock, layer_dock, library_dock, command_dock}) {
        // Qt greys a dock's toggle when the dock has no close button; these docks have none on
        // purpose, and the menu is where they are hidden and shown again.
        dock->toggleViewAction()->setEnabled(true);
        view->addAction(dock->toggleViewAction());
    }
}

void MainWindow::create_insert_menu()
{
    QMenu* insert = menuBar()->addMenu("Insertion");
    add_entry(insert, "Créer un bloc à partir de la sélection...", {}, [this] { action_create_block(); });
    add_entry(insert, "Décomposer la sélection", {}, [this] { action_explode(); });
    insert->addSeparator();
    add_entry(insert, "Image de fond...", {}, [this] { action_load_underlay(); });
    add_tool_entry(insert, this, "calibrate_image");
    add_entry(insert, "Retirer l'image de fond", {}, [this] { action_clear_underlay(); });
}

void MainWindow::create_tools_menu()
{
    QMenu* menu = menuBar()->addMenu("Outils");
    // Each tool entry is checkable and recorded in tool_actions under its tool name, so the active
    // tool's entries can be checked by name. The tooltip reads, for example, "<label> — commande :
    // <shown command>".
    for (const ToolSubmenu& submenu : TOOL_SUBMENUS) {
        QMenu* sub = menu->addMenu(utf8(submenu.title));
        for (const ToolInfo& tool : tool_table()) {
            if (tool.menu != submenu.menu) continue;
            QAction* a = add_tool_entry(sub, this, tool.name);
            a->setIcon(create_icon(QString::fromUtf8(tool.icon)));
            a->setToolTip(a->text() + QString::fromUtf8(" — commande : ") + QString::fromUtf8(shown_command(tool)));
            a->setCheckable(true);
            tool_actions[QString::fromUtf8(tool.name)].push_back(a);
        }
        // Menus hide action tooltips unless this is set, and without it the command hint above
        // would never appear.
        sub->setToolTipsVisible(true);
    }
}

void MainWindow::create_toolbar()
{
    main_toolbar = new QToolBar("Barre principale", this);
    // QMainWindow saves and restores a toolbar's place by its object name. Without it,
    // restore_window_state could not put this toolbar back.
    main_toolbar->setObjectName("main_toolbar");
    main_toolbar->setIconSize(QSize(20, 20));
    main_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addToolBar(Qt::TopToolBarArea, main_toolbar);

    main_toolbar->addAction(create_icon("file_new"), "Nouveau", this, [this] { action_new(); });
    main_toolbar->addAction(create_icon("file_open"), "Ouvrir", this, [this] { action_open_dxf(); });
    main_toolbar->addAction(create_icon("file_save"), "Enregistrer", this, [this] { action_save_dxf(); });
    main_toolbar->addSeparator();
    main_toolbar->addAction(action_undo);
    main_toolbar->addAction(action_redo);
    main_toolbar->addSeparator();
    main_toolbar->addAction(create_icon("zoom_extents"), utf8("Zoom étendu"), this, [this] { canvas->zoom_extents(); });
    main_toolbar->addSeparator();
    main_toolbar->addWidget(new QLabel(" Calque : ", main_toolbar));
    active_layer_combo = new QComboBox(main_toolbar);
    active_layer_combo->setMinimumWidth(140);
    active_layer_combo->setToolTip(utf8("Calque sur lequel les nouveaux objets sont créés"));
    // Refilling the combo clears it, which emits an empty text. Skipping empty names keeps the
    // document's active layer from being blanked during a refresh.
    connect(active_layer_combo, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        if (name.isEmpty()) return;
        document->active_layer = name;
        // Queued: the panel's refresh fills this list again, which it must not do inside its signal.
        if (layer_panel) QMetaObject::invokeMethod(layer_panel, &LayerPanel::refresh_layers, Qt::QueuedConnection);
    });
    main_toolbar->addWidget(active_layer_combo);
}

void MainWindow::action_clear_print_area()
{
    canvas->clear_print_area();
    // After clearing, no print area is left, so the message tells the user the whole drawing will
    // be exported.
    print_msg(QString::fromUtf8("Zone d'impression effacée (tout le dessin sera exporté)."));
}

void MainWindow::action_select_all()
{
    {
        // One selection reaction for the lot, not one per item.
        const QSignalBlocker quiet(canvas->scene);
        // Only items that are both visible and selectable are selected, so hidden items and locked
        // ones stay out of the selection. The blocker ends with this block, just before the single
        // manual notification below.
        for (const auto& [entity, item] : canvas->items_map)
            if (item->isVisible() && (item->flags() & QGraphicsItem::ItemIsSelectable)) item->setSelected(true);
    }
    canvas->on_selection_changed();
}

void MainWindow::action_show_help()
{
    // help_text receives a predicate that says whether a tool name is in the registry, so the help
    // can tell registered tools from the rest.
    const QString text = help_text([this](std::string_view name) { return tools.count(QString::fromUtf8(name)) > 0; });
    QMessageBox box(QMessageBox::Information, "Raccourcis et commandes", text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::RichText);
    // A message box wraps its text at about 500 pixels, which made the help a narrow column
    // taller than the screen.
    if (auto* label = box.findChild<QLabel*>("qt_msgbox_label")) label->setMinimumWidth(780);
    box.exec();
}

}  // namespace korvel
