/*
 * Supplies the blocks a drawing can receive: two built-in electrical symbols from a fixed table,
 * and a per-user DXF library file at path_. get_available_blocks lists the symbols and
 * add_builtin_symbols draws each one as a circle plus a line. load_into reads the file leniently:
 * a newer or damaged file still gives its blocks and only raises a note. read_for_change, used by
 * save_block and remove, throws on the same checks instead, so a file that fails them is never
 * saved over. Every problem goes to the console, and each distinct text is queued once in pending_
 * for take_problem.
 */
#include "block_library.h"

#include "block_commands.h"
#include "logging.h"

#include "dxf/entities.h"
#include "dxf/operations.h"
#include "dxf/reader.h"
#include "dxf/structure.h"
#include "dxf/writer.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <exception>

namespace korvel {

namespace {

// The one segment a built-in symbol draws besides its circle, in block coordinates.
struct SymbolLine {
    dxf::Vec3 start, end;
};

struct Symbol {
    std::string_view name;
    double radius;
    SymbolLine line;
};

// Each entry becomes a block of that name: a circle of `radius` centred on the origin plus the
// segment. For example, ELEC_PRISE_16A is a circle of radius 50 with a line from its bottom point
// (0,-50) down to (0,-100).
const Symbol BUILTIN_SYMBOLS[] = {
    {"ELEC_PRISE_16A", 50.0, {{0, -50, 0}, {0, -100, 0}}},
    {"ELEC_INTERRUPTEUR", 30.0, {{21, 21, 0}, {70, 70, 0}}},
};

void to_console(const QString& text) { qCWarning(core_log).noquote() << text; }

QString text_of(const std::exception& error) { return QString::fromUtf8(error.what()); }

// The first structural error of a library file: such a file is read for what it holds but never
// written over.
std::optional<std::string> first_damage(const dxf::Drawing& library)
{
    // A nameless block is checked before the audit runs, so it is reported even when the audit
    // would also flag something.
    for (const auto& layout : library.blocks())
        if (layout->name().empty()) return std::string("bloc sans nom");
    // Only issues flagged as errors count, and the first in audit order is returned. Warnings
    // alone leave the file writable.
    for (const dxf::AuditIssue& issue : dxf::audit(library))
        if (issue.error) return issue.text;
    return std::nullopt;
}

}  // namespace

std::vector<BlockCategory> get_available_blocks()
{
    BlockCategory electric{QString::fromUtf8("Électricité"), {}};
    // The name is a string_view, so data and size are passed together rather than relying on a
    // terminator.
    for (const Symbol& s : BUILTIN_SYMBOLS) electric.blocks.push_back(QString::fromUtf8(s.name.data(), s.name.size()));
    return {electric};
}

void add_builtin_symbols(dxf::Drawing& drawing)
{
    for (const Symbol& s : BUILTIN_SYMBOLS) {
        // A block the drawing already defines under that name is left as it is, so calling this
        // twice adds nothing.
        if (drawing.block(s.name)) continue;
        dxf::Layout& block = dxf::new_block(drawing, s.name);
        dxf::add_circle(block, {}, s.radius);
        dxf::add_line(block, s.line.start, s.line.end);
    }
}

QString default_library_path()
{
    // The folder may not exist yet; save_block creates it before writing.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)).filePath("bibliotheque.dxf");
}

std::optional<QString> BlockLibrary::take_problem()
{
    if (!pending_) return std::nullopt;
    std::optional<QString> problem = std::move(pending_);
    // Moving from a std::optional leaves it engaged, holding a moved-from QString, so it must be
    // reset for the next call to return none.
    pending_.reset();
    return problem;
}

void BlockLibrary::note_problem(const QString& text)
{
    to_console(text);
    // told_ keeps every text ever noted, and it is never cleared. A repeated text is logged but
    // not queued again, so reloading the same bad file raises it once. A new text replaces
    // whatever was pending.
    if (told_.insert(text).second) pending_ = text;
}

std::unique_ptr<dxf::Drawing> BlockLibrary::read_for_change() const
{
    // No file is not an error: save_block then starts a fresh library.
    if (!QFileInfo::exists(path_)) return nullptr;
    std::unique_ptr<dxf::Drawing> library;
    try {
        library = dxf::read_file(path_.toStdString());
    } catch (const std::exception& error) {
        // Any read failure is rethrown as dxf::Error carrying the reader's own message.
        throw dxf::Error("bibliothèque illisible, laissée telle quelle (" + std::string(error.what()) + ")");
    }
    // The version is checked before damage, so a newer file reports only that.
    if (library->version() > dxf::R2018)
        throw dxf::Error("bibliothèque écrite par une version plus récente du programme, laissée telle quelle");
    if (const auto damage = first_damage(*library))
        throw dxf::Error("bibliothèque endommagée, laissée telle quelle (" + *damage + ")");
    return library;
}

QStringList BlockLibrary::load_into(dxf::Drawing& drawing)
{
    QStringList imported;
    // An absent file yields an empty list and no problem.
    if (!QFileInfo::exists(path_)) return imported;
    std::unique_ptr<dxf::Drawing> library;
    try {
        library = dxf::read_file(path_.toStdString());
    } catch (const std::exception& error) {
        note_problem(QString::fromUtf8("Bibliothèque illisible : ") + text_of(error) +
                     QString::fromUtf8(" (fichier laissé tel quel)"));
        return imported;
    }
    // These checks only add a note; the blocks are still copied below. At most one of the two
    // notes is raised per load.
    if (library->version() > dxf::R2018)
        note_problem(QString::fromUtf8("Bibliothèque écrite par une version plus récente du programme : ses blocs "
                                       "sont lus, elle ne sera pas modifiée."));
    else if (const auto damage = first_damage(*library))
        note_problem(QString::fromUtf8("Bibliothèque endommagée : ") + QString::fromStdString(*damage) +
                     QString::fromUtf8(" (fichier laissé tel quel)"));
    // A failure partway through keeps the blocks already copied, and `imported` lists exactly
    // those.
    try {
        for (const auto& layout : library->blocks()) {
            const std::string& name = layout->name();
            // Skips nameless layouts, non-block layouts, internal names and any name the drawing
            // already has.
            if (name.empty() || !layout->is_block() || is_internal_block_name(name) || drawing.block(name)) continue;
            dxf::copy_block(*library, name, drawing);
            imported.push_back(QString::fromStdString(name));
        }
    } catch (const std::exception& error) {
        note_problem(QString::fromUtf8("Import de la bibliothèque impossible : ") + text_of(error));
    }
    return imported;
}

QString BlockLibrary::save_block(const dxf::Drawing& drawing, const QString& name)
{
    const std::string block_name = name.toStdString();
    const dxf::Layout* source = drawing.block(block_name);
    if (!source) throw dxf::Error("Bloc « " + block_name + " » introuvable dans ce document");
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(QFileInfo(path_).absolutePath()))
        throw dxf::Error("dossier impossible à créer : " + QFileInfo(path_).absolutePath().toStdString());
    // Throws for an unreadable, newer or damaged file before anything is written. A null result
    // means no file, and a new R2018 drawing is used, the newest version read_for_change accepts.
    std::unique_ptr<dxf::Drawing> library = read_for_change();
    if (!library) library = dxf::new_drawing(dxf::R2018);
    // The old definition goes first so the copy does not meet an existing block of that name.
    library->remove_layout(block_name);
    try {
        dxf::copy_block(drawing, block_name, *library);
    } catch (const std::exception& error) {
        // Entity by entity: what can be copied is kept.
        to_console(QString::fromUtf8("Bibliothèque : copie du bloc entité par entité (") + text_of(error) + ")");
        // Drops whatever the failed whole-block copy left, then rebuilds the block empty at the
        // source's base point.
        library->remove_layout(block_name);
        dxf::Layout& block = dxf::new_block(*library, block_name, source->base_point());
        for (const dxf::Entity* e : source->entities()) {
            // Each entity is tried on its own: one that throws in either step is left out while
            // the rest still go in.
            try {
                dxf::copy_records_for(*e, *library);
                block.attach(dxf::copy_entity(*e, library.get()));
            } catch (const std::exception&) {
                // Left out of the library's copy.
            }
        }
    }
    // A save failure propagates to the caller; the return value is reached only after a successful
    // write.
    dxf::save(*library, path_.toStdString());
    return path_;
}

bool BlockLibrary::remove(const QString& name)
{
    try {
        std::unique_ptr<dxf::Drawing> library = read_for_change();
        // Returns false without writing when there is no file or no block of that name.
        if (!library || !library->block(name.toStdString())) return false;
        library->remove_layout(name.toStdString());
        dxf::save(*library, path_.toStdString());
        return true;
    } catch (const std::exception& error) {
        // Refusals from read_for_change and save errors alike become a queued problem and a false
        // result.
        note_problem(QString::fromUtf8("Suppression impossible : ") + text_of(error));
        return false;
    }
}

}  // namespace korvel
