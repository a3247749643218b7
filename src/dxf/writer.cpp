/*
 * Serializes a Drawing to ASCII DXF and delivers it to a stream, a string or a file. write_all
 * picks the target version and completes a clone when the drawing lacks structure. write_complete
 * then emits HEADER, CLASSES, TABLES, BLOCKS, ENTITIES, OBJECTS, an optional thumbnail, the extra
 * raw sections and EOF. All text passes through Out, which formats each tag into a 1 MiB buffer
 * and hands full buffers to a sink callback. save points that sink at replace_file, which writes a
 * temporary file beside the target, syncs it and renames it over the target.
 */
#include "writer.h"

#include "encoding.h"
#include "structure.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dxf {

namespace {

// Buffered output of tags into a fixed buffer handed to `sink` when full: no allocation per tag.
class Out {
public:
    // The buffer is allocated once, with p_ as the cursor and end_ as its limit. Every tag starts
    // with code(), which guarantees kTagRoom free bytes, so numeric writes need no bounds check of
    // their own.
    explicit Out(std::function<void(const char*, std::size_t)> sink)
        : sink_(std::move(sink)), buf_(new char[kSize]), p_(buf_.get()), end_(buf_.get() + kSize)
    {
    }

    // Only the used part goes to the sink, and an empty buffer is not passed on. The sink may
    // throw, as the stream sink of write does.
    void flush()
    {
        if (p_ != buf_.get()) sink_(buf_.get(), static_cast<std::size_t>(p_ - buf_.get()));
        p_ = buf_.get();
    }

    void str(int c, std::string_view s)
    {
        code(c);
        // Before R2007 (utf8_ false), non-ASCII text is re-encoded to the drawing's code page.
        // Pure ASCII is written as is, with no conversion.
        if (!utf8_ && !ascii(s)) put_text(encode_text(s, codepage_));
        else put_text(s);
        *p_++ = '\n';
    }

    void integer(int c, std::int64_t v)
    {
        code(c);
        // 24 bytes hold the 20 characters of any int64 including its sign, inside the room that
        // code() reserved.
        p_ = std::to_chars(p_, p_ + 24, v).ptr;
        *p_++ = '\n';
    }

    void real(int c, double v)
    {
        code(c);
        // NaN and infinities are written as 0.
        if (!std::isfinite(v)) v = 0.0;
        char* const start = p_;
        p_ = std::to_chars(p_, p_ + 40, v).ptr;
        // "1.0" rather than "1", as DXF writers commonly print reals.
        bool plain = true;
        for (const char* q = start; q != p_; ++q)
            if (*q == '.' || *q == 'e') plain = false;
        // For example, 1.0 prints as "1" and becomes "1.0", while "0.5" and "1e+20" already
        // contain '.' or 'e' and are left alone.
        if (plain) {
            *p_++ = '.';
            *p_++ = '0';
        }
        *p_++ = '\n';
    }

    // Same upper-case hex as handle_to_string, but written in place without a temporary string.
    void handle(int c, Handle h)
    {
        code(c);
        char* const start = p_;
        p_ = std::to_chars(p_, p_ + 24, h, 16).ptr;
        for (char* q = start; q != p_; ++q)
            if (*q >= 'a' && *q <= 'f') *q = static_cast<char>(*q - 'a' + 'A');
        *p_++ = '\n';
    }

    void tag(const Tag& t)
    {
        // The kind comes from the group code, not from stored state. Strings go through str, so
        // escaping and code-page conversion apply.
        switch (t.kind()) {
        case Kind::String: str(t.code, t.text()); break;
        case Kind::Real: real(t.code, t.real); break;
        case Kind::Integer: integer(t.code, t.integer); break;
        }
    }

    bool utf8_ = true;
    std::string codepage_;
    const Progress* progress = nullptr;

private:
    static constexpr std::size_t kSize = 1 << 20;
    // Enough for a code line plus up to 40 characters of a real, its added ".0" and the line end.
    static constexpr std::size_t kTagRoom = 128;   // a group code line and any number line

