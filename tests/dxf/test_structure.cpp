/*
 * Tests that a new drawing of each supported version has the required DXF structure. They check
 * that table records create the right subclass markers and block definitions come out complete.
 * For each kind of damage, `has_structure` must report it and `ensure_structure` must repair it.
 * An R12-style drawing built by hand must upgrade to R2000 and stay unchanged on a second pass.
 * The helpers read only the shown tag API: subclass markers, handle references, dictionary entries
 * and the highest handle in use. Every test builds its own drawing, so the tests share no state.
 */
#include "dxf/structure.h"
#include "dxf/writer.h"

#include <QTest>

#include "test_main.h"

namespace test_structure {

using namespace dxf;

namespace {

// Lists the code-100 subclass markers in tag order, e.g. {"AcDbEntity", "AcDbLine"} for a line. It
// stops at `xdata_start()`, so any code 100 inside extended data is left out.
std::vector<std::string> markers(const Entity& e)
{
    std::vector<std::string> m;
    for (std::size_t i = 0; i < e.xdata_start(); ++i)
        if (e.tags()[i].code == 100) m.emplace_back(e.tags()[i].text());
    return m;
}

// Reads the handle stored as text under `code`, optionally within `subclass`. It returns 0 when
// the tag is absent, so comparing with a real handle then fails instead of throwing.
Handle ref(const Entity& e, int code, std::string_view subclass = {})
{
    auto s = e.get_str(code, subclass);
    return s ? handle_from_string(*s) : 0;
}

// The object a dictionary maps `name` to.
Entity* entry(const Drawing& d, const Entity* dict, std::string_view name)
{
    // Entries are a code-3 name followed by a tag holding the target's handle. The loop bound `i +
    // 1 < size` ensures that following tag exists. Matching is exact, with no case folding, and
    // the result is nullptr when no entry has the name.
    const auto& t = dict->tags();
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i].code == 3 && t[i].text() == name) return d.get(handle_from_string(t[i + 1].text()));
    return nullptr;
}

Handle max_handle(const Drawing& d)
{
    // Starts at 0 and keeps the largest handle among all objects that `for_each_object` visits,
    // for the `$HANDSEED` checks.
    Handle m = 0;
    d.for_each_object([&](const Entity* e) { m = std::max(m, e->handle()); });
    return m;
}

Entity* add_raw(Drawing& d, Layout& l, std::string_view type, std::vector<Tag> tags)
{
    // Replaces the new entity's tags wholesale, so the caller can build deliberately incomplete
    // entities. `attach` then places the entity in the layout, and the tests expect it to take the
    // block record as owner.
    Entity* e = d.new_entity(type);
    e->tags() = std::move(tags);
    l.attach(e);
    return e;
}

// Short builders for string, real and integer tags, keeping the long tag lists below readable.
Tag S(int c, const char* s) { return Tag::make_str(c, s); }
Tag R(int c, double v) { return Tag::make_real(c, v); }
Tag I(int c, std::int64_t v) { return Tag::make_int(c, v); }

}  // namespace

