/*
 * Tests the main window's menu bar, main toolbar and help text. It checks the menu titles and
 * their entries in order, including shortcut, checkability and enabled state. It also checks that
 * the theme and unit submenus and the tool entries stay in step with the window's state, and that
 * the dock entries drive the docks. Helpers find menus and entries by their exact visible text,
 * add layers and lines that the canvas shows, and answer a modal message box from a zero-delay
 * timer. Each slot builds its own MainWindow after init has switched to private settings.
 */
#include "core/document.h"
#include "core/support_env.h"
#include "support_tools.h"
#include "view/canvas.h"
#include "ui/command_line.h"
#include "ui/help_text.h"
#include "ui/main_window.h"
#include "view/theme.h"

#include "dxf/drawing.h"
#include "dxf/entity.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QGraphicsItem>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

#include "test_main.h"
#include <QTimer>
#include <QToolBar>
#include <QWidgetAction>

namespace test_menus {

using namespace korvel;

namespace {

// Converts explicitly from UTF-8 so accented French titles compare equal to the QString texts of
// the actions.
QString u(const char* text) { return QString::fromUtf8(text); }

// Returns the submenu of the first action whose text matches exactly and that carries a menu; a
// plain action with the same text is skipped, and null comes back when nothing matches.
QMenu* menu_of(const QList<QAction*>& actions, const QString& title)
{
    for (QAction* a : actions)
        if (a->text() == title && a->menu()) return a->menu();
    return nullptr;
}

// Looks up a top-level menu, then optionally one level of submenu inside it; a missing top-level
// menu gives null even when a submenu name is passed.
QMenu* menu(MainWindow& w, const char* title, const char* sub = nullptr)
{
    QMenu* m = menu_of(w.menuBar()->actions(), u(title));
    return m && sub ? menu_of(m->actions(), u(sub)) : m;
}

// The menu must be non-null, since it is dereferenced; the first action with exactly this text
// wins, and null means no entry matched.
QAction* entry(QMenu* m, const char* text)
{
    for (QAction* a : m->actions())
        if (a->text() == u(text)) return a;
    return nullptr;
}

// In DXF, group 62 holds the layer colour, negative for a layer that is off, and bit 4 of group 70
// marks a locked layer; the select-all test relies on both.
dxf::Entity* add_layer(Document& d, const char* name, int color, int flags)
{
    dxf::Entity* l = d.dxf_doc().layers()->add(name);
    l->set_int(62, color, "AcDbLayerTableRecord");
    l->set_int(70, flags, "AcDbLayerTableRecord");
    return l;
}

// The explicit entity_added signal is what the tests count on to find the line's graphics item in
// the canvas items_map afterwards.
dxf::Entity* shown_line(MainWindow& w, QPointF a, QPointF b, const char* layer = "0")
{
    dxf::Entity* e = w.document->add_line(a, b, {{"layer", std::string(layer)}});
    emit w.document->entity_added(e);
    return e;
}

// Answers the next modal message box after checking it, with its first button.
void answer_box(const QString& title, QString* text)
{
    // Queued with a zero delay so the check runs inside the modal box's own event loop, because
    // the caller's trigger() blocks until the box closes; the caller must therefore call this
    // before triggering.
    QTimer::singleShot(0, [title, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        QCOMPARE(box->windowTitle(), title);
        QCOMPARE(box->textFormat(), Qt::RichText);
        *text = box->text();
        // Clicking the first button closes the box, which lets the blocked trigger() return to the
        // test with the captured text.
        box->buttons().front()->click();
    });
}

// One expected menu entry; the defaults describe a plain, enabled, non-checkable entry without a
// shortcut, so a row lists only the fields that differ.
struct Row {
    const char* text;  // "-" for a separator
    QKeySequence shortcut = {};
    bool checkable = false;
    bool enabled = true;
};

}  // namespace

}  // namespace test_menus
// Must sit at global scope, hence the namespace is closed and reopened; QFETCH of std::vector<Row>
// needs this registration.
Q_DECLARE_METATYPE(std::vector<test_menus::Row>)
namespace test_menus {

class TestMenus : public QObject {
    Q_OBJECT

private slots:
    void init() { test::use_private_settings(); }

