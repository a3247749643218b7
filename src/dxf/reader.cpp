/*
 * Turns the bytes of a DXF file, text or binary, into a Drawing. read_file maps the file into
 * memory, or reads it in 64 KiB chunks when mapping is not possible, and hands the bytes to
 * read_buffer. read_buffer rejects DWG input, runs a Reader and, when asked, completes the
 * drawing's structure. Reader pulls one token at a time through advance() and dispatches each
 * SECTION by its name. The header is handled first because it sets the code page for decoding
 * later strings and the handle seed. Block records found in TABLES are kept by upper-case name, so
 * the BLOCK definitions read later can be tied to them.
 */
#include "reader.h"

#include "encoding.h"
#include "structure.h"
#include "token_source.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <unordered_map>

namespace dxf {

namespace {

// Handles above this are not believed: they would leave no room for new ones.
constexpr Handle kMaxHandle = Handle(1) << 60;

// Strips spaces, tabs and carriage returns, so a CR left by a CRLF line end does not stay in a
// name or keyword.
std::string_view trim(std::string_view s) noexcept
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// Only ASCII a–z count. read_entity uses this to skip upper-casing type names that are already
// upper case.
bool has_lower(std::string_view s) noexcept
{
    for (char c : s)
        if (c >= 'a' && c <= 'z') return true;
    return false;
}

// A handle at or above 2^60, or one that does not parse, comes back as 0.
Handle parse_handle(std::string_view s) noexcept
{
    const Handle h = handle_from_string(s);
    return h < kMaxHandle ? h : 0;
}

// The layout names every reader expects, whatever the case the writer used.
std::string layout_name(std::string_view name)
{
    // Example: "*MODEL_SPACE" becomes "*Model_Space", and "*PAPER_SPACE0" becomes "*Paper_Space0";
    // the suffix after the 12 characters of the prefix is kept as written.
    if (iequals(name, "*Model_Space")) return "*Model_Space";
    if (name.size() >= 12 && iequals(name.substr(0, 12), "*Paper_Space"))
        return "*Paper_Space" + std::string(name.substr(12));
    return std::string(name);
}

// A single-pass parser: run() is called once and moves the drawing out. owner_, space_ and
// attribs_flag_ are overwritten by each read_entity call, so callers must read them before the
// next entity is read.
class Reader {
public:
    // Example: a 10 000 000-byte ASCII file reserves room for 100 000 entities, or about 142 857
    // if the file is binary.
    Reader(std::string_view data, const Progress& progress)
        : tok_(data), d_(std::make_unique<Drawing>()), progress_(progress)
    {
        // An entity takes at least ~100 bytes of ASCII (~70 binary); growing the handle index
        // step by step would rehash it a dozen times on a large file.
        d_->reserve_entities(data.size() / (tok_.binary() ? 70 : 100));
    }

    // Tokens outside any SECTION are skipped one at a time. Reading stops at EOF or at the end of
    // the tokens. It throws when there is no token at all or no SECTION anywhere.
    std::unique_ptr<Drawing> run()
    {
        advance();
        if (!have_) throw Error("Fichier DXF vide");
        bool any_section = false;
        while (have_ && !at("EOF")) {
            if (!at("SECTION")) {
                advance();
                continue;
            }
            any_section = true;
            advance();
            std::string name;
            if (have_ && t_.code == 2) {
                name = std::string(trim(t_.str));
                advance();
            }
            // Section names match whatever their case. read_raw gets the name as written, not the
            // upper-case copy.
            const std::string upper = to_upper(name);
            // read_header calls configure() itself, so a later HEADER section also resets the code
            // page and the handle seed.
            if (upper == "HEADER") {
                read_header();
                continue;
            }
            // Runs before the first section that is not HEADER, so a file with no header still
            // gets the default code page.
            if (!configured_) configure();
            if (upper == "CLASSES") read_classes();
            else if (upper == "TABLES") read_tables();
            else if (upper == "BLOCKS") read_blocks();
            else if (upper == "ENTITIES") read_entities();
            else if (upper == "OBJECTS") read_objects();
            else if (upper == "THUMBNAILIMAGE") read_thumbnail();
            else read_raw(name);
        }
        if (!any_section) throw Error("Ce fichier n'est pas un fichier DXF : aucune section", tok_.where(), tok_.binary());
        // The index is rebuilt once at the end, after every layout the sections added.
        d_->reindex_layouts();
        return std::move(d_);
    }

private:
    // have_ turns false once the tokenizer runs out. Every check of t_ is guarded by have_.
    bool advance() { return have_ = tok_.next(t_); }
    // A keyword is a group 0 tag, compared after trimming and without regard to case.
    bool at(std::string_view word) const { return have_ && t_.code == 0 && iequals(trim(t_.str), word); }
    // At the end of the current section: ENDSEC (consumed), or a missing ENDSEC.
    bool section_done()
    {
        if (!have_) return true;
        if (t_.code != 0) return false;
        if (at("ENDSEC")) {
            advance();
            return true;
        }
        return at("SECTION") || at("EOF");
    }
    // Skips an object the section does not expect, up to the next code 0.
    void skip_object()
    {
        // Leaves the position on the next code 0 tag, or at the end of the input.
        while (advance() && t_.code != 0) {}
    }

