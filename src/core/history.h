// The undo history: every change to the drawing is a command that can apply and revert itself.
// Commands take entities out of the model space by detaching them and put them back by
// attaching the same object again, so an entity the history may give back is never destroyed.
#pragma once

#include "entity_ref.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace dxf { class Entity; }

namespace korvel {

class Document;

// The depth of the document's history.
inline constexpr std::size_t HISTORY_DEPTH = 200;

class Command {
public:
    explicit Command(QString label = QStringLiteral("Action")) : label(std::move(label)) {}
    virtual ~Command() = default;
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    QString label;
    virtual void execute() {}
    virtual void undo() {}
};

// Thrown by a command, before it changes anything, when an entity it holds is no longer in the
// document's drawing. The text is French, for the user.
class EntityGoneError : public std::runtime_error {
public:
    explicit EntityGoneError(const EntityRef& ref);
};

// Runs its commands in list order and reverts them in reverse order. When one of them fails,
// those already run are reverted before the error goes on, so the drawing is left as it was.
class CompositeCommand : public Command {
public:
    explicit CompositeCommand(std::vector<std::unique_ptr<Command>> commands = {},
                              QString label = QStringLiteral("Modification"));
    std::vector<std::unique_ptr<Command>> commands;
    void execute() override;
    void undo() override;
};

// True when the entity is alive and owned by the model space's block record.
bool entity_is_linked(const Document& document, const dxf::Entity* entity);
// Attach to the model space when alive and not linked; otherwise nothing.
void link_entity(Document& document, dxf::Entity* entity);
// Detach from the model space, without destroying, when alive and linked; otherwise nothing.
void unlink_entity(Document& document, dxf::Entity* entity);

// Links the entities to the model space and announces each, in list order, as one batch.
void attach_entities(Document& document, const std::vector<dxf::Entity*>& entities);
// Unlinks the entities from the model space and announces each, in list order, as one batch.
void detach_entities(Document& document, const std::vector<dxf::Entity*>& entities);

// Brackets the entity signals sent while it lives with the document's batch signals.
class SignalBatch {
public:
    explicit SignalBatch(Document& document);
    ~SignalBatch();
    SignalBatch(const SignalBatch&) = delete;
    SignalBatch& operator=(const SignalBatch&) = delete;

private:
    Document& document_;
};

// References to the entities, for a command to keep.
std::vector<EntityRef> entity_refs(const Document& document, const std::vector<dxf::Entity*>& entities);
// Every entity behind the references, checked before any of them is touched: throws
// EntityGoneError when one is out of reach. `living`: a destroyed entity counts as gone too.
std::vector<dxf::Entity*> reach_entities(const Document& document, const std::vector<EntityRef>& refs, bool living);

// The commands below take entities of the document's current drawing and keep references to
// them; a reference that no longer reaches a living entity makes the command throw
// EntityGoneError with nothing done (the translation skips destroyed entities instead).

class AddEntityCommand : public Command {
public:
    AddEntityCommand(Document* document, dxf::Entity* entity, QString label = QStringLiteral("Ajout"));
    void execute() override;
    void undo() override;
    Document* document;
    EntityRef entity;
};

class AddMultipleEntitiesCommand : public Command {
public:
    AddMultipleEntitiesCommand(Document* document, const std::vector<dxf::Entity*>& entities,
                               QString label = QStringLiteral("Ajout multiple"));
    void execute() override;
    void undo() override;
    Document* document;
    std::vector<EntityRef> entities;
};

class DeleteMultipleEntitiesCommand : public Command {
public:
    DeleteMultipleEntitiesCommand(Document* document, const std::vector<dxf::Entity*>& entities);
    void execute() override;
    void undo() override;
    Document* document;
    std::vector<EntityRef> entities;
};

class TranslateCommand : public Command {
public:
    TranslateCommand(Document* document, const std::vector<dxf::Entity*>& entities, double dx, double dy);
    void execute() override;
    void undo() override;
    Document* document;
    std::vector<EntityRef> entities;
    double dx, dy;

private:
    void move_by(double x, double y);
};

class HistoryManager {
public:
    // A depth of 0 keeps every command.
    explicit HistoryManager(std::size_t max_depth = 0) : max_depth(max_depth) {}

    std::vector<std::unique_ptr<Command>> undo_stack;   // oldest first
    std::vector<std::unique_ptr<Command>> redo_stack;   // most recently undone last
    std::size_t max_depth;
    std::function<void()> on_change;
    // Run, before on_change, when at_saved_point() changes; the document follows it with its
    // modified flag.
    std::function<void(bool at_saved_point)> on_saved_point_change;

    // Executes, then keeps the command; an exception from execute leaves both stacks as they were.
    void add_command(std::unique_ptr<Command> command);
    // An exception from the command leaves it on neither stack, and the saved point out of reach.
    bool undo();
    bool redo();
    bool can_undo() const { return !undo_stack.empty(); }
    bool can_redo() const { return !redo_stack.empty(); }
    QString undo_label() const;
    QString redo_label() const;
    // The drawing is not touched: when it was at the saved point it still is, otherwise the saved
    // state is out of reach.
    void clear();

    // The drawing as it is now is the saved one.
    void set_saved_point();
    // True when undo and redo have brought the drawing back to its saved state. A saved point whose
    // command fell off the bottom of the stack or was dropped from the redo stack is out of reach
    // for good.
    bool at_saved_point() const { return saved_depth_ && *saved_depth_ == undo_stack.size(); }
    // True while a command runs through add_command, undo or redo.
    bool running() const { return running_; }

private:
    bool replay(std::vector<std::unique_ptr<Command>>& from, std::vector<std::unique_ptr<Command>>& to,
                void (Command::*step)());
    void changed(bool was_at_saved_point);

    // The undo stack's size at the saved point; none once it cannot be reached.
    std::optional<std::size_t> saved_depth_ = 0;
    bool running_ = false;
};

}  // namespace korvel
