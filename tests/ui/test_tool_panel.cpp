// The "Outils" dock's tool panel in the real window: its sections and buttons as the user reads
// them, every registered tool once, each button starting its tool with its sub-mode, the check
// mark following the active tool however it was chosen, a shape placed from its button.
#include "core/document.h"
#include "core/history.h"
#include "core/support_env.h"
#include "support_tools.h"
#include "tools/shape_tool.h"
#include "tools/shape_tools.h"
#include "tools/transform_tools.h"
#include "ui/icons.h"
#include "ui/main_window.h"
#include "ui/tool_panel.h"
#include "view/canvas.h"

#include <QDockWidget>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include "test_main.h"
#include <QToolButton>

#include <set>

namespace test_tool_panel {

using namespace korvel;
using namespace korvel::test;

namespace {

// Section title, then "tool/sub-mode|label|icon" for each button, as the panel must show them.
const std::vector<std::pair<QString, QStringList>> EXPECTED = {
    {QString::fromUtf8("Sélection"), {QString::fromUtf8("selection/|Sélection|selection")}},
    {"Dessin",
     {"line/|Ligne|line", "freehand/|Dessin libre|freehand", "polyline/|Polyligne|polyline",
      "rectangle/|Rectangle|rectangle", "circle/center_radius|Cercle (centre, rayon)|circle_center",
      "circle/2points|Cercle (2 points)|circle_2pts", "arc/|Arc|arc", "ellipse/|Ellipse|ellipse",
      "spline/|Courbe|spline", "point/|Point|point", "hatch/|Hachures|hatch"}},
    {QString::fromUtf8("Formes prédéfinies"),
     {"shape/rectangle|Rectangle|shape_rectangle", "shape/rounded_rectangle|Rectangle arrondi|shape_rounded_rectangle",
      "shape/circle|Cercle|shape_circle",
      QString::fromUtf8("shape/isosceles_triangle|Triangle isocèle|shape_isosceles_triangle"),
      "shape/right_triangle|Triangle rectangle|shape_right_triangle",
      QString::fromUtf8("shape/parallelogram|Parallélogramme|shape_parallelogram"),
      QString::fromUtf8("shape/trapezoid|Trapèze|shape_trapezoid"), "shape/rhombus|Losange|shape_rhombus",
      "shape/pentagon|Pentagone|shape_pentagon", "shape/hexagon|Hexagone|shape_hexagon",
      QString::fromUtf8("shape/arrow|Flèche|shape_arrow"),
      QString::fromUtf8("shape/double_arrow|Double flèche|shape_double_arrow")}},
    {"Modification",
     {QString::fromUtf8("move/|Déplacer (sélection)|move"), QString::fromUtf8("move_ref/|Déplacer / point de réf.|move_ref"),
      "copy/|Copier|copy", "rotate/|Tourner|rotate", "mirror/|Miroir|mirror", QString::fromUtf8("offset/|Décaler|offset"),
      "fillet/|Raccord|fillet", "chamfer/|Chanfrein|chamfer", QString::fromUtf8("scale/|Échelle|scale"),
      QString::fromUtf8("stretch/|Étirer|stretch"), QString::fromUtf8("array/|Réseau|array")}},
    {"Annotation",
     {"text/|Texte|text", "mtext/|Texte multiligne|text", QString::fromUtf8("dimension/|Cotation linéaire|dimension"),
      "dim_angular/|Cotation angulaire|dimension"}},
    {"Mesure et blocs", {"measure/|Mesurer|measure", QString::fromUtf8("insert_block/|Insérer un bloc|block")}},
};

QString line_of(const ToolEntry& e) { return e.tool + "/" + e.sub_mode.value_or("") + "|" + e.label + "|" + e.icon; }

// The checked buttons' lines.
QStringList checked(const ToolPanel& panel)
{
    QStringList out;
    for (const auto& b : panel.buttons)
        if (b.widget->isChecked()) out << line_of(b.entry);
    return out;
}

QImage picture(const QIcon& icon) { return icon.pixmap(ICON_SIZE, ICON_SIZE).toImage(); }

}  // namespace

class TestToolPanel : public QObject {
    Q_OBJECT

private slots:
    void init() { use_private_settings(); }

