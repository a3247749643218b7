// The table of tools itself: every registry name once, the lookups, the shown names and labels.
// That each command name starts one tool only is checked as the table compiles.
#include "tools/tool_table.h"

#include <QString>
#include <QTest>

#include "test_main.h"

#include <set>

namespace test_tool_table {

using namespace korvel;

namespace {

// Turns a UTF-8 view into a QString so the table's texts can be compared with QString.
QString u(std::string_view text) { return QString::fromUtf8(text); }

}  // namespace

class TestToolTable : public QObject {
    Q_OBJECT

private slots:
    void the_registry_names_are_all_there()
    {
        // A set collapses repeated names, so comparing its size with 31 entries below catches a
        // name listed twice.
        std::set<std::string_view> names;
        for (const ToolInfo& tool : tool_table()) {
            names.insert(tool.name);
            // Comparing addresses checks that find_tool returns this very entry of the table.
            QCOMPARE(find_tool(tool.name), &tool);
        }
        const std::set<std::string_view> expected = {
            "selection", "line", "polyline", "circle", "rectangle", "shape", "arc", "hatch", "print_area",
            "insert_block", "move", "move_ref", "copy", "rotate", "mirror", "offset", "text", "mtext", "dimension",
            "dim_angular", "ellipse", "spline", "point", "measure", "freehand", "fillet", "chamfer", "scale",
            "stretch", "array", "calibrate_image"};
        QCOMPARE(names, expected);
        QCOMPARE(tool_table().size(), std::size_t(31));
        // Name lookup is case-sensitive.
        QVERIFY(!find_tool("Line"));
    }

    void lookups_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("tool");  // empty for none
        // A command is matched whole and case-sensitively against any of a tool's command names; a
        // prefix, lower case, two words, empty or blank text finds no tool.
        QTest::newRow("first name") << "L" << "line";
        QTest::newRow("last name") << "POLYLIGNE" << "polyline";
        QTest::newRow("middle name") << "PL" << "polyline";
        QTest::newRow("only name") << "DIMANG" << "dim_angular";
        QTest::newRow("prefix of a name") << "DIMA" << "";
        QTest::newRow("lower case") << "l" << "";
        QTest::newRow("two names") << "L LINE" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blank") << " " << "";
    }

    void lookups()
    {
        QFETCH(QString, command);
        QFETCH(QString, tool);
        const std::string word = command.toStdString();
        const ToolInfo* found = tool_for_command(word);
        QCOMPARE(found ? u(found->name) : QString(), tool);
    }

    void shown_names_and_labels()
    {
        QCOMPARE(u(shown_command(*find_tool("polyline"))), QString("P"));
        QCOMPARE(u(shown_command(*find_tool("move_ref"))), QString("MR"));
        // A tool with no command names has an empty shown command.
        QVERIFY(shown_command(*find_tool("calibrate_image")).empty());
        QCOMPARE(command_names(*find_tool("measure")), (std::vector<std::string_view>{"MES", "MESURE", "DIST"}));
        QVERIFY(command_names(*find_tool("calibrate_image")).empty());
        QCOMPARE(u(panel_label(*find_tool("dimension"))), QString::fromUtf8("Cotation linéaire"));
        QCOMPARE(u(panel_label(*find_tool("line"))), QString("Ligne"));
        QCOMPARE(u(family_title(find_tool("insert_block")->family)), QString("Mesure et blocs"));
        QCOMPARE(u(family_title(find_tool("shape")->family)), QString::fromUtf8("Formes prédéfinies"));
        // The family of print_area has an empty title.
        QVERIFY(family_title(find_tool("print_area")->family).empty());
    }

    // The panel's families come in its order of sections.
    void families_are_in_panel_order()
    {
        // Family values must not decrease along the table; starting at 0 also requires every value
        // to be at least 0.
        int last = 0;
        for (const ToolInfo& tool : tool_table()) {
            QVERIFY2(static_cast<int>(tool.family) >= last, tool.name.data());
            last = static_cast<int>(tool.family);
        }
    }
};

KORVEL_TEST_MAIN(TestToolTable)

}  // namespace test_tool_table

#include "test_tool_table.moc"
