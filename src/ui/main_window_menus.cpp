// The main window's menu bar, main toolbar and the small actions behind them.
#include "main_window.h"

#include "view/canvas.h"
#include "help_text.h"
#include "icons.h"
#include "status_bar.h"
#include "view/theme.h"

#include "core/document.h"
#include "core/units.h"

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
#include <span>

namespace korvel {

namespace {

struct ToolEntry {
    const char* tool;     // registry name
    const char* icon;
    const char* text;     // UTF-8
    const char* command;  // the command name typed instead of a shortcut
};

struct ToolSubmenu {
    const char* title;
    std::span<const ToolEntry> entries;
};

constexpr ToolEntry DRAWING_TOOLS[] = {
    {"line", "line", "Ligne", "L"},
    {"freehand", "freehand", "Dessin libre", "DL"},
    {"polyline", "polyline", "Polyligne", "P"},
    {"rectangle", "rectangle", "Rectangle", "R"},
    {"circle", "circle_center", "Cercle (centre, rayon)", "C"},
    {"arc", "arc", "Arc", "A"},
    {"hatch", "hatch", "Hachures", "H"},
    {"ellipse", "ellipse", "Ellipse", "EL"},
    {"spline", "spline", "Courbe", "SPL"},
    {"point", "point", "Point", "PT"},
    {"measure", "measure", "Mesurer", "MES"},
};

constexpr ToolEntry MODIFY_TOOLS[] = {
    {"move", "move", "Déplacer (sélection)", "M"},
    {"move_ref", "move_ref", "Déplacer / point de référence", "MR"},
    {"copy", "copy", "Copier", "CO"},
    {"rotate", "rotate", "Tourner", "RO"},
    {"mirror", "mirror", "Miroir", "MI"},
    {"offset", "offset", "Décaler", "O"},
    {"fillet", "fillet", "Raccord", "RA"},
    {"chamfer", "chamfer", "Chanfrein", "CH"},
    {"scale", "scale", "Échelle", "EC"},
    {"stretch", "stretch", "Étirer", "ET"},
    {"array", "array", "Réseau", "RES"},
};

constexpr ToolEntry ANNOTATION_TOOLS[] = {
    {"text", "text", "Texte", "T"},
    {"mtext", "text", "Texte multiligne", "MT"},
    {"dimension", "dimension", "Cotation", "DIM"},
    {"dim_angular", "dimension", "Cotation angulaire", "DIMANG"},
};

constexpr ToolSubmenu TOOL_SUBMENUS[] = {
    {"Dessin", DRAWING_TOOLS},
    {"Modification", MODIFY_TOOLS},
    {"Annotation", ANNOTATION_TOOLS},
};

QString utf8(const char* text) { return QString::fromUtf8(text); }

// An entry whose feature the program does not have yet is shown greyed, with its shortcut, and
// does nothing.
QAction* add_entry(QMenu* menu, const char* text, const QKeySequence& shortcut = {},
                   std::function<void()> run = {})
{
    QAction* a = menu->addAction(utf8(text));
    a->setShortcut(shortcut);
    if (run) QObject::connect(a, &QAction::triggered, menu, [run = std::move(run)] { run(); });
    else a->setEnabled(false);
    return a;
}

// A tool's entry is live only once the tool is in the registry.
std::function<void()> tool_runner(MainWindow* w, const QString& name)
{
    if (!w->tools.count(name)) return {};
    return [w, name] { w->set_active_tool(name); };
}

}  // namespace

void MainWindow::create_menus()
{
    create_file_menu();
    create_edit_menu();
    create_view_menu();
    create_insert_menu();
    create_tools_menu();
    QMenu* help = menuBar()->addMenu("Aide");
    add_entry(help, "Raccourcis et commandes...", {}, [this] { action_show_help(); });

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
    file->addSeparator();
    add_entry(file, "Définir la zone d'impression", {}, tool_runner(this, "print_area"));
    add_entry(file, "Effacer la zone d'impression", {}, [this] { action_clear_print_area(); });
    add_entry(file, "Mise en page et Export...");
    add_entry(file, "Imprimer...", QKeySequence::Print);
    file->addSeparator();
    add_entry(file, "Quitter", QKeySequence::Quit, [this] { close(); });
}

void MainWindow::create_edit_menu()
{
    QMenu* edit = menuBar()->addMenu(utf8("Édition"));
    action_undo = edit->addAction("Annuler", this, &MainWindow::undo);
    action_undo->setShortcut(QKeySequence::Undo);
    action_redo = edit->addAction(utf8("Rétablir"), this, &MainWindow::redo);
    action_redo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    edit->addSeparator();
    add_entry(edit, "Copier", QKeySequence::Copy);
    add_entry(edit, "Couper", QKeySequence::Cut);
    add_entry(edit, "Coller", QKeySequence::Paste);
    add_entry(edit, "Dupliquer", QKeySequence(Qt::CTRL | Qt::Key_D));
    edit->addSeparator();
    add_entry(edit, "Tout sélectionner", QKeySequence::SelectAll, [this] { action_select_all(); });
    add_entry(edit, "Supprimer la sélection", QKeySequence(Qt::Key_Delete), [this] { canvas->delete_selected(); });
    edit->addSeparator();
    add_entry(edit, "Préférences...", QKeySequence(Qt::CTRL | Qt::Key_Comma));
}

void MainWindow::create_view_menu()
{
    QMenu* view = menuBar()->addMenu("Affichage");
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
    add_entry(view, "Zoom avant", QKeySequence::ZoomIn, [this] { canvas->zoom_by(1.25); });
    add_entry(view, "Zoom arrière", QKeySequence::ZoomOut, [this] { canvas->zoom_by(0.8); });

    QMenu* themes = view->addMenu("Fond de plan");
    theme_group = new QActionGroup(this);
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
    add_entry(insert, "Créer un bloc à partir de la sélection...");
    add_entry(insert, "Décomposer la sélection");
    insert->addSeparator();
    add_entry(insert, "Image de fond...");
    add_entry(insert, "Caler l'image de fond", {}, tool_runner(this, "calibrate_image"));
    add_entry(insert, "Retirer l'image de fond");
}

void MainWindow::create_tools_menu()
{
    QMenu* menu = menuBar()->addMenu("Outils");
    for (const ToolSubmenu& submenu : TOOL_SUBMENUS) {
        QMenu* sub = menu->addMenu(utf8(submenu.title));
        for (const ToolEntry& e : submenu.entries) {
            const QString name = utf8(e.tool);
            QAction* a = add_entry(sub, e.text, {}, tool_runner(this, name));
            a->setIcon(create_icon(utf8(e.icon)));
            a->setToolTip(utf8(e.text) + QString::fromUtf8(" — commande : ") + utf8(e.command));
            a->setCheckable(true);
            tool_actions[name].push_back(a);
        }
        sub->setToolTipsVisible(true);
    }
}

void MainWindow::create_toolbar()
{
    main_toolbar = new QToolBar("Barre principale", this);
    main_toolbar->setObjectName("main_toolbar");
    main_toolbar->setIconSize(QSize(20, 20));
    main_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addToolBar(Qt::TopToolBarArea, main_toolbar);

    main_toolbar->addAction("Nouveau", this, [this] { action_new(); });
    main_toolbar->addAction("Ouvrir", this, [this] { action_open_dxf(); });
    main_toolbar->addAction("Enregistrer", this, [this] { action_save_dxf(); });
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
    connect(active_layer_combo, &QComboBox::currentTextChanged, this, [this](const QString& name) {
        if (!name.isEmpty()) document->active_layer = name;
    });
    main_toolbar->addWidget(active_layer_combo);
}

void MainWindow::action_clear_print_area()
{
    canvas->clear_print_area();
    print_msg(QString::fromUtf8("Zone d'impression effacée (tout le dessin sera exporté)."));
}

void MainWindow::action_select_all()
{
    {
        // One selection reaction for the lot, not one per item.
        const QSignalBlocker quiet(canvas->scene);
        for (const auto& [entity, item] : canvas->items_map)
            if (item->isVisible() && (item->flags() & QGraphicsItem::ItemIsSelectable)) item->setSelected(true);
    }
    canvas->on_selection_changed();
}

void MainWindow::action_show_help()
{
    QMessageBox box(QMessageBox::Information, "Raccourcis et commandes", QString::fromUtf8(HELP_TEXT),
                    QMessageBox::Ok, this);
    box.setTextFormat(Qt::RichText);
    // A message box wraps its text at about 500 pixels, which made the help a narrow column
    // taller than the screen.
    if (auto* label = box.findChild<QLabel*>("qt_msgbox_label")) label->setMinimumWidth(780);
    box.exec();
}

}  // namespace korvel
