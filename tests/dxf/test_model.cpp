/*
 * Checks the core entity model: tags split into subclasses by code 100 markers, accessors that
 * read and insert within a named subclass, extended data kept at the end of the tags, and how
 * attaching, detaching and destroying an entity update its owner, its layout and the drawing's
 * handle lookup.
 */
#include "dxf/drawing.h"

#include <QTest>

#include "test_main.h"

namespace test_model {

class TestModel : public QObject {
    Q_OBJECT
private slots:
    void tags_by_subclass()
    {
        dxf::Drawing d;
        dxf::Entity* e = d.new_entity("LINE");
        e->tags() = {dxf::Tag::make_str(100, "AcDbEntity"), dxf::Tag::make_str(8, "Murs"),
                     dxf::Tag::make_str(100, "AcDbLine"), dxf::Tag::make_real(10, 1), dxf::Tag::make_real(20, 2),
                     dxf::Tag::make_real(30, 0), dxf::Tag::make_real(11, 3), dxf::Tag::make_real(21, 4),
                     dxf::Tag::make_real(31, 0)};
        QCOMPARE(e->layer(), std::string_view("Murs"));
        QCOMPARE(e->get_point(11, "AcDbLine")->y, 4.0);
        // Point 10 lies in the AcDbLine subclass, so a lookup limited to AcDbEntity finds nothing.
        QVERIFY(!e->get_point(10, "AcDbEntity"));
        e->set_color(1);
        // The colour lands at index 2, after the layer tag and before the AcDbLine marker.
        QCOMPARE(e->tags()[2].code, 62);   // inserted at the end of AcDbEntity
        e->set_xdata("KORVEL", {dxf::Tag::make_int(1070, 5)});
        e->set_point(10, {7, 8, 0}, "AcDbLine");
        QCOMPARE(e->get_point(10)->x, 7.0);
        QCOMPARE(e->xdata("korvel").size(), std::size_t(1));
        // Extended data starts at the 1001 application tag, two from the end: 1001 plus the single
        // 1070.
        QCOMPARE(e->xdata_start(), e->tags().size() - 2);
    }

    void attach_detach_destroy()
    {
        dxf::Drawing d;
        dxf::Layout& msp = d.modelspace();
        msp.block_record = d.new_entity("BLOCK_RECORD");
        // Reindexing after the block record is set lets layout_of find model space.
        d.reindex_layouts();
        dxf::Entity* e = d.new_entity("POINT");
        msp.attach(e);
        QCOMPARE(e->owner(), msp.block_record->handle());
        QCOMPARE(d.layout_of(*e), &msp);
        QVERIFY(msp.detach(e));
        QVERIFY(!d.layout_of(*e));
        // Detaching only removes the entity from the layout; it stays alive until destroyed.
        QVERIFY(e->alive());
        msp.attach(e);
        const auto h = e->handle();
        d.destroy(e);
        QVERIFY(!e->alive());
        QVERIFY(msp.entities().empty());
        QVERIFY(!d.get(h));
    }
};

KORVEL_TEST_APPLESS_MAIN(TestModel)

}  // namespace test_model

#include "test_model.moc"
