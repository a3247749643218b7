/*
 * Checks and completes the structure that R2000 and later drawings need. This covers a root
 * dictionary with its standard entries, the nine symbol tables in order with their required
 * records and subclass markers, block definitions and records for every layout, layer records for
 * used layers, LAYOUT objects for the spaces, and CLASSES entries. Each part has a *_complete test
 * used by has_structure and an ensure_* step used by ensure_structure. ensure_structure runs the
 * steps in a fixed order because later steps look up what earlier ones create. Table::add,
 * new_drawing and new_block are built on the same helpers.
 */
#include "structure.h"

#include <algorithm>
#include <array>
#include <functional>
#include <unordered_set>

namespace dxf {

namespace {

// Appends tags to a list, interning strings in the drawing.
struct Tags {
    Drawing& d;
    std::vector<Tag>& v;
    // Each call appends one tag and returns the builder for chaining. s interns the string, h
    // writes a handle as its string, and p writes a point as three reals at c, c+10 and c+20. For
    // example, p(10, q) gives groups 10, 20 and 30.
    Tags& s(int c, std::string_view x) { v.push_back(Tag::make_str(c, d.intern(x))); return *this; }
    Tags& r(int c, double x) { v.push_back(Tag::make_real(c, x)); return *this; }
    Tags& i(int c, std::int64_t x) { v.push_back(Tag::make_int(c, x)); return *this; }
    Tags& h(int c, Handle x) { return s(c, handle_to_string(x)); }
    Tags& p(int c, Vec3 q) { return r(c, q.x).r(c + 10, q.y).r(c + 20, q.z); }
    Tags& p2(int c, double x, double y) { return r(c, x).r(c + 10, y); }
};

// A plain lexical comparison of the version strings.
bool at_least(const Drawing& d, std::string_view v) { return d.version() >= v; }

// The order tables must appear in. table_rank returns the index here, and 9 for any other table.
constexpr std::array<std::string_view, 9> kTableOrder = {"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW",
                                                         "UCS", "APPID", "DIMSTYLE", "BLOCK_RECORD"};

// Gives an empty result for a table of unknown kind. Its records then need no marker
// (record_complete) and get none (ensure_tables).
std::string_view record_marker(std::string_view table)
{
    if (table == "VPORT") return "AcDbViewportTableRecord";
    if (table == "LTYPE") return "AcDbLinetypeTableRecord";
    if (table == "LAYER") return "AcDbLayerTableRecord";
    if (table == "STYLE") return "AcDbTextStyleTableRecord";
    if (table == "VIEW") return "AcDbViewTableRecord";
    if (table == "UCS") return "AcDbUCSTableRecord";
    if (table == "APPID") return "AcDbRegAppTableRecord";
    if (table == "DIMSTYLE") return "AcDbDimStyleTableRecord";
    if (table == "BLOCK_RECORD") return "AcDbBlockTableRecord";
    return {};
}

// Records every complete drawing must hold. VPORT is checked apart: it needs at least one record,
// of any name.
constexpr std::pair<std::string_view, std::string_view> kRequiredRecords[] = {
    {"LTYPE", "ByBlock"}, {"LTYPE", "ByLayer"}, {"LTYPE", "Continuous"}, {"LAYER", "0"},
    {"STYLE", "Standard"}, {"APPID", "ACAD"},   {"DIMSTYLE", "Standard"}};

// Dictionaries of the root dictionary that hold nothing required.
constexpr std::string_view kPlainDictionaries[] = {"ACAD_GROUP", "ACAD_LAYOUT", "ACAD_PLOTSETTINGS"};

// R12 files written by later programs name the two spaces with a dollar.
constexpr std::pair<std::string_view, std::string_view> kOldSpaceNames[] = {{"$MODEL_SPACE", "*Model_Space"},
                                                                            {"$PAPER_SPACE", "*Paper_Space"}};

// A subclass marker before the extended data; the scan stops there, as it runs on every entity.
bool has_marker(const Entity& e)
{
    for (const Tag& t : e.tags()) {
        if (t.code == 100) return true;
        if (t.code == 1001) return false;
    }
    return false;
}

// Example: a table named "layer" ranks 2, and a table of unknown name ranks 9, after all the
// standard ones.
std::size_t table_rank(const Table& t)
{
    for (std::size_t i = 0; i < kTableOrder.size(); ++i)
        if (iequals(t.name(), kTableOrder[i])) return i;
    return kTableOrder.size();
}

// ------------------------------------------------------------------ dictionaries

// The object a dictionary maps `name` to (nullptr when absent or dead).
Entity* dict_get(const Drawing& d, const Entity* dict, std::string_view name)
{
    // Entries are a group 3 name followed by a 350 or 360 handle, searched only before the
    // extended data. Names compare exactly, with case. The first match decides, so a dead target
    // gives nullptr even if a later duplicate entry is alive.
    if (!dict) return nullptr;
    const auto& t = dict->tags();
    const std::size_t end = dict->xdata_start();
    for (std::size_t i = 0; i + 1 < end; ++i)
        if (t[i].code == 3 && t[i].text() == name && (t[i + 1].code == 350 || t[i + 1].code == 360)) {
            Entity* e = d.get(handle_from_string(t[i + 1].text()));
            return e && e->alive() ? e : nullptr;
        }
    return nullptr;
}

// Sets the entry `name` of a dictionary, replacing a stale one.
void dict_set(Drawing& d, Entity& dict, std::string_view name, Handle h, int code = 350)
{
    // An existing entry keeps its code (350 or 360) and only gets the new handle.
    auto& t = dict.tags();
    const std::size_t end = dict.xdata_start();
    for (std::size_t i = 0; i + 1 < end; ++i)
        if (t[i].code == 3 && t[i].text() == name && (t[i + 1].code == 350 || t[i + 1].code == 360)) {
            t[i + 1] = Tag::make_str(t[i + 1].code, d.intern(handle_to_string(h)));
            return;
        }
    // Before the AcDbDictionaryWithDefault part, if any, so entries stay in AcDbDictionary.
    std::size_t at = end;
    for (std::size_t i = 0; i < end; ++i)
        if (t[i].code == 100 && t[i].text() == "AcDbDictionaryWithDefault") at = i;
    const Tag add[2] = {Tag::make_str(3, d.intern(name)), Tag::make_str(code, d.intern(handle_to_string(h)))};
    t.insert(t.begin() + static_cast<std::ptrdiff_t>(at), add, add + 2);
}

Entity* new_object(Drawing& d, std::string_view type, Handle owner)
{
    // The new object goes at the end of the object list with the given owner.
    Entity* e = d.new_entity(type);
    e->set_owner(owner);
    d.objects().push_back(e);
    return e;
}

Entity* new_dictionary(Drawing& d, Handle owner)
{
    Entity* e = new_object(d, "DICTIONARY", owner);
    Tags{d, e->tags()}.s(100, "AcDbDictionary").i(281, 1);
    return e;
}

// The dictionary `name` of the root dictionary, created when missing.
Entity* ensure_named_dict(Drawing& d, Entity& root, std::string_view name)
{
    // The child dictionary is owned by the root and added to it under `name`.
    if (Entity* e = dict_get(d, &root, name)) return e;
    Entity* e = new_dictionary(d, root.handle());
    dict_set(d, root, name, e->handle());
    return e;
}

Entity* root_dictionary(Drawing& d)
{
    Entity* root = d.rootdict();
    // A missing, dead or wrong-typed root is replaced by a new dictionary placed first among the
    // objects. The root always ends up with owner 0, as objects_complete requires.
    if (!root || !root->alive() || root->type() != "DICTIONARY") {
        root = d.new_entity("DICTIONARY");
        Tags{d, root->tags()}.s(100, "AcDbDictionary").i(281, 1);
        d.objects().insert(d.objects().begin(), root);
    }
    root->set_owner(0);
    return root;
}

// The "Normal" plot style placeholder (0 when the drawing has none).
Handle normal_plot_style(const Drawing& d)
{
    // dict_get on a null dictionary gives nullptr, so a missing ACAD_PLOTSTYLENAME simply gives 0.
    Entity* names = dict_get(d, d.rootdict(), "ACAD_PLOTSTYLENAME");
    if (Entity* normal = dict_get(d, names, "Normal")) return normal->handle();
    return 0;
}

// The marker an object of a sloppy file lacks; empty when it has one or its kind needs none.
std::string_view missing_object_marker(const Entity& o)
{
    // Only dictionaries, xrecords and groups get a marker; dead objects and objects of other kinds
    // are left alone.
    if (!o.alive() || has_marker(o)) return {};
    if (o.type() == "DICTIONARY") return "AcDbDictionary";
    if (o.type() == "XRECORD") return "AcDbXrecord";
    if (o.type() == "GROUP") return "AcDbGroup";
    return {};
}

bool objects_complete(const Drawing& d)
{
    const Entity* root = d.rootdict();
    // Mirrors ensure_objects: everything it would create or fix must already be present.
    if (!root || !root->alive() || root->type() != "DICTIONARY" || root->owner() != 0) return false;
    for (std::string_view name : kPlainDictionaries)
        if (!dict_get(d, root, name)) return false;
    return dict_get(d, dict_get(d, root, "ACAD_MLINESTYLE"), "Standard") &&
           dict_get(d, dict_get(d, root, "ACAD_PLOTSTYLENAME"), "Normal") &&
           std::all_of(d.objects().begin(), d.objects().end(),
                       [](const Entity* o) { return missing_object_marker(*o).empty(); });
}

void ensure_objects(Drawing& d)
{
    // Order matters: the dictionaries are created before the entries inside them.
    Entity* root = root_dictionary(d);
    for (std::string_view name : kPlainDictionaries) ensure_named_dict(d, *root, name);

    Entity* mlstyles = ensure_named_dict(d, *root, "ACAD_MLINESTYLE");
    // The Standard multiline style is a two-element style at offsets 0.5 and -0.5, both BYLAYER.
    if (!dict_get(d, mlstyles, "Standard")) {
        Entity* s = new_object(d, "MLINESTYLE", mlstyles->handle());
        Tags{d, s->tags()}
            .s(100, "AcDbMlineStyle").s(2, "Standard").i(70, 0).s(3, "").i(62, 256).r(51, 90.0).r(52, 90.0)
            .i(71, 2).r(49, 0.5).i(62, 256).s(6, "BYLAYER").r(49, -0.5).i(62, 256).s(6, "BYLAYER");
        dict_set(d, *mlstyles, "Standard", s->handle());
    }

    Entity* styles = dict_get(d, root, "ACAD_PLOTSTYLENAME");
    // A new plot style dictionary is a dictionary with a default. A plain DICTIONARY already found
    // under this name is kept as it is.
    if (!styles) {
        styles = new_object(d, "ACDBDICTIONARYWDFLT", root->handle());
        Tags{d, styles->tags()}.s(100, "AcDbDictionary").i(281, 1).s(100, "AcDbDictionaryWithDefault");
        dict_set(d, *root, "ACAD_PLOTSTYLENAME", styles->handle());
    }
    if (!dict_get(d, styles, "Normal")) {
        Entity* normal = new_object(d, "ACDBPLACEHOLDER", styles->handle());
        dict_set(d, *styles, "Normal", normal->handle());
        // The default (340) is set to Normal only on a dictionary with a default that has none
        // yet.
        if (styles->type() == "ACDBDICTIONARYWDFLT" && !styles->find(340))
            Tags{d, styles->tags()}.h(340, normal->handle());
    }

    for (Entity* o : d.objects()) {
        const std::string_view m = missing_object_marker(*o);
        if (m.empty()) continue;
        auto& t = o->tags();
        // The marker goes at leading_groups_end, ahead of the object's own data.
        t.insert(t.begin() + static_cast<std::ptrdiff_t>(leading_groups_end(t)), Tag::make_str(100, m));
    }
}

// ------------------------------------------------------------------ tables

void fill_record(Drawing& d, std::string_view table, std::string_view name, std::vector<Tag>& v)
{
    // Every record starts with the two markers, its name and flags 70 = 0. The kind-specific
    // defaults follow, and BLOCK_RECORD then removes that 70.
    Tags t{d, v};
    t.s(100, "AcDbSymbolTableRecord").s(100, record_marker(table)).s(2, name).i(70, 0);
    if (table == "LAYER") {
        t.i(62, 7).s(6, "Continuous").i(370, -3);
        // The plot style link is made only when the Normal placeholder exists, which is why
        // ensure_structure runs ensure_objects before ensure_tables.
        if (Handle ps = normal_plot_style(d)) t.h(390, ps);
    } else if (table == "LTYPE") {
        // Only Continuous gets a description; other linetypes get an empty one and no dash
        // elements (73 = 0).
        t.s(3, iequals(name, "Continuous") ? "Solid line" : "").i(72, 65).i(73, 0).r(40, 0.0);
    } else if (table == "STYLE") {
        t.r(40, 0.0).r(41, 1.0).r(50, 0.0).i(71, 0).r(42, 2.5).s(3, "txt").s(4, "");
    } else if (table == "VPORT") {
        t.p2(10, 0, 0).p2(11, 1, 1).p2(12, 210, 148.5).p2(13, 0, 0).p2(14, 10, 10).p2(15, 10, 10)
            .p(16, {0, 0, 1}).p(17, {0, 0, 0}).r(40, 297).r(41, 1.414).r(42, 50).r(43, 0).r(44, 0).r(50, 0)
            .r(51, 0).i(71, 0).i(72, 1000).i(73, 1).i(74, 3).i(75, 0).i(76, 0).i(77, 0).i(78, 0).i(281, 0)
            .i(65, 1).p(110, {0, 0, 0}).p(111, {1, 0, 0}).p(112, {0, 1, 0}).i(79, 0).r(146, 0);
    } else if (table == "VIEW") {
        t.r(40, 1).p2(10, 0, 0).r(41, 1).p(11, {0, 0, 1}).p(12, {0, 0, 0}).r(42, 50).r(43, 0).r(44, 0)
            .r(50, 0).i(71, 0);
    } else if (table == "UCS") {
        t.p(10, {0, 0, 0}).p(11, {1, 0, 0}).p(12, {0, 1, 0}).i(79, 0).r(146, 0);
    } else if (table == "DIMSTYLE") {
        // Metric defaults: 2.5 text and arrows, comma decimal separator.
        t.s(3, "").s(4, "").r(40, 1).r(41, 2.5).r(42, 0.625).r(43, 3.75).r(44, 1.25).r(45, 0).r(46, 0).r(47, 0)
            .r(48, 0).r(140, 2.5).r(141, 2.5).r(142, 0).r(143, 0.03937007874).r(144, 1).r(145, 0).r(146, 1)
            .r(147, 0.625).i(71, 0).i(72, 0).i(73, 0).i(74, 0).i(75, 0).i(76, 0).i(77, 1).i(78, 8).i(170, 0)
            .i(171, 2).i(172, 0).i(173, 0).i(174, 0).i(175, 0).i(176, 0).i(177, 0).i(178, 0).i(271, 2)
            .i(272, 2).i(273, 2).i(274, 2).i(278, 44).i(280, 0).i(281, 0).i(282, 0).i(283, 1).i(284, 8)
            .i(285, 0).i(286, 0).i(288, 0).i(289, 3);
        // The text style link works when STYLE Standard exists. ensure_tables adds the required
        // records in kRequiredRecords order, where STYLE comes before DIMSTYLE, so the new
        // Standard dimension style finds it.
        if (Table* styles = d.table("STYLE"))
            if (Entity* st = styles->get("Standard")) t.h(340, st->handle());
        t.i(371, -2).i(372, -2);
    } else if (table == "BLOCK_RECORD") {
        // Removes the 70 pushed by the common head above. From R2007 a 70 is added back after 340.
        t.v.pop_back();   // no 70 before R2007, where it is the insertion units
        t.s(340, "0");
        if (at_least(d, R2007)) t.i(70, 0).i(280, 1).i(281, 0);
    }
}

// A new record of the table's kind with its defaults, the name not checked against the others.
Entity* append_record(Drawing& d, Table& t, std::string_view name)
{
    // The entity type is the table name in upper case. The table must have a head, whose handle
    // becomes the owner; Table::add checks this before calling.
    const std::string type = to_upper(t.name());
    Entity* e = d.new_entity(type);
    e->set_owner(t.head()->handle());
    fill_record(d, type, name, e->tags());
    t.records().push_back(e);
    return e;
}

// The table name the head may hold (group 2) is no lack: the writer writes the table's own.
bool head_complete(const Table& t)
{
    const Entity* head = t.head();
    // A head is complete when it is alive, owned by 0 and has a subclass marker.
    return head && head->alive() && head->owner() == 0 && has_marker(*head);
}

bool record_complete(const Table& t, const Entity& r)
{
    // A record must be owned by its table's head. It needs a marker only when its table is of a
    // known kind.
    return r.owner() == t.head()->handle() && (record_marker(t.name()).empty() || has_marker(r));
}

bool tables_complete(const Drawing& d)
{
    // Mirrors ensure_tables: all nine tables present, sorted by rank, complete heads, live records
    // owned and marked, required records present, and at least one VPORT.
    for (std::string_view name : kTableOrder)
        if (!d.table(name)) return false;
    const auto& tables = d.tables();
    if (!std::is_sorted(tables.begin(), tables.end(),
                        [](const auto& a, const auto& b) { return table_rank(*a) < table_rank(*b); }))
        return false;
    for (const auto& t : tables) {
        if (!head_complete(*t)) return false;
        for (const Entity* r : t->records())
            if (r->alive() && !record_complete(*t, *r)) return false;
    }
    // Safe to dereference: the loop above returned false if any of the nine tables was missing.
    for (auto [table, name] : kRequiredRecords)
        if (!d.table(table)->has(name)) return false;
    return !d.table("VPORT")->records().empty();
}

Table& ensure_table(Drawing& d, std::string_view name)
{
    Table* t = d.table(name);
    // A missing table is appended at the end; ensure_tables sorts it into place afterwards.
    if (!t) {
        d.tables().push_back(std::make_unique<Table>(std::string(name), nullptr));
        t = d.tables().back().get();
    }
    if (!t->head() || !t->head()->alive()) t->set_head(d.new_entity("TABLE"));
    Entity* head = t->head();
    head->set_owner(0);
    auto& tags = head->tags();
    // The table name is written by the writer from the table itself.
    tags.erase(std::remove_if(tags.begin(), tags.end(), [](const Tag& x) { return x.code == 2; }), tags.end());
    if (!has_marker(*head)) {
        const std::size_t at = leading_groups_end(tags);
        tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(at), Tag::make_str(100, "AcDbSymbolTable"));
        if (name == "DIMSTYLE") {
            // The AcDbDimStyleTable part goes after the AcDbSymbolTable part: the scan starts just
            // past the new marker and stops at the next 100 marker or at the extended data.
            std::size_t after = at + 1;
            while (after < head->xdata_start() && tags[after].code != 100) ++after;
            const Tag add[2] = {Tag::make_str(100, "AcDbDimStyleTable"), Tag::make_int(71, 0)};
            tags.insert(tags.begin() + static_cast<std::ptrdiff_t>(after), add, add + 2);
        }
    }
    // Counts every record in the list, alive or not. finish_table_heads sets it again once records
    // may have been added.
    head->set_int(70, static_cast<std::int64_t>(t->records().size()), "AcDbSymbolTable");
    return *t;
}

// R12 dimension styles name their arrow blocks (groups 5, 6, 7); later versions point at
// block records (342, 343, 344).
void upgrade_dimstyle(Drawing& d, Entity& e)
{
    // Example: a group 6 naming a block that has a record becomes a 343 holding that record's
    // handle (6 + 337). Names with no such block or record, and empty names, are dropped. The new
    // references are inserted before the extended data, which is measured after the erasures.
    auto& t = e.tags();
    std::vector<Tag> refs;
    for (std::size_t i = 0; i < t.size();) {
        const int c = t[i].code;
        if (c == 5 || c == 6 || c == 7) {
            if (!t[i].text().empty())
                if (Layout* b = d.block(t[i].text()); b && b->block_record)
                    refs.push_back(Tag::make_str(c + 337, d.intern(handle_to_string(b->block_record->handle()))));
            t.erase(t.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    t.insert(t.begin() + static_cast<std::ptrdiff_t>(e.xdata_start()), refs.begin(), refs.end());
}

void ensure_record_markers(Drawing& d, const Table& table, Entity& e)
{
    // Records that already have a marker keep their groups as they are, so a DIMSTYLE record is
    // upgraded only when it had no markers.
    if (has_marker(e)) return;
    auto& t = e.tags();
    const Tag add[2] = {Tag::make_str(100, "AcDbSymbolTableRecord"), Tag::make_str(100, record_marker(table.name()))};
    t.insert(t.begin() + static_cast<std::ptrdiff_t>(leading_groups_end(t)), add, add + 2);
    if (table.name() == "DIMSTYLE") upgrade_dimstyle(d, e);
}

void ensure_tables(Drawing& d)
{
    // The first loop makes sure the nine tables exist. The second repairs the heads of tables of
    // other kinds.
    for (std::string_view name : kTableOrder) ensure_table(d, name);
    for (const auto& t : d.tables())
        if (!head_complete(*t)) ensure_table(d, t->name());
    // Standard order, tables of unknown kinds after.
    std::stable_sort(d.tables().begin(), d.tables().end(),
                     [](const auto& a, const auto& b) { return table_rank(*a) < table_rank(*b); });

    // Each required record is added only when missing, because Table::add throws on a name already
    // in use.
    for (auto [table, name] : kRequiredRecords)
        if (Table* t = d.table(table); !t->has(name)) t->add(name);
    // An empty VPORT table gets a record named "*Active", which ensure_layout_object later links
    // to the model layout.
    if (d.table("VPORT")->records().empty()) d.table("VPORT")->add("*Active");

    for (const auto& t : d.tables()) {
        for (Entity* r : t->records()) {
            if (!r->alive()) continue;
            // Every live record is given its table's head as owner, whatever the file said.
            r->set_owner(t->head()->handle());
            if (!record_marker(t->name()).empty()) ensure_record_markers(d, *t, *r);
        }
    }
}

void finish_table_heads(Drawing& d)
{
    // Runs after layers and block records may have been appended, so the counts match the final
    // lists. Group 71 is set only on a DIMSTYLE head that has the AcDbDimStyleTable part.
    for (const auto& t : d.tables()) {
        const auto n = static_cast<std::int64_t>(t->records().size());
        t->head()->set_int(70, n, "AcDbSymbolTable");
        if (t->name() == "DIMSTYLE" && t->head()->find(71, "AcDbDimStyleTable"))
            t->head()->set_int(71, n, "AcDbDimStyleTable");
    }
}

// ------------------------------------------------------------------ entities

// Group codes of the AcDbEntity part of an entity written without subclass markers.
bool is_common_code(int c)
{
    // These groups go under the AcDbEntity marker when markers are rebuilt; all other groups are
    // sorted by the Plan.
    switch (c) {
    case 6: case 8: case 48: case 60: case 62: case 67: case 160: case 284: case 347: case 348:
    case 370: case 390: case 420: case 430: case 440:
        return true;
    default:
        return false;
    }
}

// A Plan part value meaning that the group is dropped when markers are rebuilt.
constexpr std::size_t kDrop = ~std::size_t(0);

// The subclass markers of an entity kind, and the part (index into markers, or kDrop) of each
// group code that is not an AcDbEntity one.
struct Plan {
    // One subclass marker per part, in output order.
    std::vector<std::string_view> markers;
    // Maps each group code that is not common to its part. The default puts everything in part 0.
    std::function<std::size_t(int)> part = [](int) { return std::size_t(0); };
};

std::optional<Plan> plan_for(const Entity& e)
{
    // Returns nullopt for kinds that are not listed. Such entities keep their tags as they are and
    // need no marker to count as complete.
    const std::string_view t = e.type();
    auto in = [](int c, std::initializer_list<int> codes) { return std::find(codes.begin(), codes.end(), c) != codes.end(); };
    auto single = [](std::string_view m) { return Plan{{m}}; };

    if (t == "LINE") return single("AcDbLine");
    if (t == "POINT") return single("AcDbPoint");
    if (t == "CIRCLE") return single("AcDbCircle");
    if (t == "SOLID" || t == "TRACE") return single("AcDbTrace");
    if (t == "3DFACE") return single("AcDbFace");
    if (t == "SHAPE") return single("AcDbShape");
    if (t == "VIEWPORT") return single("AcDbViewport");
    if (t == "LWPOLYLINE") return single("AcDbPolyline");
    if (t == "ELLIPSE") return single("AcDbEllipse");
    if (t == "SPLINE") return single("AcDbSpline");
    if (t == "MTEXT") return single("AcDbMText");
    if (t == "HATCH") return single("AcDbHatch");
    if (t == "LEADER") return single("AcDbLeader");
    if (t == "XLINE") return single("AcDbXline");
    if (t == "RAY") return single("AcDbRay");
    if (t == "MLINE") return single("AcDbMline");
    if (t == "TOLERANCE") return single("AcDbFcf");
    if (t == "IMAGE") return single("AcDbRasterImage");
    if (t == "REGION" || t == "3DSOLID" || t == "BODY") return single("AcDbModelerGeometry");
    if (t == "BLOCK") return single("AcDbBlockBegin");
    if (t == "ENDBLK") return single("AcDbBlockEnd");
    if (t == "SEQEND") return Plan{};
    if (t == "INSERT") {
        // An INSERT with a column count (70) or row count (71) above 1 is a multiple insert.
        const bool grid = e.get_int(70).value_or(1) > 1 || e.get_int(71).value_or(1) > 1;
        return single(grid ? "AcDbMInsertBlock" : "AcDbBlockReference");
    }
    if (t == "WIPEOUT") return Plan{{"AcDbRasterImage", "AcDbWipeout"}};
    if (t == "ARC")
        return Plan{{"AcDbCircle", "AcDbArc"}, [=](int c) -> std::size_t { return in(c, {50, 51}) ? 1 : 0; }};
    if (t == "TEXT")
        return Plan{{"AcDbText", "AcDbText"}, [=](int c) -> std::size_t { return c == 73 ? 1 : 0; }};
    if (t == "ATTRIB")
        return Plan{{"AcDbText", "AcDbAttribute"},
                    [=](int c) -> std::size_t { return in(c, {2, 70, 73, 74, 280}) ? 1 : 0; }};
    if (t == "ATTDEF")
        return Plan{{"AcDbText", "AcDbAttributeDefinition"},
                    [=](int c) -> std::size_t { return in(c, {2, 3, 70, 73, 74, 280}) ? 1 : 0; }};
    if (t == "POLYLINE") {
        const auto f = e.get_int(70).value_or(0);
        // The flag bits are tested in this order. For example, 70 = 80 (64 + 16) gives a polyface
        // mesh, because bit 64 is tested first.
        if (f & 64) return single("AcDbPolyFaceMesh");
        if (f & 16) return single("AcDbPolygonMesh");
        return single((f & 8) ? "AcDb3dPolyline" : "AcDb2dPolyline");
    }
    if (t == "VERTEX") {
        const auto f = e.get_int(70).value_or(0);
        std::string_view m = "AcDb2dVertex";
        if ((f & 128) && !(f & 64)) m = "AcDbFaceRecord";
        else if ((f & 128) && (f & 64)) m = "AcDbPolyFaceMeshVertex";
        else if (f & 64) m = "AcDbPolygonMeshVertex";
        else if (f & 32) m = "AcDb3dPolylineVertex";
        // Every group that is not common goes in the second part, so the AcDbVertex part stays
        // empty. Example: 70 = 192 (128 + 64) gives a polyface mesh vertex, and 70 = 128 alone
        // gives a face record.
        return Plan{{"AcDbVertex", m}, [](int) -> std::size_t { return 1; }};
    }
    if (t == "DIMENSION") {
        // The low three bits of 70 choose the kind. Example: 70 = 33 (32 + 1) gives 1, an aligned
        // dimension; 6 and 7 both fall to ordinate.
        switch (e.get_int(70).value_or(0) & 7) {
        case 0:
        case 1: {
            // R12 writes unused 15 and 16 points on linear dimensions; later versions have no place for them.
            auto part = [=](int c) -> std::size_t {
                // Groups marked kDrop fit no part and are removed when the markers are rebuilt.
                return in(c, {13, 23, 33, 14, 24, 34, 50, 52}) ? 1 : in(c, {15, 25, 35, 16, 26, 36}) ? kDrop : 0;
            };
            if ((e.get_int(70).value_or(0) & 7) == 0)
                return Plan{{"AcDbDimension", "AcDbAlignedDimension", "AcDbRotatedDimension"}, part};
            return Plan{{"AcDbDimension", "AcDbAlignedDimension"}, part};
        }
        case 2:
            return Plan{{"AcDbDimension", "AcDb2LineAngularDimension"},
                        [=](int c) -> std::size_t { return in(c, {13, 23, 33, 14, 24, 34, 15, 25, 35, 16, 26, 36}) ? 1 : 0; }};
        case 3:
        case 4:
            return Plan{{"AcDbDimension", (e.get_int(70).value_or(0) & 7) == 3 ? "AcDbDiametricDimension" : "AcDbRadialDimension"},
                        [=](int c) -> std::size_t { return in(c, {15, 25, 35, 40}) ? 1 : 0; }};
        case 5:
            return Plan{{"AcDbDimension", "AcDb3PointAngularDimension"},
                        [=](int c) -> std::size_t { return in(c, {13, 23, 33, 14, 24, 34, 15, 25, 35}) ? 1 : 0; }};
        default:
            return Plan{{"AcDbDimension", "AcDbOrdinateDimension"}, [=](int c) -> std::size_t {
                return in(c, {13, 23, 33, 14, 24, 34}) ? 1 : in(c, {15, 25, 35, 16, 26, 36}) ? kDrop : 0;
            }};
        }
    }
    return std::nullopt;   // unknown kinds are left as they are
}

void ensure_entity_markers(Entity& e)
{
    if (has_marker(e)) return;
    auto plan = plan_for(e);
    if (!plan) return;
    auto& tags = e.tags();
    // The tags are rebuilt in this order: the leading groups, AcDbEntity with the common groups,
    // then each marker followed by its groups in their original order, then the extended data
    // unchanged. A group whose part is kDrop, or beyond the last marker, is left out.
    const std::size_t lead = leading_groups_end(tags), xd = e.xdata_start();
    std::vector<Tag> out(tags.begin(), tags.begin() + static_cast<std::ptrdiff_t>(lead));
    out.reserve(tags.size() + 2 + plan->markers.size());
    out.push_back(Tag::make_str(100, "AcDbEntity"));
    for (std::size_t i = lead; i < xd; ++i)
        if (is_common_code(tags[i].code)) out.push_back(tags[i]);
    // Entities other than SEQEND get layer "0" when they name none.
    if (e.type() != "SEQEND" && !e.find(8)) out.push_back(Tag::make_str(8, "0"));
    for (std::size_t part = 0; part < plan->markers.size(); ++part) {
        out.push_back(Tag::make_str(100, plan->markers[part]));
        for (std::size_t i = lead; i < xd; ++i)
            if (!is_common_code(tags[i].code) && plan->part(tags[i].code) == part) out.push_back(tags[i]);
    }
    out.insert(out.end(), tags.begin() + static_cast<std::ptrdiff_t>(xd), tags.end());
    tags = std::move(out);
}

bool entity_complete(const Entity& e, Handle owner)
{
    // Checks the entity and, recursively, its children and SEQEND, each of which must be owned by
    // its parent's handle.
    if (e.owner() != owner || (!has_marker(e) && plan_for(e))) return false;
    for (const Entity* c : e.children())
        if (!entity_complete(*c, e.handle())) return false;
    return !e.seqend() || entity_complete(*e.seqend(), e.handle());
}

void fix_entity(Entity& e, Handle owner)
{
    // Same shape as entity_complete: it sets what that function checks, with owners passed down
    // the tree.
    e.set_owner(owner);
    ensure_entity_markers(e);
    for (Entity* c : e.children()) fix_entity(*c, e.handle());
    if (Entity* s = e.seqend()) fix_entity(*s, e.handle());
}

// ------------------------------------------------------------------ blocks and layouts

Entity* make_block_begin(Drawing& d, std::string_view name, Vec3 base, bool paper)
{
    // The block name goes in both group 2 and group 3. Group 67 = 1 marks a paper space block.
    Entity* b = d.new_entity("BLOCK");
    Tags t{d, b->tags()};
    t.s(100, "AcDbEntity");
    if (paper) t.i(67, 1);
    t.s(8, "0").s(100, "AcDbBlockBegin").s(2, name).i(70, 0).p(10, base).s(3, name).s(1, "");
    return b;
}

Entity* make_block_end(Drawing& d, bool paper)
{
    Entity* b = d.new_entity("ENDBLK");
    Tags t{d, b->tags()};
    t.s(100, "AcDbEntity");
    if (paper) t.i(67, 1);
    t.s(8, "0").s(100, "AcDbBlockEnd");
    return b;
}

// A named block record has a block definition with a record. The owner index answers first:
// looking every record's name up among all blocks grows with the square of their number.
bool record_has_block(const Drawing& d, const Entity& r)
{
    if (const Layout* l = d.layout_by_owner(r.handle()); l && l->block_record == &r) return true;
    auto n = r.get_str(2);
    // A record without a name counts as having a block, so ensure_blocks never creates a block for
    // it.
    if (!n || n->empty()) return true;
    const Layout* l = d.block(*n);
    return l && l->block_record;
}

bool blocks_complete(const Drawing& d)
{
    // Blocks still carrying the R12 space names, a missing model or paper space, records without a
    // block, and any layout lacking a live record, BLOCK or ENDBLK all make the drawing
    // incomplete.
    for (auto [old_name, name] : kOldSpaceNames)
        if (d.block(old_name)) return false;
    if (!d.block("*Model_Space") || !d.paperspace()) return false;
    for (const Entity* r : d.table("BLOCK_RECORD")->records())
        if (!record_has_block(d, *r)) return false;
    auto live = [](const Entity* e) { return e && e->alive(); };
    for (const auto& l : d.blocks()) {
        if (!live(l->block_record) || !live(l->block) || !live(l->endblk)) return false;
        const Handle rh = l->block_record->handle();
        if (d.layout_by_owner(rh) != l.get() || !entity_complete(*l->block, rh) || !entity_complete(*l->endblk, rh) ||
            !l->block->find(2))
            return false;
        for (const Entity* e : l->entities())
            if (!entity_complete(*e, rh)) return false;
    }
    return true;
}

void ensure_blocks(Drawing& d)
{
    // Renames $MODEL_SPACE and $PAPER_SPACE blocks to the standard names, along with their BLOCK
    // and record names.
    for (auto [old_name, name] : kOldSpaceNames) {
        Layout* l = d.block(old_name);
        if (!l) continue;
        if (Layout* cur = d.block(name)) {
            // The reader made the space for the ENTITIES section: it takes over the old definition.
            for (Entity* e : std::vector<Entity*>(l->entities())) cur->attach(e);
            // The old BLOCK and ENDBLK are taken only when the current space has none; otherwise
            // they go with the removed layout.
            if (!cur->block) std::swap(cur->block, l->block);
            if (!cur->endblk) std::swap(cur->endblk, l->endblk);
            d.remove_layout(old_name);
            l = cur;
        }
        l->set_name(std::string(name));
        if (l->block) {
            l->block->set_str(2, name);
            if (l->block->find(3)) l->block->set_str(3, name);
        }
        if (l->block_record) l->block_record->set_str(2, name);
    }
    d.modelspace();
    if (!d.paperspace()) d.add_layout("*Paper_Space");

    Table& records = *d.table("BLOCK_RECORD");
    // Records without a block definition get an empty one.
    for (Entity* r : std::vector<Entity*>(records.records())) {
        if (record_has_block(d, *r)) continue;
        auto n = r->get_str(2);
        // The name is present and non-empty here, because record_has_block returns true for
        // records with no name or an empty one.
        Layout* l = d.block(*n);
        if (!l) l = d.add_layout(std::string(*n));
        if (!l->block_record) l->block_record = r;
    }
    // Each layout gets a live record (found by name or added), a BLOCK and an ENDBLK, and all
    // three are owned by the record.
    for (const auto& l : d.blocks()) {
        const bool paper = l->is_paperspace();
        if (!l->block_record || !l->block_record->alive()) {
            Entity* r = records.get(l->name());
            l->block_record = r ? r : records.add(l->name());
        }
        if (!l->block || !l->block->alive()) l->block = make_block_begin(d, l->name(), {}, paper);
        if (!l->endblk || !l->endblk->alive()) l->endblk = make_block_end(d, paper);
        const Handle rh = l->block_record->handle();
        fix_entity(*l->block, rh);
        fix_entity(*l->endblk, rh);
        // A missing block name is written in the AcDbBlockBegin part.
        if (!l->block->find(2)) l->block->set_str(2, l->name(), "AcDbBlockBegin");
    }
    // The index is rebuilt after the record links changed; each layout's entities then take its
    // owner handle.
    d.reindex_layouts();
    for (const auto& l : d.blocks())
        for (Entity* e : l->entities()) fix_entity(*e, l->owner_handle());
}

// Layers the entities name but the table lacks, each once whatever the case of its name.
std::vector<std::string> undefined_layers(const Drawing& d)
{
    // Example: entities on "Walls", "walls" and "WALLS" give one missing layer, spelled as first
    // met. Only top-level entities and their children are checked. The `last` shortcut compares
    // with case, so it skips only exact repeats.
    std::unordered_set<std::string> known;
    for (const Entity* r : d.layers()->records())
        if (auto n = r->get_str(2)) known.insert(to_upper(*n));
    std::vector<std::string> missing;
    std::string_view last;   // neighbours mostly share their layer: one lookup for a run of them
    auto check = [&](const Entity& e) {
        auto n = e.get_str(8);
        if (!n || n->empty() || *n == last) return;
        last = *n;
        if (known.insert(to_upper(*n)).second) missing.emplace_back(*n);
    };
    for (const auto& l : d.blocks())
        for (const Entity* e : l->entities()) {
            check(*e);
            for (const Entity* c : e->children()) check(*c);
        }
    return missing;
}

// Readers create the layers entities name implicitly; the table gets them.
void ensure_used_layers(Drawing& d)
{
    // append_record skips Table::add's name check, which undefined_layers has already done without
    // regard to case.
    Table& layers = *d.layers();
    for (const std::string& name : undefined_layers(d)) append_record(d, layers, name);
}

void fill_layout(Drawing& d, Entity& lo, std::string_view name, int tab, bool model, Handle record, Handle vport)
{
    // Letter-size defaults for an A3 sheet. The model layout gets tab order 0. Group 330 links to
    // the space's block record, and 331 links to a viewport only when one is given.
    Tags t{d, lo.tags()};
    t.s(100, "AcDbPlotSettings").s(1, "").s(2, "none_device").s(4, "ISO_A3_(420.00_x_297.00_MM)").s(6, "")
        .r(40, 7.5).r(41, 20).r(42, 7.5).r(43, 20).r(44, 420).r(45, 297).r(46, 0).r(47, 0).r(48, 0).r(49, 0)
        .r(140, 0).r(141, 0).r(142, 1).r(143, 1).i(70, model ? 1712 : 688).i(72, 1).i(73, 0).i(74, 5).s(7, "")
        .i(75, 16).r(147, 1).i(76, 0).i(77, 2).i(78, 300).r(148, 0).r(149, 0);
    t.s(100, "AcDbLayout").s(1, name).i(70, 1).i(71, tab).p2(10, 0, 0).p2(11, 420, 297).p(12, {0, 0, 0})
        .p(14, {1e20, 1e20, 1e20}).p(15, {-1e20, -1e20, -1e20}).r(146, 0).p(13, {0, 0, 0}).p(16, {1, 0, 0})
        .p(17, {0, 1, 0}).i(76, 0).h(330, record);
    if (vport) t.h(331, vport);
}

// The LAYOUT object a space's block record links to (nullptr when the link is missing or stale).
Entity* linked_layout(const Drawing& d, const Entity& record)
{
    // Follows the record's 340 handle. Anything that is not a live LAYOUT counts as no link.
    auto h = record.get_str(340);
    Entity* lo = h ? d.get(handle_from_string(*h)) : nullptr;
    return lo && lo->alive() && lo->type() == "LAYOUT" ? lo : nullptr;
}

bool layouts_complete(const Drawing& d)
{
    return std::all_of(d.blocks().begin(), d.blocks().end(), [&](const auto& l) {
        // Only model and paper space blocks need a LAYOUT; their block_record is set by the time
        // this runs, since blocks_complete is checked first.
        return !(l->is_modelspace() || l->is_paperspace()) || linked_layout(d, *l->block_record);
    });
}

// The LAYOUT object of a model or paper space, found by its record link or created.
void ensure_layout_object(Drawing& d, Entity& layouts, Layout& l, int& tab)
{
    Entity* rec = l.block_record;
    // Tries the record's 340 link first, then any live LAYOUT whose AcDbLayout 330 names the
    // record, and otherwise creates one.
    Entity* lo = linked_layout(d, *rec);
    if (!lo) {
        for (Entity* o : d.objects())
            if (o->alive() && o->type() == "LAYOUT")
                if (auto h = o->get_str(330, "AcDbLayout"); h && handle_from_string(*h) == rec->handle()) lo = o;
    }
    if (!lo) {
        const bool model = l.is_modelspace();
        std::string name = model ? "Model" : "Layout" + std::to_string(tab);
        while (dict_get(d, &layouts, name)) name = "Layout" + std::to_string(++tab);
        Handle vport = 0;
        if (model)
            if (Table* vp = d.table("VPORT"))
                if (Entity* active = vp->get("*Active")) vport = active->handle();
        lo = new_object(d, "LAYOUT", layouts.handle());
        fill_layout(d, *lo, name, model ? 0 : tab, model, rec->handle(), vport);
        dict_set(d, layouts, name, lo->handle());
        if (!model) ++tab;
    }
    // The record is relinked in every case, so a layout found by the search also gets its 340
    // link.
    rec->set_str(340, handle_to_string(lo->handle()), "AcDbBlockTableRecord");
}

void ensure_layouts(Drawing& d)
{
    // Not null here, because ensure_objects created ACAD_LAYOUT before this runs.
    Entity* layouts = dict_get(d, d.rootdict(), "ACAD_LAYOUT");
    // One counter shared by all paper spaces, so their new layouts are numbered in block order
    // after the model layout.
    int tab = 1;
    Layout& msp = d.modelspace();
    ensure_layout_object(d, *layouts, msp, tab);
    for (const auto& l : d.blocks())
        if (l->is_paperspace()) ensure_layout_object(d, *layouts, *l, tab);
}

// ------------------------------------------------------------------ classes

struct ClassDef {
    // name goes to group 1, cpp to 2, app to 3, flags to 90, and entity to 281.
    std::string_view name, cpp, app;
    int flags;
    bool entity;
};

// Classes added to CLASSES when objects or entities of these kinds are in use and CLASSES has no
// entry with that name.
constexpr ClassDef kClasses[] = {
    {"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", "ObjectDBX Classes", 0, false},
    {"ACDBPLACEHOLDER", "AcDbPlaceHolder", "ObjectDBX Classes", 0, false},
    {"LAYOUT", "AcDbLayout", "ObjectDBX Classes", 0, false},
    {"DICTIONARYVAR", "AcDbDictionaryVar", "ObjectDBX Classes", 0, false},
    {"SORTENTSTABLE", "AcDbSortentsTable", "ObjectDBX Classes", 0, false},
    {"IMAGEDEF", "AcDbRasterImageDef", "ISM", 0, false},
    {"IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", "ISM", 1, false},
    {"RASTERVARIABLES", "AcDbRasterVariables", "ISM", 0, false},
    {"IMAGE", "AcDbRasterImage", "ISM", 127, true},
    {"WIPEOUT", "AcDbWipeout", "WipeOut", 127, true},
    {"WIPEOUTVARIABLES", "AcDbWipeoutVariables", "WipeOut", 0, false},
    {"MLEADERSTYLE", "AcDbMLeaderStyle", "ACDB_MLEADERSTYLE_CLASS", 4095, false},
    {"MLEADER", "AcDbMLeader", "ACDB_MLEADER_CLASS", 3071, true},
    {"SCALE", "AcDbScale", "ObjectDBX Classes", 1153, false},
    {"MATERIAL", "AcDbMaterial", "ObjectDBX Classes", 1153, false},
    {"VISUALSTYLE", "AcDbVisualStyle", "ObjectDBX Classes", 4095, false},
    {"TABLESTYLE", "AcDbTableStyle", "ObjectDBX Classes", 4095, false},
};

// The classes of objects and entities in use that CLASSES lacks, with their number of instances.
std::vector<std::pair<const ClassDef*, std::int64_t>> missing_classes(const Drawing& d)
{
    std::vector<std::pair<const ClassDef*, std::int64_t>> used;
    for (const ClassDef& c : kClasses) {
        // A class counts as present when its first tag is a group 1 equal to the name, ignoring
        // case.
        const bool present = std::any_of(d.classes.begin(), d.classes.end(), [&](const std::vector<Tag>& t) {
            return !t.empty() && t.front().code == 1 && iequals(t.front().text(), c.name);
        });
        if (!present) used.emplace_back(&c, 0);
    }
    auto count = [&](const Entity& e) {
        for (auto& u : used)
            if (u.first->name == e.type()) ++u.second;
    };
    // Counts objects and the top-level entities of every layout, not children. Types compare
    // exactly, and kinds with no instance are removed.
    for (const Entity* o : d.objects()) count(*o);
    for (const auto& l : d.blocks())
        for (const Entity* e : l->entities()) count(*e);
    std::erase_if(used, [](const auto& u) { return u.second == 0; });
    return used;
}

void ensure_classes(Drawing& d)
{
    for (const auto& [c, n] : missing_classes(d)) {
        std::vector<Tag> tags;
        Tags t{d, tags};
        t.s(1, c->name).s(2, c->cpp).s(3, c->app).i(90, c->flags);
        // The instance count (91) is written only from R2004 on.
        if (at_least(d, R2004)) t.i(91, n);
        t.i(280, 0).i(281, c->entity ? 1 : 0);
        d.classes.push_back(std::move(tags));
    }
}

}  // namespace

// ------------------------------------------------------------------ public API

Entity* Table::add(std::string_view name)
{
    // Throws for a headless table, an empty name, or a name already present in any table but
    // VPORT, which may hold several records of one name.
    if (!head_) throw Error("Table " + name_ + " sans en-tête : impossible d'y ajouter « " + std::string(name) + " »");
    if (name.empty()) throw Error("Nom vide dans la table " + name_);
    if (!iequals(name_, "VPORT") && get(name))
        throw Error("Nom déjà utilisé dans la table " + name_ + " : « " + std::string(name) + " »");
    return append_record(head_->drawing(), *this, name);
}

bool has_structure(const Drawing& d)
{
    // Tables first: the checks after them look records up.
    return d.header().has("$DWGCODEPAGE") && objects_complete(d) && tables_complete(d) && blocks_complete(d) &&
           layouts_complete(d) && undefined_layers(d).empty() && missing_classes(d).empty();
}

void ensure_structure(Drawing& d)
{
    // Drawings older than R2000 are left untouched.
    if (!at_least(d, R2000)) return;
    if (!d.header().has("$DWGCODEPAGE")) d.header().set_str("$DWGCODEPAGE", 3, "ANSI_1252");
    // Order matters: objects first (the layers' plot style link and ACAD_LAYOUT), tables before
    // blocks (BLOCK_RECORD), layouts after both (records and *Active), and table counts after
    // every record has been added.
    ensure_objects(d);
    ensure_tables(d);
    ensure_blocks(d);
    ensure_used_layers(d);
    ensure_layouts(d);
    finish_table_heads(d);
    ensure_classes(d);
    // The seed must lie above every handle in use, those of the library's own objects included.
    d.header().remove("$HANDSEED");
    d.header().set_str("$HANDSEED", 5, handle_to_string(d.peek_next_handle()));
}

std::unique_ptr<Drawing> new_drawing(std::string_view version)
{
    // Only these versions can be created; any other throws.
    constexpr std::string_view versions[] = {R2000, R2004, R2007, R2010, R2013, R2018};
    if (std::find(std::begin(versions), std::end(versions), version) == std::end(versions))
        throw Error("Version DXF impossible pour un nouveau dessin : " + std::string(version));
    auto d = std::make_unique<Drawing>();
    Header& h = d->header();
    h.set_str("$ACADVER", 1, version);
    h.set_str("$DWGCODEPAGE", 3, "ANSI_1252");
    h.set_point("$INSBASE", {0, 0, 0});
    h.set_point("$EXTMIN", {1e20, 1e20, 1e20});
    h.set_point("$EXTMAX", {-1e20, -1e20, -1e20});
    h.set_point("$LIMMIN", {0, 0, 0}, false);
    h.set_point("$LIMMAX", {420, 297, 0}, false);
    h.set_int("$ORTHOMODE", 70, 0);
    h.set_int("$REGENMODE", 70, 1);
    h.set_int("$FILLMODE", 70, 1);
    h.set_int("$QTEXTMODE", 70, 0);
    h.set_int("$MIRRTEXT", 70, 0);
    h.set_real("$LTSCALE", 40, 1.0);
    h.set_int("$ATTMODE", 70, 1);
    h.set_real("$TEXTSIZE", 40, 2.5);
    h.set_real("$TRACEWID", 40, 1.0);
    h.set_str("$TEXTSTYLE", 7, "Standard");
    h.set_str("$CLAYER", 8, "0");
    h.set_str("$CELTYPE", 6, "ByLayer");
    h.set_int("$CECOLOR", 62, 256);
    h.set_real("$CELTSCALE", 40, 1.0);
    h.set_str("$DIMSTYLE", 2, "Standard");
    h.set_real("$DIMSCALE", 40, 1.0);
    h.set_real("$DIMASZ", 40, 2.5);
    h.set_real("$DIMTXT", 40, 2.5);
    h.set_int("$LUNITS", 70, 2);
    h.set_int("$LUPREC", 70, 4);
    h.set_int("$AUNITS", 70, 0);
    h.set_int("$AUPREC", 70, 2);
    h.set_real("$ANGBASE", 50, 0.0);
    h.set_int("$ANGDIR", 70, 0);
    h.set_int("$PDMODE", 70, 0);
    h.set_real("$PDSIZE", 40, 0.0);
    h.set_real("$PLINEWID", 40, 0.0);
    h.set_int("$CELWEIGHT", 370, -1);
    // The program shows lineweights, and its drawings say so to other programs.
    h.set_int("$LWDISPLAY", 290, 1);
    h.set_int("$INSUNITS", 70, 4);   // millimetres
    h.set_int("$PSTYLEMODE", 290, 1);
    h.set_int("$TILEMODE", 70, 1);
    h.set_int("$PSLTSCALE", 70, 1);
    h.set_int("$MEASUREMENT", 70, 1);   // metric
    // The header defaults are set first, then the objects, tables, blocks and layouts are created
    // as for any read drawing.
    ensure_structure(*d);
    return d;
}

Layout& new_block(Drawing& d, std::string_view name, Vec3 base)
{
    // Throws for an empty name or one already used by a block. An existing block record of that
    // name without a block is reused.
    if (name.empty()) throw Error("Nom de bloc vide");
    if (d.block(name)) throw Error("Nom de bloc déjà utilisé : « " + std::string(name) + " »");
    Table& records = ensure_table(d, "BLOCK_RECORD");
    Entity* rec = records.get(name);
    if (!rec) rec = records.add(name);
    Layout* l = d.add_layout(std::string(name));
    l->block_record = rec;
    // Whether the block is paper space is decided from the layout's name, and sets group 67 on the
    // new BLOCK and ENDBLK.
    const bool paper = l->is_paperspace();
    l->block = make_block_begin(d, name, base, paper);
    l->endblk = make_block_end(d, paper);
    l->block->set_owner(rec->handle());
    l->endblk->set_owner(rec->handle());
    d.reindex_layouts();
    return *l;
}

}  // namespace dxf
