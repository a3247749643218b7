// The drawing clipboard: copy, cut, paste at a point and duplicate, each change one undo step,
// and a paste into a new drawing that brings the layers, linetypes and blocks of the entities.
#include "core/clipboard.h"
#include "core/document.h"
#include "core/history.h"
#include "core/support_env.h"

#include "dxf/entities.h"
#include "dxf/structure.h"

#include <QSignalSpy>
#include <QTest>

#include "test_main.h"

#include <memory>

namespace test_clipboard {

using namespace korvel;

namespace {

QPointF centre(const dxf::Entity* e)
{
    // Dereferences group 10 unchecked, so callers pass only entities that have that point.
    const dxf::Vec3 c = *e->get_point(10);
    return {c.x, c.y};
}

// The entities a command adds, read from the history's last step.
std::vector<dxf::Entity*> added_by(Document& doc)
{
    // Only an AddMultipleEntitiesCommand on top of the undo stack yields entities; any other last
    // command gives an empty list. Each EntityRef is turned back into a live entity through
    // doc.resolve.
    auto* add = dynamic_cast<AddMultipleEntitiesCommand*>(doc.history().undo_stack.back().get());
    std::vector<dxf::Entity*> out;
    if (add)
        for (const EntityRef& r : add->entities) out.push_back(doc.resolve(r));
    return out;
}

}  // namespace

class TestClipboard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::use_private_settings(); }

    void paste_puts_the_lower_left_corner_on_the_target()
    {
        Document doc;
        Clipboard clipboard;
        QVERIFY(clipboard.is_empty());
        // An empty clipboard makes no paste command.
        QVERIFY(!clipboard.paste_command(doc, QPointF(1, 1)));
        const std::vector<dxf::Entity*> circles{doc.add_circle({0, 0}, 1), doc.add_circle({10, 0}, 1)};
        QCOMPARE(clipboard.copy(circles), std::size_t(2));
        // The origin is the lower-left corner of the copied extent: circles of radius 1 centred at
        // x 0 and x 10 give (-1, -1).
        QCOMPARE(clipboard.origin(), QPointF(-1, -1));

        auto paste = clipboard.paste_command(doc, QPointF(100, 100));
        QVERIFY(paste);
        QCOMPARE(paste->label, QString("Collage"));
        doc.history().add_command(std::move(paste));
        const auto first = added_by(doc);
        QCOMPARE(first.size(), std::size_t(2));
        // Worked: target (100, 100) minus origin (-1, -1) is a shift of (101, 101), so centre (0,
        // 0) goes to (101, 101) and centre (10, 0) goes to (111, 101).
        QCOMPARE(centre(first[0]), QPointF(101, 101));
        QCOMPARE(centre(first[1]), QPointF(111, 101));
        // The copies are new entities with new handles, not the originals moved.
        QVERIFY(first[0] != circles[0] && first[0]->handle() != circles[0]->handle());

        // A second paste makes new entities; undoing it takes only those away.
        doc.history().add_command(clipboard.paste_command(doc));
        const auto second = added_by(doc);
        // Pasting without a target adds copies whose first centre is (0, 0), the same place as the
        // first original.
        QCOMPARE(centre(second[0]), QPointF(0, 0));
        // Two originals plus two copies per paste make 6, and undoing the last paste leaves 4.
        QCOMPARE(doc.modelspace().entities().size(), std::size_t(6));
        QVERIFY(doc.history().undo());
        QCOMPARE(doc.modelspace().entities().size(), std::size_t(4));
        QVERIFY(doc.modelspace().contains(first[0]) && !doc.modelspace().contains(second[0]));
        // The source entities never moved.
        QCOMPARE(centre(circles[1]), QPointF(10, 0));

        // Copying nothing returns 0 and empties the buffer.
        QCOMPARE(clipboard.copy({}), std::size_t(0));
        QVERIFY(clipboard.is_empty());
    }

    void cut_then_undo_gives_back_the_entities_and_keeps_the_buffer()
    {
        Document doc;
        Clipboard clipboard;
        const std::vector<dxf::Entity*> es{doc.add_line({0, 0}, {5, 0}), doc.add_circle({3, 3}, 2)};
        // The cut removes both entities from model space in a single history step.
        doc.history().add_command(clipboard.cut_command(doc, es));
        QVERIFY(doc.modelspace().entities().empty());
        QCOMPARE(doc.history().undo_stack.size(), std::size_t(1));
        QVERIFY(doc.history().undo());
        // Undo puts back the very same entity pointers, in their original order.
        QCOMPARE(doc.modelspace().entities(), es);
        // Undoing the cut leaves the buffer holding both entities, so they can still be pasted.
        QCOMPARE(clipboard.size(), std::size_t(2));
        doc.history().add_command(clipboard.paste_command(doc, QPointF(20, 20)));
        QCOMPARE(doc.modelspace().entities().size(), std::size_t(4));
        // Cutting nothing makes no command.
        QVERIFY(!clipboard.cut_command(doc, {}));
    }

    void duplicate_offsets_copies_and_leaves_the_buffer()
    {
        Document doc;
        Clipboard clipboard;
        dxf::Entity* line = doc.add_line({0, 0}, {5, 0});
        // duplicate_command is static and does not touch the clipboard. The offset (2, -2) moves
        // the line's end (5, 0) to (7, -2).
        auto dup = Clipboard::duplicate_command(doc, {line}, QPointF(2, -2));
        QCOMPARE(dup->label, QString("Duplication"));
        doc.history().add_command(std::move(dup));
        const auto copies = added_by(doc);
        QCOMPARE(copies.size(), std::size_t(1));
        QCOMPARE(*copies[0]->get_point(11), (dxf::Vec3{7, -2, 0}));
        QVERIFY(clipboard.is_empty());
        QVERIFY(doc.history().undo());
        QCOMPARE(doc.modelspace().entities(), std::vector<dxf::Entity*>{line});
    }

    // The clipboard outlives the drawing: pasted into a new one, the entities find their layer,
    // linetype and block there.
    void paste_into_a_new_drawing_brings_layers_linetypes_and_blocks()
    {
        Document doc;
        Clipboard clipboard;
        dxf::Drawing& d = doc.dxf_doc();
        // The layer gets colour 3 and the linetype a description, so the test can tell that their
        // definitions were copied and not just their names.
        dxf::Entity* layer = d.table("LAYER")->add("Murs_porteurs");
        layer->set_int(62, 3);
        dxf::Entity* ltype = d.table("LTYPE")->add("TIRET_MAISON");
        ltype->set_str(3, "Tiret maison");
        dxf::Layout& block = dxf::new_block(d, "Fenetre");
        dxf::add_line(block, {0, 0, 0}, {2, 0, 0});
        dxf::Entity* ref = doc.add_blockref("Fenetre", {4, 4});
        ref->set_layer("Murs_porteurs");
        dxf::Entity* line = doc.add_line({0, 0}, {1, 0});
        line->set_linetype("TIRET_MAISON");
        clipboard.copy({ref, line});

        doc.new_document();
        // The new drawing lacks the layer, so finding it afterwards can only come from the paste.
        QVERIFY(!doc.dxf_doc().table("LAYER")->has("Murs_porteurs"));
        // The spy is attached after new_document, so it counts only the signals emitted by the
        // paste.
        QSignalSpy layers(&doc, &Document::layers_changed);
        doc.history().add_command(clipboard.paste_command(doc));
        const auto pasted = added_by(doc);
        QCOMPARE(pasted.size(), std::size_t(2));
        // Every pasted entity must belong to the new drawing, not to the one it was copied from.
        for (const dxf::Entity* e : pasted) QCOMPARE(&e->drawing(), &doc.dxf_doc());
        dxf::Drawing& now = doc.dxf_doc();
        QVERIFY(now.table("LAYER")->has("Murs_porteurs"));
        // The layer arrives with its colour value 3, not as an empty layer of the same name.
        QCOMPARE(*now.table("LAYER")->get("Murs_porteurs")->get_int(62), 3);
        QVERIFY(now.table("LTYPE")->has("TIRET_MAISON"));
        QVERIFY(now.block("Fenetre"));
        QCOMPARE(now.block("Fenetre")->entities().size(), std::size_t(1));
        QCOMPARE(pasted[0]->layer(), std::string_view("Murs_porteurs"));
        // The paste that brings in the layer emits layers_changed exactly once.
        QCOMPARE(layers.size(), 1);
    }
};

KORVEL_TEST_MAIN(TestClipboard)

}  // namespace test_clipboard

#include "test_clipboard.moc"
