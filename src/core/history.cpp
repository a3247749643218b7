/*
 * Implements the undo history: commands that attach, detach and move model-space entities, a
 * composite that runs several commands as one and rolls back on failure, and the manager that
 * stacks them. Commands keep EntityRef values rather than pointers, and the attach and detach
 * commands resolve them through reach_entities on every run. That way a missing entity is found
 * before any entity is touched. attach_entities and detach_entities do the linking and wrap their
 * entity_added and entity_removed signals in one SignalBatch. HistoryManager moves commands
 * between undo_stack and redo_stack, records the saved point as an undo-stack depth, and reports
 * through on_saved_point_change and then on_change.
 */
#include "history.h"

#include "document.h"
#include "logging.h"
#include "transform_commands.h"

#include "dxf/operations.h"

#include <QScopedValueRollback>

#include <exception>
#include <ranges>

namespace korvel {

namespace {

std::string gone_message(const EntityRef& ref)
{
    // With a zero handle the message names no object.
    return ref.handle ? "objet " + dxf::handle_to_string(ref.handle) + " introuvable dans le dessin"
                      : std::string("objet introuvable dans le dessin");
}

}  // namespace

EntityGoneError::EntityGoneError(const EntityRef& ref) : std::runtime_error(gone_message(ref)) {}

CompositeCommand::CompositeCommand(std::vector<std::unique_ptr<Command>> commands, QString label)
    : Command(std::move(label)), commands(std::move(commands))
{
}

void CompositeCommand::execute()
{
    // `done` counts the commands that finished, so on failure exactly those are undone, newest
    // first, and the one that threw is not undone. With three commands and the second throwing,
    // done is 1 and only commands[0] is undone.
    std::size_t done = 0;
    try {
        for (; done < commands.size(); ++done) commands[done]->execute();
    } catch (...) {
        while (done > 0) commands[--done]->undo();
        throw;
    }
}

void CompositeCommand::undo()
{
    // `left` counts the commands not yet undone; if one throws, those already undone are executed
    // again in list order. With three commands and the undo of commands[1] throwing, left is 2 and
    // only commands[2] is re-executed.
    std::size_t left = commands.size();
    try {
        for (; left > 0; --left) commands[left - 1]->undo();
    } catch (...) {
        for (std::size_t i = left; i < commands.size(); ++i) commands[i]->execute();
        throw;
    }
}

bool entity_is_linked(const Document& document, const dxf::Entity* entity)
{
    if (!entity || !entity->alive()) return false;
    // An exception while reading the owners counts as not linked, so link_entity then attaches and
    // unlink_entity does nothing.
    try {
        return entity->owner() == document.modelspace().owner_handle();
    } catch (const std::exception&) {
        return false;
    }
}

void link_entity(Document& document, dxf::Entity* entity)
{
    // The linked check keeps an entity that is already in the model space from being attached a
    // second time, for example on redo.
    if (entity && entity->alive() && !entity_is_linked(document, entity)) document.modelspace().attach(entity);
}

void unlink_entity(Document& document, dxf::Entity* entity)
{
    if (entity_is_linked(document, entity)) document.modelspace().detach(entity);
}

// The destructor also runs when an exception leaves the scope, so batch_finished always pairs with
// batch_started.
SignalBatch::SignalBatch(Document& document) : document_(document) { emit document_.batch_started(); }
SignalBatch::~SignalBatch() { emit document_.batch_finished(); }

std::vector<EntityRef> entity_refs(const Document& document, const std::vector<dxf::Entity*>& entities)
{
    std::vector<EntityRef> refs;
    refs.reserve(entities.size());
    for (dxf::Entity* e : entities) refs.push_back(document.entity_ref(e));
    return refs;
}

std::vector<dxf::Entity*> reach_entities(const Document& document, const std::vector<EntityRef>& refs, bool living)
{
    std::vector<dxf::Entity*> out;
    out.reserve(refs.size());
    // Every reference is resolved before the vector is returned. With `living` false, a destroyed
    // entity that still resolves is returned; an empty list gives an empty vector.
    for (const EntityRef& ref : refs) {
        dxf::Entity* e = document.resolve(ref);
        if (!e || (living && !e->alive())) throw EntityGoneError(ref);
        out.push_back(e);
    }
    return out;
}

namespace {

void attach_all(Document& document, const std::vector<EntityRef>& refs)
{
    // `living` is true here, so a destroyed entity throws EntityGoneError before any entity is
    // linked.
    attach_entities(document, reach_entities(document, refs, true));
}

void detach_all(Document& document, const std::vector<EntityRef>& refs)
{
    detach_entities(document, reach_entities(document, refs, true));
}

}  // namespace

void attach_entities(Document& document, const std::vector<dxf::Entity*>& entities)
{
    const SignalBatch batch(document);
    for (dxf::Entity* e : entities) {
        link_entity(document, e);
        emit document.entity_added(e);
    }
}

void detach_entities(Document& document, const std::vector<dxf::Entity*>& entities)
{
    const SignalBatch batch(document);
    // Last first: entities added together sit together at the end of the model space, where the
    // library finds each one at once. They are announced in list order.
    for (dxf::Entity* e : std::ranges::reverse_view(entities)) unlink_entity(document, e);
    // The removal signals go out only after every entity is unlinked, in the caller's order.
    for (dxf::Entity* e : entities) emit document.entity_removed(e);
}

AddEntityCommand::AddEntityCommand(Document* document, dxf::Entity* entity, QString label)
    : Command(std::move(label)), document(document), entity(document->entity_ref(entity))
{
}

// The braced list makes a one-element vector, so a single entity gets the same reach check and
// signal batch as the multiple commands.
void AddEntityCommand::execute() { attach_all(*document, {entity}); }
void AddEntityCommand::undo() { detach_all(*document, {entity}); }

AddMultipleEntitiesCommand::AddMultipleEntitiesCommand(Document* document, const std::vector<dxf::Entity*>& entities,
                                                       QString label)
    : Command(std::move(label)), document(document), entities(entity_refs(*document, entities))
{
}

void AddMultipleEntitiesCommand::execute() { attach_all(*document, entities); }
void AddMultipleEntitiesCommand::undo() { detach_all(*document, entities); }

DeleteMultipleEntitiesCommand::DeleteMultipleEntitiesCommand(Document* document,
                                                             const std::vector<dxf::Entity*>& entities)
    : Command(QStringLiteral("Suppression multiple")), document(document), entities(entity_refs(*document, entities))
{
}

// Deleting only detaches. Undo attaches the same objects again, so their references still resolve.
void DeleteMultipleEntitiesCommand::execute() { detach_all(*document, entities); }
void DeleteMultipleEntitiesCommand::undo() { attach_all(*document, entities); }

TranslateCommand::TranslateCommand(Document* document, const std::vector<dxf::Entity*>& entities, double dx,
                                   double dy)
    : Command(QStringLiteral("Déplacement")), document(document), entities(entity_refs(*document, entities)), dx(dx),
      dy(dy)
{
}

void TranslateCommand::execute() { move_by(dx, dy); }
// Undo applies the negated offset: for dx 5 and dy -2 it moves by (-5, 2).
void TranslateCommand::undo() { move_by(-dx, -dy); }

void TranslateCommand::move_by(double x, double y)
{
    // The z offset is zero, so only x and y change.
    transform_entities(*document, entities, dxf::Matrix44::translation({x, y, 0.0}),
                       QStringLiteral("Erreur de déplacement"));
}

void HistoryManager::add_command(std::unique_ptr<Command> command)
{
    Q_ASSERT(command);
    // The saved state is read before execute, because changed() compares against it.
    const bool was_saved = at_saved_point();
    {
        // The rollback resets running_ even when execute throws, and then the command is on
        // neither stack.
        const QScopedValueRollback running(running_, true);
        command->execute();
    }
    // A saved state among the undone commands goes with them.
    if (saved_depth_ && *saved_depth_ > undo_stack.size()) saved_depth_.reset();
    undo_stack.push_back(std::move(command));
    // A new command starts a new branch, so whatever was undone can no longer be redone.
    redo_stack.clear();
    // With max_depth 200 and 201 commands, one is dropped. A saved depth of 0 becomes unreachable,
    // and a saved depth of 5 becomes 4.
    if (max_depth > 0 && undo_stack.size() > max_depth) {
        const std::size_t dropped = undo_stack.size() - max_depth;
        undo_stack.erase(undo_stack.begin(), undo_stack.begin() + static_cast<std::ptrdiff_t>(dropped));
        if (saved_depth_ && *saved_depth_ < dropped) saved_depth_.reset();
        else if (saved_depth_) *saved_depth_ -= dropped;
    }
    changed(was_saved);
}

bool HistoryManager::undo() { return replay(undo_stack, redo_stack, &Command::undo); }
bool HistoryManager::redo() { return replay(redo_stack, undo_stack, &Command::execute); }

// The command is popped before it runs: when it throws, it is on neither stack, and the depths of
// the stacks no longer tell the drawing's state.
bool HistoryManager::replay(std::vector<std::unique_ptr<Command>>& from, std::vector<std::unique_ptr<Command>>& to,
                            void (Command::*step)())
{
    // An empty stack changes nothing and sends no callback.
    if (from.empty()) return false;
    const bool was_saved = at_saved_point();
    std::unique_ptr<Command> command = std::move(from.back());
    from.pop_back();
    try {
        const QScopedValueRollback running(running_, true);
        ((*command).*step)();
    } catch (...) {
        saved_depth_.reset();
        // changed() still runs, so a listener learns that the saved point is lost.
        changed(was_saved);
        throw;
    }
    to.push_back(std::move(command));
    changed(was_saved);
    return true;
}

// An empty QString when there is nothing to undo or redo.
QString HistoryManager::undo_label() const { return undo_stack.empty() ? QString() : undo_stack.back()->label; }
QString HistoryManager::redo_label() const { return redo_stack.empty() ? QString() : redo_stack.back()->label; }

void HistoryManager::clear()
{
    const bool was_saved = at_saved_point();
    undo_stack.clear();
    redo_stack.clear();
    // A depth of 0 matches the now empty undo stack, so a drawing that was saved stays saved.
    saved_depth_ = was_saved ? std::optional<std::size_t>(0) : std::nullopt;
    changed(was_saved);
}

void HistoryManager::set_saved_point()
{
    const bool was_saved = at_saved_point();
    saved_depth_ = undo_stack.size();
    // Only the saved-point callback is run, and only when the state flips to saved; on_change is
    // not called.
    if (!was_saved && on_saved_point_change) on_saved_point_change(true);
}

void HistoryManager::changed(bool was_at_saved_point)
{
    // at_saved_point() is read again here, after the stacks changed, and the saved-point callback
    // runs before on_change.
    if (on_saved_point_change && at_saved_point() != was_at_saved_point) on_saved_point_change(at_saved_point());
    if (on_change) on_change();
}

}  // namespace korvel