class TestStructure : public QObject {
    Q_OBJECT
private slots:
    void new_drawing_has_required_structure_data()
    {
        QTest::addColumn<QString>("version");
        // Each version constant names its own row, and the fetched column holds its first six
        // characters.
        for (auto v : {R2000, R2004, R2007, R2010, R2013, R2018}) QTest::newRow(v.data()) << QString::fromLatin1(v.data(), 6);
    }
    void new_drawing_has_required_structure()
    {
        // For each version, checks the table order, record ownership, default records, layer 0's
        // properties, the root dictionaries and the links between layouts and block records.
        QFETCH(QString, version);
        auto d = new_drawing(version.toStdString());
        QCOMPARE(d->version(), version.toStdString());

        std::vector<std::string> names;
        for (const auto& t : d->tables()) {
            names.push_back(t->name());
            // Every record's owner must be its table head's handle.
            for (Entity* r : t->records()) QCOMPARE(r->owner(), t->head()->handle());
        }
        QCOMPARE(names, (std::vector<std::string>{"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW", "UCS", "APPID",
                                                  "DIMSTYLE", "BLOCK_RECORD"}));
        for (auto [table, name] : {std::pair{"LTYPE", "BYBLOCK"}, {"LTYPE", "BYLAYER"}, {"LTYPE", "CONTINUOUS"},
                                   {"LAYER", "0"}, {"STYLE", "STANDARD"}, {"APPID", "ACAD"},
                                   {"DIMSTYLE", "STANDARD"}, {"VPORT", "*ACTIVE"}})
            QVERIFY2(d->table(table)->has(name), name);
        // Exactly one STYLE and one DIMSTYLE record, so nothing beyond STANDARD is created.
        QCOMPARE(d->table("STYLE")->records().size(), std::size_t(1));
        QCOMPARE(d->table("DIMSTYLE")->records().size(), std::size_t(1));

        Entity* layer0 = d->layers()->get("0");
        QCOMPARE(layer0->get_int(62), std::optional<std::int64_t>(7));
        QCOMPARE(layer0->get_int(370), std::optional<std::int64_t>(-3));
        QCOMPARE(*layer0->get_str(6), std::string_view("Continuous"));

        // Model and paper space: block record <-> LAYOUT object, both in ACAD_LAYOUT.
        Entity* root = d->rootdict();
        QVERIFY(root && root->type() == "DICTIONARY" && root->owner() == 0);
        for (auto name : {"ACAD_GROUP", "ACAD_LAYOUT", "ACAD_MLINESTYLE", "ACAD_PLOTSTYLENAME"})
            QVERIFY2(entry(*d, root, name), name);
        Entity* layouts = entry(*d, root, "ACAD_LAYOUT");
        // Checks the two-way link for each space. The block record points to its LAYOUT through
        // 340, and the LAYOUT points back through 330 inside AcDbLayout.
        for (auto [space, layout] : {std::pair{"*Model_Space", "Model"}, {"*Paper_Space", "Layout1"}}) {
            Layout* l = d->block(space);
            QVERIFY(l && l->block_record && l->block && l->endblk);
            QCOMPARE(l->block->owner(), l->block_record->handle());
            Entity* lo = entry(*d, layouts, layout);
            QVERIFY(lo && lo->type() == "LAYOUT");
            QCOMPARE(lo->owner(), layouts->handle());
            QCOMPARE(ref(*l->block_record, 340), lo->handle());
            QCOMPARE(ref(*lo, 330, "AcDbLayout"), l->block_record->handle());
        }
        QVERIFY(entry(*d, entry(*d, root, "ACAD_MLINESTYLE"), "Standard"));
        // Layer 0's 390 reference must be the handle of the "Normal" entry in ACAD_PLOTSTYLENAME.
        QCOMPARE(ref(*layer0, 390), entry(*d, entry(*d, root, "ACAD_PLOTSTYLENAME"), "Normal")->handle());
        // The handle seed must be above every handle in use, so the next allocated handle cannot
        // collide with an existing object.
        QVERIFY(handle_from_string(*d->header().get_str("$HANDSEED")) > max_handle(*d));
    }

    void new_drawing_rejects_other_versions()
    {
        // Earlier, later and empty version strings must all throw rather than produce a drawing.
        for (auto v : {"AC1009", "AC1014", "AC1033", ""}) QVERIFY_THROWS_EXCEPTION(Error, new_drawing(v));
    }

    void table_add_makes_records_of_the_table_kind()
    {
        auto d = new_drawing(R2018);
        const std::pair<const char*, const char*> cases[] = {
            {"LAYER", "AcDbLayerTableRecord"},   {"LTYPE", "AcDbLinetypeTableRecord"},
            {"STYLE", "AcDbTextStyleTableRecord"}, {"VIEW", "AcDbViewTableRecord"},
            {"UCS", "AcDbUCSTableRecord"},       {"APPID", "AcDbRegAppTableRecord"},
            {"DIMSTYLE", "AcDbDimStyleTableRecord"}, {"VPORT", "AcDbViewportTableRecord"},
            {"BLOCK_RECORD", "AcDbBlockTableRecord"}};
        // For every table, checks the record's type, owner, markers and name. The name contains a
        // non-ASCII letter to show it is stored unchanged.
        for (auto [table, marker] : cases) {
            Table* t = d->table(table);
            Entity* e = t->add("Façade");
            QCOMPARE(e->type(), std::string_view(table));
            QCOMPARE(e->owner(), t->head()->handle());
            QCOMPARE(markers(*e), (std::vector<std::string>{"AcDbSymbolTableRecord", marker}));
            QCOMPARE(*e->get_str(2), std::string_view("Façade"));
            // Lookup still finds the record when only the ASCII letters differ in case, since "ç"
            // is the same in both spellings.
            QCOMPARE(t->get("FAçADE"), e);
            // VPORT records may repeat a name, so a second add returns a new record. Every other
            // table throws on a name that differs only in letter case.
            if (std::string_view(table) == "VPORT")
                QVERIFY(t->add("Façade") != e);   // viewport configurations share names
            else
                QVERIFY_THROWS_EXCEPTION(Error, t->add("façade"));
        }
    }

