// The user's blocks in a drawing: which names are the user's, a free name for a new block, a
// selection turned into a block definition replaced by one insertion, and insertions exploded
// back into separate entities. Each change is one undo step.
#pragma once

#include "history.h"

#include "dxf/drawing.h"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>
#include <string_view>
#include <vector>

namespace korvel {

// Blocks that belong to the program (predefined shapes, built-in symbols, anonymous blocks such
// as a dimension's geometry): never listed as the user's, never exchanged with the personal
// library.
inline constexpr std::string_view INTERNAL_PREFIXES[] = {"SHAPE_", "ELEC_", "*", "_"};

bool is_internal_block_name(std::string_view name);
// The user's block names of the drawing, sorted.
QStringList user_blocks(const dxf::Drawing& drawing);

// The wanted name trimmed, in upper case, spaces made "_", leading "_" removed ("BLOC" when
// nothing is left), then followed by "_2", "_3" ... until no block of the drawing has it.
QString unique_block_name(const dxf::Drawing& drawing, const QString& wanted);

// A block definition named `name`, base point the origin, made of copies of the entities moved
// by minus `base_point`. An entity that cannot be copied is left out, with "Bloc : {type} ignoré
// ({error})" on the console. Throws dxf::Error, with nothing made, when the name is taken.
dxf::Layout& build_block(dxf::Drawing& drawing, const QString& name, QPointF base_point,
                         const std::vector<dxf::Entity*>& entities);

// Turns the entities into a block and puts one insertion of it at the base point, on the current
// layer, in their place. The block definition is made at the first execution and stays in the
// drawing after an undo; a redo puts the same insertion back.
class CreateBlockCommand : public Command {
public:
    CreateBlockCommand(Document* document, QString name, QPointF base_point,
                       const std::vector<dxf::Entity*>& entities);
    void execute() override;
    void undo() override;

    Document* document;
    QString name;
    QPointF base_point;
    std::vector<EntityRef> entities;
    std::optional<EntityRef> insert;
    bool block_built = false;
};

// Replaces an insertion by copies of its block's entities placed as the insertion places them
// (each cell of a multiple insertion; nested insertions stay insertions). The pieces are made at
// the first execution that succeeds and reused by a redo.
class ExplodeBlockCommand : public Command {
public:
    ExplodeBlockCommand(Document* document, dxf::Entity* insert);
    void execute() override;
    void undo() override;

    Document* document;
    EntityRef insert;
    std::vector<EntityRef> pieces;

private:
    bool exploded_ = false;
};

// One step exploding every insertion among the entities; none when there is no insertion.
std::unique_ptr<Command> explode_command(Document& document, const std::vector<dxf::Entity*>& entities,
                                         std::size_t* count = nullptr);

}  // namespace korvel