    // The dark style sheet draws the menus itself; a checked entry without an icon must still show
    // its mark, and an unchecked one none.
    void view_menu_check_marks_are_drawn()
    {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The Affichage menu is used because its checkable entries include the axes toggle, which
        // the loop sets both ways.
        QMenu* m = menu(w, "Affichage");
        // Both states are tried so a mark drawn regardless of state, or never drawn, fails in one
        // of the passes.
        for (const bool axes : {true, false}) {
            w.action_show_axes->setChecked(axes);
            // The menu must really be shown to be grabbed; it is hidden again before the next pass
            // re-opens it.
            m->popup(QPoint(100, 100));
            QVERIFY(QTest::qWaitForWindowExposed(m));
            const QImage shot = m->grab().toImage();
            m->hide();
            for (QAction* a : m->actions()) {
                if (!a->isCheckable()) continue;
                const QRect row = m->actionGeometry(a);
                // The background is sampled at the top-left of the row, two pixels in, taken as a
                // spot the check mark does not cover.
                const QRgb background = shot.pixel(row.left() + 2, row.top());
                int ink = 0;
                // Scans a strip 14 pixels wide (x from left+2 to left+15) over the row's full
                // height; for a 20-pixel row that is 280 pixels, and more than 5 differing ones
                // count as a drawn mark.
                for (int y = row.top(); y <= row.bottom(); ++y)
                    for (int x = row.left() + 2; x < row.left() + 16; ++x) ink += shot.pixel(x, y) != background;
                QVERIFY2((ink > 5) == a->isChecked(), qPrintable(a->text()));
            }
        }
    }

    void menu_titles_in_order()
    {
        MainWindow w;
        QStringList titles;
        for (QAction* a : w.menuBar()->actions()) titles << a->text();
        // The order of the menu bar is part of the check, not just the set of titles.
        QCOMPARE(titles, QStringList({"Fichier", u("Édition"), "Affichage", "Insertion", "Outils", "Aide"}));
    }

    void menu_entries_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::vector<Row>>("rows");
        // An empty sequence used where a row must state checkable or enabled after the shortcut.
        const QKeySequence none;
        // Rows follow the menu order exactly, with "-" standing for each separator.
        QTest::newRow("Fichier") << "Fichier" << std::vector<Row>{
            {"Nouveau", QKeySequence::New},
            {"Ouvrir DXF...", QKeySequence::Open},
            {"Enregistrer", QKeySequence::Save},
            {"Enregistrer sous...", QKeySequence("Ctrl+Shift+S")},
            {"Fichiers récents"},
            {"-"},
            {"Définir la zone d'impression", none, false, true},
            {"Effacer la zone d'impression"},
            {"Mise en page et Export..."},
            {"Imprimer...", QKeySequence::Print},
            {"-"},
            {"Quitter", QKeySequence::Quit},
        };
        // Undo and redo start disabled because a fresh window has nothing in its history.
        QTest::newRow("Edition") << u("Édition") << std::vector<Row>{
            {"Annuler", QKeySequence::Undo, false, false},
            {"Rétablir", QKeySequence("Ctrl+Y"), false, false},
            {"-"},
            {"Copier", QKeySequence::Copy},
            {"Couper", QKeySequence::Cut},
            {"Coller", QKeySequence::Paste},
            {"Dupliquer", QKeySequence("Ctrl+D")},
            {"-"},
            {"Tout sélectionner", QKeySequence::SelectAll},
            {"Supprimer la sélection", QKeySequence("Del")},
            {"-"},
            {"Préférences...", QKeySequence("Ctrl+,")},
        };
        // The last five checkable rows are the dock toggles that
        // dock_entries_are_the_docks_own_toggles checks by identity.
        QTest::newRow("Affichage") << "Affichage" << std::vector<Row>{
            {"Afficher la grille", QKeySequence("F7"), true},
            {"Contrainte orthogonale", QKeySequence("F8"), true},
            {"Guides d'alignement", QKeySequence("F11"), true},
            {"Afficher les axes X/Y", none, true},
            {"Accrochage à la grille", QKeySequence("F9"), true},
            {"Accrochage aux objets", QKeySequence("F3"), true},
            {"-"},
            {"Zoom étendu", QKeySequence("Ctrl+Shift+E")},
            {"Zoom sur la sélection"},
            {"Zoom fenêtre"},
            {"Panoramique"},
            {"Zoom avant", QKeySequence::ZoomIn},
            {"Zoom arrière", QKeySequence::ZoomOut},
            {"Fond de plan"},
            {"-"},
            {"Unités du dessin"},
            {"-"},
            {"Outils", none, true},
            {"Propriétés", none, true},
            {"Calques", none, true},
            {"Bibliothèque", none, true},
            {"Ligne de commande", none, true},
        };
        QTest::newRow("Insertion") << "Insertion" << std::vector<Row>{
            {"Créer un bloc à partir de la sélection..."},
            {"Décomposer la sélection"},
            {"-"},
            {"Image de fond..."},
            {"Caler l'image de fond"},
            {"Retirer l'image de fond"},
        };
        // The Outils menu holds only its three submenus; their tool entries are checked in
        // tool_entries_follow_the_registry_and_the_active_tool.
        QTest::newRow("Outils") << "Outils" << std::vector<Row>{{"Dessin"}, {"Modification"}, {"Annotation"}};
        QTest::newRow("Aide") << "Aide" << std::vector<Row>{{"Raccourcis et commandes..."}};
    }