    void new_block_is_a_complete_definition()
    {
        auto d = new_drawing(R2000);
        // Base point {1, 2, 0} must come back unchanged from `base_point()`.
        Layout& b = new_block(*d, "Porte", {1, 2, 0});
        QVERIFY(b.is_block());
        // The block is found by an upper-case name, so block lookup ignores case.
        QCOMPARE(d->block("PORTE"), &b);
        QVERIFY(b.block_record && d->table("BLOCK_RECORD")->get("Porte") == b.block_record);
        QCOMPARE(b.block->owner(), b.block_record->handle());
        // BLOCK and ENDBLK are both owned by the block record, not by any table head.
        QCOMPARE(b.endblk->owner(), b.block_record->handle());
        QCOMPARE(b.base_point(), (Vec3{1, 2, 0}));
        QCOMPARE(markers(*b.block), (std::vector<std::string>{"AcDbEntity", "AcDbBlockBegin"}));
        Entity* line = d->new_entity("LINE");
        b.attach(line);
        // Attaching an entity to a block gives it the block record as owner.
        QCOMPARE(line->owner(), b.block_record->handle());
        // A name that differs only in case, or an empty name, must throw instead of creating a
        // block.
        QVERIFY_THROWS_EXCEPTION(Error, new_block(*d, "porte"));
        QVERIFY_THROWS_EXCEPTION(Error, new_block(*d, ""));
    }

    // Each lack the writer must not write as it is; ensure_structure mends it.
    void has_structure_notices_what_is_missing_data()
    {
        // Thirteen rows, each naming one piece of damage applied in the test below.
        QTest::addColumn<QString>("damage");
        for (const char* damage : {"code page", "dictionnaire", "table", "ordre des tables", "en-tête de table",
                                   "enregistrement requis", "propriétaire d'enregistrement", "fin de bloc",
                                   "propriétaire d'entité", "marqueurs d'entité", "calque", "présentation", "classe"})
            QTest::newRow(damage) << QString::fromUtf8(damage);
    }
    void has_structure_notices_what_is_missing()
    {
        QFETCH(QString, damage);
        // The LINE is added with complete markers and layer 0, so the drawing passes before any
        // damage. Each later failure therefore comes from the single damage applied.
        auto d = new_drawing(R2018);
        Layout& msp = d->modelspace();
        Entity* line = add_raw(*d, msp, "LINE", {S(100, "AcDbEntity"), S(8, "0"), S(100, "AcDbLine"), R(10, 0), R(20, 0),
                                                 R(30, 0), R(11, 1), R(21, 1), R(31, 0)});
        QVERIFY(has_structure(*d));
        // Each branch breaks one thing. The damage includes a header variable, a root dictionary
        // entry, a whole table, the order of the first two tables and a table head's tags. It also
        // covers a required record, ownership, the model space end block, the line's markers and
        // layer, the 340 layout link, and an IMAGE entity.
        if (damage == "code page") d->header().remove("$DWGCODEPAGE");
        else if (damage == "dictionnaire") d->destroy(entry(*d, d->rootdict(), "ACAD_GROUP"));
        else if (damage == "table") std::erase_if(d->tables(), [](const auto& t) { return t->name() == "UCS"; });
        else if (damage == "ordre des tables") std::swap(d->tables()[0], d->tables()[1]);
        else if (damage == "en-tête de table") d->layers()->head()->tags().clear();
        else if (damage == "enregistrement requis") d->table("APPID")->remove("ACAD");
        else if (damage == "propriétaire d'enregistrement") d->layers()->get("0")->set_owner(0);
        else if (damage == "fin de bloc") msp.endblk = nullptr;
        else if (damage == "propriétaire d'entité") line->set_owner(0);
        else if (damage == "marqueurs d'entité") line->tags() = {S(8, "0"), R(10, 0), R(20, 0), R(30, 0), R(11, 1), R(21, 1), R(31, 0)};
        else if (damage == "calque") line->set_layer("Ailleurs");
        else if (damage == "présentation") msp.block_record->remove(340);
        else if (damage == "classe") add_raw(*d, msp, "IMAGE", {S(100, "AcDbEntity"), S(8, "0"), S(100, "AcDbRasterImage")});
        QVERIFY(!has_structure(*d));
        // After a single `ensure_structure` call, the drawing must pass `has_structure` again
        // whatever was damaged.
        ensure_structure(*d);
        QVERIFY(has_structure(*d));
    }

