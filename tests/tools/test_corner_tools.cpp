// Fillet and chamfer driven through a recording context: both lines changed and the arc or cut
// added in one undo step, the value typed and kept per tool, and the refusals.
#include "core/document.h"
#include "core/history.h"
#include "core/support_drawing.h"
#include "tools/corner_tools.h"
#include "tools/support_context.h"

#include "dxf/entity.h"

#include <QTest>

#include "test_main.h"

#include <memory>

namespace test_corner_tools {

using namespace korvel;
using korvel::test::entities_of;
using korvel::test::key;
using korvel::test::lines;
using korvel::test::point_of;
using korvel::test::press;
using korvel::test::real_of;
using korvel::test::RecordingContext;

// Each test starts from a fresh document and context. The fillet and chamfer tools only pick
// entities registered in the context's pickable map.
class TestCornerTools : public QObject {
    Q_OBJECT

    std::unique_ptr<Document> doc;
    std::unique_ptr<RecordingContext> context;

    // The two lines (0,0)-(10,0) and (0,0)-(0,10), clicked at (5, 0) and (0, 5).
    void two_lines()
    {
        // Maps an exact click position to the entity that click picks; both lines share the corner
        // (0,0).
        context->pickable[{5, 0}] = doc->add_line({0, 0}, {10, 0});
        context->pickable[{0, 5}] = doc->add_line({0, 0}, {0, 10});
    }

private slots:
    void init()
    {
        doc = std::make_unique<Document>();
        context = std::make_unique<RecordingContext>(doc.get());
    }

    void a_fillet_is_one_undo_step()
    {
        two_lines();
        FilletTool tool(context.get());
        tool.activate();
        QCOMPARE(context->messages.last(), QString("Raccord (rayon = 0.000) : cliquez la première ligne, du côté à "
                                                   "conserver. Tapez un nombre pour changer la valeur."));
        // A negative radius is refused, while 2 is taken and echoed with three decimals.
        QVERIFY(!tool.handle_command("-1"));
        QVERIFY(tool.handle_command("2"));
        QCOMPARE(context->messages.last(), QString("rayon = 2.000. Cliquez la première ligne."));
        tool.mousePressEvent(press({5, 0}));
        QCOMPARE(context->messages.last(), QString("Cliquez la seconde ligne, du côté à conserver."));
        tool.mousePressEvent(press({0, 5}));
        QCOMPARE(context->messages.last(), QString("Raccord créé. Cliquez la première ligne suivante."));
        // With radius 2, each line is trimmed back 2 from the corner. The arc is centred at (2,2)
        // with radius 2 and runs from 180 to 270 degrees, joining (2,0) to (0,2).
        QCOMPARE(lines(*doc), (std::vector<QLineF>{{2, 0, 10, 0}, {0, 2, 0, 10}}));
        const auto arcs = entities_of(*doc, "ARC");
        QCOMPARE(arcs.size(), std::size_t(1));
        QCOMPARE(point_of(arcs[0], 10), QPointF(2, 2));
        QCOMPARE(real_of(arcs[0], 40), 2.0);
        QCOMPARE(real_of(arcs[0], 50), 180.0);
        QCOMPARE(real_of(arcs[0], 51), 270.0);
        // The two trims and the added arc form a single undo step, and one undo restores both
        // lines and removes the arc.
        QCOMPARE(context->history.undo_stack.size(), std::size_t(1));
        QCOMPARE(context->history.undo_label(), QString("Raccord"));
        QVERIFY(context->history.undo());
        QCOMPARE(lines(*doc), (std::vector<QLineF>{{0, 0, 10, 0}, {0, 0, 0, 10}}));
        QVERIFY(entities_of(*doc, "ARC").empty());
    }

    void a_chamfer_cuts_both_lines_and_keeps_its_own_value()
    {
        two_lines();
        FilletTool fillet(context.get());
        // The fillet's value of 4 is set before the chamfer tool exists, to check that the chamfer
        // does not share it.
        QVERIFY(fillet.handle_command("4"));
        ChamferTool tool(context.get());
        tool.activate();
        QCOMPARE(context->messages.last(), QString("Chanfrein (distance = 0.000) : cliquez la première ligne, du côté "
                                                   "à conserver. Tapez un nombre pour changer la valeur."));
        QVERIFY(tool.handle_command("3"));
        tool.mousePressEvent(press({5, 0}));
        tool.mousePressEvent(press({0, 5}));
        // With distance 3, both lines are cut back 3 from the corner, and the cut (3,0)-(0,3) is
        // added as a third line.
        QCOMPARE(lines(*doc), (std::vector<QLineF>{{3, 0, 10, 0}, {0, 3, 0, 10}, {3, 0, 0, 3}}));
        QCOMPARE(context->history.undo_label(), QString("Chanfrein"));
        // The chamfer's value of 3 leaves the fillet's value of 4 untouched, so each tool keeps
        // its own value.
        QCOMPARE(fillet.value, 4.0);
        QVERIFY(context->history.undo());
        QCOMPARE(lines(*doc), (std::vector<QLineF>{{0, 0, 10, 0}, {0, 0, 0, 10}}));
    }

    // Covers each refusal in turn: a click on nothing, a circle, the same line twice, a line that
    // forms no corner, and a radius too big. None of them changes the lines or adds an undo step.
    void refusals_change_nothing()
    {
        two_lines();
        // This line at y = 20 does not meet the first line within its length.
        context->pickable[{0, 20}] = doc->add_line({-5, 20}, {5, 20});
        context->pickable[{30, 0}] = doc->add_circle({30, 5}, 5);
        FilletTool tool(context.get());
        tool.activate();
        tool.mousePressEvent(press({50, 50}));
        QCOMPARE(context->messages.last(), QString("Raccord : cliquez sur une ligne."));
        tool.mousePressEvent(press({5, 0}));
        tool.mousePressEvent(press({30, 0}));
        QCOMPARE(context->messages.last(), QString("Raccord : cliquez sur une ligne."));
        // The first line stays picked after a click on a circle; the same line twice is refused.
        tool.mousePressEvent(press({5, 0}));
        QCOMPARE(context->messages.last(), QString("Raccord : désignez deux lignes différentes."));
        tool.mousePressEvent(press({5, 0}));
        tool.mousePressEvent(press({0, 20}));
        QCOMPARE(context->messages.last(), QString("Raccord : les deux lignes ne forment pas de coin."));
        // A radius of 20 is accepted as a value but refused when applied, since each line is only
        // 10 long.
        QVERIFY(tool.handle_command("20"));
        tool.mousePressEvent(press({5, 0}));
        tool.mousePressEvent(press({0, 5}));
        QCOMPARE(context->messages.last(), QString("Raccord : rayon trop grand pour ces lignes."));
        QVERIFY(context->history.undo_stack.empty());
        QCOMPARE(lines(*doc), (std::vector<QLineF>{{0, 0, 10, 0}, {0, 0, 0, 10}, {-5, 20, 5, 20}}));

        // Escape forgets a first line, then has nothing to abandon.
        tool.mousePressEvent(press({5, 0}));
        QVERIFY(key(tool, Qt::Key_Escape));
        QCOMPARE(context->messages.last(), QString("Raccord : sélection annulée."));
        QVERIFY(!key(tool, Qt::Key_Escape));
    }
};

KORVEL_TEST_GUILESS_MAIN(TestCornerTools)

}  // namespace test_corner_tools

#include "test_corner_tools.moc"
