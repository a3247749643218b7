// The blocks every drawing receives: the program's built-in symbols and the user's personal
// library, a DXF file of the user's own whose block definitions are the blocks the user made.
// A library file that cannot be read, or that a newer program wrote, is never written over: its
// blocks stay out of reach (or read only) and the problem is told once.
#pragma once

#include "dxf/drawing.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace korvel {

struct BlockCategory {
    QString title;
    QStringList blocks;
};

// The built-in symbols by category, in the order the library panel lists them.
std::vector<BlockCategory> get_available_blocks();
// Adds each built-in symbol the drawing lacks (base point the origin, default attributes).
void add_builtin_symbols(dxf::Drawing& drawing);

// "bibliotheque.dxf" in the user's application data folder.
QString default_library_path();

class BlockLibrary {
public:
    explicit BlockLibrary(QString path = default_library_path()) : path_(std::move(path)) {}

    const QString& path() const noexcept { return path_; }
    void set_path(QString path) { path_ = std::move(path); }

    // Copies into the drawing the library's user blocks it lacks (its own definitions win), in
    // the library's order; returns the names copied. A missing file gives nothing; a file that
    // cannot be read gives nothing and a problem.
    QStringList load_into(dxf::Drawing& drawing);
    // Adds the drawing's block to the library file, replacing a former block of that name, and
    // writes the file by a safe replacement; returns the file's path. Throws dxf::Error with a
    // French text when the file cannot be read (it is then left as it is) or written.
    QString save_block(const dxf::Drawing& drawing, const QString& name);
    // Removes the block from the library file; false when the file or the block is missing, or
    // when the file cannot be changed (the console says why).
    bool remove(const QString& name);

    // The last problem met with the file, the first time it is asked for; none after that, until
    // a different problem comes.
    std::optional<QString> take_problem();

private:
    // The library as it is on disk; none when there is no file. Throws dxf::Error (French) when it
    // cannot be read or must not be written over.
    std::unique_ptr<dxf::Drawing> read_for_change() const;
    void note_problem(const QString& text);

    QString path_;
    std::optional<QString> pending_;
    std::set<QString> told_;
};

}  // namespace korvel
