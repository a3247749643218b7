#include "writer.h"

#include "encoding.h"
#include "structure.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dxf {

namespace {

// Buffered output of tags. `sink` receives full buffers; without one the buffer keeps everything.
class Out {
public:
    explicit Out(std::function<void(const char*, std::size_t)> sink) : sink_(std::move(sink))
    {
        buf_.reserve(sink_ ? kChunk + 4096 : 1 << 20);
    }
    std::string& buffer() { return buf_; }

    void flush()
    {
        if (sink_ && !buf_.empty()) {
            sink_(buf_.data(), buf_.size());
            buf_.clear();
        }
    }

    void code(int c)
    {
        char tmp[16];
        auto r = std::to_chars(tmp, tmp + sizeof tmp, c);
        const auto n = static_cast<std::size_t>(r.ptr - tmp);
        if (n < 3) buf_.append(3 - n, ' ');
        buf_.append(tmp, n);
        buf_ += '\n';
    }

    void str(int c, std::string_view s)
    {
        code(c);
        if (!utf8_ && !ascii(s)) {
            put_text(encode_text(s, codepage_));
        } else {
            put_text(s);
        }
        end_line();
    }

    void integer(int c, std::int64_t v)
    {
        code(c);
        char tmp[24];
        auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        buf_.append(tmp, r.ptr);
        end_line();
    }

    void real(int c, double v)
    {
        code(c);
        char tmp[40];
        if (!std::isfinite(v)) v = 0.0;
        auto r = std::to_chars(tmp, tmp + sizeof tmp, v);
        buf_.append(tmp, r.ptr);
        // "1.0" rather than "1", as DXF writers commonly print reals.
        if (std::memchr(tmp, '.', static_cast<std::size_t>(r.ptr - tmp)) == nullptr &&
            std::memchr(tmp, 'e', static_cast<std::size_t>(r.ptr - tmp)) == nullptr)
            buf_ += ".0";
        end_line();
    }

    void handle(int c, Handle h)
    {
        code(c);
        char tmp[24];
        auto r = std::to_chars(tmp, tmp + sizeof tmp, h, 16);
        for (char* p = tmp; p != r.ptr; ++p)
            if (*p >= 'a' && *p <= 'f') *p = static_cast<char>(*p - 'a' + 'A');
        buf_.append(tmp, r.ptr);
        end_line();
    }

    void tag(const Tag& t)
    {
        switch (t.kind()) {
        case Kind::String: str(t.code, t.text()); break;
        case Kind::Real: real(t.code, t.real); break;
        case Kind::Integer: integer(t.code, t.integer); break;
        }
    }

    bool utf8_ = true;
    std::string codepage_;

private:
    static constexpr std::size_t kChunk = 1 << 20;

    static bool ascii(std::string_view s)
    {
        for (char ch : s)
            if (static_cast<unsigned char>(ch) >= 0x80) return false;
        return true;
    }

    // A line break inside a value would end the tag: control characters are written with the
    // DXF caret notation (^J for a line feed, "^ " for a caret).
    void put_text(std::string_view s)
    {
        std::size_t from = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const unsigned char ch = static_cast<unsigned char>(s[i]);
            if (ch >= 0x20 && ch != '^') continue;
            buf_.append(s.data() + from, i - from);
            buf_ += '^';
            buf_ += ch == '^' ? ' ' : static_cast<char>(ch + 64);
            from = i + 1;
        }
        buf_.append(s.data() + from, s.size() - from);
    }

    void end_line()
    {
        buf_ += '\n';
        if (sink_ && buf_.size() >= kChunk) flush();
    }

    std::function<void(const char*, std::size_t)> sink_;
    std::string buf_;
};

bool writable_version(std::string_view v)
{
    return v == R2000 || v == R2004 || v == R2007 || v == R2010 || v == R2013 || v == R2018;
}

// Index of the first tag after the leading 102 groups.
std::size_t lead_end(const std::vector<Tag>& tags)
{
    std::size_t i = 0;
    while (i < tags.size() && tags[i].code == 102 && !tags[i].text().empty() && tags[i].text().front() == '{') {
        ++i;
        while (i < tags.size() && !(tags[i].code == 102 && tags[i].text() == "}")) ++i;
        if (i < tags.size()) ++i;
    }
    return i;
}

void write_entity(Out& o, const Entity& e)
{
    o.str(0, e.type());
    o.handle(e.type() == "DIMSTYLE" ? 105 : 5, e.handle());
    const auto& tags = e.tags();
    const std::size_t lead = lead_end(tags);
    for (std::size_t i = 0; i < lead; ++i) o.tag(tags[i]);
    o.handle(330, e.owner());
    for (std::size_t i = lead; i < tags.size(); ++i) o.tag(tags[i]);
    for (const Entity* c : e.children()) write_entity(o, *c);
    if (const Entity* s = e.seqend()) write_entity(o, *s);
}

void begin_section(Out& o, std::string_view name)
{
    o.str(0, "SECTION");
    o.str(2, name);
}

void end_section(Out& o) { o.str(0, "ENDSEC"); }

void write_header(Out& o, const Drawing& d)
{
    begin_section(o, "HEADER");
    for (const HeaderVar& v : d.header().vars()) {
        o.str(9, v.name);
        for (const Tag& t : v.tags) o.tag(t);
    }
    end_section(o);
}