    // Only strings that contain a byte ≥ 0x80 or a backslash go through decode_text with the
    // current code page; plain ASCII is interned as it is.
    std::string_view text(std::string_view raw)
    {
        for (char c : raw)
            if (static_cast<unsigned char>(c) >= 0x80 || c == '\\') return d_->intern(decode_text(raw, codepage_));
        return d_->intern(raw);
    }

    Tag make_tag()
    {
        switch (t_.kind) {
        case Kind::Real: return Tag::make_real(t_.code, t_.real);
        case Kind::Integer: return Tag::make_int(t_.code, t_.integer);
        default: return Tag::make_str(t_.code, text(t_.str));
        }
    }

    // The code page is known once the header is read; until then strings that need decoding
    // keep their raw bytes, which live as long as the input.
    void read_header()
    {
        auto& vars = d_->header().vars();
        // Pairs of (variable index, tag index) whose decoding waits until configure() has run.
        // They are indices rather than pointers because both vectors keep growing.
        std::vector<std::pair<std::size_t, std::size_t>> pending;
        while (have_ && t_.code != 0) {
            // Code 9 starts a new variable. The indices of $ACADVER, $DWGCODEPAGE and $HANDSEED
            // are noted for configure(). Value tags that come before the first code 9 are dropped.
            if (t_.code == 9) {
                vars.push_back({std::string(trim(t_.str)), {}});
                const std::string& name = vars.back().name;
                if (iequals(name, "$ACADVER")) acadver_ = vars.size() - 1;
                else if (iequals(name, "$DWGCODEPAGE")) dwgcodepage_ = vars.size() - 1;
                else if (iequals(name, "$HANDSEED")) handseed_ = vars.size() - 1;
            } else if (!vars.empty()) {
                auto& tags = vars.back().tags;
                // Only stable strings are stored raw to be decoded later. Any other string is
                // decoded now by make_tag, with the code page known so far.
                if (t_.kind == Kind::String && t_.stable && needs_decoding(t_.str)) {
                    tags.push_back(Tag::make_str(t_.code, t_.str));
                    pending.emplace_back(vars.size() - 1, tags.size() - 1);
                } else {
                    tags.push_back(make_tag());
                }
            }
            advance();
        }
        // A header without ENDSEC ends at any group 0 tag.
        if (at("ENDSEC")) advance();
        configure();
        // Runs after configure(), so these strings are decoded with the file's own code page.
        for (auto [v, i] : pending) {
            Tag& tag = vars[v].tags[i];
            tag = Tag::make_str(tag.code, text(tag.text()));
        }
    }

    static bool needs_decoding(std::string_view s) noexcept
    {
        for (char c : s)
            if (static_cast<unsigned char>(c) >= 0x80 || c == '\\') return true;
        return false;
    }

    // The first string of a header variable met so far (by index: a lookup by name would be
    // linear, and a file may repeat its HEADER section).
    std::string_view header_str(std::size_t index, std::string_view fallback) const
    {
        const auto& vars = d_->header().vars();
        if (index >= vars.size() || vars[index].tags.empty() || vars[index].tags[0].kind() != Kind::String)
            return fallback;
        return trim(vars[index].tags[0].text());
    }

