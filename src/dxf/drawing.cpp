/*
 * Implements the in-memory drawing. An arena holds tag strings, the header looks up variables by
 * case-insensitive name, tables hold their records, layouts hold entity pointers, and a database
 * maps handles to entities. Entities live in a deque owned by the Drawing, and db_ maps handles to
 * them. Layout membership is read back from each entity's owner handle through layout_index_, so
 * reindex_layouts must run whenever a layout's record or BLOCK changes. clone works in two passes:
 * it recreates every live object with its tags, then rebuilds the pointers between objects by
 * looking up their handles.
 */
#include "drawing.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>

namespace dxf {

// Copies into the current chunk while it fits. Otherwise it opens a chunk of at least 64 KiB and
// leaves the old chunk's tail unused. For example, with 60000 of 65536 bytes used, a 10000-byte
// string goes into a new 65536-byte chunk and 5536 bytes are abandoned. Chunks are never resized,
// so returned views stay valid.
std::string_view Arena::store(std::string_view s)
{
    // Returning early also matters before the first chunk exists: with cap_ 0 and an empty string
    // the size test below fails, and chunks_.back() would be called on an empty vector.
    if (s.empty()) return {"", 0};
    if (used_ + s.size() > cap_) {
        const std::size_t size = std::max<std::size_t>(s.size(), 64 * 1024);
        chunks_.emplace_back(new char[size]);
        used_ = 0;
        cap_ = size;
    }
    char* dst = chunks_.back().get() + used_;
    std::memcpy(dst, s.data(), s.size());
    used_ += s.size();
    // total_ counts the bytes stored, not the capacity allocated.
    total_ += s.size();
    return {dst, s.size()};
}

// ---------------------------------------------------------------- Header

const HeaderVar* Header::get(std::string_view name) const noexcept
{
    for (const auto& v : vars_)
        if (iequals(v.name, name)) return &v;
    return nullptr;
}

// Only the first tag is read; a string-valued variable gives nullopt rather than being parsed.
std::optional<std::int64_t> Header::get_int(std::string_view name) const
{
    const HeaderVar* v = get(name);
    if (!v || v->tags.empty()) return std::nullopt;
    const Tag& t = v->tags.front();
    if (t.kind() == Kind::String) return std::nullopt;
    return t.as_int();
}

std::optional<double> Header::get_real(std::string_view name) const
{
    const HeaderVar* v = get(name);
    if (!v || v->tags.empty() || v->tags.front().kind() == Kind::String) return std::nullopt;
    return v->tags.front().as_real();
}

std::optional<std::string_view> Header::get_str(std::string_view name) const
{
    const HeaderVar* v = get(name);
    if (!v || v->tags.empty() || v->tags.front().kind() != Kind::String) return std::nullopt;
    return v->tags.front().text();
}

// Each coordinate is taken from its group range (10–19 x, 20–29 y, 30–39 z). An absent axis keeps
// Vec3's default, and a later tag for the same axis overwrites an earlier one.
std::optional<Vec3> Header::get_point(std::string_view name) const
{
    const HeaderVar* v = get(name);
    if (!v || v->tags.empty()) return std::nullopt;
    Vec3 p;
    for (const Tag& t : v->tags) {
        if (t.code >= 10 && t.code < 20) p.x = t.as_real();
        else if (t.code >= 20 && t.code < 30) p.y = t.as_real();
        else if (t.code >= 30 && t.code < 40) p.z = t.as_real();
    }
    return p;
}

// An existing variable keeps its position in the list and only its tags change; a new name goes to
// the end.
void Header::set(std::string_view name, std::vector<Tag> tags)
{
    for (auto& v : vars_)
        if (iequals(v.name, name)) {
            v.tags = std::move(tags);
            return;
        }
    vars_.push_back({std::string(name), std::move(tags)});
}

void Header::set_int(std::string_view name, int code, std::int64_t v) { set(name, {Tag::make_int(code, v)}); }
void Header::set_real(std::string_view name, int code, double v) { set(name, {Tag::make_real(code, v)}); }
// The value is interned, so the tag points into this drawing's arena and not at the caller's
// buffer.
void Header::set_str(std::string_view name, int code, std::string_view v)
{
    set(name, {Tag::make_str(code, drawing_->intern(v))});
}
void Header::set_point(std::string_view name, Vec3 p, bool with_z)
{
    std::vector<Tag> t{Tag::make_real(10, p.x), Tag::make_real(20, p.y)};
    if (with_z) t.push_back(Tag::make_real(30, p.z));
    set(name, std::move(t));
}

bool Header::remove(std::string_view name)
{
    auto it = std::find_if(vars_.begin(), vars_.end(), [&](const HeaderVar& v) { return iequals(v.name, name); });
    if (it == vars_.end()) return false;
    vars_.erase(it);
    return true;
}

// ---------------------------------------------------------------- Table

Entity* Table::get(std::string_view name) const noexcept
{
    for (Entity* e : records_)
        if (auto n = e->get_str(2); n && iequals(*n, name)) return e;
    return nullptr;
}

// The record is taken out of the list before it is destroyed, so records_ never holds a dead
// entity.
bool Table::remove(std::string_view name)
{
    auto it = std::find_if(records_.begin(), records_.end(), [&](Entity* e) {
        auto n = e->get_str(2);
        return n && iequals(*n, name);
    });
    if (it == records_.end()) return false;
    Entity* e = *it;
    records_.erase(it);
    e->drawing().destroy(e);
    return true;
}

// ---------------------------------------------------------------- Layout

bool Layout::is_modelspace() const noexcept { return iequals(name_, "*Model_Space"); }

bool Layout::is_paperspace() const noexcept
{
    // This is a prefix match, so any name starting with "*Paper_Space" counts. The size check
    // keeps substr from reading past a shorter name.
    return name_.size() >= 12 && iequals(std::string_view(name_).substr(0, 12), "*Paper_Space");
}

Handle Layout::owner_handle() const noexcept
{
    if (block_record) return block_record->handle();
    return block ? block->handle() : 0;
}

Vec3 Layout::base_point() const
{
    if (!block) return {};
    return block->get_point(10).value_or(Vec3{});
}

// Null or destroyed entities are ignored. Attaching again to the same layout is a no-op, so an
// entity is never listed twice.
void Layout::attach(Entity* e)
{
    if (!e || !e->alive()) return;
    if (Layout* cur = drawing_->layout_of(*e)) {
        if (cur == this) return;
        cur->detach(e);
    }
    entities_.push_back(e);
    e->set_owner(owner_handle());
}

bool Layout::detach(Entity* e)
{
    auto it = std::find(entities_.rbegin(), entities_.rend(), e);
    if (it == entities_.rend()) return false;
    // std::next(it).base() turns the reverse iterator into the forward iterator for the same
    // element.
    entities_.erase(std::next(it).base());
    // Owner 0 is what makes layout_of report the entity as detached.
    e->set_owner(0);
    return true;
}

bool Layout::contains(const Entity* e) const noexcept
{
    return std::find(entities_.begin(), entities_.end(), e) != entities_.end();
}

// ---------------------------------------------------------------- Drawing

std::size_t HandleHash::operator()(Handle h) const noexcept
{
    // The seed is computed once, on the first call, from the static's address and the clock, so it
    // stays the same for the rest of the process.
    static const std::uint64_t seed =
        reinterpret_cast<std::uintptr_t>(&seed) ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9E3779B97F4A7C15ULL;
    // A plain XOR keeps consecutive handles in nearby buckets (a full mix made every insert
    // a cache miss) while the unknown seed breaks arithmetic patterns modulo the bucket count.
    return static_cast<std::size_t>(h ^ seed);
}

Drawing::Drawing() : header_(*this) {}
Drawing::~Drawing() = default;

std::unique_ptr<Drawing> Drawing::clone() const
{
    auto c = std::make_unique<Drawing>();
    c->reserve_entities(db_.size());
    auto adopt_all = [&](const std::vector<Tag>& tags) {
        std::vector<Tag> out;
        out.reserve(tags.size());
        for (const Tag& t : tags) out.push_back(c->adopt(t));
        return out;
    };
    // First pass: each object gets the same handle and its tags re-interned in the clone's arena.
    // Owners are copied verbatim, which is valid because handles are identical.
    for (const auto& [h, e] : db_) {
        Entity* twin = c->new_entity_with_handle(e->type(), h);
        twin->owner_ = e->owner_;
        twin->tags_ = adopt_all(e->tags_);
    }
    // The twin of a live object, nullptr for a destroyed one (no longer in the database).
    auto twin = [&](const Entity* e) { return e ? c->get(e->handle()) : nullptr; };
    auto twins = [&](const std::vector<Entity*>& es) {
        std::vector<Entity*> out;
        out.reserve(es.size());
        for (const Entity* e : es)
            if (Entity* t = twin(e)) out.push_back(t);
        return out;
    };
    for (const auto& [h, e] : db_) {
        // Never null: the first pass created a twin for every database entry.
        Entity* t = twin(e);
        t->children_ = twins(e->children_);
        t->seqend_ = twin(e->seqend_);
    }
    for (const HeaderVar& v : header_.vars()) c->header_.vars().push_back({v.name, adopt_all(v.tags)});
    for (const auto& t : tables_) {
        c->tables_.push_back(std::make_unique<Table>(t->name(), twin(t->head())));
        c->tables_.back()->records() = twins(t->records());
    }
    for (const auto& b : blocks_) {
        Layout* l = c->add_layout(b->name());
        l->block_record = twin(b->block_record);
        l->block = twin(b->block);
        l->endblk = twin(b->endblk);
        l->entities_ = twins(b->entities_);
    }
    // add_layout does not index, so owner lookups in the clone work only after this single
    // reindex.
    c->reindex_layouts();
    c->objects_ = twins(objects_);
    for (const auto& cl : classes) c->classes.push_back(adopt_all(cl));
    c->thumbnail = adopt_all(thumbnail);
    for (const RawSection& s : extra_sections) c->extra_sections.push_back({s.name, adopt_all(s.tags)});
    // Copied so that handles freed by destroy in the source are not handed out again by the clone.
    c->next_handle_ = next_handle_;
    return c;
}

std::string Drawing::version() const
{
    auto v = header_.get_str("$ACADVER");
    return v ? std::string(*v) : std::string(R12);
}

void Drawing::set_version(std::string_view code) { header_.set_str("$ACADVER", 1, code); }

std::string Drawing::codepage() const
{
    auto v = header_.get_str("$DWGCODEPAGE");
    return v ? std::string(*v) : std::string("ANSI_1252");
}

Entity* Drawing::get(Handle h) const noexcept
{
    auto it = db_.find(h);
    return it == db_.end() ? nullptr : it->second;
}

Entity* Drawing::new_entity(std::string_view type)
{
    // Post-increment: the entity gets the current counter value and the counter moves on.
    const Handle h = next_handle_++;
    // std::deque keeps element addresses stable on emplace_back, so the pointers in db_ and in
    // layouts stay valid.
    Entity& e = storage_.emplace_back(*this, type, h);
    db_.emplace(h, &e);
    return &e;
}

Entity* Drawing::new_entity_with_handle(std::string_view type, Handle h)
{
    // A zero or taken handle falls back to a fresh one. Otherwise the counter is lifted past it;
    // for example, reading handle 0x40 while the counter is 5 sets it to 0x41.
    if (h == 0 || db_.count(h)) return new_entity(type);
    Entity& e = storage_.emplace_back(*this, type, h);
    db_.emplace(h, &e);
    reserve_handles_above(h);
    return &e;
}

void Drawing::destroy(Entity* e)
{
    // The alive_ guard makes a repeated destroy, or a child reached twice, a no-op.
    if (!e || !e->alive_) return;
    if (Layout* l = layout_of(*e)) l->detach(e);
    for (Entity* c : e->children_) destroy(c);
    if (e->seqend_) destroy(e->seqend_);
    e->children_.clear();
    e->seqend_ = nullptr;
    e->tags_.clear();
    e->tags_.shrink_to_fit();
    // The storage stays in the deque, so stale pointers still reach an object marked dead.
    // Removing the handle makes get return nullptr for it.
    e->alive_ = false;
    db_.erase(e->handle_);
}

Table* Drawing::table(std::string_view name) const noexcept
{
    for (const auto& t : tables_)
        if (iequals(t->name(), name)) return t.get();
    return nullptr;
}

Layout* Drawing::block(std::string_view name) const noexcept
{
    for (const auto& b : blocks_)
        if (iequals(b->name(), name)) return b.get();
    return nullptr;
}

Layout& Drawing::modelspace()
{
    // Creates an empty model space on first use if the drawing has none.
    if (Layout* m = block("*Model_Space")) return *m;
    return *add_layout("*Model_Space");
}

Layout* Drawing::paperspace() const noexcept { return block("*Paper_Space"); }

Layout* Drawing::layout_by_owner(Handle owner) const noexcept
{
    if (owner == 0) return nullptr;
    auto it = layout_index_.find(owner);
    return it == layout_index_.end() ? nullptr : it->second;
}

Layout* Drawing::layout_of(const Entity& e) const noexcept
{
    // Attached entities carry their layout's owner handle and detached ones carry 0, so the
    // owner alone tells (a scan of the layout would make every attach linear).
    return layout_by_owner(e.owner());
}

Layout* Drawing::add_layout(std::string name)
{
    // A new layout has no record or BLOCK yet, so the owner index does not change (a reindex
    // here would make reading a file with many blocks quadratic).
    blocks_.push_back(std::make_unique<Layout>(*this, std::move(name)));
    return blocks_.back().get();
}

bool Drawing::remove_layout(std::string_view name)
{
    auto it = std::find_if(blocks_.begin(), blocks_.end(), [&](const auto& b) { return iequals(b->name(), name); });
    if (it == blocks_.end()) return false;
    Layout& l = **it;
    // The list is copied because destroy detaches each entity and so changes l.entities_ during
    // the loop.
    const std::vector<Entity*> content = l.entities();
    for (Entity* e : content) destroy(e);
    if (l.block_record) {
        if (Table* t = table("BLOCK_RECORD")) {
            auto& r = t->records();
            // The record is removed from the BLOCK_RECORD table before it is destroyed, so the
            // table keeps no dead pointer.
            r.erase(std::remove(r.begin(), r.end(), l.block_record), r.end());
        }
        destroy(l.block_record);
    }
    destroy(l.block);
    destroy(l.endblk);
    blocks_.erase(it);
    // Needed because the index still maps the removed layout's handles to the erased Layout.
    reindex_layouts();
    return true;
}

void Drawing::reindex_layouts()
{
    layout_index_.clear();
    for (const auto& b : blocks_) {
        // The record handle is written with [] and the BLOCK handle with emplace, so a BLOCK
        // handle never replaces an entry already present for that key.
        if (b->block_record) layout_index_[b->block_record->handle()] = b.get();
        if (b->block) layout_index_.emplace(b->block->handle(), b.get());
    }
}

}  // namespace dxf
