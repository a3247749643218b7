#include "core/document.h"
#include "core/multileader.h"
#include "core/support_entities.h"
#include "core/support_env.h"
#include "core/wireframe.h"

#include "dxf/drawing.h"
#include "dxf/entities.h"
#include "dxf/entity.h"
#include "dxf/structure.h"

#include <QTest>

#include "test_main.h"

#include <cmath>

namespace test_multileader {

using namespace korvel;

namespace {

bool near(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()) < 1e-9; }

}  // namespace

class TestMultileader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::use_private_settings(); }

    // The arrowhead's tip is the line's first vertex; it is 4 long toward the second vertex and
    // a third of that wide.
    void arrowheads()
    {
        Document d;
        const auto arrows = multileader_arrows(*test::add_multileader(d, {}));
        QCOMPARE(arrows.size(), std::size_t(1));
        const auto& t = arrows.front();
        QVERIFY(near(t[0], {0, 0}));
        const double s = 4 / std::sqrt(2.0), w = 4.0 / 6 / std::sqrt(2.0);
        QVERIFY(near(t[1], {s - w, s + w}));
        QVERIFY(near(t[2], {s + w, s - w}));
        QVERIFY(multileader_arrows(*d.add_line({0, 0}, {1, 1})).empty());
    }

    // The text content becomes a multi-line text of the context's values; the codes the
    // leader and the entity repeat after it change nothing.
    void text_content()
    {
        Document d;
        dxf::Drawing scratch;
        const dxf::Entity* leader = test::add_multileader(d, {});
        const auto mtext = multileader_mtext(*leader, scratch);
        QVERIFY(mtext);
        QCOMPARE(mtext->type(), std::string_view("MTEXT"));
        QCOMPARE(mtext->get_str(1).value_or(""), std::string_view("Repère A"));
        QCOMPARE(mtext->get_real(40).value_or(0), 2.5);
        QCOMPARE(mtext->get_int(71).value_or(0), 1);
        QCOMPARE(mtext->get_point(10)->x, 20.0);
        QCOMPARE(mtext->get_point(11)->y, 1.0);
        QVERIFY(!multileader_mtext(*test::add_multileader(d, {false, nullptr}), scratch));
        // The frame is the multileader's own choice, after its context; the gap is the content's.
        QVERIFY(!multileader_text_framed(*leader));
        QVERIFY(multileader_text_framed(*test::add_multileader(d, {true, nullptr, true})));
        QCOMPARE(multileader_text_gap(*leader), 0.5);
        QCOMPARE(multileader_lines(*leader)->size(), std::size_t(2));
    }

    // Block content: the block by its record's handle, scaled, turned and moved to its place.
    void block_content()
    {
        Document d;
        dxf::Layout& block = dxf::new_block(d.dxf_doc(), "REPERE");
        dxf::add_line(block, {0, 0, 0}, {1, 0, 0});
        const std::string record = dxf::handle_to_string(block.owner_handle());
        const auto content = multileader_block(*test::add_multileader(d, {false, record.c_str()}));
        QVERIFY(content);
        QCOMPARE(content->block, &block);
        QVERIFY(near(content->placement.map(QPointF(1, 0)), {30, 42}));
        QVERIFY(!multileader_block(*test::add_multileader(d, {true, "FFFF"})));
        QVERIFY(!multileader_block(*test::add_multileader(d, {})));
    }
};

KORVEL_TEST_GUILESS_MAIN(TestMultileader)

}  // namespace test_multileader

#include "test_multileader.moc"