    void menu_entries()
    {
        QFETCH(QString, title);
        QFETCH(std::vector<Row>, rows);
        MainWindow w;
        // menu() takes a const char*, so the title is turned back into UTF-8.
        QMenu* m = menu(w, title.toUtf8().constData());
        QVERIFY(m);
        const QList<QAction*> actions = m->actions();
        // Sizes are compared first so the index loop below cannot run past either list.
        QCOMPARE(actions.size(), qsizetype(rows.size()));
        for (qsizetype i = 0; i < actions.size(); ++i) {
            const Row& row = rows[std::size_t(i)];
            QAction* a = actions[i];
            // For a separator only isSeparator is checked; its text, shortcut and flags are
            // ignored.
            if (u(row.text) == "-") {
                QVERIFY2(a->isSeparator(), qPrintable(a->text()));
                continue;
            }
            QCOMPARE(a->text(), u(row.text));
            // An empty expected shortcut also requires the entry to have none.
            QCOMPARE(a->shortcut(), row.shortcut);
            QCOMPARE(a->isCheckable(), row.checkable);
            QCOMPARE(a->isEnabled(), row.enabled);
        }
    }

    // Greyed entries are inert, live ones act.
    void disabled_entries_do_nothing_and_live_ones_act()
    {
        MainWindow w;
        QAction* greyed = entry(menu(w, "Édition"), "Annuler");
        QVERIFY(greyed && !greyed->isEnabled());
        // Triggering a disabled action must not reach its handler, so the active tool stays on
        // selection.
        greyed->trigger();
        QCOMPARE(*w.active_tool, QString("selection"));
        entry(menu(w, "Fichier"), "Définir la zone d'impression")->trigger();
        QCOMPARE(*w.active_tool, QString("print_area"));
        // Resets the tool so the following clear runs from the selection tool rather than from the
        // print-area tool.
        w.set_active_tool("selection");
        w.canvas->set_print_area(QRectF(0, 0, 10, 10));
        entry(menu(w, "Fichier"), "Effacer la zone d'impression")->trigger();
        QVERIFY(!w.canvas->print_area_rect);
        QCOMPARE(w.last_message(), u("Zone d'impression effacée (tout le dessin sera exporté)."));

        const double zoom = w.canvas->zoom();
        entry(menu(w, "Affichage"), "Zoom avant")->trigger();
        // Zoom in multiplies by exactly 1.25, so an exact compare holds.
        QCOMPARE(w.canvas->zoom(), zoom * 1.25);
        entry(menu(w, "Affichage"), "Zoom arrière")->trigger();
        // Zoom out divides back, which may not round-trip bit for bit, hence the fuzzy compare.
        QVERIFY(qFuzzyCompare(w.canvas->zoom(), zoom));
        entry(menu(w, "Affichage"), "Zoom fenêtre")->trigger();
        QVERIFY(w.canvas->zoom_window_armed());
        // Escape disarms the pending zoom window without the user picking a corner.
        w.action_escape->trigger();
        QVERIFY(!w.canvas->zoom_window_armed());
        entry(menu(w, "Affichage"), "Panoramique")->trigger();
        QVERIFY(w.canvas->pan_armed());

        dxf::Entity* line = shown_line(w, {0, 0}, {10, 0});
        // Selecting the canvas item is what makes the line part of the selection the delete entry
        // acts on.
        w.canvas->items_map.at(line)->setSelected(true);
        entry(menu(w, u("Édition").toUtf8().constData()), "Supprimer la sélection")->trigger();
        QVERIFY(!w.document->modelspace().contains(line));
        // Clears the modified flag that the deletion set, before starting a new drawing.
        w.document->set_modified(false);
        entry(menu(w, "Fichier"), "Nouveau")->trigger();
        QCOMPARE(w.last_message(), QString("Nouveau dessin."));
        // The window must be visible for the hide caused by Quitter to be observable.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        entry(menu(w, "Fichier"), "Quitter")->trigger();
        QVERIFY(!w.isVisible());
    }

