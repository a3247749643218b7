/*
 * Checks HistoryManager and the document's commands: entities are linked into or unlinked from the
 * model space, never destroyed, and the entity_added, entity_removed and entity_modified signals
 * follow the order of the lists given. Each command runs when add_command receives it; undo and
 * redo move it between the two stacks, a new command empties the redo stack, and a bounded depth
 * drops the oldest. A command that throws while running or undoing changes neither stacks nor
 * drawing; EntityGoneError marks entities destroyed or belonging to a former drawing. The modified
 * flag follows the distance from the last save, undo and redo included. The local commands log,
 * count or throw so that order and failures can be checked.
 */
#include "core/document.h"
#include "core/history.h"
#include "core/support_env.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "support_commands.h"
#include "test_main.h"

#include <functional>
#include <stdexcept>

namespace test_history {

using namespace korvel;

namespace {

// Records the order in which it was run and undone, and links or unlinks one entity.
struct Step : Command {
    // Attach links the entity into the model space, Detach unlinks it; undo runs the opposite
    // kind.
    enum Kind { Attach, Detach };
    Step(Document* d, dxf::Entity* e, Kind kind, QStringList* log, QString name)
        : Command(name), doc(d), entity(e), kind(kind), log(log) {}
    void execute() override { run(kind, "do "); }
    void undo() override { run(kind == Attach ? Detach : Attach, "undo "); }
    void run(Kind k, const char* what)
    {
        // Each run adds "do " or "undo " and the label to the shared log, so the order of several
        // steps can be compared.
        if (k == Attach) link_entity(*doc, entity); else unlink_entity(*doc, entity);
        *log << what + label;
    }
    Document* doc;
    dxf::Entity* entity;
    Kind kind;
    QStringList* log;
};

// Throws as soon as it runs, to see that add_command then leaves stacks and callback untouched.
struct Throwing : Command {
    void execute() override { throw std::runtime_error("refus"); }
};

// Adds one when run and takes one away when undone, so the shared count is the number of runs
// still in effect.
struct Counter : Command {
    explicit Counter(int* runs) : runs(runs) {}
    void execute() override { ++*runs; }
    void undo() override { --*runs; }
    int* runs;
};

// Runs without effect but throws when undone.
struct FailingUndo : Command {
    void undo() override { throw std::runtime_error("refus"); }
};

// Draws a line through the document's history, as the line tool does.
dxf::Entity* draw(Document& doc)
{
    // add_line links the line already; the command added next links it again, which is harmless,
    // and its undo is what takes the line out.
    dxf::Entity* line = doc.add_line({0, 0}, {10, 0});
    doc.history().add_command(std::make_unique<AddEntityCommand>(&doc, line, "Ligne"));
    return line;
}

// Every kind of command of the history, holding the entities it is given.
using MakeCommand = test::MakeCommand;

// One data row per command kind, each a factory taking entities made in the test; the factories
// only build, the history runs them.
void command_kinds()
{
    QTest::addColumn<MakeCommand>("make");
    QTest::newRow("ajout") << MakeCommand([](Document& d, const std::vector<dxf::Entity*>& es) {
        // The single addition uses only the last entity given.
        return std::make_unique<AddEntityCommand>(&d, es.back());
    });
    QTest::newRow("ajout multiple") << MakeCommand([](Document& d, const std::vector<dxf::Entity*>& es) {
        return std::make_unique<AddMultipleEntitiesCommand>(&d, es);
    });
    QTest::newRow("suppression") << MakeCommand([](Document& d, const std::vector<dxf::Entity*>& es) {
        return std::make_unique<DeleteMultipleEntitiesCommand>(&d, es);
    });
    QTest::newRow("deplacement") << MakeCommand([](Document& d, const std::vector<dxf::Entity*>& es) {
        return std::make_unique<TranslateCommand>(&d, es, 5, 5);
    });
    QTest::newRow("composee") << MakeCommand([](Document& d, const std::vector<dxf::Entity*>& es) {
        // Delete then add the same entities, so the composite runs two steps over them.
        std::vector<std::unique_ptr<Command>> steps;
        steps.push_back(std::make_unique<DeleteMultipleEntitiesCommand>(&d, es));
        steps.push_back(std::make_unique<AddMultipleEntitiesCommand>(&d, es));
        return std::make_unique<CompositeCommand>(std::move(steps));
    });
}

// The model space's entities with their first point, to see that nothing moved or left.
std::vector<std::pair<dxf::Handle, double>> model_state(const Document& doc)
{
    // Entities without a group 10 point are counted at x 0.
    std::vector<std::pair<dxf::Handle, double>> out;
    for (const dxf::Entity* e : doc.modelspace().entities())
        out.emplace_back(e->handle(), e->get_point(10).value_or(dxf::Vec3{}).x);
    return out;
}

// The entity argument of each signal caught, in emission order.
std::vector<dxf::Entity*> entities_of(const QSignalSpy& spy)
{
    std::vector<dxf::Entity*> out;
    for (const auto& args : spy) out.push_back(args.at(0).value<dxf::Entity*>());
    return out;
}

}  // namespace


class TestHistory : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::use_private_settings(); }

    void linking_is_idempotent()
    {
        Document doc;
        dxf::Entity* line = doc.add_line({0, 0}, {1, 1});
        // add_line links at once, and linking again does not make a second copy.
        QVERIFY(entity_is_linked(doc, line));
        link_entity(doc, line);
        QCOMPARE(std::count(doc.modelspace().entities().begin(), doc.modelspace().entities().end(), line), 1);
        unlink_entity(doc, line);
        QVERIFY(!entity_is_linked(doc, line));
        QVERIFY(!doc.modelspace().contains(line));
        // A second unlink is harmless, and an unlinked entity stays alive.
        unlink_entity(doc, line);
        QVERIFY(line->alive());
        QVERIFY(!entity_is_linked(doc, nullptr));

        // Owned by another layout: not linked to the model space, and link moves it over.
        dxf::Layout* other = doc.dxf_doc().paperspace();
        QVERIFY(other);
        // Attaching to paper space takes the line out of the model space.
        other->attach(line);
        QVERIFY(!entity_is_linked(doc, line));
        link_entity(doc, line);
        QVERIFY(entity_is_linked(doc, line));
        QVERIFY(!other->contains(line));

        // A destroyed entity is never linked, and link_entity does nothing with it.
        doc.dxf_doc().destroy(line);
        QVERIFY(!entity_is_linked(doc, line));
        link_entity(doc, line);
        QVERIFY(!doc.modelspace().contains(line));
    }

    void add_undo_redo_keeps_the_same_entity()
    {
        Document doc;
        HistoryManager h;
        dxf::Entity* line = doc.add_line({0, 0}, {10, 0});
        // The handle proves that undo keeps the same object: the document still finds that pointer
        // under it.
        const dxf::Handle handle = line->handle();
        QSignalSpy added(&doc, &Document::entity_added);
        QSignalSpy removed(&doc, &Document::entity_removed);

        // Running the command emits entity_added once, although add_line had already linked the
        // line.
        h.add_command(std::make_unique<AddEntityCommand>(&doc, line, "Ligne"));
        QVERIFY(entity_is_linked(doc, line));
        QCOMPARE(added.count(), 1);
        QCOMPARE(h.undo_label(), QString("Ligne"));

        QVERIFY(h.undo());
        QVERIFY(line->alive());
        QVERIFY(!doc.modelspace().contains(line));
        QCOMPARE(doc.dxf_doc().get(handle), line);
        QCOMPARE(entities_of(removed), std::vector<dxf::Entity*>{line});
        QCOMPARE(h.redo_label(), QString("Ligne"));

        QVERIFY(h.redo());
        QVERIFY(doc.modelspace().contains(line));
        QCOMPARE(line->handle(), handle);
        // Redo links the very same pointer again and emits it a second time.
        QCOMPARE(entities_of(added), (std::vector<dxf::Entity*>{line, line}));
    }

    void add_multiple_attaches_in_list_order()
    {
        Document doc;
        HistoryManager h;
        std::vector<dxf::Entity*> es = {doc.add_point({0, 0}), doc.add_point({1, 0}), doc.add_point({2, 0})};
        // Unlinked first, so that the command itself does the attaching; the spies are made
        // afterwards.
        for (auto* e : es) unlink_entity(doc, e);
        QSignalSpy added(&doc, &Document::entity_added);
        QSignalSpy removed(&doc, &Document::entity_removed);
        h.add_command(std::make_unique<AddMultipleEntitiesCommand>(&doc, es));
        QCOMPARE(h.undo_label(), QString("Ajout multiple"));
        QCOMPARE(entities_of(added), es);
        for (auto* e : es) QVERIFY(entity_is_linked(doc, e));
        h.undo();
        QCOMPARE(entities_of(removed), es);
        for (auto* e : es) QVERIFY(!entity_is_linked(doc, e));
    }

    void deleted_entities_come_back_in_list_order()
    {
        Document doc;
        HistoryManager h;
        dxf::Entity* a = doc.add_line({0, 0}, {1, 0});
        dxf::Entity* b = doc.add_circle({5, 5}, 2);
        dxf::Entity* c = doc.add_point({3, 3});
        // Not the creation order, so the emission order really follows the list.
        const std::vector<dxf::Entity*> list = {c, a, b};
        QSignalSpy removed(&doc, &Document::entity_removed);
        h.add_command(std::make_unique<DeleteMultipleEntitiesCommand>(&doc, list));
        QCOMPARE(h.undo_label(), QString("Suppression multiple"));
        QCOMPARE(entities_of(removed), list);
        // The deleted entities leave the model space but stay alive for undo.
        QVERIFY(doc.modelspace().entities().empty());
        for (auto* e : list) QVERIFY(e->alive());

        QSignalSpy added(&doc, &Document::entity_added);
        QVERIFY(h.undo());
        QCOMPARE(entities_of(added), list);
        // The model space holds them again in list order, c, a, b, not creation order.
        QCOMPARE(doc.modelspace().entities(), list);
    }

    void new_command_drops_the_redo_stack()
    {
        Document doc;
        HistoryManager h;
        dxf::Entity* a = doc.add_point({0, 0});
        dxf::Entity* b = doc.add_point({1, 0});
        dxf::Entity* c = doc.add_point({2, 0});
        h.add_command(std::make_unique<AddEntityCommand>(&doc, a));
        h.add_command(std::make_unique<AddEntityCommand>(&doc, b));
        QVERIFY(h.undo());
        QVERIFY(h.undo());
        QVERIFY(h.can_redo());
        // A new command after two undos empties the redo stack: a and b can no longer come back
        // through the history.
        h.add_command(std::make_unique<AddEntityCommand>(&doc, c));
        QVERIFY(!h.can_redo());
        QVERIFY(h.redo_stack.empty());
        QCOMPARE(h.undo_stack.size(), std::size_t(1));
        QVERIFY(!h.redo());
        // The undone additions stay out of the drawing, alive.
        QVERIFY(!entity_is_linked(doc, a) && a->alive());
        QVERIFY(!entity_is_linked(doc, b) && b->alive());
        QVERIFY(entity_is_linked(doc, c));
    }

    void depth_bound_forgets_the_oldest()
    {
        // With depth 200, the 201st command pushes the first out, so the oldest kept is made[1].
        HistoryManager h(200);
        int runs = 0;
        std::vector<Command*> made;
        for (int i = 0; i < 201; ++i) {
            auto cmd = std::make_unique<Counter>(&runs);
            made.push_back(cmd.get());
            h.add_command(std::move(cmd));
        }
        QCOMPARE(h.undo_stack.size(), std::size_t(200));
        QCOMPARE(h.undo_stack.front().get(), made[1]);
        int undone = 0;
        while (h.undo()) ++undone;
        QCOMPARE(undone, 200);
        // 201 runs minus 200 undos leaves 1: the dropped command cannot be undone.
        QCOMPARE(runs, 1);   // the first command's effect stays

        // A default HistoryManager has no bound, while the document's own history is set to 200.
        HistoryManager unbounded;
        for (int i = 0; i < 250; ++i) unbounded.add_command(std::make_unique<Counter>(&runs));
        QCOMPARE(unbounded.undo_stack.size(), std::size_t(250));
    }

    void change_callback_runs_on_changes_only()
    {
        HistoryManager h;
        int changes = 0;
        // Undo and redo on empty stacks return false and do not call back; add, undo, redo and
        // clear then make 4 calls.
        h.on_change = [&] { ++changes; };
        QVERIFY(!h.undo());
        QVERIFY(!h.redo());
        QCOMPARE(changes, 0);
        QCOMPARE(h.undo_label(), QString());
        QCOMPARE(h.redo_label(), QString());
        // A bare Command takes the label "Action".
        h.add_command(std::make_unique<Command>());
        QCOMPARE(h.undo_label(), QString("Action"));
        h.undo();
        h.redo();
        h.clear();
        QCOMPARE(changes, 4);
        QVERIFY(!h.can_undo() && !h.can_redo());
    }

    void composite_undoes_in_reverse_order()
    {
        Document doc;
        HistoryManager h;
        dxf::Entity* a = doc.add_line({0, 0}, {1, 0});
        dxf::Entity* b = doc.add_line({0, 0}, {2, 0});
        unlink_entity(doc, b);
        QStringList log;
        std::vector<std::unique_ptr<Command>> steps;
        // The composite runs its steps in list order and undoes them in reverse; with no name
        // given its label is "Modification".
        steps.push_back(std::make_unique<Step>(&doc, a, Step::Detach, &log, "A"));
        steps.push_back(std::make_unique<Step>(&doc, b, Step::Attach, &log, "B"));
        h.add_command(std::make_unique<CompositeCommand>(std::move(steps)));
        QCOMPARE(h.undo_label(), QString("Modification"));
        QCOMPARE(log, QStringList({"do A", "do B"}));
        QCOMPARE(doc.modelspace().entities(), std::vector<dxf::Entity*>{b});
        h.undo();
        QCOMPARE(log, QStringList({"do A", "do B", "undo B", "undo A"}));
        QCOMPARE(doc.modelspace().entities(), std::vector<dxf::Entity*>{a});
        h.redo();
        QCOMPARE(doc.modelspace().entities(), std::vector<dxf::Entity*>{b});

        // A name passed to the constructor replaces the default label.
        CompositeCommand named({}, "Rotation");
        QCOMPARE(named.label, QString("Rotation"));
    }

    void translate_skips_destroyed_entities()
    {
        Document doc;
        HistoryManager h;
        dxf::Entity* a = doc.add_line({0, 0}, {1, 0});
        dxf::Entity* gone = doc.add_circle({0, 0}, 1);
        dxf::Entity* c = doc.add_point({2, 2});
        // Destroyed before the command runs, so the translation passes over it.
        doc.dxf_doc().destroy(gone);
        QSignalSpy modified(&doc, &Document::entity_modified);
        h.add_command(std::make_unique<TranslateCommand>(&doc, std::vector<dxf::Entity*>{a, gone, c}, 3, -1));
        QCOMPARE(h.undo_label(), QString("Déplacement"));
        // Only the two live entities are moved and signalled: a's start (0,0) becomes (3,-1), and
        // c moves from (2,2) to (5,1).
        QCOMPARE(entities_of(modified), (std::vector<dxf::Entity*>{a, c}));
        QCOMPARE(a->get_point(10).value().x, 3.0);
        QCOMPARE(a->get_point(11).value().y, -1.0);
        QCOMPARE(c->get_point(10).value().x, 5.0);
        h.undo();
        QCOMPARE(a->get_point(10).value().x, 0.0);
        QCOMPARE(c->get_point(10).value().y, 2.0);
        QCOMPARE(h.redo_label(), QString("Déplacement"));
    }

    void failing_execute_leaves_the_stacks()
    {
        HistoryManager h;
        int runs = 0, changes = 0;
        // Two runs, then one undone: runs is 1, with one command on each stack.
        h.add_command(std::make_unique<Counter>(&runs));
        h.add_command(std::make_unique<Counter>(&runs));
        h.undo();
        h.on_change = [&] { ++changes; };
        // The throwing command is kept off the undo stack, the redo stack is not emptied, and
        // on_change is not called.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, h.add_command(std::make_unique<Throwing>()));
        QCOMPARE(h.undo_stack.size(), std::size_t(1));
        QCOMPARE(h.redo_stack.size(), std::size_t(1));
        QCOMPARE(changes, 0);
        // The redo stack survived the failure: redoing brings runs back to 2.
        QVERIFY(h.redo());
        QCOMPARE(runs, 2);
    }

    // Each action is a word, with a repeat count after "*": the flag after the whole sequence.
    void modified_flag_follows_the_saved_point_data()
    {
        QTest::addColumn<QString>("actions");
        QTest::addColumn<bool>("modified");
        // Each row is a sequence of actions and the modified flag expected at the end.
        QTest::newRow("dessin") << "draw" << true;
        QTest::newRow("enregistre") << "draw save" << false;
        QTest::newRow("annule jusqu'a l'enregistrement") << "draw save draw undo" << false;
        QTest::newRow("retablit apres") << "draw save draw undo redo" << true;
        QTest::newRow("annule avant l'enregistrement") << "draw save undo" << true;
        QTest::newRow("retablit jusqu'a l'enregistrement") << "draw save undo redo" << false;
        QTest::newRow("plusieurs pas") << "draw draw save undo undo redo redo" << false;
        QTest::newRow("retour au dessin neuf") << "draw draw undo undo" << false;
        // The saved state was on the redo stack, which a new command empties: the same depth is
        // another drawing.
        QTest::newRow("point ecarte par une commande") << "draw save undo draw" << true;
        QTest::newRow("point ecarte puis annule") << "draw save undo draw undo" << true;
        // After the save one draw is on the stack; 200 more make 201, trimmed to 200, and 200
        // undos leave exactly the saved drawing of one line.
        QTest::newRow("200 pas") << "draw save draw*200 undo*200" << false;
        // 1 + 201 draws keep 200 commands; 200 undos leave two lines against the one saved, so the
        // drawing is modified.
        QTest::newRow("tombe de la pile") << "draw save draw*201 undo*200" << true;
        // 201 draws keep 200, so one line remains after undoing all of them, unlike the empty new
        // drawing.
        QTest::newRow("dessin neuf tombe de la pile") << "draw*201 undo*200" << true;
        QTest::newRow("unites") << "units" << true;
        // The units change is not in the history, so undoing the draw leaves it and the flag stays
        // set.
        QTest::newRow("unites gardees apres annulation") << "draw save units draw undo" << true;
        QTest::newRow("unites enregistrees") << "units save draw undo" << false;
        QTest::newRow("nouveau") << "draw units new" << false;
        QTest::newRow("ouvert") << "draw save draw units load" << false;
        QTest::newRow("ouvert puis annule") << "draw save draw load undo" << false;
        // The failing command does nothing when run, but its addition moves away from the save;
        // its undo throws and is caught, so the flag stays set.
        QTest::newRow("annulation en echec") << "save failing undo" << true;
        // Clearing the history changes nothing in the drawing: the flag depends on where the
        // drawing stands.
        QTest::newRow("vide sans changer le dessin") << "draw save clear" << false;
        QTest::newRow("vide loin de l'enregistrement") << "draw save draw clear" << true;
    }

    void modified_flag_follows_the_saved_point()
    {
        QFETCH(QString, actions);
        QFETCH(bool, modified);
        QTemporaryDir dir;
        const QString path = dir.filePath("plan.dxf");
        Document doc;
        QSignalSpy flags(&doc, &Document::modified_changed);
        for (const QString& word : actions.split(' ')) {
            const QStringList parts = word.split('*');
            const QString action = parts.front();
            // "draw*200" splits into the action draw repeated 200 times; a word without '*' runs
            // once.
            const int times = parts.size() > 1 ? parts.back().toInt() : 1;
            for (int i = 0; i < times; ++i) {
                if (action == "draw") draw(doc);
                else if (action == "save") doc.save_dxf(path);
                else if (action == "undo") {
                    // Only undo can throw here, from FailingUndo, and the row expects the flag as
                    // it stands after the failure.
                    try {
                        doc.history().undo();
                    } catch (const std::runtime_error&) {
                    }
                }
                else if (action == "redo") doc.history().redo();
                else if (action == "units") doc.set_units(4);
                else if (action == "new") doc.new_document();
                else if (action == "load") doc.load_dxf(path);
                else if (action == "clear") doc.history().clear();
                else if (action == "failing") doc.history().add_command(std::make_unique<FailingUndo>());
                else QFAIL(qPrintable("unknown action " + action));
            }
        }
        QCOMPARE(doc.modified(), modified);
        // The signal told every change: its last word is the flag.
        QCOMPARE(flags.isEmpty() ? false : flags.last().at(0).toBool(), modified);
    }

    // Without any window: after an opened file the history holds nothing of the former drawing.
    void load_and_new_empty_the_history()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("plan.dxf");
        Document doc;
        // The document's history is bounded to 200 steps.
        QCOMPARE(doc.history().max_depth, std::size_t(200));
        int changes = 0;
        // Counted changes: the draw's addition, the translation, the undo and the clearing at load
        // make 4; saving adds none.
        doc.history().on_change = [&] { ++changes; };
        dxf::Entity* line = draw(doc);
        doc.history().add_command(std::make_unique<TranslateCommand>(&doc, std::vector<dxf::Entity*>{line}, 1, 1));
        doc.history().undo();
        doc.save_dxf(path);

        QSignalSpy loaded(&doc, &Document::document_loaded);
        // The check inside the handler shows the history is already empty when document_loaded is
        // emitted.
        connect(&doc, &Document::document_loaded, this,
                [&] { QVERIFY(!doc.history().can_undo() && !doc.history().can_redo()); });
        doc.load_dxf(path);
        QCOMPARE(loaded.count(), 1);
        QVERIFY(!doc.history().can_undo() && !doc.history().can_redo());
        QCOMPARE(changes, 4);
        QVERIFY(!doc.history().undo());
        QVERIFY(!doc.history().redo());
        // The file was saved after the translation was undone, so it holds just the one line.
        QCOMPARE(doc.modelspace().entities().size(), std::size_t(1));

        draw(doc);
        doc.new_document();
        QVERIFY(!doc.history().can_undo());
        QVERIFY(!doc.history().undo());
        QVERIFY(doc.modelspace().entities().empty());
    }

    // Made before a file replaced the drawing, a command holds entities that are gone with it.
    void commands_of_a_former_drawing_are_refused_data() { command_kinds(); }

    void commands_of_a_former_drawing_are_refused()
    {
        QFETCH(MakeCommand, make);
        QTemporaryDir dir;
        const QString path = dir.filePath("plan.dxf");
        Document doc;
        doc.add_line({0, 0}, {1, 0});
        doc.save_dxf(path);
        // Built on two entities of the drawing that the load below replaces; it has not run yet.
        auto stale = make(doc, {doc.add_line({0, 0}, {2, 0}), doc.add_circle({3, 3}, 1)});
        doc.load_dxf(path);
        draw(doc);
        // Leaves a "Ligne" step on the redo stack, which the refused command must not empty.
        doc.history().undo();

        const auto before = model_state(doc);
        QSignalSpy added(&doc, &Document::entity_added);
        QSignalSpy removed(&doc, &Document::entity_removed);
        QSignalSpy changed(&doc, &Document::entity_modified);
        // Running the stale command throws EntityGoneError; nothing changes, no signal is emitted,
        // and unlike a successful addition the redo stack stays.
        QVERIFY_THROWS_EXCEPTION(EntityGoneError, doc.history().add_command(std::move(stale)));
        QCOMPARE(model_state(doc), before);
        QVERIFY(added.isEmpty() && removed.isEmpty() && changed.isEmpty());
        QVERIFY(!doc.history().can_undo());
        QCOMPARE(doc.history().redo_label(), QString("Ligne"));
    }

    // A destroyed entity cannot be put back or taken out: the command does nothing at all, and the
    // history tells it by the error, the command left on neither stack.
    void destroyed_entity_is_refused_with_nothing_done()
    {
        Document doc;
        dxf::Entity* a = doc.add_line({0, 0}, {1, 0});
        dxf::Entity* b = doc.add_line({0, 1}, {1, 1});
        dxf::Entity* c = doc.add_line({0, 2}, {1, 2});
        QSignalSpy removed(&doc, &Document::entity_removed);
        QSignalSpy added(&doc, &Document::entity_added);

        doc.history().add_command(std::make_unique<DeleteMultipleEntitiesCommand>(&doc, std::vector{a, b, c}));
        // b is destroyed while the deletion waits on the undo stack.
        doc.dxf_doc().destroy(b);
        try {
            doc.history().undo();
            QFAIL("the undo went through");
        } catch (const EntityGoneError& e) {
            // The message gives the destroyed entity's handle.
            QCOMPARE(QString::fromUtf8(e.what()),
                     "objet " + QString::fromStdString(dxf::handle_to_string(b->handle())) + " introuvable dans le dessin");
        }
        QVERIFY(added.isEmpty());
        // a and c stay out too: the undo is refused before any entity comes back.
        QVERIFY(!entity_is_linked(doc, a) && !entity_is_linked(doc, c));
        // The failed command is dropped from both stacks, and the drawing still counts as
        // modified.
        QVERIFY(!doc.history().can_undo() && !doc.history().can_redo());
        QVERIFY(doc.modified());

        removed.clear();
        dxf::Entity* d = doc.add_line({0, 3}, {1, 3});
        // d is listed before the destroyed b and is still not removed: the whole list is refused
        // before any work.
        QVERIFY_THROWS_EXCEPTION(EntityGoneError, doc.history().add_command(std::make_unique<DeleteMultipleEntitiesCommand>(
                                                      &doc, std::vector{d, b})));
        QVERIFY(entity_is_linked(doc, d));
        QVERIFY(removed.isEmpty());
        // A null entity is refused the same way.
        QVERIFY_THROWS_EXCEPTION(EntityGoneError,
                                 doc.history().add_command(std::make_unique<AddEntityCommand>(&doc, nullptr)));
    }

    // A composite whose later step fails reverts the steps already run, in both directions.
    void composite_reverts_what_it_ran_when_a_step_fails()
    {
        Document doc;
        dxf::Entity* a = doc.add_line({0, 0}, {1, 0});
        dxf::Entity* b = doc.add_line({0, 1}, {1, 1});
        unlink_entity(doc, b);
        // Builds a composite that deletes a then adds b, the one entity replacing the other.
        auto replace = [&] {
            std::vector<std::unique_ptr<Command>> steps;
            steps.push_back(std::make_unique<DeleteMultipleEntitiesCommand>(&doc, std::vector{a}));
            steps.push_back(std::make_unique<AddEntityCommand>(&doc, b));
            return std::make_unique<CompositeCommand>(std::move(steps));
        };

        doc.history().add_command(replace());
        QCOMPARE(doc.modelspace().entities(), std::vector<dxf::Entity*>{b});
        // Undo reverts the addition of b first, then fails on a: b comes back.
        doc.dxf_doc().destroy(a);
        QVERIFY_THROWS_EXCEPTION(EntityGoneError, doc.history().undo());
        QCOMPARE(doc.modelspace().entities(), std::vector<dxf::Entity*>{b});

        // The first step, adding c, runs and succeeds before the step on the destroyed a fails.
        dxf::Entity* c = doc.add_line({0, 2}, {1, 2});
        unlink_entity(doc, c);
        std::vector<std::unique_ptr<Command>> steps;
        steps.push_back(std::make_unique<AddEntityCommand>(&doc, c));
        steps.push_back(std::make_unique<AddEntityCommand>(&doc, a));
        QVERIFY_THROWS_EXCEPTION(EntityGoneError,
                                 doc.history().add_command(std::make_unique<CompositeCommand>(std::move(steps))));
        // The composite undid c's addition when its second step failed, so c is unlinked again.
        QVERIFY(!entity_is_linked(doc, c));
        QCOMPARE(doc.modelspace().entities(), std::vector<dxf::Entity*>{b});
    }
};

KORVEL_TEST_MAIN(TestHistory)

}  // namespace test_history

#include "test_history.moc"
