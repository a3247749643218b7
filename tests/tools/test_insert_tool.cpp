// The block insertion tool: the ghost of the chosen block at the cursor, one insertion and one
// undo step per click, Escape back to the selection tool, and the waits without a block.
#include "core/document.h"
#include "core/history.h"
#include "core/support_env.h"
#include "tools/insert_tool.h"
#include "tools/support_context.h"

#include "dxf/entities.h"
#include "dxf/structure.h"

#include <QTest>

#include "test_main.h"

namespace test_insert_tool {

using namespace korvel;
using korvel::test::key;
using korvel::test::move;
using korvel::test::press;
using korvel::test::RecordingContext;
using korvel::test::right_press;

// Each test gets a new document, recording context and tool from init(), so no armed block or undo
// step survives between tests.
class TestInsertTool : public QObject {
    Q_OBJECT

    std::unique_ptr<Document> doc;
    std::unique_ptr<RecordingContext> context;
    std::unique_ptr<InsertBlockTool> tool;

    // Collects inserts in model-space order, so the third click's insertion is at index 2.
    std::vector<dxf::Entity*> inserts() const
    {
        std::vector<dxf::Entity*> out;
        for (dxf::Entity* e : doc->modelspace().entities())
            if (e->type() == "INSERT") out.push_back(e);
        return out;
    }

private slots:
    void initTestCase() { test::use_private_settings(); }

    void init()
    {
        doc = std::make_unique<Document>();
        context = std::make_unique<RecordingContext>(doc.get());
        tool = std::make_unique<InsertBlockTool>(context.get());
    }

    void three_clicks_three_insertions_three_steps()
    {
        tool->activate();
        context->cursor = {7, 8};
        // A new document already holds the ELEC_PRISE_16A block, so naming it shows the ghost at
        // once, moved to the cursor (7, 8), before any mouse move.
        tool->set_block_name("ELEC_PRISE_16A");
        QVERIFY(context->ghost);
        QCOMPARE(context->ghost->size(), std::size_t(2));
        QCOMPARE(context->ghost_placement, QTransform::fromTranslate(7, 8));
        QCOMPARE(context->messages.last(),
                 QString::fromUtf8("Bloc « ELEC_PRISE_16A » : cliquez pour l'insérer (Échap pour sortir)."));
        tool->mouseMoveEvent(move({30, 40}));
        QCOMPARE(context->ghost_placement, QTransform::fromTranslate(30, 40));
        // Clicks add no message: the count taken here must not change after them.
        const qsizetype told = context->messages.size();
        for (int i = 0; i < 3; ++i) tool->mousePressEvent(press({10.0 * i, 5}));
        QCOMPARE(context->messages.size(), told);
        // Each click is its own undo step, so three clicks give three steps labelled Bloc.
        QCOMPARE(context->history.undo_stack.size(), std::size_t(3));
        QCOMPARE(context->history.undo_label(), QString("Bloc"));
        const auto placed = inserts();
        QCOMPARE(placed.size(), std::size_t(3));
        // Group code 10 is the insertion point, (20, 5) from the third click at x = 10 × 2; group
        // code 2 is the block name.
        QCOMPARE(*placed[2]->get_point(10), (dxf::Vec3{20, 5, 0}));
        QCOMPARE(placed[0]->get_str(2).value_or(""), std::string_view("ELEC_PRISE_16A"));
        QCOMPARE(placed[0]->layer(), std::string_view("0"));
        // Undo removes only the last insertion and leaves the tool armed.
        context->history.undo();
        QCOMPARE(inserts().size(), std::size_t(2));
        // Still armed.
        QVERIFY(context->ghost);
    }

    void the_base_point_lands_on_the_click()
    {
        // The block's base point is (5, 5), not the origin.
        dxf::Layout& block = dxf::new_block(doc->dxf_doc(), "DECALE", {5, 5, 0});
        dxf::add_line(block, {5, 5, 0}, {6, 5, 0});
        tool->set_block_name("DECALE");
        // The tool follows the cursor here without activate(); the ghost is shifted by the cursor
        // minus the base point, (10, 10) − (5, 5) = (5, 5).
        tool->mouseMoveEvent(move({10, 10}));
        // The ghost's base point is under the cursor, where the insertion will put it.
        QCOMPARE(context->ghost_placement.map(QPointF(5, 5)), QPointF(10, 10));
    }

    void escape_and_right_click_leave_for_the_selection_data()
    {
        QTest::addColumn<bool>("by_key");
        QTest::newRow("Escape") << true;
        QTest::newRow("right click") << false;
    }

    // Both ways of leaving drop the ghost and the block name and ask for the selection tool.
    void escape_and_right_click_leave_for_the_selection()
    {
        QFETCH(bool, by_key);
        tool->activate();
        tool->set_block_name("ELEC_INTERRUPTEUR");
        if (by_key) QVERIFY(key(*tool, Qt::Key_Escape));
        else QVERIFY(tool->cancel());
        QVERIFY(!context->ghost);
        QVERIFY(!tool->block_name);
        QCOMPARE(context->requested_tool, QString("selection"));
    }

    void without_a_block_the_tool_waits_silently()
    {
        // With no block named, a click changes nothing and says nothing, and both Escape and
        // cancel() return false.
        tool->activate();
        tool->mousePressEvent(press({1, 1}));
        QVERIFY(context->history.undo_stack.empty());
        QVERIFY(context->messages.isEmpty());
        // Escape is the canvas's to handle: it leaves the tool.
        QVERIFY(!key(*tool, Qt::Key_Escape));
        QVERIFY(!tool->cancel());
    }

    void a_missing_block_is_told_at_each_click()
    {
        tool->set_block_name("ELEC_PRISE_16A");
        // The block is removed after being named, so it is looked up again at each click, and each
        // failed click repeats the message.
        doc->dxf_doc().remove_layout("ELEC_PRISE_16A");
        tool->mousePressEvent(press({1, 1}));
        tool->mousePressEvent(press({2, 1}));
        QCOMPARE(context->messages.count(QString::fromUtf8("Bloc « ELEC_PRISE_16A » introuvable dans ce document.")), 2);
        QVERIFY(inserts().empty());
        // An unknown name shows nothing and says nothing until a click.
        context->messages.clear();
        tool->set_block_name("INCONNU");
        QVERIFY(!context->ghost);
        QVERIFY(context->messages.isEmpty());
    }

    void another_tool_forgets_the_block()
    {
        tool->set_block_name("ELEC_PRISE_16A");
        // deactivate() drops the ghost and the block name, so a later click inserts nothing.
        tool->deactivate();
        QVERIFY(!context->ghost);
        QVERIFY(!tool->block_name);
        tool->mousePressEvent(press({1, 1}));
        QVERIFY(inserts().empty());
    }
};

KORVEL_TEST_GUILESS_MAIN(TestInsertTool)

}  // namespace test_insert_tool

#include "test_insert_tool.moc"
