// The table of tools against what the window builds from it: registry, menus, command line, help.
#include "core/document.h"
#include "core/history.h"
#include "core/support_env.h"
#include "tools/base_tool.h"
#include "tools/tool_table.h"
#include "tools/transform_tools.h"
#include "ui/command_line.h"
#include "ui/help_text.h"
#include "ui/icons.h"
#include "ui/main_window.h"
#include "view/canvas.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "test_main.h"

#include <map>
#include <utility>

namespace test_tool_table {

using namespace korvel;

namespace {

// Every string_view of the tool table (names, labels, icons, help) goes through this to be
// compared with Qt's texts, so accented labels keep their characters.
QString u(std::string_view text) { return QString::fromUtf8(text); }

// Stands in for a tool whose class does not exist yet.
class StandIn : public BaseTool {
public:
    using BaseTool::BaseTool;
};

// The first action of `menu` that opens a submenu titled exactly `title`; plain actions with that
// text are passed over, and nullptr comes back when none matches, for the caller's QVERIFY to
// catch.
QMenu* submenu(QMenu* menu, const QString& title)
{
    for (QAction* a : menu->actions())
        if (a->menu() && a->text() == title) return a->menu();
    return nullptr;
}

// Looks up a top-level menu of the bar by title, then one submenu below it when `sub` is given; an
// empty `sub` returns the top menu itself, and any miss gives nullptr.
QMenu* menu(MainWindow& w, const QString& title, const QString& sub = {})
{
    for (QAction* a : w.menuBar()->actions())
        if (a->menu() && a->text() == title) return sub.isEmpty() ? a->menu() : submenu(a->menu(), sub);
    return nullptr;
}

// Every action of every menu, submenus included.
QList<QAction*> all_entries(QMenu* m)
{
    // Only leaf actions are collected: an action that opens a submenu is replaced by that
    // submenu's own entries, and separators are dropped.
    QList<QAction*> entries;
    for (QAction* a : m->actions()) {
        if (a->menu()) entries += all_entries(a->menu());
        else if (!a->isSeparator()) entries << a;
    }
    return entries;
}

// Searches the whole menu bar, so a count of one proves a label is not repeated in another menu.
QList<QAction*> entries_named(MainWindow& w, const QString& text)
{
    QList<QAction*> found;
    for (QAction* top : w.menuBar()->actions())
        for (QAction* a : all_entries(top->menu()))
            if (a->text() == text) found << a;
    return found;
}

// Where a tool without a submenu of "Outils" has its entry, if it has one.
const std::map<std::string_view, QString> OTHER_MENUS = {
    {"print_area", "Fichier"},
    {"calibrate_image", "Insertion"},
};

// ToolMenu::none has no key here, so at() would throw for it; each_tool looks a tool up only after
// checking its menu is not none.
const std::map<ToolMenu, QString> SUBMENUS = {
    {ToolMenu::drawing, "Dessin"},
    {ToolMenu::modification, "Modification"},
    {ToolMenu::annotation, "Annotation"},
};

// The entries of the help's list of commands, "L Ligne" and the like.
QSet<QString> help_commands(const QString& help)
{
    // The help must begin with this heading; the commands block runs from its end up to the first
    // "<br><br>".
    const QString head = "<b>Commandes</b> (ligne de commande, ou tapées dans la zone de dessin)<br>";
    Q_ASSERT(help.startsWith(head));
    // With no blank line indexOf gives -1, the length goes negative, and mid() then keeps the rest
    // of the help.
    const QString section = help.mid(head.size(), help.indexOf("<br><br>") - head.size());
    QSet<QString> entries;
    // Rows split on "<br>", entries within a row on " · ": "L Ligne · C Cercle<br>" gives {"L
    // Ligne", "C Cercle"}.
    for (const QString& line : section.split("<br>", Qt::SkipEmptyParts))
        for (const QString& e : line.split(QString::fromUtf8(" · "))) entries << e;
    return entries;
}

// Help lines for window actions rather than tools; every expected set starts from these four.
const QSet<QString> ACTION_ENTRIES = {QString::fromUtf8("ZE Zoom étendu"), "U Annuler", "E Supprimer", "? Aide"};

bool registered(const MainWindow& w, std::string_view name) { return w.tools.count(u(name)) > 0; }

}  // namespace

// Each test builds its own MainWindow and compares it with tool_table(), the one source the window
// is built from.
class TestToolTable : public QObject {
    Q_OBJECT

private slots:
    void init() { test::use_private_settings(); }