    // An R12-like drawing: no heads, records, owners, markers or objects.
    void ensure_structure_upgrades_r12_content()
    {
        // Builds a default Drawing by hand. Its only table is LAYER, whose head holds just a 70
        // tag and whose one record "Murs" has no markers or owner.
        Drawing d;
        d.header().set_str("$ACADVER", 1, R12);
        d.tables().push_back(std::make_unique<Table>("LAYER", d.new_entity("TABLE")));
        d.table("LAYER")->head()->tags() = {I(70, 1)};
        Entity* murs = d.new_entity("LAYER");
        murs->tags() = {S(2, "Murs"), I(70, 0), I(62, 1), S(6, "CONTINUOUS")};
        d.table("LAYER")->records().push_back(murs);
        // Porte gets BLOCK and ENDBLK entities but no block record, which `ensure_structure` must
        // create.
        Layout* blk = d.add_layout("Porte");
        blk->block = d.new_entity("BLOCK");
        blk->block->tags() = {S(8, "0"), S(2, "Porte"), I(70, 0), R(10, 0), R(20, 0), R(30, 0), S(3, "Porte"), S(1, "")};
        blk->endblk = d.new_entity("ENDBLK");
        blk->endblk->tags() = {S(8, "0")};
        // Rebuilds the layout index after the hand-made layout is set up, before `modelspace()` is
        // asked for.
        d.reindex_layouts();
        Layout& msp = d.modelspace();

        // Each case gives the raw tags of one entity and the subclass markers it must end up with.
        // It also names one group code and the subclass that must contain it after the upgrade.
        struct Case {
            const char* type;
            std::vector<Tag> tags;
            std::vector<std::string> markers;
            int code;             // a group code and the subclass that must hold it
            const char* subclass;
        };
        // TEXT expects AcDbText twice. DIMENSION expects four markers, with its 50 angle in
        // AcDbAlignedDimension. The POLYLINE's flags lead to 3D polyline markers.
        const std::vector<Case> cases = {
            {"LINE", {S(8, "Murs"), I(62, 3), R(10, 0), R(20, 0), R(30, 0), R(11, 1), R(21, 1), R(31, 0)},
             {"AcDbEntity", "AcDbLine"}, 11, "AcDbLine"},
            {"ARC", {S(8, "Murs"), R(10, 0), R(20, 0), R(30, 0), R(40, 2), R(50, 0), R(51, 90)},
             {"AcDbEntity", "AcDbCircle", "AcDbArc"}, 51, "AcDbArc"},
            {"TEXT", {S(8, "0"), R(10, 0), R(20, 0), R(30, 0), R(40, 2.5), S(1, "Entrée"), I(72, 1), I(73, 2), R(11, 1), R(21, 1), R(31, 0)},
             {"AcDbEntity", "AcDbText", "AcDbText"}, 72, "AcDbText"},
            {"INSERT", {S(8, "0"), S(2, "Porte"), R(10, 5), R(20, 5), R(30, 0)},
             {"AcDbEntity", "AcDbBlockReference"}, 2, "AcDbBlockReference"},
            {"DIMENSION", {S(8, "0"), S(2, "*D1"), R(10, 0), R(20, 0), R(30, 0), I(70, 32), R(13, 0), R(23, 0), R(33, 0), R(14, 5), R(24, 0), R(34, 0), R(15, 0), R(25, 0), R(35, 0), R(50, 0)},
             {"AcDbEntity", "AcDbDimension", "AcDbAlignedDimension", "AcDbRotatedDimension"}, 50, "AcDbAlignedDimension"},
            {"POINT", {S(8, "Inconnu"), R(10, 1), R(20, 1), R(30, 0)}, {"AcDbEntity", "AcDbPoint"}, 10, "AcDbPoint"},
            {"POLYLINE", {S(8, "0"), I(66, 1), R(10, 0), R(20, 0), R(30, 0), I(70, 8)},
             {"AcDbEntity", "AcDb3dPolyline"}, 70, "AcDb3dPolyline"},
        };
        std::vector<Entity*> made;
        for (const Case& c : cases) made.push_back(add_raw(d, msp, c.type, c.tags));
        // The POLYLINE is the last case, and it gets a VERTEX child and a SEQEND to check
        // ownership inside a sequence.
        Entity* poly = made.back();
        Entity* vertex = d.new_entity("VERTEX");
        // Its layer "INCONNU" differs from the POINT's "Inconnu" only in case.
        vertex->tags() = {S(8, "INCONNU"), R(10, 1), R(20, 2), R(30, 3), I(70, 32)};
        poly->children().push_back(vertex);
        Entity* seqend = d.new_entity("SEQEND");
        seqend->tags() = {S(8, "0")};
        poly->set_seqend(seqend);
        // Text on the second AcDbText: vertical alignment only.
        const Handle text_handle = made[2]->handle();

        // Sets the target version to R2000 first, which makes the R12-shaped content fail
        // `has_structure`.
        d.set_version(R2000);
        QVERIFY(!has_structure(d));
        ensure_structure(d);
        QVERIFY(has_structure(d));

        for (std::size_t i = 0; i < cases.size(); ++i) {
            QCOMPARE(markers(*made[i]), cases[i].markers);
            QVERIFY2(made[i]->find(cases[i].code, cases[i].subclass), cases[i].type);
            QCOMPARE(made[i]->owner(), msp.block_record->handle());
        }
        // Layers that were already defined keep their names, so the LINE stays on "Murs".
        QCOMPARE(made[0]->layer(), std::string_view("Murs"));
        QVERIFY(!made[4]->find(15));   // the unused R12 point of a linear dimension goes
        // The R12 color 62 must move into the AcDbEntity subclass.
        QVERIFY(made[0]->find(62, "AcDbEntity"));
        const Entity* text = d.get(text_handle);
        // The last tag must be 73, the vertical alignment that ends the second AcDbText. The case
        // above already required 72 inside AcDbText.
        const auto second = text->tags().end() - 1;
        QCOMPARE(second->code, 73);
        QCOMPARE(markers(*vertex), (std::vector<std::string>{"AcDbEntity", "AcDbVertex", "AcDb3dPolylineVertex"}));
        QCOMPARE(vertex->owner(), poly->handle());
        QCOMPARE(seqend->owner(), poly->handle());
        // The R12 layer record gains symbol table markers and the LAYER head as owner, and the
        // head gains AcDbSymbolTable.
        QCOMPARE(markers(*murs), (std::vector<std::string>{"AcDbSymbolTableRecord", "AcDbLayerTableRecord"}));
        QCOMPARE(murs->owner(), d.layers()->head()->handle());
        QCOMPARE(markers(*d.layers()->head()), std::vector<std::string>{"AcDbSymbolTable"});
        QVERIFY(blk->block_record && blk->block->owner() == blk->block_record->handle());
        QCOMPARE(markers(*blk->block), (std::vector<std::string>{"AcDbEntity", "AcDbBlockBegin"}));
        QCOMPARE(markers(*blk->endblk), (std::vector<std::string>{"AcDbEntity", "AcDbBlockEnd"}));
        // A paper space with its block record must be created even though the R12 drawing had
        // none.
        QVERIFY(d.paperspace() && d.paperspace()->block_record);
        QVERIFY(d.table("LTYPE")->has("ByLayer") && d.layers()->has("0"));
        // Layers used but not defined are created once, whatever the case of their name.
        QCOMPARE(d.layers()->records().size(), std::size_t(3));
        QVERIFY(d.layers()->has("Inconnu"));
        QVERIFY(entry(d, d.rootdict(), "ACAD_LAYOUT"));
        QVERIFY(handle_from_string(*d.header().get_str("$HANDSEED")) > max_handle(d));

        // Idempotent: a second pass changes nothing.
        const std::string once = write_string(d);
        const std::size_t count = d.entity_count();
        ensure_structure(d);
        QCOMPARE(d.entity_count(), count);
        QCOMPARE(write_string(d), once);
    }
};

KORVEL_TEST_APPLESS_MAIN(TestStructure)

}  // namespace test_structure

#include "test_structure.moc"
