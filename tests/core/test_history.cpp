#include "core/document.h"
#include "core/history.h"
#include "core/support_env.h"

#include <QSignalSpy>
#include <QTest>

#include <stdexcept>

using namespace korvel;

namespace {

// Records the order in which it was run and undone, and links or unlinks one entity.
struct Step : Command {
    enum Kind { Attach, Detach };
    Step(Document* d, dxf::Entity* e, Kind kind, QStringList* log, QString name)
        : Command(name), doc(d), entity(e), kind(kind), log(log) {}
    void execute() override { run(kind, "do "); }
    void undo() override { run(kind == Attach ? Detach : Attach, "undo "); }
    void run(Kind k, const char* what)
    {
        if (k == Attach) link_entity(*doc, entity); else unlink_entity(*doc, entity);
        *log << what + label;
    }
    Document* doc;
    dxf::Entity* entity;
    Kind kind;
    QStringList* log;
};

struct Throwing : Command {
    void execute() override { throw std::runtime_error("refus"); }
};

struct Counter : Command {
    explicit Counter(int* runs) : runs(runs) {}
    void execute() override { ++*runs; }
    void undo() override { --*runs; }
    int* runs;
};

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
        QVERIFY(entity_is_linked(doc, line));
        link_entity(doc, line);
        QCOMPARE(std::count(doc.modelspace().entities().begin(), doc.modelspace().entities().end(), line), 1);
        unlink_entity(doc, line);
        QVERIFY(!entity_is_linked(doc, line));
        QVERIFY(!doc.modelspace().contains(line));
        unlink_entity(doc, line);
        QVERIFY(line->alive());
        QVERIFY(!entity_is_linked(doc, nullptr));

        // Owned by another layout: not linked to the model space, and link moves it over.
        dxf::Layout* other = doc.dxf_doc().paperspace();
        QVERIFY(other);
        other->attach(line);
        QVERIFY(!entity_is_linked(doc, line));
        link_entity(doc, line);
        QVERIFY(entity_is_linked(doc, line));
        QVERIFY(!other->contains(line));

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
        const dxf::Handle handle = line->handle();
        QSignalSpy added(&doc, &Document::entity_added);
        QSignalSpy removed(&doc, &Document::entity_removed);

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
        QCOMPARE(entities_of(added), (std::vector<dxf::Entity*>{line, line}));
    }

    void add_multiple_attaches_in_list_order()
    {
        Document doc;
        HistoryManager h;
        std::vector<dxf::Entity*> es = {doc.add_point({0, 0}), doc.add_point({1, 0}), doc.add_point({2, 0})};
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
        QVERIFY(doc.modelspace().entities().empty());
        for (auto* e : list) QVERIFY(e->alive());

        QSignalSpy added(&doc, &Document::entity_added);
        QVERIFY(h.undo());
        QCOMPARE(entities_of(added), list);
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
        QCOMPARE(runs, 1);   // the first command's effect stays

        HistoryManager unbounded;
        for (int i = 0; i < 250; ++i) unbounded.add_command(std::make_unique<Counter>(&runs));
        QCOMPARE(unbounded.undo_stack.size(), std::size_t(250));
    }

    void change_callback_runs_on_changes_only()
    {
        HistoryManager h;
        int changes = 0;
        h.on_change = [&] { ++changes; };
        QVERIFY(!h.undo());
        QVERIFY(!h.redo());
        QCOMPARE(changes, 0);
        QCOMPARE(h.undo_label(), QString());
        QCOMPARE(h.redo_label(), QString());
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
        doc.dxf_doc().destroy(gone);
        QSignalSpy modified(&doc, &Document::entity_modified);
        h.add_command(std::make_unique<TranslateCommand>(&doc, std::vector<dxf::Entity*>{a, gone, c}, 3, -1));
        QCOMPARE(h.undo_label(), QString("Deplacement"));
        QCOMPARE(entities_of(modified), (std::vector<dxf::Entity*>{a, c}));
        QCOMPARE(a->get_point(10).value().x, 3.0);
        QCOMPARE(a->get_point(11).value().y, -1.0);
        QCOMPARE(c->get_point(10).value().x, 5.0);
        h.undo();
        QCOMPARE(a->get_point(10).value().x, 0.0);
        QCOMPARE(c->get_point(10).value().y, 2.0);
        QCOMPARE(h.redo_label(), QString("Deplacement"));
    }

    void failing_execute_leaves_the_stacks()
    {
        HistoryManager h;
        int runs = 0, changes = 0;
        h.add_command(std::make_unique<Counter>(&runs));
        h.add_command(std::make_unique<Counter>(&runs));
        h.undo();
        h.on_change = [&] { ++changes; };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, h.add_command(std::make_unique<Throwing>()));
        QCOMPARE(h.undo_stack.size(), std::size_t(1));
        QCOMPARE(h.redo_stack.size(), std::size_t(1));
        QCOMPARE(changes, 0);
        QVERIFY(h.redo());
        QCOMPARE(runs, 2);
    }
};

QTEST_MAIN(TestHistory)
#include "test_history.moc"