void write_classes(Out& o, const Drawing& d)
{
    begin_section(o, "CLASSES");
    for (const auto& c : d.classes) {
        o.str(0, "CLASS");
        for (const Tag& t : c) o.tag(t);
    }
    end_section(o);
}

void write_tables(Out& o, const Drawing& d)
{
    begin_section(o, "TABLES");
    for (const auto& t : d.tables()) {
        const Entity* head = t->head();
        o.str(0, "TABLE");
        o.str(2, t->name());
        const auto& tags = head->tags();
        const std::size_t lead = lead_end(tags);
        o.handle(5, head->handle());
        for (std::size_t i = 0; i < lead; ++i) o.tag(tags[i]);
        o.handle(330, head->owner());
        for (std::size_t i = lead; i < tags.size(); ++i)
            if (tags[i].code != 2) o.tag(tags[i]);
        for (const Entity* r : t->records())
            if (r->alive()) write_entity(o, *r);
        o.str(0, "ENDTAB");
    }
    end_section(o);
}

void write_blocks(Out& o, const Drawing& d)
{
    begin_section(o, "BLOCKS");
    for (const auto& l : d.blocks()) {
        write_entity(o, *l->block);
        // Model space and the active paper space keep their content in ENTITIES.
        if (!l->is_modelspace() && l.get() != d.paperspace())
            for (const Entity* e : l->entities()) write_entity(o, *e);
        write_entity(o, *l->endblk);
    }
    end_section(o);
}

void write_entities(Out& o, Drawing& d)
{
    begin_section(o, "ENTITIES");
    for (const Entity* e : d.modelspace().entities()) write_entity(o, *e);
    if (const Layout* p = d.paperspace())
        for (const Entity* e : p->entities()) write_entity(o, *e);
    end_section(o);
}

void write_objects(Out& o, const Drawing& d)
{
    begin_section(o, "OBJECTS");
    for (const Entity* e : d.objects())
        if (e->alive()) write_entity(o, *e);
    end_section(o);
}

void write_all(Drawing& d, Out& o)
{
    const std::string version = d.version();
    if (!writable_version(version))
        throw Error("Écriture impossible : version DXF non prise en charge (" + version + ")");
    ensure_structure(d);
    o.utf8_ = version >= R2007;
    o.codepage_ = d.codepage();
    write_header(o, d);
    write_classes(o, d);
    write_tables(o, d);
    write_blocks(o, d);
    write_entities(o, d);
    write_objects(o, d);
    if (!d.thumbnail.empty()) {
        begin_section(o, "THUMBNAILIMAGE");
        for (const Tag& t : d.thumbnail) o.tag(t);
        end_section(o);
    }
    for (const RawSection& s : d.extra_sections) {
        begin_section(o, s.name);
        for (const Tag& t : s.tags) o.tag(t);
        end_section(o);
    }
    o.str(0, "EOF");
    o.flush();
}

std::string system_reason(int err) { return std::strerror(err); }

}  // namespace

void write(Drawing& d, std::ostream& out)
{
    Out o([&](const char* p, std::size_t n) {
        out.write(p, static_cast<std::streamsize>(n));
        if (!out) throw Error("Écriture impossible : erreur du flux de sortie");
    });
    write_all(d, o);
    out.flush();
    if (!out) throw Error("Écriture impossible : erreur du flux de sortie");
}

std::string write_string(Drawing& d)
{
    Out o(nullptr);
    write_all(d, o);
    return std::move(o.buffer());
}

void save(Drawing& d, const std::string& path)
{
    const std::string version = d.version();
    if (!writable_version(version))
        throw Error("Écriture impossible : version DXF non prise en charge (" + version + ")");

    const auto slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string tmp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "." +
                      path.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    const int fd = ::mkstemp(name.data());
    if (fd < 0) throw Error("Écriture impossible : " + path + " (" + system_reason(errno) + ")");
    tmp.assign(name.data());

    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(tmp.c_str());
        throw Error("Écriture impossible : " + path + " (" + system_reason(err) + ")");
    };

    // The new file gets the permissions of the one it replaces, or the usual ones for a new file.
    struct stat st {};
    mode_t mode;
    if (::stat(path.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0) fail(errno);

    try {
        Out o([&](const char* p, std::size_t n) {
            while (n > 0) {
                const ssize_t w = ::write(fd, p, n);
                if (w < 0) {
                    if (errno == EINTR) continue;
                    throw Error(system_reason(errno));
                }
                p += w;
                n -= static_cast<std::size_t>(w);
            }
        });
        write_all(d, o);
    } catch (const Error& e) {
        ::close(fd);
        ::unlink(tmp.c_str());
        throw Error("Écriture impossible : " + path + " (" + e.reason() + ")");
    } catch (...) {
        ::close(fd);
        ::unlink(tmp.c_str());
        throw;
    }
    if (::fsync(fd) != 0) fail(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        throw Error("Écriture impossible : " + path + " (" + system_reason(err) + ")");
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        throw Error("Écriture impossible : " + path + " (" + system_reason(err) + ")");
    }
    // Makes the rename itself durable.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

}  // namespace dxf