    void escape_is_a_window_action_in_no_menu()
    {
        MainWindow w;
        // The action belongs to the window itself, so its Escape shortcut works although no menu
        // lists it.
        QVERIFY(w.actions().contains(w.action_escape));
        QCOMPARE(w.action_escape->text(), u("Annuler l'opération en cours"));
        QCOMPARE(w.action_escape->shortcut(), QKeySequence(Qt::Key_Escape));
        w.set_active_tool("line");
        w.action_escape->trigger();
        QCOMPARE(*w.active_tool, QString("selection"));
    }

    void tool_entries_follow_the_registry_and_the_active_tool()
    {
        MainWindow w;
        QAction* line = entry(menu(w, "Outils", "Dessin"), "Ligne");
        QAction* polyline = entry(menu(w, "Outils", "Dessin"), "Polyligne");
        QAction* hatch = entry(menu(w, "Outils", "Dessin"), "Hachures");
        QVERIFY(line && polyline && hatch);
        // A tool tip is the entry's label, an em dash, then the command-line alias.
        QCOMPARE(line->toolTip(), u("Ligne — commande : L"));
        QCOMPARE(entry(menu(w, "Outils", "Modification"), "Déplacer / point de référence")->toolTip(),
                 u("Déplacer / point de référence — commande : MR"));
        QCOMPARE(entry(menu(w, "Outils", "Annotation"), "Cotation angulaire")->toolTip(),
                 u("Cotation angulaire — commande : DIMANG"));
        QVERIFY(!line->icon().isNull());
        // Tool entries get no keyboard shortcut; tools are reached by their typed command.
        QVERIFY(line->shortcut().isEmpty());

        std::size_t count = 0;
        // tool_actions maps a tool name to every action that starts it; an action is enabled only
        // when exactly one tool of that name is registered in w.tools.
        for (const auto& [name, actions] : w.tool_actions)
            for (QAction* a : actions) {
                ++count;
                QVERIFY(a->isCheckable());
                QCOMPARE(a->isEnabled(), w.tools.count(name) == 1);
            }
        // 26 tool actions in all across the three Outils submenus.
        QCOMPARE(count, std::size_t(26));
        QVERIFY(hatch->isEnabled());
        // Hatch has a single action, so no other menu or toolbar offers it.
        QCOMPARE(w.tool_actions.at("hatch"), std::vector<QAction*>{hatch});
        QAction* offset = entry(menu(w, "Outils", "Modification"), "Décaler");
        QVERIFY(offset && offset->isEnabled());

        w.set_active_tool("line");
        QVERIFY(line->isChecked() && !polyline->isChecked());
        polyline->trigger();
        QCOMPARE(*w.active_tool, QString("polyline"));
        QVERIFY(!line->isChecked() && polyline->isChecked());
        // Choosing the active tool again keeps its check mark.
        polyline->trigger();
        QVERIFY(polyline->isChecked());
        w.set_active_tool("selection");
        // Going back to selection clears every tool check mark.
        QVERIFY(!line->isChecked() && !polyline->isChecked());
    }

