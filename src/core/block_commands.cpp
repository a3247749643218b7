/*
 * Block creation and explosion as undoable commands. Entities are held as EntityRef and turned
 * back into pointers by reach_entities at each execute and undo. CreateBlockCommand builds the
 * definition once, adds one insertion, then swaps the originals out for it; ExplodeBlockCommand
 * makes the pieces once and swaps the insertion for them. Each swap runs inside a SignalBatch on
 * the document, and explode_command gathers several explosions under one outer batch.
 */
#include "block_commands.h"

#include "document.h"
#include "logging.h"

#include "dxf/edits.h"
#include "dxf/operations.h"
#include "dxf/structure.h"

#include <algorithm>
#include <exception>

namespace korvel {

namespace {

QString utf8(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

void to_console(const QString& text) { qCWarning(core_log).noquote() << text; }

// A dimension placed out of a block still names the geometry of the block's own dimension, drawn
// where the block has it: each gets a geometry of its own, drawn from its placed points.
void own_dimension_geometry(dxf::Drawing& drawing, std::vector<dxf::Entity*>& pieces)
{
    // Taken by reference so the caller's vector holds each standalone copy in place of the
    // dimension it replaces, which is destroyed.
    for (dxf::Entity*& piece : pieces) {
        if (piece->type() != "DIMENSION") continue;
        dxf::Entity* own = dxf::standalone_copy(*piece, drawing);
        drawing.destroy(piece);
        piece = own;
    }
}

}  // namespace

bool is_internal_block_name(std::string_view name)
{
    return std::ranges::any_of(INTERNAL_PREFIXES, [name](std::string_view p) {
        // Prefixes match ignoring case: "shape_door" is internal because of "SHAPE_".
        return name.size() >= p.size() && dxf::iequals(name.substr(0, p.size()), p);
    });
}

QStringList user_blocks(const dxf::Drawing& drawing)
{
    QStringList names;
    for (const auto& layout : drawing.blocks()) {
        const std::string& name = layout->name();
        // Layouts that are not blocks, internal names and the model and paper spaces, in any case,
        // are skipped.
        if (!layout->is_block() || is_internal_block_name(name) || dxf::iequals(name, "$MODEL_SPACE") ||
            dxf::iequals(name, "$PAPER_SPACE"))
            continue;
        names.push_back(utf8(name));
    }
    names.sort();
    return names;
}

QString unique_block_name(const dxf::Drawing& drawing, const QString& wanted)
{
    // " my door " gives "MY_DOOR"; "__x" gives "X"; "  " trims to nothing and gives "BLOC".
    QString base = (wanted.isEmpty() ? QStringLiteral("BLOC") : wanted).trimmed().toUpper().replace(' ', '_');
    while (base.startsWith('_')) base.remove(0, 1);
    if (base.isEmpty()) base = QStringLiteral("BLOC");
    QString name = base;
    // With "MY_DOOR" and "MY_DOOR_2" taken, the result is "MY_DOOR_3".
    for (int n = 2; drawing.block(name.toStdString()); ++n) name = base + '_' + QString::number(n);
    return name;
}

dxf::Layout& build_block(dxf::Drawing& drawing, const QString& name, QPointF base_point,
                         const std::vector<dxf::Entity*>& entities)
{
    const std::string block_name = name.toStdString();
    // Checked before new_block so a taken name leaves the drawing unchanged.
    if (drawing.block(block_name)) throw dxf::Error("Le bloc « " + block_name + " » existe déjà");
    dxf::Layout& block = dxf::new_block(drawing, block_name);
    // The base point lands on the block's origin: with base (100,50), a point at (110,60) goes to
    // (10,10).
    const dxf::Matrix44 to_origin = dxf::Matrix44::translation({-base_point.x(), -base_point.y(), 0.0});
    for (const dxf::Entity* e : entities) {
        dxf::Entity* copy = nullptr;
        try {
            copy = dxf::standalone_copy(*e, drawing);
            // The drafting edit keeps a dimension's text with its measurement; a type it does not
            // know is still moved, point by point.
            if (dxf::transformable(copy->type())) dxf::edit_transform(*copy, to_origin);
            else dxf::transform(*copy, to_origin);
            block.attach(copy);
        } catch (const std::exception& error) {
            // A copy made before the failure is destroyed so no unattached copy remains; the loop
            // goes on with the other entities.
            if (copy) drawing.destroy(copy);
            to_console("Bloc : " + utf8(e->type()) + QString::fromUtf8(" ignoré (") + QString::fromUtf8(error.what()) +
                       ")");
        }
    }
    return block;
}

CreateBlockCommand::CreateBlockCommand(Document* document, QString name, QPointF base_point,
                                       const std::vector<dxf::Entity*>& entities)
    : Command(QString::fromUtf8("Création de bloc")), document(document), name(std::move(name)),
      base_point(base_point), entities(entity_refs(*document, entities))
{
}

void CreateBlockCommand::execute()
{
    const std::vector<dxf::Entity*> originals = reach_entities(*document, this->entities, true);
    dxf::Entity* reference = insert ? document->resolve(*insert) : nullptr;
    // On a redo, an insertion that cannot be resolved or is no longer alive throws before anything
    // changes.
    if (insert && (!reference || !reference->alive())) throw EntityGoneError(*insert);
    // A redo must not build again: build_block would throw on the block's own name.
    if (!block_built) {
        build_block(document->dxf_doc(), name, base_point, originals);
        block_built = true;
    }
    const SignalBatch batch(*document);
    // Only the first execution adds the insertion; its reference is kept so a redo reattaches the
    // same one.
    if (!reference) {
        reference = document->add_blockref(name, base_point);
        insert = document->entity_ref(reference);
    }
    detach_entities(*document, originals);
    attach_entities(*document, {reference});
}

void CreateBlockCommand::undo()
{
    // Undo needs an execution that has made the insertion.
    Q_ASSERT(insert);
    const std::vector<dxf::Entity*> originals = reach_entities(*document, this->entities, true);
    dxf::Entity* reference = reach_entities(*document, {*insert}, true).front();
    const SignalBatch batch(*document);
    detach_entities(*document, {reference});
    attach_entities(*document, originals);
}

ExplodeBlockCommand::ExplodeBlockCommand(Document* document, dxf::Entity* insert)
    : Command(QString::fromUtf8("Décomposition")), document(document), insert(document->entity_ref(insert))
{
}

void ExplodeBlockCommand::execute()
{
    dxf::Entity* reference = reach_entities(*document, {insert}, true).front();
    // A failed explosion logs, changes nothing and leaves exploded_ false, so a later execute
    // tries again and undo does nothing.
    if (!exploded_) {
        std::vector<dxf::Entity*> made;
        try {
            if (reference->type() != "INSERT") throw dxf::Error("ce n'est pas une insertion de bloc");
            // Group 2 holds the block's name; a missing name gives "", which the lookup refuses.
            const std::string_view name = reference->get_str(2).value_or("");
            if (!document->dxf_doc().block(name))
                throw dxf::Error("bloc « " + std::string(name) + " » introuvable dans ce document");
            made = dxf::virtual_entities(*reference);
            own_dimension_geometry(document->dxf_doc(), made);
        } catch (const std::exception& error) {
            // Pieces made before the failure are destroyed.
            for (dxf::Entity* e : made) document->dxf_doc().destroy(e);
            to_console(QString::fromUtf8("Décomposition impossible : ") + QString::fromUtf8(error.what()));
            return;
        }
        pieces = entity_refs(*document, made);
        exploded_ = true;
    }
    // The pieces are attached before the insertion is detached.
    const std::vector<dxf::Entity*> parts = reach_entities(*document, pieces, true);
    const SignalBatch batch(*document);
    attach_entities(*document, parts);
    detach_entities(*document, {reference});
}

void ExplodeBlockCommand::undo()
{
    if (!exploded_) return;
    dxf::Entity* reference = reach_entities(*document, {insert}, true).front();
    const std::vector<dxf::Entity*> parts = reach_entities(*document, pieces, true);
    const SignalBatch batch(*document);
    detach_entities(*document, parts);
    attach_entities(*document, {reference});
}

namespace {

// The explosions of several insertions, announced as one batch so that a view rebuilds once.
class ExplodeManyCommand : public CompositeCommand {
public:
    ExplodeManyCommand(Document& document, std::vector<std::unique_ptr<Command>> steps)
        : CompositeCommand(std::move(steps), QString::fromUtf8("Décomposition")), document_(document)
    {
    }
    // The steps' own batches run inside this one, so views rebuild once for all the explosions.
    void execute() override
    {
        const SignalBatch batch(document_);
        CompositeCommand::execute();
    }
    void undo() override
    {
        const SignalBatch batch(document_);
        CompositeCommand::undo();
    }

private:
    Document& document_;
};

}  // namespace

std::unique_ptr<Command> explode_command(Document& document, const std::vector<dxf::Entity*>& entities,
                                         std::size_t* count)
{
    std::vector<std::unique_ptr<Command>> steps;
    // Null, dead and non-INSERT entities are skipped; `count` gets the number of insertions found,
    // zero included.
    for (dxf::Entity* e : entities)
        if (e && e->alive() && e->type() == "INSERT") steps.push_back(std::make_unique<ExplodeBlockCommand>(&document, e));
    if (count) *count = steps.size();
    if (steps.empty()) return nullptr;
    // A single insertion returns its own command, with no composite around it.
    if (steps.size() == 1) return std::move(steps.front());
    return std::make_unique<ExplodeManyCommand>(document, std::move(steps));
}

}  // namespace korvel