    // Starts a tag: room for the code and a number, and the right-aligned code.
    void code(int c)
    {
        if (static_cast<std::size_t>(end_ - p_) < kTagRoom) flush();
        char tmp[16];
        const auto n = static_cast<std::size_t>(std::to_chars(tmp, tmp + sizeof tmp, c).ptr - tmp);
        // Codes are right-aligned to three columns: 0 becomes "  0" and 330 stays "330". Longer
        // codes such as 1071 take their own width.
        for (std::size_t i = n; i < 3; ++i) *p_++ = ' ';
        std::memcpy(p_, tmp, n);
        p_ += n;
        *p_++ = '\n';
    }

    static bool ascii(std::string_view s)
    {
        for (char ch : s)
            if (static_cast<unsigned char>(ch) >= 0x80) return false;
        return true;
    }

    void put(const char* s, std::size_t n)
    {
        while (n > 0) {
            // Keeps room for the line end that follows.
            const std::size_t room = static_cast<std::size_t>(end_ - p_) - 2;
            const std::size_t k = std::min(n, room);
            std::memcpy(p_, s, k);
            p_ += k;
            s += k;
            n -= k;
            // The buffer is flushed only while more remains, so the last chunk stays buffered next
            // to its line end.
            if (n > 0) flush();
        }
    }

    // A line break inside a value would end the tag: control characters are written with the
    // DXF caret notation (^J for a line feed, "^ " for a caret).
    void put_text(std::string_view s)
    {
        std::size_t from = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const unsigned char ch = static_cast<unsigned char>(s[i]);
            if (ch >= 0x20 && ch != '^') continue;
            put(s.data() + from, i - from);
            // ch + 64 turns a control byte into its caret letter: 0x0A (10) becomes 'J' (74), and
            // 0x0D becomes 'M'.
            const char esc[2] = {'^', ch == '^' ? ' ' : static_cast<char>(ch + 64)};
            put(esc, 2);
            from = i + 1;
        }
        // The run after the last escaped character, or the whole string when none was escaped.
        put(s.data() + from, s.size() - from);
    }

    std::function<void(const char*, std::size_t)> sink_;
    std::unique_ptr<char[]> buf_;
    char* p_;
    char* end_;
};

bool writable_version(std::string_view v)
{
    // Only R2000 through R2018 are accepted, so R12 drawings cannot be written.
    return v == R2000 || v == R2004 || v == R2007 || v == R2010 || v == R2013 || v == R2018;
}