    void toolbar_content_in_order()
    {
        MainWindow w;
        QToolBar* bar = w.main_toolbar;
        QCOMPARE(bar->windowTitle(), QString("Barre principale"));
        QCOMPARE(w.toolBarArea(bar), Qt::TopToolBarArea);
        QCOMPARE(bar->iconSize(), QSize(20, 20));
        QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        const QList<QAction*> a = bar->actions();
        // Expected order: three file actions with icons, separator, undo, redo, separator, zoom
        // extents, separator, label, layer combo.
        QCOMPARE(a.size(), 11);
        QCOMPARE(a[0]->text(), QString("Nouveau"));
        QCOMPARE(a[1]->text(), QString("Ouvrir"));
        QCOMPARE(a[2]->text(), QString("Enregistrer"));
        for (int i = 0; i < 3; ++i) QVERIFY(!a[i]->icon().isNull());
        QVERIFY(a[3]->isSeparator());
        // The toolbar shares the undo and redo actions themselves, so their enabled state follows
        // the history in both places.
        QCOMPARE(a[4], w.action_undo);
        QCOMPARE(a[5], w.action_redo);
        QVERIFY(a[6]->isSeparator());
        QCOMPARE(a[7]->text(), u("Zoom étendu"));
        QVERIFY(!a[7]->icon().isNull());
        QVERIFY(a[8]->isSeparator());
        // Positions 9 and 10 are widget actions, so their widgets are read through
        // widgetForAction.
        auto* label = qobject_cast<QLabel*>(bar->widgetForAction(a[9]));
        QVERIFY(label);
        QCOMPARE(label->text(), QString(" Calque : "));
        QCOMPARE(bar->widgetForAction(a[10]), w.active_layer_combo);
        QCOMPARE(w.active_layer_combo->minimumWidth(), 140);
        QCOMPARE(w.active_layer_combo->toolTip(), u("Calque sur lequel les nouveaux objets sont créés"));
    }

    void layer_pick_sets_the_active_layer_silently()
    {
        MainWindow w;
        {
            // Blocks signals while the combo is repopulated, so the refill neither changes the
            // active layer nor prints anything.
            const QSignalBlocker quiet(w.active_layer_combo);
            w.active_layer_combo->clear();
            // The empty third item lets the test check that an empty name is not taken as a layer.
            w.active_layer_combo->addItems({"0", "MURS", ""});
        }
        w.print_msg("avant");
        w.active_layer_combo->setCurrentIndex(1);
        QCOMPARE(w.document->active_layer, QString("MURS"));
        w.active_layer_combo->setCurrentIndex(2);
        // Picking the empty name leaves the previous active layer, MURS, in place.
        QCOMPARE(w.document->active_layer, QString("MURS"));
        // Neither pick printed a message, so "avant" is still the last one.
        QCOMPARE(w.last_message(), QString("avant"));
    }

    void theme_submenu_switches_and_follows()
    {
        MainWindow w;
        QMenu* m = menu(w, "Affichage", "Fond de plan");
        QAction* light = entry(m, "Clair (blanc)");
        QAction* dark = entry(m, "Sombre");
        QCOMPARE(m->actions(), QList<QAction*>({light, dark}));
        QVERIFY(w.theme_group->isExclusive());
        // With private settings the light theme starts checked.
        QVERIFY(light->isChecked() && !dark->isChecked());
        dark->trigger();
        QCOMPARE(theme::current_name(), QString("dark"));
        QCOMPARE(w.last_message(), QString("Fond de plan : Sombre"));
        QVERIFY(!light->isChecked() && dark->isChecked());
        // A theme set from code, not from the menu, still moves the check mark.
        w.set_canvas_theme("light");
        QVERIFY(light->isChecked() && !dark->isChecked());
    }

