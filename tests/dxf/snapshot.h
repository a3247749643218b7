// The whole content of a drawing as text, to tell whether an operation changed it: every object
// of the database with its handle, owner and tags, the header, classes, tables, blocks, objects,
// the other sections and the next handle.
#pragma once

#include "dxf/drawing.h"

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

namespace fixtures {

// Each tag is written as a space, its code, '=' and its value, and the line ends after the list.
// Reals use 17 significant digits, which is enough to tell any two different doubles apart, so
// even a tiny change shows in the text.
inline void dump_tags(std::ostringstream& out, const std::vector<dxf::Tag>& tags)
{
    for (const dxf::Tag& t : tags) {
        out << ' ' << t.code << '=';
        switch (t.kind()) {
        case dxf::Kind::Real: out << std::setprecision(17) << t.real; break;
        case dxf::Kind::Integer: out << t.integer; break;
        case dxf::Kind::String: out << '"' << t.text() << '"'; break;
        }
    }
    out << '\n';
}

// A missing entity is written as '-', so absent links still show in the text.
inline std::string handle_of(const dxf::Entity* e) { return e ? dxf::handle_to_string(e->handle()) : "-"; }

template <class Range> std::string handles(const Range& es)
{
    std::string s;
    for (const dxf::Entity* e : es) s += ' ' + handle_of(e);
    return s;
}

// Equal snapshots mean the same header, classes, table and block membership, object list,
// thumbnail, other sections and next handle, and for each visited object the same handle, owner,
// alive flag, children and tags.
inline std::string snapshot(const dxf::Drawing& d)
{
    std::ostringstream out;
    for (const dxf::HeaderVar& v : d.header().vars()) {
        out << v.name;
        dump_tags(out, v.tags);
    }
    for (const auto& c : d.classes) dump_tags(out, c);
    for (const auto& t : d.tables())
        out << "TABLE " << t->name() << ' ' << handle_of(t->head()) << " :" << handles(t->records()) << '\n';
    for (const auto& b : d.blocks())
        out << "BLOCK " << b->name() << ' ' << handle_of(b->block_record) << ' ' << handle_of(b->block) << ' '
            << handle_of(b->endblk) << " :" << handles(b->entities()) << '\n';
    out << "OBJECTS" << handles(d.objects()) << '\n';
    std::vector<const dxf::Entity*> all;
    d.for_each_object([&](const dxf::Entity* e) { all.push_back(e); });
    // Sorting by handle keeps the text independent of the order in which for_each_object visits
    // objects.
    std::sort(all.begin(), all.end(), [](auto a, auto b) { return a->handle() < b->handle(); });
    for (const dxf::Entity* e : all) {
        out << e->type() << ' ' << handle_of(e) << " owner " << e->owner() << " alive " << e->alive() << " children"
            << handles(e->children()) << " seqend " << handle_of(e->seqend()) << " :";
        dump_tags(out, e->tags());
    }
    dump_tags(out, d.thumbnail);
    for (const dxf::RawSection& s : d.extra_sections) {
        out << s.name;
        dump_tags(out, s.tags);
    }
    // The next handle is included, so an operation that only uses up handles still counts as a
    // change.
    out << "NEXT " << d.peek_next_handle() << '\n';
    return out.str();
}

}  // namespace fixtures