    // A tool is registered exactly when its table entry has a make function, and the size check
    // rules out any registered tool that the table does not list.
    void the_registry_holds_the_tools_that_can_be_made()
    {
        MainWindow w;
        std::size_t made = 0;
        for (const ToolInfo& tool : tool_table()) {
            QCOMPARE(registered(w, tool.name), tool.make != nullptr);
            made += tool.make != nullptr;
        }
        QCOMPARE(w.tools.size(), made);
        for (const char* name : {"selection", "line", "polyline"}) QVERIFY2(registered(w, name), name);
    }

    // One row per table entry, named after the tool, so a failure names the tool it concerns.
    void each_tool_data()
    {
        QTest::addColumn<QString>("name");
        for (const ToolInfo& tool : tool_table()) QTest::newRow(tool.name.data()) << u(tool.name);
    }

    // Its menu entry: label, icon and tooltip, enabled exactly when the registry has the tool.
    void each_tool()
    {
        QFETCH(QString, name);
        // The row names come from the table itself, so the lookup always finds an entry.
        const ToolInfo& tool = *find_tool(name.toStdString());
        MainWindow w;
        const QString label = u(tool.label);
        const bool live = registered(w, tool.name);
        // The array does its whole work at its start and gives way to the selection tool: its
        // request for parameters tells that it started.
        int asked = 0;
        // The stub counts requests and returns no parameters, so the array starts without opening
        // a dialog and does nothing to the drawing.
        if (auto* array = dynamic_cast<ArrayTool*>(w.tools.at("array").get()))
            array->ask_parameters = [&asked] {
                ++asked;
                return std::optional<ArrayParameters>();
            };
        // std::exchange resets the count, so each command tried in the loop below has to cause its
        // own single request.
        const auto started = [&] {
            if (name == "array") return std::exchange(asked, 0) == 1 && w.active_tool == "selection";
            return w.active_tool == name;
        };
        // A tool has its entry in one of three places: a submenu of "Outils", another menu listed
        // in OTHER_MENUS, or nowhere at all.
        if (tool.menu != ToolMenu::none) {
            QMenu* sub = menu(w, "Outils", SUBMENUS.at(tool.menu));
            QVERIFY(sub);
            QList<QAction*> entries;
            for (QAction* a : sub->actions())
                if (a->text() == label) entries << a;
            QCOMPARE(entries.size(), 1);
            QAction* a = entries.front();
            // The window keeps this one action as the tool's only action, which is what lets it
            // move the check mark.
            QCOMPARE(w.tool_actions.at(name), std::vector<QAction*>{a});
            QCOMPARE(a->isEnabled(), live);
            QVERIFY(a->isCheckable());
            QCOMPARE(a->toolTip(), label + QString::fromUtf8(" — commande : ") + u(shown_command(tool)));
            // The picture drawn for an unknown icon name; differing from it proves the tool's icon
            // name resolves to a real icon.
            const QImage unknown = create_icon("no_such_icon").pixmap(ICON_SIZE, ICON_SIZE).toImage();
            QCOMPARE(a->icon().pixmap(ICON_SIZE, ICON_SIZE).toImage(),
                     create_icon(u(tool.icon)).pixmap(ICON_SIZE, ICON_SIZE).toImage());
            QVERIFY(a->icon().pixmap(ICON_SIZE, ICON_SIZE).toImage() != unknown);
            if (live) {
                // The modification tools start on a selection.
                dxf::Entity* line = w.document->add_line({0, 0}, {1, 0});
                w.document->history().add_command(std::make_unique<AddEntityCommand>(w.document, line));
                w.action_select_all();
                a->trigger();
                QVERIFY2(started(), qPrintable(w.active_tool.value_or("?")));
                // The array hands over to the selection tool at once, so its own entry is left
                // unchecked.
                QCOMPARE(a->isChecked(), name != "array");
            }
        } else if (const auto other = OTHER_MENUS.find(tool.name); other != OTHER_MENUS.end()) {
            // The label appears once across the whole bar, and that single entry sits in the menu
            // named for the tool.
            QCOMPARE(entries_named(w, label).size(), 1);
            QAction* a = entries_named(w, label).front();
            QVERIFY(all_entries(menu(w, other->second)).contains(a));
            QCOMPARE(a->isEnabled(), live);
        } else {
            // A tool with no menu gets neither a kept action nor any entry bearing its label.
            QVERIFY(!w.tool_actions.count(name));
            QVERIFY(entries_named(w, label).isEmpty());
        }

        // Its command names start it, absent classes standing in.
        for (const ToolInfo& t : tool_table())
            if (!registered(w, t.name)) w.tools[u(t.name)] = std::make_unique<StandIn>(w.canvas);
        // Starting from a different tool makes the switch observable; for the selection tool,
        // starting from itself would pass without doing anything.
        const QString other = name == "selection" ? "line" : "selection";
        for (std::string_view command : command_names(tool)) {
            w.set_active_tool(other);
            // Lower case and a trailing argument: the command line still has to recognise the name
            // and start the tool.
            w.command_line->input->setText(u(command).toLower() + " 1");
            QTest::keyClick(w.command_line->input, Qt::Key_Return);
            QVERIFY2(started(), qPrintable(u(command)));
        }
    }

