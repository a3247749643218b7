// Structural checks of a drawing, reported in French with the handles concerned.
#include "operations.h"

#include <unordered_map>
#include <unordered_set>

namespace dxf {

namespace {

// Short name for the hex text of a handle, used in every message.
std::string h(Handle x) { return handle_to_string(x); }

// Wraps a name in French quotation marks for messages.
std::string quoted(std::string_view s) { return "« " + std::string(s) + " »"; }

// Collects audit issues over one drawing. seen_ is shared by every check, so an object listed in
// two places (a table and a block, or two blocks) is reported as a duplicate the second time.
class Auditor {
public:
    explicit Auditor(const Drawing& d) : d_(d) {}

    // run moves issues_ out and leaves seen_ filled, so it is meant for one call per Auditor, as
    // audit does.
    std::vector<AuditIssue> run()
    {
        check_database();
        check_tables();
        check_layouts();
        for (const Entity* o : d_.objects()) listed(o, "la section OBJECTS");
        return std::move(issues_);
    }

private:
    // The first AuditIssue field is true for errors and false for warnings.
    void error(std::string text) { issues_.push_back({true, std::move(text)}); }
    void warning(std::string text) { issues_.push_back({false, std::move(text)}); }

    // Every object of the drawing's structure is listed once and is the one registered under
    // its handle.
    void listed(const Entity* e, std::string_view where)
    {
        // A null entry, for example a table with no head record, is skipped without a message.
        if (!e) return;
        if (e->handle() == 0) {
            error("Objet " + std::string(e->type()) + " sans handle dans " + std::string(where));
            return;
        }
        // Reports a listed object that is dead, or whose handle maps to a different object in the
        // drawing's registry.
        if (!e->alive() || d_.get(e->handle()) != e) {
            error("Handle " + h(e->handle()) + " (" + std::string(e->type()) + ") listé dans " + std::string(where) +
                  " mais absent de la base des objets");
            return;
        }
        // The first listing of an object is recorded; any later listing of the same pointer, from
        // any section, is an error.
        if (!seen_.insert(e).second) error("Handle " + h(e->handle()) + " (" + std::string(e->type()) + ") en double dans " + std::string(where));
    }

    void check_database()
    {
        // An owner of 0 is allowed; a nonzero owner must name an object the drawing can find.
        d_.for_each_object([&](const Entity* e) {
            if (e->owner() != 0 && !d_.get(e->owner()))
                error("Le propriétaire " + h(e->owner()) + " de l'objet " + h(e->handle()) + " (" + std::string(e->type()) +
                      ") n'existe pas");
        });
    }

    // A missing table counts as defining every name, so a drawing without, say, an LTYPE table
    // gets no undefined-linetype errors.
    bool defined(std::string_view table, std::string_view name) const
    {
        const Table* t = d_.table(table);
        return !t || t->has(name);
    }

    void check_tables()
    {
        for (const auto& t : d_.tables()) {
            listed(t->head(), "la table " + t->name());
            // Keys are upper-cased, so "Walls" and "WALLS" in one table are reported as the same
            // name defined twice. Records without code 2 all use "" and clash with each other.
            std::unordered_map<std::string, Handle> names;
            for (const Entity* r : t->records()) {
                listed(r, "la table " + t->name());
                const auto name = r->get_str(2).value_or("");
                if (auto [it, fresh] = names.emplace(to_upper(name), r->handle()); !fresh)
                    error("Nom " + quoted(name) + " défini deux fois dans la table " + t->name() + " (handles " +
                          h(it->second) + " et " + h(r->handle()) + ")");
            }
        }
        if (const Table* layers = d_.layers())
            for (const Entity* r : layers->records()) {
                // A layer's linetype is checked as given, with no BYLAYER or BYBLOCK exemption.
                const auto lt = r->get_str(6);
                if (lt && !defined("LTYPE", *lt))
                    error("Le calque " + quoted(r->get_str(2).value_or("")) + " (" + h(r->handle()) +
                          ") utilise le type de ligne non défini " + quoted(*lt));
            }
        if (const Table* records = d_.table("BLOCK_RECORD"))
            for (const Entity* r : records->records()) {
                bool found = false;
                // Matches block records to blocks by pointer, scanning every block for each
                // record.
                for (const auto& b : d_.blocks()) found = found || b->block_record == r;
                if (!found)
                    error("L'enregistrement de bloc " + h(r->handle()) + " " + quoted(r->get_str(2).value_or("")) +
                          " n'a pas de bloc");
            }
    }