    // The sections, their titles and buttons in order, as the panel shows them, with the icon each
    // is painted with; the title labels come before their buttons in the panel's layout.
    void sections_and_labels()
    {
        QCOMPARE(TOOL_SECTIONS.size(), EXPECTED.size());
        for (std::size_t i = 0; i < EXPECTED.size(); ++i) {
            QCOMPARE(TOOL_SECTIONS[i].title, EXPECTED[i].first);
            QStringList lines;
            for (const ToolEntry& e : TOOL_SECTIONS[i].entries) lines << line_of(e);
            QCOMPARE(lines, EXPECTED[i].second);
        }
        MainWindow w;
        QCOMPARE(w.tool_dock->windowTitle(), QString("Outils"));
        QCOMPARE(w.tool_dock->widget(), w.tool_panel);
        QStringList shown;
        for (QObject* child : w.tool_panel->widget()->children()) {
            if (auto* title = qobject_cast<QLabel*>(child)) shown << "# " + title->text();
            if (auto* b = qobject_cast<QToolButton*>(child)) shown << b->text();
        }
        QStringList expected;
        for (const auto& [title, entries] : EXPECTED) {
            expected << "# " + title;
            for (const QString& e : entries) expected << e.section('|', 1, 1);
        }
        QCOMPARE(shown, expected);
        const QImage unknown = picture(create_icon("no_such_icon"));
        for (const auto& b : w.tool_panel->buttons) {
            QCOMPARE(picture(b.widget->icon()), picture(create_icon(b.entry.icon)));
            QVERIFY2(picture(b.widget->icon()) != unknown, qPrintable(b.entry.label));
            QCOMPARE(b.widget->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
            QVERIFY(b.widget->isCheckable());
        }
    }

    // Every tool of the registry has a button, but the two started from menus only; and no
    // (tool, sub-mode) has two.
    void every_registered_tool_once()
    {
        MainWindow w;
        std::set<QString> with_button;
        std::set<std::pair<QString, QString>> seen;
        for (const auto& b : w.tool_panel->buttons) {
            QVERIFY2(w.tools.count(b.entry.tool), qPrintable(b.entry.tool));
            with_button.insert(b.entry.tool);
            QVERIFY2(seen.insert({b.entry.tool, b.entry.sub_mode.value_or("-")}).second, qPrintable(line_of(b.entry)));
        }
        std::set<QString> registered;
        for (const auto& [name, tool] : w.tools) registered.insert(name);
        registered.erase("print_area");
        registered.erase("calibrate_image");
        QCOMPARE(with_button, registered);
        QCOMPARE(w.tool_panel->buttons.size(), std::size_t(41));
    }

    // All twelve shapes are on screen at once in the dock, each a line of its own; the panel is
    // wide enough for its labels, with no horizontal scroll bar.
    void the_twelve_shapes_are_visible()
    {
        MainWindow w;
        w.resize(1400, 1000);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(w.tool_dock->isVisible());
        QVERIFY(w.tool_panel->width() >= 200);
        QCOMPARE(w.tool_panel->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        std::set<int> rows;
        int shapes = 0;
        for (const auto& b : w.tool_panel->buttons) {
            QVERIFY2(b.widget->isVisible(), qPrintable(b.entry.label));
            // The label is read in full.
            QVERIFY2(b.widget->sizeHint().width() <= b.widget->width(), qPrintable(b.entry.label));
            QVERIFY(rows.insert(b.widget->y()).second);
            shapes += b.entry.tool == "shape";
        }
        QCOMPARE(shapes, 12);
    }

    void each_button_starts_its_tool_data()
    {
        QTest::addColumn<int>("index");
        int i = 0;
        for (const ToolSection& s : TOOL_SECTIONS)
            for (const ToolEntry& e : s.entries) QTest::newRow(qPrintable(line_of(e))) << i++;
    }

    // A click starts the tool with the button's sub-mode and leaves exactly that button checked;
    // the array does its work at once and gives way to the selection tool, whose button is then
    // the checked one.
    void each_button_starts_its_tool()
    {
        QFETCH(int, index);
        MainWindow w;
        const auto& [entry, button] = w.tool_panel->buttons.at(static_cast<std::size_t>(index));
        int asked = 0;
        dynamic_cast<ArrayTool&>(*w.tools.at("array")).ask_parameters = [&asked] {
            ++asked;
            return std::optional<ArrayParameters>();
        };
        // The modification tools start on a selection.
        dxf::Entity* line = w.document->add_line({0, 0}, {1, 0});
        w.document->history().add_command(std::make_unique<AddEntityCommand>(w.document, line));
        w.action_select_all();
        if (entry.tool != "selection") w.set_active_tool("line");
        button->click();
        if (entry.tool == "array") {
            QCOMPARE(asked, 1);
            QCOMPARE(w.active_tool, QString("selection"));
            QCOMPARE(checked(*w.tool_panel), QStringList{QString::fromUtf8("selection/|Sélection|selection")});
            return;
        }
        QCOMPARE(w.active_tool, entry.tool);
        QCOMPARE(w.active_sub_mode, entry.sub_mode);
        QCOMPARE(checked(*w.tool_panel), QStringList{line_of(entry)});
        if (entry.tool == "circle")
            QCOMPARE(dynamic_cast<CircleTool&>(*w.tools.at("circle")).mode, *entry.sub_mode);
        if (entry.tool == "shape")
            QCOMPARE(dynamic_cast<ShapeTool&>(*w.tools.at("shape")).shape_type, *entry.sub_mode);
        // The keys stay with the drawing.
        QVERIFY(button->focusPolicy() == Qt::NoFocus);
    }

    // However the tool changes (command line, Escape, the repeat key, another button while the
    // tool is active, a tool with no button), the check follows.
    void the_check_follows_the_active_tool()
    {
        MainWindow w;
        show_for_input(w);
        ToolPanel& panel = *w.tool_panel;
        const QString selection = QString::fromUtf8("selection/|Sélection|selection");
        const QString centre = "circle/center_radius|Cercle (centre, rayon)|circle_center";
        QCOMPARE(checked(panel), QStringList{selection});

        // The circle chosen by its two points, then left, then started again by its command:
        // the first circle button, whatever the circle's mode.
        panel.button("circle", QString("2points"))->click();
        QCOMPARE(checked(panel), QStringList{"circle/2points|Cercle (2 points)|circle_2pts"});
        key(w, Qt::Key_Escape);
        QCOMPARE(checked(panel), QStringList{selection});
        QVERIFY(enter(w, "C"));
        QCOMPARE(w.active_tool, QString("circle"));
        QCOMPARE(checked(panel), QStringList{centre});

        // Another shape while the shape tool is active: the mark moves, the tool is not restarted.
        panel.button("shape", QString("pentagon"))->click();
        const QString prompt = w.last_message();
        QCOMPARE(prompt, QString::fromUtf8("Forme « pentagon » : cliquez pour la poser."));
        panel.button("shape", QString("arrow"))->click();
        QCOMPARE(checked(panel), QStringList{QString::fromUtf8("shape/arrow|Flèche|shape_arrow")});
        QCOMPARE(dynamic_cast<ShapeTool&>(*w.tools.at("shape")).shape_type, QString("arrow"));
        QCOMPARE(w.last_message(), prompt);

        // The print area has no button: none is checked.
        w.set_active_tool("print_area");
        QVERIFY(checked(panel).isEmpty());

        // The repeat key brings back the last tool with its sub-mode.
        key(w, Qt::Key_Escape);
        QCOMPARE(checked(panel), QStringList{selection});
        w.set_active_tool("shape", QString("hexagon"));
        key(w, Qt::Key_Escape);
        w.repeat_last_command();
        QCOMPARE(checked(panel), QStringList{"shape/hexagon|Hexagone|shape_hexagon"});
    }

    // A new user's way: the hexagon's button, one click on the drawing, the shape there at 100
    // screen pixels, the selection tool back and checked; the undo leaves the block.
    void a_shape_placed_from_its_button()
    {
        MainWindow w;
        show_for_input(w);
        w.tool_panel->button("shape", QString("hexagon"))->click();
        const QPoint pixel(300, 200);
        click(*w.canvas, pixel);
        const auto inserts = entities_of(*w.document, "INSERT");
        QCOMPARE(inserts.size(), std::size_t(1));
        QCOMPARE(QString::fromUtf8(inserts[0]->get_str(2).value_or("")), QString("SHAPE_HEXAGON"));
        QVERIFY(near(point_of(inserts[0], 10), drawing_at(*w.canvas, pixel)));
        QCOMPARE(real_of(inserts[0], 41), 100 / w.canvas->zoom());
        QCOMPARE(real_of(inserts[0], 42), 100 / w.canvas->zoom());
        QCOMPARE(w.active_tool, QString("selection"));
        QCOMPARE(checked(*w.tool_panel), QStringList{QString::fromUtf8("selection/|Sélection|selection")});
        QCOMPARE(w.action_undo->text(), QString("Annuler Forme"));
        w.undo();
        QVERIFY(entities_of(*w.document, "INSERT").empty());
        QVERIFY(w.document->dxf_doc().block("SHAPE_HEXAGON"));
    }
};

KORVEL_TEST_MAIN(TestToolPanel)

}  // namespace test_tool_panel

#include "test_tool_panel.moc"
