// The commands that change one entity in place: each executes, undoes back to the entity's data
// tag for tag, and redoes to the same result; the hatch pattern's scale is fitted to the hatch;
// the smoothing of a trace starts again from its raw trace every time, which follows the trace
// when it is moved, turned or copied.
#include "core/clipboard.h"
#include "core/document.h"
#include "core/edit_commands.h"
#include "core/freehand.h"
#include "core/history.h"
#include "core/support_drawing.h"
#include "core/transform_commands.h"

#include "dxf/entities.h"
#include "dxf/hatch_lines.h"

#include <QSignalSpy>
#include <QTest>

#include "test_main.h"

#include <cmath>
#include <functional>
#include <memory>

namespace test_edit_commands {

using namespace korvel;
using test::data_of;

namespace {

using Edit = std::function<std::unique_ptr<Command>(Document&)>;

// Builds a square of the given side as one closed polyline path and adds it as a solid fill in
// colour 5. Any name other than "SOLID" then replaces the fill with that pattern at scale 1.0 and
// angle 15.
dxf::Entity* square_hatch(Document& doc, double side, const char* pattern)
{
    dxf::HatchData h;
    h.pattern_name = "SOLID";
    h.solid = true;
    dxf::HatchPath outer;
    outer.flags = 3;
    outer.is_polyline = true;
    outer.vertices = {{0, 0}, {side, 0}, {side, side}, {0, side}};
    h.paths = {outer};
    dxf::Entity* hatch = dxf::add_hatch(doc.modelspace(), h);
    // The colour is set so tests can check that a pattern change keeps it.
    hatch->set_color(5);
    if (std::string_view(pattern) != "SOLID") dxf::set_pattern_fill(*hatch, pattern, 5, 1.0, 15.0, 0);
    return hatch;
}

// Builds a freehand trace of 300 raw points. x steps by 0.5 up to 149.5, and y is a sine of
// amplitude 10 plus 0.3 × ((13i) mod 5); for example i = 1 adds 0.3 × 3 = 0.9. The polyline
// receives the smoothed points. freehand::store keeps the raw points and the level on the entity,
// so later commands can smooth again from them.
dxf::Entity* trace(Document& doc, int level)
{
    freehand::Points raw;
    for (int i = 0; i < 300; ++i) raw.emplace_back(i * 0.5, 10 * std::sin(i * 0.05) + 0.3 * ((i * 13) % 5));
    std::vector<std::vector<double>> xy;
    for (const QPointF& p : freehand::smooth(raw, level)) xy.push_back({p.x(), p.y()});
    dxf::Entity* e = doc.add_lwpolyline(xy);
    freehand::store(*e, raw, level);
    return e;
}

// Keeps only vertex positions; bulges and widths are dropped, so comparisons ignore them.
std::vector<QPointF> vertices_of(const dxf::Entity* e)
{
    std::vector<QPointF> out;
    for (const dxf::LwVertex& v : dxf::lwpolyline_vertices(*e)) out.emplace_back(v.x, v.y);
    return out;
}

}  // namespace

}  // namespace test_edit_commands
// Edit must be a registered metatype to serve as a data column. The macro has to sit outside the
// namespace, hence the namespace is closed and reopened around it.
Q_DECLARE_METATYPE(test_edit_commands::Edit)
namespace test_edit_commands {

class TestEditCommands : public QObject {
    Q_OBJECT

private slots:
    // Each row adds exactly one entity to the document it is given and returns its command without
    // running it. The expected label is the one the command reports, "Modification" where the row
    // passes none.
    void each_edit_is_one_exact_step_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("label");
        QTest::newRow("text") << Edit([](Document& d) -> std::unique_ptr<Command> {
            dxf::Entity* t = d.add_text("Plan", {1, 2}, 2.5);
            // The old value is passed explicitly and here equals the text just created.
            return std::make_unique<ModifyEntityGeometryCommand>(&d, t, "text", std::string("Plan"),
                                                                 std::string("Coupe A-A"));
        }) << "Modification";
        QTest::newRow("radius") << Edit([](Document& d) -> std::unique_ptr<Command> {
            return std::make_unique<ModifyEntityGeometryCommand>(&d, d.add_circle({0, 0}, 2), "radius", 2.0, 7.5,
                                                                 "Rayon");
        }) << "Rayon";
        QTest::newRow("colour") << Edit([](Document& d) -> std::unique_ptr<Command> {
            // Integer attributes take std::int64_t values, here changing from 256 to 3.
            return std::make_unique<ModifyEntityGeometryCommand>(&d, d.add_line({0, 0}, {1, 1}), "color",
                                                                 std::int64_t(256), std::int64_t(3));
        }) << "Modification";
        QTest::newRow("line ends") << Edit([](Document& d) -> std::unique_ptr<Command> {
            return std::make_unique<SetLineEndsCommand>(&d, d.add_line({0, 0}, {10, 0}), QPointF(-2, 1),
                                                        QPointF(8, 3));
        }) << "Ajustement";
        QTest::newRow("polyline vertices") << Edit([](Document& d) -> std::unique_ptr<Command> {
            // The replacement list has four vertices where the polyline had three, so undo must
            // also restore the vertex count.
            dxf::Entity* p = d.add_lwpolyline({{0, 0, 0.5, 1, 0.3}, {5, 0, 0, 0, -0.4}, {5, 5, 0, 0, 0}}, false,
                                              VertexForm::XYSEB);
            return std::make_unique<SetPointsCommand>(
                &d, p, std::vector<dxf::LwVertex>{{0, 0}, {6, 1, 0.2, 0.2, 1}, {6, 6}, {1, 7}},
                "Sommet de polyligne");
        }) << "Sommet de polyligne";
        QTest::newRow("hatch pattern") << Edit([](Document& d) -> std::unique_ptr<Command> {
            return std::make_unique<SetHatchPatternCommand>(&d, square_hatch(d, 100, "ANSI31"), "ansi37",
                                                            std::nullopt);
        }) << "Motif de hachure";
        // An empty name turns the pattern back into a solid fill.
        QTest::newRow("hatch solid") << Edit([](Document& d) -> std::unique_ptr<Command> {
            return std::make_unique<SetHatchPatternCommand>(&d, square_hatch(d, 100, "ANSI31"), "", std::nullopt);
        }) << "Motif de hachure";
        QTest::newRow("hatch from solid") << Edit([](Document& d) -> std::unique_ptr<Command> {
            // Goes from solid to a pattern with an explicit scale of 2.0.
            return std::make_unique<SetHatchPatternCommand>(&d, square_hatch(d, 100, "SOLID"), "ANSI31", 2.0);
        }) << "Motif de hachure";
        QTest::newRow("smoothing") << Edit([](Document& d) -> std::unique_ptr<Command> {
            return std::make_unique<SetFreehandSmoothingCommand>(&d, trace(d, 1), 5);
        }) << "Lissage";
    }
    void each_edit_is_one_exact_step()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, label);
        Document doc;
        // The command is built but not yet run. Its entity is the last one in modelspace because
        // each row adds exactly one.
        std::unique_ptr<Command> command = edit(doc);
        dxf::Entity* e = doc.modelspace().entities().back();
        // data_of lists every tag as a string, so the before and after comparisons cover all tags,
        // not only the one edited.
        const QStringList before = data_of(e);
        QSignalSpy modified(&doc, &Document::entity_modified);
        QCOMPARE(command->label, label);

        // add_command runs the command. It must emit exactly one entity_modified, naming the
        // edited entity.
        doc.history().add_command(std::move(command));
        QCOMPARE(modified.size(), 1);
        QCOMPARE(modified.last().first().value<dxf::Entity*>(), e);
        const QStringList after = data_of(e);
        // The result must differ from the start, or the undo checks below would prove nothing.
        QVERIFY(after != before);
        QVERIFY(doc.history().undo());
        QCOMPARE(modified.size(), 2);
        QCOMPARE(data_of(e), before);
        QVERIFY(doc.history().redo());
        QCOMPARE(data_of(e), after);
        // A second undo after the redo shows the saved state survives a full round trip.
        QVERIFY(doc.history().undo());
        QCOMPARE(data_of(e), before);
    }

    // A caller that changed the entity already (a drag) and names the value it had before.
    void an_attribute_undoes_to_the_value_given()
    {
        Document doc;
        dxf::Entity* circle = doc.add_circle({0, 0}, 2);
        // The radius is changed directly to 5 without a command, as a drag would. The command is
        // told the old value was 2 and sets 7, so undo goes back to 2, not 5.
        dxf::set_attribute(*circle, "radius", 5.0);
        doc.history().add_command(std::make_unique<ModifyEntityGeometryCommand>(&doc, circle, "radius", 2.0, 7.0));
        QCOMPARE(circle->get_real(40), std::optional<double>(7.0));
        doc.history().undo();
        QCOMPARE(circle->get_real(40), std::optional<double>(2.0));
    }

    // One attribute over many entities: one step, one batch of signals, every entity back tag for
    // tag, whether it carried the attribute or took its default. A colour changes the look only.
    void an_attribute_of_many_entities_is_one_exact_step()
    {
        Document doc;
        std::vector<dxf::Entity*> entities{doc.add_line({0, 0}, {1, 0}), doc.add_circle({0, 0}, 2),
                                           doc.add_text("a", {0, 0})};
        // The circle gets colour 30 while the others keep their default, covering both cases named
        // above.
        entities[1]->set_color(30);
        QStringList before;
        for (const dxf::Entity* e : entities) before << data_of(e).join(';');
        QSignalSpy modified(&doc, &Document::entity_modified);
        QSignalSpy restyled(&doc, &Document::entity_restyled);
        QSignalSpy batches(&doc, &Document::batch_started);

        // A single command for all three entities gives one undo step, one batch_started and one
        // entity_restyled per entity. No entity_modified is sent, because colour changes
        // appearance only.
        doc.history().add_command(std::make_unique<ModifyEntitiesAttributeCommand>(
            &doc, entities, "color", std::int64_t(1), QStringLiteral("Couleur")));
        QCOMPARE(doc.history().undo_stack.size(), std::size_t(1));
        QCOMPARE(doc.history().undo_label(), QStringLiteral("Couleur"));
        QCOMPARE(restyled.size(), 3);
        QCOMPARE(modified.size(), 0);
        QCOMPARE(batches.size(), 1);
        for (const dxf::Entity* e : entities) QCOMPARE(e->color(), 1);
        QStringList after;
        for (const dxf::Entity* e : entities) after << data_of(e).join(';');

        QVERIFY(doc.history().undo());
        // Undo opens a second batch and restyles each entity again: 3 + 3 = 6.
        QCOMPARE(batches.size(), 2);
        QCOMPARE(restyled.size(), 6);
        QStringList undone;
        for (const dxf::Entity* e : entities) undone << data_of(e).join(';');
        QCOMPARE(undone, before);
        QVERIFY(doc.history().redo());
        QStringList redone;
        for (const dxf::Entity* e : entities) redone << data_of(e).join(';');
        QCOMPARE(redone, after);

        // A change of shape is announced as one.
        doc.history().add_command(std::make_unique<ModifyEntitiesAttributeCommand>(
            &doc, std::vector{entities[1]}, "radius", 4.0, QStringLiteral("Rayon")));
        // Radius counts as a change of shape, so it sends entity_modified for the one circle.
        QCOMPARE(modified.size(), 1);
        QCOMPARE(entities[1]->get_real(40), std::optional<double>(4.0));
    }

    // A value the library refuses, or an entity gone, changes none of them.
    void a_refused_attribute_changes_no_entity()
    {
        Document doc;
        std::vector<dxf::Entity*> entities{doc.add_line({0, 0}, {1, 0}), doc.add_circle({0, 0}, 2)};
        const QStringList line = data_of(entities[0]), circle = data_of(entities[1]);
        QSignalSpy restyled(&doc, &Document::entity_restyled);
        // A line has no radius: the circle, after it, makes the line go back.
        std::vector<dxf::Entity*> reversed{entities[1], entities[0]};
        // The circle takes the radius first, then the line refuses it. The throw must leave the
        // circle back at radius 2 and record no undo step.
        QVERIFY_THROWS_EXCEPTION(dxf::Error, doc.history().add_command(std::make_unique<ModifyEntitiesAttributeCommand>(
                                                 &doc, reversed, "radius", 5.0, QStringLiteral("Rayon"))));
        QCOMPARE(data_of(entities[0]), line);
        QCOMPARE(data_of(entities[1]), circle);
        QVERIFY(!doc.history().can_undo());

        // The command is built before the circle is destroyed and then run by hand. execute throws
        // EntityGoneError, leaving the line's layer unchanged and sending no restyle signal.
        auto command = std::make_unique<ModifyEntitiesAttributeCommand>(&doc, entities, "layer", std::string("Murs"),
                                                                        QStringLiteral("Changement de calque"));
        doc.dxf_doc().destroy(entities[1]);
        QVERIFY_THROWS_EXCEPTION(EntityGoneError, command->execute());
        QCOMPARE(data_of(entities[0]), line);
        QCOMPARE(restyled.size(), 0);
    }

    void smoothing_goes_back_to_the_same_vertices()
    {
        Document doc;
        dxf::Entity* e = trace(doc, 1);
        // The vertices at level 1 are kept for comparison after moving to level 5 and back.
        const std::vector<QPointF> first = vertices_of(e);
        doc.history().add_command(std::make_unique<SetFreehandSmoothingCommand>(&doc, e, 5));
        QCOMPARE(freehand::level_of(e), 5);
        QVERIFY(vertices_of(e) != first);
        doc.history().add_command(std::make_unique<SetFreehandSmoothingCommand>(&doc, e, 1));
        // Level 1 gives exactly the first vertices again, because smoothing restarts from the
        // stored raw trace and does not smooth the already smoothed one.
        QCOMPARE(vertices_of(e), first);
        QCOMPARE(freehand::level_of(e), 1);
        // A level out of range is brought into it.
        doc.history().add_command(std::make_unique<SetFreehandSmoothingCommand>(&doc, e, 42));
        // 42 is clamped to the top level, 10.
        QCOMPARE(freehand::level_of(e), 10);
    }

    void a_plain_polyline_is_left_alone()
    {
        Document doc;
        // This polyline has no stored raw trace, so the smoothing command changes nothing and
        // sends no signal on run, undo or redo.
        dxf::Entity* p = doc.add_lwpolyline({{0, 0}, {3, 1}, {5, 4}});
        const QStringList before = data_of(p);
        QSignalSpy modified(&doc, &Document::entity_modified);
        doc.history().add_command(std::make_unique<SetFreehandSmoothingCommand>(&doc, p, 4));
        doc.history().undo();
        doc.history().redo();
        QCOMPARE(modified.size(), 0);
        QCOMPARE(data_of(p), before);
    }

    void the_trace_follows_its_polyline()
    {
        Document doc;
        dxf::Entity* e = trace(doc, 2);
        // The trace is rotated 90 degrees about (3, -1) and then moved by (10, 4). The stored raw
        // trace must follow both, so smoothing again at the same level 2 reproduces the moved
        // vertices within 1e-6.
        doc.history().add_command(std::make_unique<RotateCommand>(&doc, std::vector{e}, QPointF(3, -1), 90.0));
        doc.history().add_command(std::make_unique<TranslateCommand>(&doc, std::vector{e}, 10.0, 4.0));
        const std::vector<QPointF> moved = vertices_of(e);
        doc.history().add_command(std::make_unique<SetFreehandSmoothingCommand>(&doc, e, 2));
        const std::vector<QPointF> smoothed = vertices_of(e);
        QCOMPARE(smoothed.size(), moved.size());
        for (std::size_t i = 0; i < moved.size(); ++i) QVERIFY(QLineF(smoothed[i], moved[i]).length() < 1e-6);
    }

    void a_copy_carries_its_trace_along()
    {
        Document doc;
        dxf::Entity* e = trace(doc, 3);
        // The copy is offset by (100, -20). The string callback is given a function that does
        // nothing.
        const std::vector<dxf::Entity*> copies = copy_entities(doc, {e}, QPointF(100, -20), [](const QString&) {});
        QCOMPARE(copies.size(), std::size_t(1));
        const freehand::Points raw = freehand::read(e)->raw;
        const freehand::Points moved = freehand::read(copies.front())->raw;
        QCOMPARE(moved.size(), raw.size());
        // Each raw point of the copy equals the original's point shifted by the offset, within
        // 1e-9.
        for (std::size_t i = 0; i < raw.size(); ++i) QVERIFY(QLineF(moved[i], raw[i] + QPointF(100, -20)).length() < 1e-9);
    }

    void a_new_pattern_is_fitted_data()
    {
        QTest::addColumn<double>("side");
        QTest::addColumn<double>("fitted");
        // ANSI31's lines are 0.125 apart at scale 1: over 100 000 segments across a square of 10 000,
        // 441 at scale 256, 884 at 128.
        QTest::newRow("too dense: doubled") << 10000.0 << 256.0;
        // Six segments across a square of 0.5 at scale 1, eleven at 0.5, some twenty at 0.25.
        QTest::newRow("too sparse: halved") << 0.5 << 0.25;
        // A square of side 10 at scale 1 already falls between MIN_SEGMENTS and MAX_SEGMENTS, so
        // the scale stays 1.0.
        QTest::newRow("within the band") << 10.0 << 1.0;
    }
    void a_new_pattern_is_fitted()
    {
        QFETCH(double, side);
        QFETCH(double, fitted);
        Document doc;
        dxf::Entity* hatch = square_hatch(doc, side, "SOLID");
        // A scale of nullopt with a new pattern asks the command to fit one. fitted_scale then
        // holds the chosen value.
        auto command = std::make_unique<SetHatchPatternCommand>(&doc, hatch, "ANSI31", std::nullopt);
        // A raw pointer is kept so fitted_scale can still be read after the history takes
        // ownership of the command.
        SetHatchPatternCommand* step = command.get();
        doc.history().add_command(std::move(command));
        QCOMPARE(*step->fitted_scale, fitted);
        const std::size_t count = count_pattern_segments(*hatch, SetHatchPatternCommand::MAX_SEGMENTS);
        QVERIFY(count >= SetHatchPatternCommand::MIN_SEGMENTS && count <= SetHatchPatternCommand::MAX_SEGMENTS);
        QCOMPARE(dxf::hatch_data(*hatch).pattern_scale, fitted);
        // Fitting also sets odd-parity style and keeps the hatch's colour 5.
        QCOMPARE(dxf::hatch_data(*hatch).style, HATCH_STYLE_ODD_PARITY);
        QCOMPARE(hatch->color(), std::int64_t(5));
        // The redo gives the fitted result again without fitting.
        const QStringList after = data_of(hatch);
        doc.history().undo();
        // Undo brings back the solid fill.
        QVERIFY(dxf::hatch_data(*hatch).solid);
        doc.history().redo();
        QCOMPARE(data_of(hatch), after);
        QCOMPARE(*step->fitted_scale, fitted);
    }

    void a_scale_alone_is_kept()
    {
        Document doc;
        dxf::Entity* hatch = square_hatch(doc, 100, "ANSI31");
        // A scale given alone is taken as is, even though 0.05 gives more segments than
        // MAX_SEGMENTS. The name and the angle of 15 are kept.
        doc.history().add_command(std::make_unique<SetHatchPatternCommand>(&doc, hatch, std::nullopt, 0.05));
        QCOMPARE(dxf::hatch_data(*hatch).pattern_scale, 0.05);
        QCOMPARE(dxf::hatch_data(*hatch).pattern_name, std::string("ANSI31"));
        QCOMPARE(dxf::hatch_data(*hatch).pattern_angle, 15.0);
        QVERIFY(count_pattern_segments(*hatch, SetHatchPatternCommand::MAX_SEGMENTS) >
                SetHatchPatternCommand::MAX_SEGMENTS);
    }

    void an_unknown_pattern_changes_nothing()
    {
        Document doc;
        dxf::Entity* hatch = square_hatch(doc, 100, "ANSI31");
        const QStringList before = data_of(hatch);
        // An unknown name throws dxf::Error from add_command, leaves every tag as it was and
        // records no undo step.
        QVERIFY_THROWS_EXCEPTION(dxf::Error, doc.history().add_command(std::make_unique<SetHatchPatternCommand>(
                                                 &doc, hatch, "NO_SUCH_PATTERN", std::nullopt)));
        QCOMPARE(data_of(hatch), before);
        QVERIFY(!doc.history().can_undo());
    }

    void an_entity_out_of_reach_is_refused()
    {
        Document doc;
        dxf::Entity* line = doc.add_line({0, 0}, {1, 0});
        // The command is built on the stack and run by hand. new_document replaces the drawing, so
        // the line is out of reach and execute throws EntityGoneError.
        SetLineEndsCommand command(&doc, line, {2, 2}, {3, 3});
        doc.new_document();
        QVERIFY_THROWS_EXCEPTION(EntityGoneError, command.execute());
    }
};

KORVEL_TEST_GUILESS_MAIN(TestEditCommands)

}  // namespace test_edit_commands

#include "test_edit_commands.moc"
