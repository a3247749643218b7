#include "history.h"

#include "document.h"

#include "dxf/operations.h"

#include <QDebug>

#include <exception>

namespace korvel {

CompositeCommand::CompositeCommand(std::vector<std::unique_ptr<Command>> commands, QString label)
    : Command(std::move(label)), commands(std::move(commands))
{
}

void CompositeCommand::execute()
{
    for (auto& c : commands) c->execute();
}

void CompositeCommand::undo()
{
    for (auto it = commands.rbegin(); it != commands.rend(); ++it) (*it)->undo();
}

bool entity_is_linked(const Document& document, const dxf::Entity* entity)
{
    if (!entity || !entity->alive()) return false;
    try {
        return entity->owner() == document.modelspace().owner_handle();
    } catch (const std::exception&) {
        return false;
    }
}

void link_entity(Document& document, dxf::Entity* entity)
{
    if (entity && entity->alive() && !entity_is_linked(document, entity)) document.modelspace().attach(entity);
}

void unlink_entity(Document& document, dxf::Entity* entity)
{
    if (entity_is_linked(document, entity)) document.modelspace().detach(entity);
}

namespace {

void attach_all(Document& document, const std::vector<dxf::Entity*>& entities)
{
    for (dxf::Entity* e : entities) {
        // A destroyed entity cannot come back; announcing it would give the view a ghost.
        if (!e || !e->alive()) continue;
        link_entity(document, e);
        emit document.entity_added(e);
    }
}

void detach_all(Document& document, const std::vector<dxf::Entity*>& entities)
{
    for (dxf::Entity* e : entities) {
        unlink_entity(document, e);
        emit document.entity_removed(e);
    }
}

}  // namespace

AddEntityCommand::AddEntityCommand(Document* document, dxf::Entity* entity, QString label)
    : Command(std::move(label)), document(document), entity(entity)
{
}

void AddEntityCommand::execute() { attach_all(*document, {entity}); }
void AddEntityCommand::undo() { detach_all(*document, {entity}); }

AddMultipleEntitiesCommand::AddMultipleEntitiesCommand(Document* document, std::vector<dxf::Entity*> entities,
                                                       QString label)
    : Command(std::move(label)), document(document), entities(std::move(entities))
{
}

void AddMultipleEntitiesCommand::execute() { attach_all(*document, entities); }
void AddMultipleEntitiesCommand::undo() { detach_all(*document, entities); }

DeleteMultipleEntitiesCommand::DeleteMultipleEntitiesCommand(Document* document, std::vector<dxf::Entity*> entities)
    : Command(QStringLiteral("Suppression multiple")), document(document), entities(std::move(entities))
{
}

void DeleteMultipleEntitiesCommand::execute() { detach_all(*document, entities); }
void DeleteMultipleEntitiesCommand::undo() { attach_all(*document, entities); }

TranslateCommand::TranslateCommand(Document* document, std::vector<dxf::Entity*> entities, double dx, double dy)
    : Command(QStringLiteral("Deplacement")), document(document), entities(std::move(entities)), dx(dx), dy(dy)
{
}

void TranslateCommand::execute() { move_by(dx, dy); }
void TranslateCommand::undo() { move_by(-dx, -dy); }

void TranslateCommand::move_by(double x, double y)
{
    for (dxf::Entity* e : entities) {
        if (!e || !e->alive()) continue;
        try {
            dxf::translate(*e, {x, y, 0.0});
        } catch (const std::exception& error) {
            qWarning().noquote() << "Erreur de deplacement : " + QString::fromUtf8(error.what());
            continue;
        }
        emit document->entity_modified(e);
    }
}

void HistoryManager::add_command(std::unique_ptr<Command> command)
{
    command->execute();
    undo_stack.push_back(std::move(command));
    redo_stack.clear();
    if (max_depth > 0 && undo_stack.size() > max_depth)
        undo_stack.erase(undo_stack.begin(), undo_stack.begin() + static_cast<std::ptrdiff_t>(undo_stack.size() - max_depth));
    changed();
}

bool HistoryManager::undo() { return replay(undo_stack, redo_stack, &Command::undo); }
bool HistoryManager::redo() { return replay(redo_stack, undo_stack, &Command::execute); }

// The command is popped before it runs: when it throws, it is on neither stack.
bool HistoryManager::replay(std::vector<std::unique_ptr<Command>>& from, std::vector<std::unique_ptr<Command>>& to,
                            void (Command::*step)())
{
    if (from.empty()) return false;
    std::unique_ptr<Command> command = std::move(from.back());
    from.pop_back();
    ((*command).*step)();
    to.push_back(std::move(command));
    changed();
    return true;
}

QString HistoryManager::undo_label() const { return undo_stack.empty() ? QString() : undo_stack.back()->label; }
QString HistoryManager::redo_label() const { return redo_stack.empty() ? QString() : redo_stack.back()->label; }

void HistoryManager::clear()
{
    undo_stack.clear();
    redo_stack.clear();
    changed();
}

void HistoryManager::changed()
{
    if (on_change) on_change();
}

}  // namespace korvel
