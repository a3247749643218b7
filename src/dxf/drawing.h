// The drawing in memory: header, classes, tables, blocks and layouts, objects, and the entity
// database keyed by handle that owns every object of the drawing.
#pragma once

#include "entity.h"

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace dxf {

// Append-only storage for the characters of string tags. Strings never move, so tags can
// point at them for the drawing's whole life.
class Arena {
public:
    std::string_view store(std::string_view s);
    std::size_t bytes() const noexcept { return total_; }

private:
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::size_t used_ = 0, cap_ = 0, total_ = 0;
};

struct HeaderVar {
    std::string name;        // with its "$"
    std::vector<Tag> tags;   // usually one tag, three for a point
};

class Header {
public:
    explicit Header(Drawing& d) : drawing_(&d) {}
    const std::vector<HeaderVar>& vars() const noexcept { return vars_; }
    std::vector<HeaderVar>& vars() noexcept { return vars_; }
    const HeaderVar* get(std::string_view name) const noexcept;
    bool has(std::string_view name) const noexcept { return get(name) != nullptr; }
    std::optional<std::int64_t> get_int(std::string_view name) const;
    std::optional<double> get_real(std::string_view name) const;
    std::optional<std::string_view> get_str(std::string_view name) const;
    std::optional<Vec3> get_point(std::string_view name) const;
    // Setters replace the variable's tags, or append the variable.
    void set_int(std::string_view name, int code, std::int64_t v);
    void set_real(std::string_view name, int code, double v);
    void set_str(std::string_view name, int code, std::string_view v);
    void set_point(std::string_view name, Vec3 p, bool with_z = true);
    void set(std::string_view name, std::vector<Tag> tags);
    bool remove(std::string_view name);

private:
    Drawing* drawing_;
    std::vector<HeaderVar> vars_;
};

// A symbol table (LAYER, LTYPE, STYLE, DIMSTYLE, APPID, BLOCK_RECORD, VPORT, VIEW, UCS).
class Table {
public:
    Table(std::string name, Entity* head) : name_(std::move(name)), head_(head) {}
    const std::string& name() const noexcept { return name_; }
    // The TABLE entity itself (its handle, and the tags after it such as 100 and 70).
    Entity* head() const noexcept { return head_; }
    void set_head(Entity* e) noexcept { head_ = e; }
    const std::vector<Entity*>& records() const noexcept { return records_; }
    std::vector<Entity*>& records() noexcept { return records_; }
    // Case-insensitive lookup by the record name (group 2).
    Entity* get(std::string_view name) const noexcept;
    bool has(std::string_view name) const noexcept { return get(name) != nullptr; }
    // Creates a record with the defaults of this table's kind (structure.cpp).
    Entity* add(std::string_view name);
    bool remove(std::string_view name);

private:
    std::string name_;
    Entity* head_;
    std::vector<Entity*> records_;
};

// A block definition, the model space or a paper space: the container of entities.
class Layout {
public:
    Layout(Drawing& d, std::string name) : drawing_(&d), name_(std::move(name)) {}
    const std::string& name() const noexcept { return name_; }
    void set_name(std::string n) { name_ = std::move(n); }
    Drawing& drawing() const noexcept { return *drawing_; }
    bool is_modelspace() const noexcept;
    bool is_paperspace() const noexcept;
    bool is_block() const noexcept { return !is_modelspace() && !is_paperspace(); }

    // Its BLOCK_RECORD (nullptr in R12 files until upgraded), BLOCK and ENDBLK.
    Entity* block_record = nullptr;
    Entity* block = nullptr;
    Entity* endblk = nullptr;
    // The handle entities carry as owner: the block record's, or the BLOCK's when there is no record.
    Handle owner_handle() const noexcept;
    Vec3 base_point() const;

    const std::vector<Entity*>& entities() const noexcept { return entities_; }
    // Attach: the entity joins the end of this layout and takes its owner handle. An entity
    // attached elsewhere is first detached there.
    void attach(Entity* e);
    // Detach without destroying: the entity stays in the database with owner 0.
    bool detach(Entity* e);
    bool contains(const Entity* e) const noexcept;

private:
    friend class Drawing;
    Drawing* drawing_;
    std::string name_;
    std::vector<Entity*> entities_;
};

// A section the library does not know, kept as read.
struct RawSection {
    std::string name;
    std::vector<Tag> tags;
};

// Handles come from files, so whoever wrote the file chose them: a mix seeded per process keeps
// crafted handles from piling into one bucket of the indexes.
struct HandleHash {
    std::size_t operator()(Handle h) const noexcept;
};

class Drawing {
public:
    // A drawing with no content at all; readers fill it. new_drawing() (structure.h) makes a
    // complete new one.
    Drawing();
    ~Drawing();
    Drawing(const Drawing&) = delete;
    Drawing& operator=(const Drawing&) = delete;
    // An independent copy with the same handles, owners and content; objects the drawing has
    // destroyed are left out.
    std::unique_ptr<Drawing> clone() const;

    // $ACADVER; "AC1009" when missing.
    std::string version() const;
    void set_version(std::string_view code);
    // $DWGCODEPAGE as read ("ANSI_1252" when missing).
    std::string codepage() const;

    Header& header() noexcept { return header_; }
    const Header& header() const noexcept { return header_; }
    std::string_view intern(std::string_view s) { return arena_.store(s); }

    // Entity database.
    Entity* get(Handle h) const noexcept;
    // A new object with a fresh handle, registered, not in any layout, with no tags.
    Entity* new_entity(std::string_view type);
    // Registers an object under a given handle (readers); a taken or zero handle gets a fresh one.
    Entity* new_entity_with_handle(std::string_view type, Handle h);
    Handle next_handle() noexcept { return next_handle_++; }
    Handle peek_next_handle() const noexcept { return next_handle_; }
    void reserve_handles_above(Handle h) noexcept { if (h >= next_handle_) next_handle_ = h + 1; }
    // Detaches from its layout, destroys its children, marks it dead and frees its handle.
    void destroy(Entity* e);
    std::size_t entity_count() const noexcept { return db_.size(); }
    // Room for `n` objects in the database (readers, from the file size).
    void reserve_entities(std::size_t n) { db_.reserve(n); }
    template <class F> void for_each_object(F&& f) const { for (auto& [h, e] : db_) f(e); }

    // Tables, in file order.
    std::vector<std::unique_ptr<Table>>& tables() noexcept { return tables_; }
    const std::vector<std::unique_ptr<Table>>& tables() const noexcept { return tables_; }
    Table* table(std::string_view name) const noexcept;
    Table* layers() const noexcept { return table("LAYER"); }

    // Every layout and block definition, in file order (model and paper space included).
    const std::vector<std::unique_ptr<Layout>>& blocks() const noexcept { return blocks_; }
    Layout* block(std::string_view name) const noexcept;   // case-insensitive
    Layout& modelspace();
    Layout* paperspace() const noexcept;  // the active paper space, "*Paper_Space"
    // The layout an entity is attached to, by its owner handle (nullptr when detached).
    Layout* layout_of(const Entity& e) const noexcept;
    Layout* layout_by_owner(Handle owner) const noexcept;
    // Adds an empty layout object to the list (readers and structure code fill its parts).
    Layout* add_layout(std::string name);
    // Removes a block definition with its BLOCK, ENDBLK, record and entities.
    bool remove_layout(std::string_view name);
    // Call after a layout's record or BLOCK handle changed, so owner lookups find it.
    void reindex_layouts();

    // OBJECTS section, in file order; the first is the root dictionary.
    std::vector<Entity*>& objects() noexcept { return objects_; }
    const std::vector<Entity*>& objects() const noexcept { return objects_; }
    Entity* rootdict() const noexcept { return objects_.empty() ? nullptr : objects_.front(); }

    // CLASSES, one tag list a class (from the tag after "0 CLASS").
    std::vector<std::vector<Tag>> classes;
    // THUMBNAILIMAGE section content.
    std::vector<Tag> thumbnail;
    // Unknown sections.
    std::vector<RawSection> extra_sections;

    // Copies tags into this drawing's arena (strings of tags coming from another drawing).
    Tag adopt(const Tag& t) { return t.kind() == Kind::String ? Tag::make_str(t.code, intern(t.text())) : t; }

private:
    Arena arena_;
    Header header_;
    Handle next_handle_ = 1;
    std::deque<Entity> storage_;   // stable addresses, freed with the drawing
    std::unordered_map<Handle, Entity*, HandleHash> db_;
    std::vector<std::unique_ptr<Table>> tables_;
    std::vector<std::unique_ptr<Layout>> blocks_;
    std::unordered_map<Handle, Layout*, HandleHash> layout_index_;
    std::vector<Entity*> objects_;
};

}  // namespace dxf