// Writes the type, the handle, the tags that come before the owner position given by
// leading_groups_end, the owner as 330, and the remaining tags. Children and then a SEQEND follow
// recursively right after their parent.
void write_entity(Out& o, const Entity& e)
{
    o.str(0, e.type());
    // DIMSTYLE records carry their handle under group 105 instead of 5.
    o.handle(e.type() == "DIMSTYLE" ? 105 : 5, e.handle());
    const auto& tags = e.tags();
    const std::size_t lead = leading_groups_end(tags);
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

// $ACADVER first; the seed above every handle the drawing holds now, whatever the header says.
void write_header(Out& o, const Drawing& d, std::string_view version)
{
    begin_section(o, "HEADER");
    // Any stored $ACADVER is skipped below, so the file states only the target version.
    o.str(9, "$ACADVER");
    o.str(1, version);
    bool seed = false;
    for (const HeaderVar& v : d.header().vars()) {
        if (iequals(v.name, "$ACADVER")) continue;
        o.str(9, v.name);
        if (iequals(v.name, "$HANDSEED")) {
            // The stored seed is replaced by the next free handle, which stays above handles added
            // since reading.
            o.handle(5, d.peek_next_handle());
            seed = true;
            continue;
        }
        for (const Tag& t : v.tags) o.tag(t);
    }
    // A header without $HANDSEED still gets one, appended at the end.
    if (!seed) {
        o.str(9, "$HANDSEED");
        o.handle(5, d.peek_next_handle());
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
        const std::size_t lead = leading_groups_end(tags);
        o.handle(5, head->handle());
        for (std::size_t i = 0; i < lead; ++i) o.tag(tags[i]);
        o.handle(330, head->owner());
        // The record counts are the table's as it is now.
        const auto& records = t->records();
        // Deleted records stay in records() but are not written, so the count is recomputed. For
        // example, 5 records with one deleted give 4.
        const auto count = std::count_if(records.begin(), records.end(), [](const Entity* r) { return r->alive(); });
        std::string_view subclass;
        for (std::size_t i = lead; i < tags.size(); ++i) {
            const Tag& tag = tags[i];
            if (tag.code == 100) subclass = tag.text();
            // These groups hold the record count in their subclass and are replaced by the live
            // count. Group 2 is dropped because the name was already written above.
            if ((tag.code == 70 && subclass == "AcDbSymbolTable") || (tag.code == 71 && subclass == "AcDbDimStyleTable"))
                o.integer(tag.code, count);
            else if (tag.code != 2)
                o.tag(tag);
        }
        for (const Entity* r : records)
            if (r->alive()) write_entity(o, *r);
        o.str(0, "ENDTAB");
    }
    end_section(o);
}

void write_blocks(Out& o, const Drawing& d)
{
    begin_section(o, "BLOCKS");
    for (const auto& l : d.blocks()) {
        // BLOCK and ENDBLK are always written, even for model space and paper space, whose
        // entities go to ENTITIES instead.
        write_entity(o, *l->block);
        // Model space and the active paper space keep their content in ENTITIES.
        if (!l->is_modelspace() && l.get() != d.paperspace())
            for (const Entity* e : l->entities()) write_entity(o, *e);
        write_entity(o, *l->endblk);
    }
    end_section(o);
}

void write_entities(Out& o, const Drawing& d)
{
    begin_section(o, "ENTITIES");
    const Layout* modelspace = d.block("*Model_Space");
    assert(modelspace);
    const auto& model = modelspace->entities();
    std::size_t i = 0;
    for (const Entity* e : model) {
        // Progress is reported every 16384 entities, when the low 14 bits of i are zero, as a
        // fraction of model space alone.
        if (o.progress && (++i & 0x3FFF) == 0) (*o.progress)(static_cast<double>(i) / static_cast<double>(model.size()));
        write_entity(o, *e);
    }
    if (const Layout* p = d.paperspace())
        for (const Entity* e : p->entities()) write_entity(o, *e);
    end_section(o);
}

void write_objects(Out& o, const Drawing& d)
{
    begin_section(o, "OBJECTS");
    // Deleted objects are skipped, as are dead table records.
    for (const Entity* e : d.objects())
        if (e->alive()) write_entity(o, *e);
    end_section(o);
}

// The version to write; dxf::Error when it is not one the writer knows.
std::string target_version(const Drawing& d, const WriteOptions& options)
{
    // An empty option keeps the drawing's own version.
    std::string version = options.version.empty() ? d.version() : options.version;
    if (!writable_version(version))
        throw Error("Écriture impossible : version DXF non prise en charge (" + version + ")");
    return version;
}

void write_complete(const Drawing& d, Out& o, std::string_view version)
{
    // Plain string comparison works because every code is "AC" followed by four digits. "AC1021"
    // and later are written as UTF-8.
    o.utf8_ = version >= R2007;
    o.codepage_ = d.codepage();
    write_header(o, d, version);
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

void write_all(const Drawing& d, Out& o, const WriteOptions& options)
{
    const std::string version = target_version(d, options);
    if (options.progress) o.progress = &options.progress;
    // A drawing with full structure is written directly. Otherwise a clone set to the target
    // version is completed, and the const caller's drawing is left as it was.
    if (has_structure(d)) {
        write_complete(d, o, version);
        return;
    }
    auto copy = d.clone();
    copy->set_version(version);
    ensure_structure(*copy);
    assert(has_structure(*copy));
    write_complete(*copy, o, version);
}

std::string system_reason(int err)
{
    // Common errno values map to short French phrases. Any other value falls back to its number
    // and the strerror text.
    switch (err) {
    case EACCES:
    case EPERM: return "accès refusé";
    case ENOENT: return "dossier introuvable";
    case ENOSPC: return "disque plein";
    case EDQUOT: return "quota disque dépassé";
    case EROFS: return "support en lecture seule";
    case EFBIG: return "fichier trop grand";
    case EISDIR: return "c'est un dossier";
    case ENOTDIR: return "chemin invalide";
    case EIO: return "erreur d'entrée-sortie";
    default: return "erreur système " + std::to_string(err) + " : " + std::strerror(err);
    }
}

}  // namespace

void write(const Drawing& d, std::ostream& out, const WriteOptions& options)
{
    // The first failed stream write throws and stops the output midway. The check after flush
    // catches a failure in flushing.
    Out o([&](const char* p, std::size_t n) {
        out.write(p, static_cast<std::streamsize>(n));
        if (!out) throw Error("Écriture impossible : erreur du flux de sortie");
    });
    write_all(d, o, options);
    out.flush();
    if (!out) throw Error("Écriture impossible : erreur du flux de sortie");
}

std::string write_string(const Drawing& d, const WriteOptions& options)
{
    // Reserved from a typical object's size: growing through every doubling costs more than the writing.
    std::string out;
    // For example, 10,000 entities reserve 65,536 + 1,600,000 = 1,665,536 bytes.
    out.reserve(64 * 1024 + d.entity_count() * 160);
    Out o([&](const char* p, std::size_t n) { out.append(p, n); });
    write_all(d, o, options);
    return out;
}

void save(const Drawing& d, const std::string& path, const WriteOptions& options)
{
    // Checking here means an unsupported version throws before any temporary file exists.
    // write_all checks again.
    target_version(d, options);   // refused before the former file is touched
    replace_file(
        path,
        [&](const Sink& sink) {
            Out o(sink);
            write_all(d, o, options);
        },
        options.private_file);
}

void replace_file(const std::string& shown_path, const std::function<void(const Sink&)>& produce, bool private_file)
{
    // Through a symbolic link the file it points at is replaced, and the link stays.
    std::string path = shown_path;
    struct stat lst {};
    // lstat inspects the link itself rather than its target.
    const bool link = ::lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
    if (link && private_file)
        throw Error("Écriture impossible : " + shown_path + " (un lien symbolique occupe sa place)");
    if (link)
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            path = real;
            std::free(real);
        }

    const auto slash = path.find_last_of('/');
    // dir is used only to fsync the directory after the rename: "a.dxf" gives "." and "/a.dxf"
    // gives "/".
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    // The temporary file sits in the target's directory, so the rename stays on one file system.
    // For example, "out/a.dxf" gives "out/.a.dxf.XXXXXX".
    std::string tmp = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "." +
                      path.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
    std::vector<char> name(tmp.begin(), tmp.end());
    name.push_back('\0');
    // mkstemp fills in the XXXXXX of a writable buffer and creates the file exclusively.
    const int fd = ::mkstemp(name.data());
    if (fd < 0) throw Error("Écriture impossible : " + shown_path + " (" + system_reason(errno) + ")");
    tmp.assign(name.data());

    auto fail = [&](int err) {
        ::close(fd);
        ::unlink(tmp.c_str());
        throw Error("Écriture impossible : " + shown_path + " (" + system_reason(err) + ")");
    };

    // The new file gets the permissions of the one it replaces, or the usual ones for a new file.
    struct stat st {};
    mode_t mode;
    if (private_file) {
        mode = 0600;
    } else if (::stat(path.c_str(), &st) == 0) {
        // An existing 0644 file keeps 0644, including any special bits.
        mode = st.st_mode & 07777;
    } else {
        // umask can only be read by setting it, so it is reset at once. With umask 022 the mode
        // becomes 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0) fail(errno);

    try {
        // Partial writes loop until every byte is out, and EINTR retries. Errors raised here carry
        // only the reason, and the catch below adds the path.
        produce([&](const char* p, std::size_t n) {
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
    } catch (const Error& e) {
        ::close(fd);
        ::unlink(tmp.c_str());
        throw Error("Écriture impossible : " + shown_path + " (" + e.reason() + ")");
    } catch (...) {
        ::close(fd);
        ::unlink(tmp.c_str());
        // Any other exception is rethrown unchanged, after the temporary file is removed.
        throw;
    }
    // The data is synced before the rename, so the name never points at unwritten content.
    if (::fsync(fd) != 0) fail(errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        throw Error("Écriture impossible : " + shown_path + " (" + system_reason(err) + ")");
    }
    // rename replaces the target in one step, and on failure the former file is left as it was.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        throw Error("Écriture impossible : " + shown_path + " (" + system_reason(err) + ")");
    }
    // Makes the rename itself durable.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

}  // namespace dxf
