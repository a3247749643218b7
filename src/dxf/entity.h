// One DXF object with a handle: a graphical entity, a table record, a table head, a BLOCK or
// ENDBLK, or a non-graphical object. Its data is the ordered list of its tags, so whatever the
// library does not interpret is kept as read and written back unchanged.
#pragma once

#include "types.h"

#include <optional>
#include <vector>

namespace dxf {

class Drawing;

class Entity {
public:
    Entity(Drawing& drawing, std::string_view type, Handle handle);
    Entity(const Entity&) = delete;
    Entity& operator=(const Entity&) = delete;

    std::string_view type() const noexcept { return type_; }
    // Changes the type in place (a transformed CIRCLE becomes an ELLIPSE); the caller rewrites the tags.
    void set_type(std::string_view type);
    Handle handle() const noexcept { return handle_; }
    // The owner's handle (a block record for graphical entities, the parent for a VERTEX,
    // ATTRIB or SEQEND, a dictionary for objects); 0 when detached or ownerless.
    Handle owner() const noexcept { return owner_; }
    void set_owner(Handle h) noexcept { owner_ = h; }
    Drawing& drawing() const noexcept { return *drawing_; }
    // False once the drawing destroyed it; the object itself stays valid memory until the
    // drawing goes, so holders of a pointer can still ask.
    bool alive() const noexcept { return alive_; }

    // Every tag after the type, handle and owner, in file order: 102 groups, subclass markers
    // (100), data, extended data (1001 and following).
    const std::vector<Tag>& tags() const noexcept { return tags_; }
    std::vector<Tag>& tags() noexcept { return tags_; }

    // Lookup of the first tag with `code` among the entity's own data: outside 102 groups and
    // before the extended data; with `subclass`, only inside that subclass (marker 100).
    const Tag* find(int code, std::string_view subclass = {}) const noexcept;
    std::optional<double> get_real(int code, std::string_view subclass = {}) const;
    std::optional<std::int64_t> get_int(int code, std::string_view subclass = {}) const;
    std::optional<std::string_view> get_str(int code, std::string_view subclass = {}) const;
    // A point from `code`, `code`+10 and `code`+20; a missing z reads as 0.
    std::optional<Vec3> get_point(int code, std::string_view subclass = {}) const;

    // Setters replace the first matching tag, or insert one at the end of the subclass (or of
    // the entity's own data before extended data when there is no such subclass).
    void set_real(int code, double v, std::string_view subclass = {});
    void set_int(int code, std::int64_t v, std::string_view subclass = {});
    void set_str(int code, std::string_view v, std::string_view subclass = {});
    void set_point(int code, Vec3 p, std::string_view subclass = {});
    // Removes the first matching tag; true when one was there.
    bool remove(int code, std::string_view subclass = {});

    // Common attributes with their DXF defaults.
    std::string_view layer() const;         // 8, "0"
    std::int64_t color() const;             // 62, 256 (BYLAYER)
    std::string_view linetype() const;      // 6, "BYLAYER"
    std::int64_t lineweight() const;        // 370, -1 (BYLAYER)
    void set_layer(std::string_view name) { set_str(8, name, "AcDbEntity"); }
    void set_color(std::int64_t aci) { set_int(62, aci, "AcDbEntity"); }
    void set_linetype(std::string_view name) { set_str(6, name, "AcDbEntity"); }
    void set_lineweight(std::int64_t lw) { set_int(370, lw, "AcDbEntity"); }

    // Extended data of one application: the tags after its 1001 tag up to the next 1001
    // (empty when the entity has none for it).
    std::vector<Tag> xdata(std::string_view appid) const;
    bool has_xdata(std::string_view appid) const;
    // Replaces (or adds) the application's extended data; the 1001 tag is written by the call.
    void set_xdata(std::string_view appid, const std::vector<Tag>& tags);
    void remove_xdata(std::string_view appid);

    // Sub-entities that follow this one in the file: the VERTEX list of a POLYLINE, the ATTRIBs
    // of an INSERT, then the closing SEQEND (nullptr when there is none).
    std::vector<Entity*>& children() noexcept { return children_; }
    const std::vector<Entity*>& children() const noexcept { return children_; }
    Entity* seqend() const noexcept { return seqend_; }
    void set_seqend(Entity* e) noexcept { seqend_ = e; }

    // Index of the first extended-data tag (tags().size() when none).
    std::size_t xdata_start() const noexcept;
    // [begin, end) indices of a subclass's data (after its marker), or nullopt.
    std::optional<std::pair<std::size_t, std::size_t>> subclass_range(std::string_view subclass) const noexcept;

private:
    friend class Drawing;
    std::size_t insert_pos(std::string_view subclass) const noexcept;
    Tag* find_mut(int code, std::string_view subclass) noexcept;

    Drawing* drawing_;
    std::string_view type_;
    Handle handle_;
    Handle owner_ = 0;
    bool alive_ = true;
    std::vector<Tag> tags_;
    std::vector<Entity*> children_;
    Entity* seqend_ = nullptr;
};

// Index of the first tag after the leading 102 "{APP ... }" groups.
std::size_t leading_groups_end(const std::vector<Tag>& tags) noexcept;

}  // namespace dxf
