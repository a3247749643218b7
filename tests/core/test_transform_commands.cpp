// Rotation and mirror steps of the history over a drawing of every kind of entity: one step each,
// undone back to the same entities with the same handles and geometry.
#include "core/document.h"
#include "core/history.h"
#include "core/support_env.h"
#include "core/transform_commands.h"

#include "dxf/dimensions.h"
#include "dxf/entities.h"
#include "dxf/structure.h"

#include <QSignalSpy>
#include <QTest>

#include "support_commands.h"
#include "test_main.h"

#include <cmath>
#include <functional>
#include <memory>

namespace test_transform_commands {

using namespace korvel;

namespace {

using MakeStep = test::MakeCommand;

// Every number of every entity, in order, to compare a drawing before and after.
std::vector<double> numbers(const std::vector<dxf::Entity*>& entities)
{
    // Only tags whose group code is of real kind are collected, so handles, layers and other
    // integer or string data are left out and the list holds coordinates, angles and scales in tag
    // order.
    std::vector<double> out;
    for (const dxf::Entity* e : entities)
        for (const dxf::Tag& t : e->tags())
            if (dxf::kind_of(t.code) == dxf::Kind::Real) out.push_back(t.as_real());
    return out;
}

// Two lists match when they have the same length and each pair differs by at most 1e-9, or by a
// full turn within 1e-9, so an angle that comes back as 370 instead of 10 still counts as the
// same.
bool close(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::abs(a[i] - b[i]) > 1e-9 && std::abs(std::abs(a[i] - b[i]) - 360) > 1e-9) return false;
    return true;
}

// One entity of each kind goes into model space through the document; the aligned dimension is put
// last because the test reads its measurement through es.back().
std::vector<dxf::Entity*> every_kind(Document& doc)
{
    dxf::Layout& msp = doc.modelspace();
    return {doc.add_line({0, 0}, {10, 5}),
            doc.add_arc({2, 2}, 3, 10, 120),
            doc.add_text("Plan", {1, 1}),
            doc.add_lwpolyline({{0, 0, 0.4}, {5, 0, 0}, {5, 5, -0.2}}, true, VertexForm::XYB),
            doc.add_ellipse({3, 3}, {4, 1}, 0.5),
            doc.add_spline({{0, 0}, {2, 3}, {6, 1}}),
            dxf::add_aligned_dimension(msp, {3, 6, 0}, {0, 0, 0}, {8, 3, 0})};
}

}  // namespace