    // Example: $ACADVER "AC1021" gives "1021" ≥ "1021", so the code page is UTF-8 whatever
    // $DWGCODEPAGE says. "AC1018" compares lower and takes $DWGCODEPAGE, or ANSI_1252 when that
    // variable is absent. Comparing four digits as strings works here because the lengths are
    // equal.
    void configure()
    {
        configured_ = true;
        const std::string_view version = header_str(acadver_, "");
        if (version.size() == 6 && (version[0] == 'A' || version[0] == 'a') && version.substr(2) >= "1021")
            codepage_ = "UTF-8";
        else
            codepage_ = std::string(header_str(dwgcodepage_, "ANSI_1252"));
        // A missing, unparsable or oversized seed gives 0 from parse_handle and reserves nothing.
        const Handle seed = parse_handle(header_str(handseed_, ""));
        if (seed > 0) d_->reserve_handles_above(seed - 1);
    }

    // Reads the object at the current "0 TYPE" tag up to the next code 0. The handle and the
    // owner go to their fields (the owner in owner_ for the caller to use).
    Entity* read_entity()
    {
        // `upper` owns the upper-case copy that `type` then views, so it must live as long as
        // `type`.
        std::string_view type = trim(t_.str);
        std::string upper;
        if (has_lower(type)) {
            upper = to_upper(type);
            type = upper;
        }
        // A DIMSTYLE record keeps its handle in group 105 because its group 5 holds something else
        // (an arrow block name in R12 files, see upgrade_dimstyle).
        const int handle_code = (type == "DIMSTYLE") ? 105 : 5;
        Handle handle = 0;
        bool have_handle = false, have_owner = false, in_group = false, seen_marker = false, in_xdata = false;
        owner_ = 0;
        space_ = 0;
        attribs_flag_ = 0;
        scratch_.clear();
        // The handle comes from the first matching tag, and the owner from the first 330 before
        // any subclass marker. Both are taken only outside 102 groups and extended data, and
        // neither is kept among the tags. Every other tag is kept in file order, including the 67
        // and 66 tags that are also noted.
        while (advance() && t_.code != 0) {
            const int c = t_.code;
            if (!in_xdata) {
                if (c == 1001) {
                    in_xdata = true;
                } else if (c == 102) {
                    const std::string_view s = trim(t_.str);
                    // A 102 tag that starts with "{" opens an application group; any other 102 tag
                    // closes it.
                    in_group = !s.empty() && s.front() == '{';
                } else if (!in_group) {
                    if (c == handle_code && !have_handle) {
                        handle = parse_handle(t_.str);
                        have_handle = true;
                        continue;
                    }
                    // A 330 that comes after a subclass marker is a reference, not the owner.
                    if (c == 330 && !seen_marker && !have_owner) {
                        owner_ = parse_handle(t_.str);
                        have_owner = true;
                        continue;
                    }
                    if (c == 100) seen_marker = true;
                    else if (c == 67) space_ = t_.integer;
                    else if (c == 66) attribs_flag_ = t_.integer;
                }
            }
            scratch_.push_back(make_tag());
        }
        // scratch_ is reused for every entity to avoid allocating a vector each time; its tags are
        // copied into the new entity.
        Entity* e = d_->new_entity_with_handle(type, handle);
        e->tags().assign(scratch_.begin(), scratch_.end());
        return e;
    }

    // For table heads, records and objects, which sit in no layout: the owner read from the file
    // is stored on the entity.
    Entity* read_owned()
    {
        Entity* e = read_entity();
        e->set_owner(owner_);
        return e;
    }

    // Creates a space layout on demand when BLOCKS did not define it. The index is rebuilt at once
    // so that d_->block(name) finds the new layout.
    Layout* layout_named(std::string_view name)
    {
        if (Layout* l = d_->block(name)) return l;
        Layout* l = d_->add_layout(std::string(name));
        l->block_record = record_for(name);
        d_->reindex_layouts();
        return l;
    }

    // The lookup ignores case through the upper-case key. It gives null when no BLOCK_RECORD of
    // that name has been read yet.
    Entity* record_for(std::string_view name) const
    {
        auto it = records_.find(to_upper(name));
        return it == records_.end() ? nullptr : it->second;
    }