    void unit_submenu_sets_the_units_and_follows()
    {
        MainWindow w;
        QMenu* m = menu(w, "Affichage", "Unités du dessin");
        QStringList texts;
        for (QAction* a : m->actions()) texts << a->text();
        QCOMPARE(texts, QStringList({"Millimètres", "Centimètres", "Mètres", "Pieds", "Pouces", "Sans unité"}));
        QVERIFY(w.unit_group->isExclusive());
        // Mètres is the unit checked in a fresh window.
        QVERIFY(entry(m, "Mètres")->isChecked());
        entry(m, "Millimètres")->trigger();
        // Each unit action carries a numeric code in data(); Millimètres sets the document to 4.
        QCOMPARE(w.document->units(), 4);
        QCOMPARE(w.last_message(), u("Unité du dessin : mm"));
        QCOMPARE(w.unit_group->checkedAction(), entry(m, "Millimètres"));
        w.document->set_units(2);
        // A unit set on the document from code moves the check to the action whose data matches,
        // here Pieds with 2.
        QCOMPARE(w.unit_group->checkedAction(), entry(m, "Pieds"));
        QCOMPARE(entry(m, "Pieds")->data().toInt(), 2);
    }

    void dock_entries_are_the_docks_own_toggles()
    {
        MainWindow w;
        const QList<QAction*> a = menu(w, "Affichage")->actions();
        // The last five actions of the Affichage menu are the docks' own toggleViewAction objects,
        // not copies.
        const QList<QAction*> docks = a.mid(a.size() - 5);
        QCOMPARE(docks, QList<QAction*>({w.tool_dock->toggleViewAction(), w.property_dock->toggleViewAction(),
                                         w.layer_dock->toggleViewAction(), w.library_dock->toggleViewAction(),
                                         w.command_dock->toggleViewAction()}));
        // Dock visibility only means something once the window is shown.
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        docks[0]->trigger();
        QVERIFY(!w.tool_dock->isVisible());
        // The toggle hides the dock and clears its own check, since menu entry and dock share one
        // action.
        QVERIFY(!docks[0]->isChecked());
    }

    void select_all_skips_hidden_and_locked_layers()
    {
        MainWindow w;
        // Colour -1 makes CACHE a layer that is off; flag 4 makes VERROU locked.
        add_layer(*w.document, "CACHE", -1, 0);
        add_layer(*w.document, "VERROU", 3, 4);
        dxf::Entity* free1 = shown_line(w, {0, 0}, {10, 0});
        shown_line(w, {0, 5}, {10, 5}, "CACHE");
        shown_line(w, {0, 10}, {10, 10}, "VERROU");
        dxf::Entity* free2 = shown_line(w, {0, 15}, {10, 15});
        entry(menu(w, u("Édition").toUtf8().constData()), "Tout sélectionner")->trigger();
        const auto selected = w.canvas->selected_entities();
        // Only the two lines on layer 0 are selected; the lines on CACHE and VERROU are skipped.
        QCOMPARE(selected.size(), std::size_t(2));
        QVERIFY(std::count(selected.begin(), selected.end(), free1) == 1);
        QVERIFY(std::count(selected.begin(), selected.end(), free2) == 1);
        QCOMPARE(w.last_message(), u("2 objet(s) sélectionné(s)"));
    }

    void zoom_on_the_selection()
    {
        MainWindow w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QAction* zoom = entry(menu(w, "Affichage"), "Zoom sur la sélection");
        w.print_msg("avant");
        const QTransform before = w.canvas->transform();
        zoom->trigger();
        // With nothing selected the view is left unchanged and a message replaces "avant".
        QCOMPARE(w.canvas->transform(), before);
        QVERIFY(w.last_message() != "avant");
        // A second line far away ensures the fit uses the selection, not the extents of the whole
        // drawing.
        shown_line(w, {-500, -500}, {-400, -500});
        dxf::Entity* far = shown_line(w, {5000, 5000}, {5010, 5000});
        w.canvas->items_map.at(far)->setSelected(true);
        zoom->trigger();
        const QRectF seen = w.canvas->mapToScene(w.canvas->viewport()->rect()).boundingRect();
        // The selected line is 10 units long and flat; the checked rectangle adds one unit above
        // and below it.
        QVERIFY(seen.contains(QRectF(5000, 4999, 10, 2)));
        // Fitted with a margin, not the whole drawing.
        QVERIFY(seen.width() < 100);
        // The visible width must exceed the 10-unit line plus a margin yet stay far below the
        // 5500-unit span of the drawing.
        QVERIFY(seen.width() > 12);
    }