    void check_entity(const Entity& e, std::string_view where)
    {
        const std::string id = h(e.handle()) + " (" + std::string(e.type()) + ")";
        // An undefined layer is only a warning, while an undefined linetype, style or block is an
        // error.
        if (!defined("LAYER", e.layer()))
            warning("L'entité " + id + " est sur le calque non défini " + quoted(e.layer()));
        const auto lt = e.linetype();
        // BYLAYER and BYBLOCK are accepted in any letter case without a table lookup.
        if (!iequals(lt, "BYLAYER") && !iequals(lt, "BYBLOCK") && !defined("LTYPE", lt))
            error("L'entité " + id + " utilise le type de ligne non défini " + quoted(lt));
        const std::string_view t = e.type();
        if (t == "TEXT" || t == "MTEXT" || t == "ATTRIB" || t == "ATTDEF") {
            if (auto st = e.get_str(7); st && !defined("STYLE", *st))
                error("L'entité " + id + " utilise le style de texte non défini " + quoted(*st));
        }
        if (t == "INSERT") {
            const auto name = e.get_str(2).value_or("");
            if (!d_.block(name)) error("L'insertion " + h(e.handle()) + " référence le bloc non défini " + quoted(name));
        }
        if (t == "DIMENSION" || t == "LEADER") {
            if (auto ds = e.get_str(3); ds && !defined("DIMSTYLE", *ds))
                error("L'entité " + id + " utilise le style de cote non défini " + quoted(*ds));
            // A DIMENSION with no geometry block name, or an empty one, is not reported.
            if (t == "DIMENSION")
                if (auto g = e.get_str(2); g && !g->empty() && !d_.block(*g))
                    warning("La cote " + h(e.handle()) + " référence le bloc de géométrie absent " + quoted(*g));
        }
        // Each sub-object must be listed once, be owned by this entity, and is then checked the
        // same way, recursively.
        for (const Entity* c : e.children()) {
            listed(c, where);
            if (c->owner() != e.handle())
                error("Le sous-objet " + h(c->handle()) + " (" + std::string(c->type()) + ") de " + id +
                      " a pour propriétaire " + h(c->owner()));
            check_entity(*c, where);
        }
        // The closing SEQEND is only checked for listing, not for its owner.
        if (const Entity* s = e.seqend()) listed(s, where);
    }

    void check_layouts()
    {
        for (const auto& b : d_.blocks()) {
            const std::string where = "le bloc " + quoted(b->name());
            listed(b->block, where);
            listed(b->endblk, where);
            // Every entity in a block must carry the owner handle the block reports, which is not
            // necessarily the BLOCK entity's own handle.
            const Handle owner = b->owner_handle();
            for (const Entity* e : b->entities()) {
                listed(e, where);
                if (e->owner() != owner)
                    error("L'entité " + h(e->handle()) + " (" + std::string(e->type()) + ") se trouve dans " + where +
                          " mais a pour propriétaire " + h(e->owner()));
                check_entity(*e, where);
            }
        }
    }

    const Drawing& d_;
    std::unordered_set<const Entity*> seen_;
    std::vector<AuditIssue> issues_;
};

}  // namespace

std::vector<AuditIssue> audit(const Drawing& d) { return Auditor(d).run(); }

}  // namespace dxf
