// The undo history: every change to the drawing is a command that can apply and revert itself.
// Commands take entities out of the model space by detaching them and put them back by
// attaching the same object again, so an entity the history may give back is never destroyed.
#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace dxf { class Entity; }

namespace korvel {

class Document;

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

// Runs its commands in list order and reverts them in reverse order.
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

class AddEntityCommand : public Command {
public:
    AddEntityCommand(Document* document, dxf::Entity* entity, QString label = QStringLiteral("Ajout"));
    void execute() override;
    void undo() override;
    Document* document;
    dxf::Entity* entity;
};

class AddMultipleEntitiesCommand : public Command {
public:
    AddMultipleEntitiesCommand(Document* document, std::vector<dxf::Entity*> entities,
                               QString label = QStringLiteral("Ajout multiple"));
    void execute() override;
    void undo() override;
    Document* document;
    std::vector<dxf::Entity*> entities;
};

class DeleteMultipleEntitiesCommand : public Command {
public:
    DeleteMultipleEntitiesCommand(Document* document, std::vector<dxf::Entity*> entities);
    void execute() override;
    void undo() override;
    Document* document;
    std::vector<dxf::Entity*> entities;
};

class TranslateCommand : public Command {
public:
    TranslateCommand(Document* document, std::vector<dxf::Entity*> entities, double dx, double dy);
    void execute() override;
    void undo() override;
    Document* document;
    std::vector<dxf::Entity*> entities;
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

    // Executes, then keeps the command; an exception from execute leaves both stacks as they were.
    void add_command(std::unique_ptr<Command> command);
    bool undo();
    bool redo();
    bool can_undo() const { return !undo_stack.empty(); }
    bool can_redo() const { return !redo_stack.empty(); }
    QString undo_label() const;
    QString redo_label() const;
    void clear();

private:
    bool replay(std::vector<std::unique_ptr<Command>>& from, std::vector<std::unique_ptr<Command>>& to,
                void (Command::*step)());
    void changed();
};

}  // namespace korvel