    // A graphical entity with the VERTEX or ATTRIB entities and the SEQEND that follow it,
    // attached to `into`, or to model or paper space by its group 67 when `into` is null.
    void read_graphic(Layout* into)
    {
        // Reports progress every 16 384 graphic entities, when the low 14 bits of the counter are
        // zero.
        if (progress_ && (++graphics_ & 0x3FFF) == 0) progress_(tok_.done());
        Entity* e = read_entity();
        // A null `into` means the ENTITIES section: group 67 = 1 sends the entity to paper space
        // and any other value to model space. Both layouts are cached after the first use.
        Layout* l = into;
        if (!l) {
            if (space_ == 1) {
                if (!paperspace_) paperspace_ = layout_named("*Paper_Space");
                l = paperspace_;
            } else {
                if (!modelspace_) modelspace_ = layout_named("*Model_Space");
                l = modelspace_;
            }
        }
        l->attach(e);
        std::string_view child;
        // Children are read only after a POLYLINE (VERTEX) or an INSERT (ATTRIB). An INSERT takes
        // them when its group 66 is 1 or when an ATTRIB follows straight after it anyway.
        if (e->type() == "POLYLINE") child = "VERTEX";
        else if (e->type() == "INSERT" && (attribs_flag_ == 1 || at("ATTRIB"))) child = "ATTRIB";
        else return;
        // Children and the SEQEND are owned by the parent's handle, whatever owner tags the file
        // gives them.
        while (at(child)) {
            Entity* c = read_entity();
            c->set_owner(e->handle());
            e->children().push_back(c);
        }
        if (at("SEQEND")) {
            Entity* s = read_entity();
            s->set_owner(e->handle());
            e->set_seqend(s);
        }
    }

    // The tags of each CLASS are kept as a plain list without an entity. Any other group 0 object
    // in the section is skipped.
    void read_classes()
    {
        while (!section_done()) {
            if (t_.code != 0) {
                advance();
            } else if (at("CLASS")) {
                std::vector<Tag> tags;
                while (advance() && t_.code != 0) tags.push_back(make_tag());
                d_->classes.push_back(std::move(tags));
            } else {
                skip_object();
            }
        }
    }

    // The TABLE tag becomes the table's head entity, named by its group 2. Records are read until
    // ENDTAB or any keyword that ends a table, so a missing ENDTAB is tolerated.
    void read_tables()
    {
        while (!section_done()) {
            if (t_.code != 0) {
                advance();
                continue;
            }
            if (!at("TABLE")) {
                skip_object();
                continue;
            }
            Entity* head = read_owned();
            const std::string name(trim(head->get_str(2).value_or("")));
            const bool block_records = iequals(name, "BLOCK_RECORD");
            auto table = std::make_unique<Table>(name, head);
            while (have_ && t_.code == 0 && !at("ENDTAB") && !at("TABLE") && !at("ENDSEC") && !at("SECTION") &&
                   !at("EOF")) {
                Entity* r = read_owned();
                table->records().push_back(r);
                // emplace keeps the first record when a name is repeated.
                if (block_records) records_.emplace(to_upper(trim(r->get_str(2).value_or(""))), r);
            }
            if (at("ENDTAB")) advance();
            d_->tables().push_back(std::move(table));
        }
    }

    // Each BLOCK becomes a layout named from group 2, or from group 3 when group 2 is missing or
    // blank, and normalized by layout_name. The entities up to ENDBLK are attached to it. endblk
    // stays unset when ENDBLK is missing.
    void read_blocks()
    {
        while (!section_done()) {
            if (t_.code != 0) {
                advance();
                continue;
            }
            if (!at("BLOCK")) {
                skip_object();
                continue;
            }
            Entity* block = read_owned();
            auto name = block->get_str(2);
            if (!name || trim(*name).empty()) name = block->get_str(3);
            Layout* l = d_->add_layout(layout_name(trim(name.value_or(""))));
            l->block = block;
            l->block_record = record_for(l->name());
            while (have_ && t_.code == 0 && !at("ENDBLK") && !at("BLOCK") && !at("ENDSEC") && !at("SECTION") &&
                   !at("EOF"))
                read_graphic(l);
            if (at("ENDBLK")) l->endblk = read_owned();
        }
    }

    void read_entities()
    {
        while (!section_done()) {
            // Stray tags that are not group 0 are skipped; each group 0 starts a graphic entity
            // placed by its group 67.
            if (t_.code != 0) advance();
            else read_graphic(nullptr);
        }
    }