    void help_text_sections()
    {
        // The predicate says every tool exists, so every tool-dependent tip is included.
        const QString text = help_text([](std::string_view) { return true; });
        for (const char* title : {"Commandes", "Saisie de coordonnées", "Aides au dessin", "Souris et clavier",
                                  "Bon à savoir"})
            QVERIFY2(text.contains("<b>" + u(title) + "</b>"), title);
        // Exactly five bold section titles, and only four follow a blank line, because the first
        // section opens the text.
        QCOMPARE(text.count("<b>"), 5);
        QCOMPARE(text.count("<br><br><b>"), 4);
        // Nothing the program does not do: the underlay.
        for (const char* absent : {"Image de fond", "Préférences"})
            QVERIFY2(!text.contains(u(absent)), absent);
        QVERIFY(text.contains(u("Fichier ▸ Mise en page propose une échelle imposée (1:50, 1:100…) et un cartouche ; "
                                "Fichier ▸ Imprimer envoie directement à l'imprimante.<br>")));
        QVERIFY(text.contains(u("Poignées d'un objet seul sélectionné : glissez-en une")));
        QVERIFY(text.contains(u("Insertion ▸ Créer un bloc transforme une sélection en symbole réutilisable, "
                                "conservé dans votre bibliothèque personnelle.<br>")));
        QVERIFY(text.contains(u("Ctrl+C/X/V = copier, couper, coller au curseur · Ctrl+D = dupliquer")));
        QVERIFY(text.contains("<i>Lissage</i>"));
        // Text inside the help is HTML, so "<" appears escaped as &lt;.
        QVERIFY(text.contains("<tt>5&lt;45</tt> polaire"));
        QVERIFY(text.contains("<tt>@3,0</tt> point relatif"));
        QVERIFY(text.contains(u("Un nombre tapé sert aussi de valeur à l'outil : rayon (diamètre en 2 points) pour "
                                "Cercle, angle inclus pour Arc, demi petit axe pour Ellipse, angle pour Tourner, "
                                "distance pour Décaler, rayon pour Raccord, facteur pour Échelle.<br>")));
    }

    // The tips of a tool are given only once the tool exists.
    void help_text_follows_the_tools()
    {
        const QString bare = help_text([](std::string_view) { return false; });
        // Section titles are kept even when no tool exists; only the tool tips go.
        QCOMPARE(bare.count("<b>"), 5);
        QCOMPARE(bare.count("<br><br><b>"), 4);
        QVERIFY(!bare.contains("Lissage"));
        QVERIFY(!bare.contains("hachures se posent"));
        QVERIFY(!bare.contains("Un nombre"));
        QVERIFY(!bare.contains(u("Créer un bloc")));
        // Only scale and hatch exist, so the typed-number sentence names Échelle alone.
        const QString some = help_text([](std::string_view name) { return name == "scale" || name == "hatch"; });
        QVERIFY(some.contains(u("Un nombre tapé sert aussi de valeur à l'outil : facteur pour Échelle.<br>")));
        QVERIFY(some.contains("hachures se posent"));
        QVERIFY(!some.contains("Lissage"));
    }

    void help_opens_from_the_menu_and_the_command_line()
    {
        MainWindow w;
        test::show_for_input(w);
        // Builds the help from the window's own tool registry, the same text the window should
        // show.
        const QString help = help_text([&w](std::string_view name) { return w.tools.count(QString::fromUtf8(name)) > 0; });
        QVERIFY(help.contains("L Ligne"));
        QString shown;
        // Armed before trigger(), which blocks until the box is answered.
        answer_box("Raccourcis et commandes", &shown);
        entry(menu(w, "Aide"), "Raccourcis et commandes...")->trigger();
        QCOMPARE(shown, help);
        // The help opens for each of these command words, whatever their case.
        for (const char* word : {"?", "aide", "HELP"}) {
            shown.clear();
            answer_box("Raccourcis et commandes", &shown);
            QVERIFY(test::enter(w, word));
            QCOMPARE(shown, help);
        }
    }
};

KORVEL_TEST_MAIN(TestMenus)

}  // namespace test_menus

#include "test_menus.moc"
