/*
 * Implements the tag-list access behind Entity. Every lookup is confined to the entity's own data,
 * which runs from the start up to the first 1001 extended-data tag, and can be narrowed to one
 * subclass marker's range. The shared scan helper skips 102 application groups. Setters reuse the
 * same lookup to overwrite a tag in place, or else insert at insert_pos. Extended data is handled
 * in blocks, each running from a 1001 tag to the next, and blocks are matched case-insensitively
 * by application name. Text that setters store goes through the Drawing's intern or adopt first.
 */
#include "entity.h"

#include "drawing.h"

namespace dxf {

// The type name is interned through the drawing rather than kept as the caller's view, and
// set_type does the same.
Entity::Entity(Drawing& drawing, std::string_view type, Handle handle)
    : drawing_(&drawing), type_(drawing.intern(type)), handle_(handle)
{
}

void Entity::set_type(std::string_view type) { type_ = drawing_->intern(type); }

// Once the first 1001 tag appears, every later tag counts as extended data, even one with an
// ordinary data code. Returning size() when there is none lets [0, xdata_start()) always mean all
// own data.
std::size_t Entity::xdata_start() const noexcept
{
    for (std::size_t i = 0; i < tags_.size(); ++i)
        if (tags_[i].code == 1001) return i;
    return tags_.size();
}

// The marker text must match exactly. The range starts after the marker and stops at the next 100
// marker or at extended data. For example, with tags 100 AcDbEntity, 8, 100 AcDbLine, 10, 20,
// asking for "AcDbLine" gives (3, 5). A marker that is the last own tag gives an empty range.
std::optional<std::pair<std::size_t, std::size_t>> Entity::subclass_range(std::string_view subclass) const noexcept
{
    const std::size_t end = xdata_start();
    for (std::size_t i = 0; i < end; ++i) {
        if (tags_[i].code == 100 && tags_[i].text() == subclass) {
            std::size_t j = i + 1;
            while (j < end && tags_[j].code != 100) ++j;
            return std::make_pair(i + 1, j);
        }
    }
    return std::nullopt;
}

// Skips the 102 "{APP ... }" groups, which hold owner-like handles that are not entity data.
template <class TagVec, class F>
static auto scan(TagVec& tags, std::size_t begin, std::size_t end, int code, F&& found)
    -> decltype(&tags[0])
{
    // A 102 tag whose text starts with '{' opens a group, and any other 102 tag, such as "}",
    // closes it. The 102 tags themselves are never matched.
    bool in_group = false;
    for (std::size_t i = begin; i < end; ++i) {
        auto& t = tags[i];
        if (t.code == 102) {
            const auto s = t.text();
            in_group = !s.empty() && s.front() == '{';
            continue;
        }
        if (!in_group && t.code == code) {
            // The index is reported through the callback so that callers needing the position,
            // such as get_point and set_point, can read the neighbouring tags.
            found(i);
            return &t;
        }
    }
    return nullptr;
}

const Tag* Entity::find(int code, std::string_view subclass) const noexcept
{
    std::size_t begin = 0, end = xdata_start();
    // A named subclass that is absent gives nullptr here; the lookup does not fall back to the
    // whole entity.
    if (!subclass.empty()) {
        auto r = subclass_range(subclass);
        if (!r) return nullptr;
        begin = r->first;
        end = r->second;
    }
    return scan(tags_, begin, end, code, [](std::size_t) {});
}

Tag* Entity::find_mut(int code, std::string_view subclass) noexcept
{
    // Shares the const lookup; the returned pointer points into tags_, which this non-const caller
    // goes on to modify.
    return const_cast<Tag*>(find(code, subclass));
}

std::size_t Entity::insert_pos(std::string_view subclass) const noexcept
{
    // Without the subclass, new tags go to the end of the own data, so a setter never places them
    // among the extended data.
    if (!subclass.empty())
        if (auto r = subclass_range(subclass)) return r->second;
    return xdata_start();
}

std::optional<double> Entity::get_real(int code, std::string_view subclass) const
{
    if (const Tag* t = find(code, subclass)) return t->as_real();
    return std::nullopt;
}

std::optional<std::int64_t> Entity::get_int(int code, std::string_view subclass) const
{
    if (const Tag* t = find(code, subclass)) return t->as_int();
    return std::nullopt;
}

std::optional<std::string_view> Entity::get_str(int code, std::string_view subclass) const
{
    // A tag with the right code but a non-string kind reads as nullopt, not as text.
    if (const Tag* t = find(code, subclass); t && t->kind() == Kind::String) return t->text();
    return std::nullopt;
}

std::optional<Vec3> Entity::get_point(int code, std::string_view subclass) const
{
    std::size_t begin = 0, end = xdata_start();
    if (!subclass.empty()) {
        auto r = subclass_range(subclass);
        if (!r) return std::nullopt;
        begin = r->first;
        end = r->second;
    }
    std::size_t at = 0;
    // Only the x tag is located by scan. The y and z values are taken only from the tags
    // immediately after it, and only inside the range.
    if (!scan(tags_, begin, end, code, [&](std::size_t i) { at = i; })) return std::nullopt;
    Vec3 p;
    p.x = tags_[at].as_real();
    // For a 2-D point stored as 10, 20, z stays at Vec3's default. A 20 that is not directly after
    // the 10 is ignored.
    if (at + 1 < end && tags_[at + 1].code == code + 10) p.y = tags_[at + 1].as_real();
    if (at + 2 < end && tags_[at + 2].code == code + 20) p.z = tags_[at + 2].as_real();
    return p;
}

void Entity::set_real(int code, double v, std::string_view subclass)
{
    if (Tag* t = find_mut(code, subclass)) {
        *t = Tag::make_real(code, v);
        return;
    }
    tags_.insert(tags_.begin() + static_cast<std::ptrdiff_t>(insert_pos(subclass)), Tag::make_real(code, v));
}

void Entity::set_int(int code, std::int64_t v, std::string_view subclass)
{
    if (Tag* t = find_mut(code, subclass)) {
        *t = Tag::make_int(code, v);
        return;
    }
    tags_.insert(tags_.begin() + static_cast<std::ptrdiff_t>(insert_pos(subclass)), Tag::make_int(code, v));
}

void Entity::set_str(int code, std::string_view v, std::string_view subclass)
{
    const Tag nt = Tag::make_str(code, drawing_->intern(v));
    if (Tag* t = find_mut(code, subclass)) {
        *t = nt;
        return;
    }
    tags_.insert(tags_.begin() + static_cast<std::ptrdiff_t>(insert_pos(subclass)), nt);
}

void Entity::set_point(int code, Vec3 p, std::string_view subclass)
{
    std::size_t begin = 0, end = xdata_start();
    // Unlike get_point, a missing subclass falls back to all own data instead of failing.
    // insert_pos then appends at the end of that data.
    if (!subclass.empty()) {
        if (auto r = subclass_range(subclass)) {
            begin = r->first;
            end = r->second;
        }
    }
    std::size_t at = 0;
    if (scan(tags_, begin, end, code, [&](std::size_t i) { at = i; })) {
        tags_[at] = Tag::make_real(code, p.x);
        // A stored 2-D point is completed rather than rejected. Given 10=1, 20=2 followed by 40,
        // setting (1, 2, 3) inserts 30=3 after the 20 tag.
        if (at + 1 < tags_.size() && tags_[at + 1].code == code + 10)
            tags_[at + 1] = Tag::make_real(code + 10, p.y);
        else
            tags_.insert(tags_.begin() + static_cast<std::ptrdiff_t>(at + 1), Tag::make_real(code + 10, p.y));
        if (at + 2 < tags_.size() && tags_[at + 2].code == code + 20)
            tags_[at + 2] = Tag::make_real(code + 20, p.z);
        else
            tags_.insert(tags_.begin() + static_cast<std::ptrdiff_t>(at + 2), Tag::make_real(code + 20, p.z));
        return;
    }
    const auto pos = tags_.begin() + static_cast<std::ptrdiff_t>(insert_pos(subclass));
    // A new point is always written as three adjacent tags: code, code+10 and code+20.
    tags_.insert(pos, {Tag::make_real(code, p.x), Tag::make_real(code + 10, p.y), Tag::make_real(code + 20, p.z)});
}

bool Entity::remove(int code, std::string_view subclass)
{
    Tag* t = find_mut(code, subclass);
    if (!t) return false;
    // The pointer difference converts the found tag back to its index. Only the first match is
    // removed, and it is never one inside a 102 group.
    tags_.erase(tags_.begin() + (t - tags_.data()));
    return true;
}

// These getters search all own data. The matching setters write into the AcDbEntity subclass, or
// into all own data when that marker is missing.
std::string_view Entity::layer() const { return get_str(8).value_or("0"); }
std::int64_t Entity::color() const { return get_int(62).value_or(256); }
std::string_view Entity::linetype() const { return get_str(6).value_or("BYLAYER"); }
std::int64_t Entity::lineweight() const { return get_int(370).value_or(-1); }

// Unlike subclass_range, the range includes the 1001 tag itself, which lets remove_xdata and
// set_xdata delete the whole block.
static std::optional<std::pair<std::size_t, std::size_t>> xdata_range(const std::vector<Tag>& tags, std::size_t from,
                                                                       std::string_view appid)
{
    for (std::size_t i = from; i < tags.size(); ++i) {
        if (tags[i].code == 1001 && iequals(tags[i].text(), appid)) {
            std::size_t j = i + 1;
            while (j < tags.size() && tags[j].code != 1001) ++j;
            return std::make_pair(i, j);
        }
    }
    return std::nullopt;
}

std::vector<Tag> Entity::xdata(std::string_view appid) const
{
    auto r = xdata_range(tags_, xdata_start(), appid);
    if (!r) return {};
    return {tags_.begin() + static_cast<std::ptrdiff_t>(r->first + 1), tags_.begin() + static_cast<std::ptrdiff_t>(r->second)};
}

bool Entity::has_xdata(std::string_view appid) const { return xdata_range(tags_, xdata_start(), appid).has_value(); }

void Entity::remove_xdata(std::string_view appid)
{
    if (auto r = xdata_range(tags_, xdata_start(), appid))
        tags_.erase(tags_.begin() + static_cast<std::ptrdiff_t>(r->first), tags_.begin() + static_cast<std::ptrdiff_t>(r->second));
}

// An existing block is replaced at its old position, so the order of other applications' blocks is
// kept. A new block goes at the very end. The header takes the spelling given here even when the
// stored one differed in case.
void Entity::set_xdata(std::string_view appid, const std::vector<Tag>& tags)
{
    std::vector<Tag> block;
    block.reserve(tags.size() + 1);
    block.push_back(Tag::make_str(1001, drawing_->intern(appid)));
    for (const Tag& t : tags) block.push_back(drawing_->adopt(t));
    if (auto r = xdata_range(tags_, xdata_start(), appid)) {
        const auto first = tags_.begin() + static_cast<std::ptrdiff_t>(r->first);
        tags_.erase(first, tags_.begin() + static_cast<std::ptrdiff_t>(r->second));
        tags_.insert(tags_.begin() + static_cast<std::ptrdiff_t>(r->first), block.begin(), block.end());
    } else {
        tags_.insert(tags_.end(), block.begin(), block.end());
    }
}

std::size_t leading_groups_end(const std::vector<Tag>& tags) noexcept
{
    std::size_t i = 0;
    // Only groups at the very start are counted. The inner loop runs to the closing 102 "}". For
    // 102 {ACAD_REACTORS, 330, 102 }, 100, the result is 3. An unclosed group runs to the end and
    // gives tags.size().
    while (i < tags.size() && tags[i].code == 102 && !tags[i].text().empty() && tags[i].text().front() == '{') {
        ++i;
        while (i < tags.size() && !(tags[i].code == 102 && tags[i].text() == "}")) ++i;
        if (i < tags.size()) ++i;
    }
    return i;
}

}  // namespace dxf