    void read_objects()
    {
        while (!section_done()) {
            if (t_.code != 0) advance();
            else d_->objects().push_back(read_owned());
        }
    }

    // Every tag up to the end of the section is kept in order, group 0 tags included.
    void read_thumbnail()
    {
        while (!section_done()) {
            d_->thumbnail.push_back(make_tag());
            advance();
        }
    }

    // An unknown section is kept tag by tag under its name as written. It ends only at ENDSEC,
    // SECTION or EOF.
    void read_raw(const std::string& name)
    {
        RawSection raw{name, {}};
        while (have_ && !at("ENDSEC") && !at("SECTION") && !at("EOF")) {
            raw.tags.push_back(make_tag());
            advance();
        }
        if (at("ENDSEC")) advance();
        d_->extra_sections.push_back(std::move(raw));
    }

    TokenSource tok_;
    Token t_;
    bool have_ = false;
    std::unique_ptr<Drawing> d_;
    bool configured_ = false;
    std::string codepage_ = "ANSI_1252";
    std::vector<Tag> scratch_;
    Handle owner_ = 0;
    std::int64_t space_ = 0;
    std::int64_t attribs_flag_ = 0;
    std::unordered_map<std::string, Entity*> records_;
    std::size_t acadver_ = SIZE_MAX, dwgcodepage_ = SIZE_MAX, handseed_ = SIZE_MAX;
    Layout* modelspace_ = nullptr;
    Layout* paperspace_ = nullptr;
    const Progress& progress_;
    std::size_t graphics_ = 0;
};

// Turns common errno values into a message; any other value is shown as its number.
std::string open_failure(int err)
{
    switch (err) {
    case ENOENT: return "fichier introuvable";
    case EACCES: return "accès refusé";
    case EISDIR: return "c'est un dossier";
    default: return "erreur système " + std::to_string(err);
    }
}

// Closes the descriptor on every way out of read_file, including exceptions from read_buffer.
struct Fd {
    int fd;
    ~Fd() { ::close(fd); }
};

// Unmaps when read_file returns, after read_buffer has finished with the bytes.
struct Mapping {
    void* p;
    std::size_t n;
    ~Mapping() { ::munmap(p, n); }
};

}  // namespace

std::unique_ptr<Drawing> read_buffer(std::string_view data, const Progress& progress, Structure structure)
{
    // A buffer of at least 6 bytes that starts with "AC10" and is not binary DXF is rejected as a
    // DWG drawing.
    if (data.size() >= 6 && data.substr(0, 4) == "AC10" && !Tokenizer::is_binary(data))
        throw Error("Ce fichier est un dessin DWG, pas un fichier DXF");
    auto d = Reader(data, progress).run();
    if (structure == Structure::Complete) ensure_structure(*d);
    return d;
}

std::unique_ptr<Drawing> read_file(const std::string& path, const Progress& progress, Structure structure)
{
    const std::string place = "Impossible de lire le fichier " + path + " : ";
    // O_CLOEXEC keeps the descriptor from passing to child processes started meanwhile.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw Error(place + open_failure(errno));
    Fd guard{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw Error(place + open_failure(errno));
    // Opening a directory read-only can succeed, so a directory is caught here with the same
    // message that EISDIR would give.
    if (S_ISDIR(st.st_mode)) throw Error(place + open_failure(EISDIR));
    const auto size = static_cast<std::size_t>(st.st_size);
    // Only non-empty regular files are mapped. Empty files, pipes and failed mappings fall back to
    // the read() loop below. MAP_POPULATE faults the pages in ahead, and MADV_SEQUENTIAL asks for
    // read-ahead.
    if (size > 0 && S_ISREG(st.st_mode)) {
        void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (p != MAP_FAILED) {
            Mapping map{p, size};
            ::madvise(p, size, MADV_SEQUENTIAL);
            return read_buffer(std::string_view(static_cast<const char*>(p), size), progress, structure);
        }
    }
    std::string data;
    char buf[1 << 16];
    for (;;) {
        // A read cut short by a signal (EINTR) is retried; any other error throws.
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw Error(place + open_failure(errno));
        }
        if (n == 0) break;
        data.append(buf, static_cast<std::size_t>(n));
    }
    // An empty file reaches the Reader and is rejected there as empty.
    return read_buffer(data, progress, structure);
}

}  // namespace dxf
