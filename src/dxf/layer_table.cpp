/*
 * Checks candidate layer names, renames a layer together with every reference to it by name, and
 * takes a layer record out of the LAYER table and puts it back. For the rename, the drawing's
 * objects are first sorted by handle into graphical and non-graphical, and the layer-state
 * dictionaries are found. One pass over all objects then hands each object to a Renamer, which
 * rewrites matching string tags and counts them.
 */
#include "layer_table.h"

#include <algorithm>
#include <unordered_set>

namespace dxf {

NameFault name_fault(std::string_view name) noexcept
{
    if (name.empty()) return NameFault::Empty;
    std::size_t characters = 0;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes 0x80 and above pass this test, so UTF-8 text is accepted.
        if (byte < 0x20 || byte == 0x7f) return NameFault::ControlCharacter;
        if (FORBIDDEN_NAME_CHARACTERS.find(c) != std::string_view::npos) return NameFault::ForbiddenCharacter;
        // Only bytes that do not continue a UTF-8 sequence are counted, so the two-byte "é" counts
        // once towards the 255-character limit.
        if ((byte & 0xc0) != 0x80) ++characters;
    }
    return characters > MAX_NAME_LENGTH ? NameFault::TooLong : NameFault::None;
}

namespace {

using HandleSet = std::unordered_set<Handle, HandleHash>;

// Objects of the OBJECTS section and of the tables: the rest of the database is graphical
// (entities wherever they are, BLOCK and ENDBLK, sub-entities).
HandleSet non_graphical(const Drawing& d)
{
    HandleSet out;
    for (const Entity* o : d.objects()) out.insert(o->handle());
    for (const auto& t : d.tables()) {
        if (t->head()) out.insert(t->head()->handle());
        for (const Entity* r : t->records()) out.insert(r->handle());
    }
    return out;
}

// The dictionaries that hold layer states: entries "ACAD_LAYERSTATES" of any dictionary (the
// layer table's extension dictionary in files that have them).
HandleSet layer_state_dictionaries(const Drawing& d)
{
    HandleSet out;
    for (const Entity* o : d.objects()) {
        if (o->type() != "DICTIONARY") continue;
        const auto& tags = o->tags();
        for (std::size_t i = 0; i + 1 < tags.size(); ++i)
            if (tags[i].code == 3 && tags[i].text() == "ACAD_LAYERSTATES") out.insert(handle_from_string(tags[i + 1].text()));
    }
    return out;
}

class Renamer {
public:
    // to_ views the drawing's interned copy of the new name, and every rewritten tag is made from
    // it.
    Renamer(Drawing& d, std::string_view from, std::string_view to) : from_(from), to_(d.intern(to)) {}

    void tag(Tag& t)
    {
        // Only string tags match, compared without case, so "walls" and "WALLS" both get renamed.
        if (t.kind() == Kind::String && iequals(t.text(), from_)) {
            t = Tag::make_str(t.code, to_);
            ++count;
        }
    }
    // The layer an entity is on.
    void layer_of(Entity& e)
    {
        // find returns only the first group 8, which is the entity's own layer.
        if (const Tag* t = e.find(8)) tag(const_cast<Tag&>(*t));
    }
    // Every layer name among an object's own data.
    void all_layers_of(Entity& e)
    {
        auto& tags = e.tags();
        // Stops at xdata_start, leaving extended data to extended_data_of.
        for (std::size_t i = 0, end = e.xdata_start(); i < end; ++i)
            if (tags[i].code == 8) tag(tags[i]);
    }
    void extended_data_of(Entity& e)
    {
        auto& tags = e.tags();
        for (std::size_t i = e.xdata_start(); i < tags.size(); ++i)
            if (tags[i].code == 1003) tag(tags[i]);
    }

    std::size_t count = 0;

private:
    std::string_view from_, to_;
};

}  // namespace

std::size_t rename_layer(Drawing& d, std::string_view from, std::string_view to)
{
    Table* layers = d.layers();
    Entity* record = layers ? layers->get(from) : nullptr;
    if (!record) throw Error("Calque introuvable : « " + std::string(from) + " »");
    if (to.empty()) throw Error("Nom de calque vide");
    // The same record may take the new name, so a change of case alone ("wall" to "Wall") is
    // allowed.
    if (const Entity* other = layers->get(to); other && other != record)
        throw Error("Nom déjà utilisé dans la table LAYER : « " + std::string(to) + " »");
    // The record's own name as written, which references may spell in another case.
    const std::string former(record->get_str(2).value_or(from));
    record->set_str(2, to);

    Renamer renamer(d, former, to);
    // Built after the record's name has changed; these sets hold handles, which the rename does
    // not touch.
    const HandleSet objects = non_graphical(d);
    const HandleSet states = layer_state_dictionaries(d);
    d.for_each_object([&](Entity* e) {
        if (!e->alive()) return;
        renamer.extended_data_of(*e);
        if (!objects.count(e->handle())) {
            renamer.layer_of(*e);
            return;
        }
        const std::string_view type = e->type();
        if (type == "LAYER_FILTER" || type == "LAYER_INDEX" || (type == "XRECORD" && states.count(e->owner())))
            renamer.all_layers_of(*e);
    });
    if (const auto current = d.header().get_str("$CLAYER"); current && iequals(*current, former)) {
        d.header().set_str("$CLAYER", 8, to);
        // $CLAYER counts as one more reference.
        ++renamer.count;
    }
    return renamer.count;
}

std::optional<RemovedLayer> remove_layer(Drawing& d, std::string_view name)
{
    Table* layers = d.layers();
    if (!layers) return std::nullopt;
    auto& records = layers->records();
    const auto it = std::find_if(records.begin(), records.end(), [&](const Entity* r) {
        const auto n = r->get_str(2);
        return n && iequals(*n, name);
    });
    if (it == records.end()) return std::nullopt;
    Entity* record = *it;
    // The tags are copied before the record is destroyed, and index is the record's position in
    // the list.
    RemovedLayer removed{record->handle(), record->tags(), std::size_t(it - records.begin())};
    records.erase(it);
    d.destroy(record);
    return removed;
}

Entity* restore_layer(Drawing& d, const RemovedLayer& removed)
{
    Table* layers = d.layers();
    if (!layers || !layers->head()) throw Error("Table LAYER sans en-tête");
    const auto named = std::find_if(removed.tags.begin(), removed.tags.end(), [](const Tag& t) { return t.code == 2; });
    // A record without a group 2 is checked and restored under the empty name.
    const std::string name(named == removed.tags.end() ? std::string_view{} : named->text());
    if (layers->has(name)) throw Error("Nom déjà utilisé dans la table LAYER : « " + name + " »");
    Entity* record = d.new_entity_with_handle("LAYER", removed.handle);
    record->tags() = removed.tags;
    record->set_owner(layers->head()->handle());
    auto& records = layers->records();
    // The index is clamped to the current size, so a table that has shrunk gets the record at its
    // end.
    records.insert(records.begin() + std::ptrdiff_t(std::min(removed.index, records.size())), record);
    return record;
}

}  // namespace dxf