    void the_help_lists_exactly_the_existing_tools()
    {
        MainWindow w;
        // A tool the registry lacks has no line in the help.
        w.tools.erase("shape");
        // The predicate decides which tools the help mentions; it answers from the registry that
        // has just lost "shape".
        const QString help = help_text([&](std::string_view n) { return registered(w, n); });
        QSet<QString> expected = ACTION_ENTRIES;
        for (const ToolInfo& tool : tool_table()) {
            // A tool that can be typed must have help text, or its help line would be empty.
            QVERIFY2(tool.commands.empty() || !tool.help.empty(), tool.name.data());
            if (registered(w, tool.name) && !tool.commands.empty())
                expected << u(shown_command(tool)) + ' ' + u(tool.help);
        }
        QCOMPARE(help_commands(help), expected);
        QVERIFY(expected.contains("L Ligne"));
        QVERIFY(expected.contains("DL Dessin libre"));
        QVERIFY(help.contains("H Hachures"));
        QVERIFY(help.contains(QString::fromUtf8("O Décaler")));
        // This line belongs to the erased shape tool, so its absence proves the predicate is
        // honoured.
        QVERIFY(!help.contains(QString::fromUtf8("SH Formes prédéfinies")));
    }

    void the_help_of_every_tool()
    {
        // Every tool is treated as present, so the help lists all of the table's commands.
        const QString help = help_text([](std::string_view) { return true; });
        QSet<QString> expected = ACTION_ENTRIES;
        for (const ToolInfo& tool : tool_table())
            if (!tool.commands.empty()) expected << u(shown_command(tool)) + ' ' + u(tool.help);
        // 30 tools have commands; with the four action entries that makes 34 lines in the help.
        QCOMPARE(expected.size(), 30 + ACTION_ENTRIES.size());
        QCOMPARE(help_commands(help), expected);
        for (const char* entry : {"L Ligne", "DL Dessin libre", "MR Déplacer/référence", "C Cercle", "MES Mesurer",
                                  "DIMANG Cotation angulaire", "M Déplacer", "T Texte", "MT Texte multiligne"})
            QVERIFY2(expected.contains(QString::fromUtf8(entry)), entry);
    }
};

KORVEL_TEST_MAIN(TestToolTable)

}  // namespace test_tool_table

#include "test_tool_table.moc"