class TestTransformCommands : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::use_private_settings(); }

    // Each row gives a factory that builds the step for the drawing and its entities, and the undo
    // label the history must show for it.
    void one_step_undone_to_the_same_entities_data()
    {
        QTest::addColumn<MakeStep>("make");
        QTest::addColumn<QString>("label");
        QTest::newRow("rotation") << MakeStep([](Document& d, const std::vector<dxf::Entity*>& es) {
            // Turns by 30 degrees about (3, -2).
            return std::make_unique<RotateCommand>(&d, es, QPointF(3, -2), 30.0);
        }) << "Rotation";
        QTest::newRow("symetrie") << MakeStep([](Document& d, const std::vector<dxf::Entity*>& es) {
            // Mirrors across the line through (1, 1) and (4, 3).
            return std::make_unique<MirrorCommand>(&d, es, QPointF(1, 1), QPointF(4, 3));
        }) << "Symétrie";
        QTest::newRow("deplacement") << MakeStep([](Document& d, const std::vector<dxf::Entity*>& es) {
            // Moves by 7.5 in x and -2 in y.
            return std::make_unique<TranslateCommand>(&d, es, 7.5, -2);
        }) << "Déplacement";
    }

    void one_step_undone_to_the_same_entities()
    {
        QFETCH(MakeStep, make);
        QFETCH(QString, label);
        Document doc;
        const std::vector<dxf::Entity*> es = every_kind(doc);
        std::vector<dxf::Handle> handles;
        // Handles are kept so undo can be checked to restore the same objects, not fresh copies
        // with new handles.
        for (auto* e : es) handles.push_back(e->handle());
        const std::vector<double> before = numbers(es);
        // Turning, mirroring and moving all keep lengths, so the measurement taken now must still
        // hold after the step.
        const double measure = dxf::dimension_measurement(*es.back());

        // The spy starts after the drawing is built, so only signals sent while the step runs,
        // undoes or redoes are counted.
        QSignalSpy modified(&doc, &Document::entity_modified);
        // Adding the step applies it at once: the checks below see its effect without any redo.
        doc.history().add_command(make(doc, es));
        QCOMPARE(doc.history().undo_stack.size(), std::size_t(1));
        QCOMPARE(doc.history().undo_label(), label);
        // One modification signal per entity, seven here.
        QCOMPARE(modified.size(), qsizetype(es.size()));
        // Each transform moves something, so at least one number must differ from the start.
        QVERIFY(!close(numbers(es), before));
        // The dimension is drawn anew where it went, and measures the same.
        QVERIFY(std::abs(dxf::dimension_measurement(*es.back()) - measure) < 1e-9);
        // Kept to check that redo lands on exactly what the first run gave.
        const std::vector<double> after = numbers(es);

        QVERIFY(doc.history().undo());
        QVERIFY(close(numbers(es), before));
        for (std::size_t i = 0; i < es.size(); ++i) {
            QCOMPARE(es[i]->handle(), handles[i]);
            QVERIFY(doc.modelspace().contains(es[i]));
        }
        // Model space holds only the seven entities, so undo neither added copies nor left strays.
        QCOMPARE(doc.modelspace().entities().size(), es.size());
        QVERIFY(doc.history().redo());
        QVERIFY(close(numbers(es), after));
    }

    // An entity the library cannot place is reported and left alone; the others are done and the
    // step is kept.
    void an_entity_that_cannot_be_turned_is_skipped()
    {
        Document doc;
        // A RAY built by hand with a single real tag, group 10 set to 1.
        dxf::Entity* ray = doc.dxf_doc().new_entity("RAY");
        ray->tags().push_back(dxf::Tag::make_real(10, 1));
        doc.modelspace().attach(ray);
        dxf::Entity* line = doc.add_line({1, 0}, {2, 0});
        // The warning must be emitted with exactly this text, or the test fails for a missing
        // message.
        QTest::ignoreMessage(QtWarningMsg, "Rotation impossible pour RAY : type non pris en charge");
        doc.history().add_command(std::make_unique<RotateCommand>(&doc, std::vector{ray, line}, QPointF(0, 0), 90.0));
        QCOMPARE(doc.history().undo_stack.size(), std::size_t(1));
        // The line's end (2, 0), turned 90 degrees about the origin, lands on (0, 2).
        QVERIFY((*line->get_point(11) - dxf::Vec3{0, 2, 0}).length() < 1e-12);
        // The ray's only number is untouched.
        QCOMPARE(ray->get_real(10), std::optional<double>(1));
    }

    // Rotating by a turn and back many times leaves no drift a user could see.
    void repeated_steps_do_not_drift()
    {
        Document doc;
        // The line sits far from the centre (3, 7), which magnifies the rounding error of each
        // turn.
        dxf::Entity* line = doc.add_line({1000, 250}, {1010, 250});
        // Fifty steps with angles from 37 to 86 degrees, none a multiple of a right angle.
        for (int i = 0; i < 50; ++i)
            doc.history().add_command(
                std::make_unique<RotateCommand>(&doc, std::vector{line}, QPointF(3, 7), 37.0 + i));
        // undo returns false once the stack is empty, which ends the loop.
        while (doc.history().undo()) {}
        QVERIFY((*line->get_point(10) - dxf::Vec3{1000, 250, 0}).length() < 1e-9);
    }

    // A reference's own scales and rotation, set and set back, each announced; a mirrored
    // reference keeps its sign through both.
    void reference_scales_and_rotation()
    {
        Document doc;
        dxf::Layout& block = dxf::new_block(doc.dxf_doc(), "SHAPE_RECTANGLE");
        dxf::add_line(block, {0, 0, 0}, {1, 0, 0});
        dxf::Entity* ref = doc.add_blockref("SHAPE_RECTANGLE", {10, 10});
        // A negative x scale makes the reference mirrored; it is written in the AcDbBlockReference
        // subclass.
        ref->set_real(41, -2, "AcDbBlockReference");
        QSignalSpy modified(&doc, &Document::entity_modified);
        // The first three numbers are the reference's current x scale, y scale and rotation and
        // the last three are the new ones, as the checks below read back from groups 41, 42 and
        // 50.
        doc.history().add_command(std::make_unique<TransformEntityCommand>(&doc, ref, -2, 1, 0, -3, 4, 30));
        auto values = [&] { return QList<double>{*ref->get_real(41), *ref->get_real(42), *ref->get_real(50)}; };
        QCOMPARE(values(), (QList<double>{-3, 4, 30}));
        QCOMPARE(doc.history().undo_label(), QString("Action"));
        QVERIFY(doc.history().undo());
        QCOMPARE(values(), (QList<double>{-2, 1, 0}));
        QVERIFY(doc.history().redo());
        QCOMPARE(values(), (QList<double>{-3, 4, 30}));
        // One signal each for the first run, the undo and the redo.
        QCOMPARE(modified.count(), 3);
        // The signal's first argument is the entity that changed.
        QCOMPARE(modified.last().at(0).value<dxf::Entity*>(), ref);
    }
};

KORVEL_TEST_MAIN(TestTransformCommands)

}  // namespace test_transform_commands

#include "test_transform_commands.moc"
