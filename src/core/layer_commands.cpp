/*
 * Reads and writes layer table records for the layer commands, and answers layer questions for the
 * rest of the program. Each command looks its layer up by name on every run, so a command whose
 * layer is gone leaves the table alone and still emits layers_changed. Attribute changes write
 * colour, flags, lineweight and linetype into the record under the layer-record subclass when the
 * record has one. Deleting a layer, and undoing its addition, keep what dxf::remove_layer returns,
 * so a later run can put the same record back with dxf::restore_layer. Both also move the active
 * layer to "0" when it was the layer removed.
 */
#include "layer_commands.h"

#include "document.h"

#include <cstdlib>

namespace korvel {

namespace {

constexpr std::string_view RECORD = "AcDbLayerTableRecord";

std::string utf8(const QString& s) { return s.toStdString(); }

dxf::Entity* layer_record(const Document& document, const QString& name)
{
    const dxf::Table* layers = document.dxf_doc().layers();
    // A drawing without a layer table answers like an unknown name.
    return layers ? layers->get(utf8(name)) : nullptr;
}

std::string_view subclass_of(const dxf::Entity& record)
{
    // When the record lacks that subclass, the setters receive an empty name instead.
    return record.subclass_range(RECORD) ? RECORD : std::string_view{};
}

// Writes the state into the named layer; a layer that no longer exists is left alone.
void apply_layer(Document& document, const QString& name, const LayerState& state)
{
    dxf::Entity* record = layer_record(document, name);
    if (!record) return;
    const std::string_view sc = subclass_of(*record);
    // All four attributes are written every time, so a state that is applied replaces the whole
    // set.
    record->set_int(62, state.color, sc);
    record->set_int(70, state.flags, sc);
    record->set_int(370, state.lineweight, sc);
    record->set_str(6, utf8(state.linetype), sc);
}

// A colour of 0 shows as the default colour, and a negative one as its absolute value. So
// with_visible(false) turns 3 into -3 and 0 into -7.
std::int64_t shown_color(std::int64_t color) { return color == 0 ? LAYER_DEFAULTS.color : std::llabs(color); }

}  // namespace

LayerState LayerState::with_visible(bool on) const
{
    LayerState s = *this;
    s.color = on ? shown_color(color) : -shown_color(color);
    return s;
}

LayerState LayerState::with_locked(bool on) const
{
    LayerState s = *this;
    // Only the lock bit changes: flags 1 become 5 when locked and go back to 1 when unlocked.
    s.flags = on ? (flags | LOCKED) : (flags & ~LOCKED);
    return s;
}

LayerState LayerState::with_color(std::int64_t aci) const
{
    LayerState s = *this;
    // The sign follows the current visibility: choosing 3 on a hidden layer stores -3.
    s.color = visible() ? aci : -aci;
    return s;
}

std::optional<LayerState> capture_layer(const Document& document, const QString& name)
{
    const dxf::Entity* record = layer_record(document, name);
    if (!record) return std::nullopt;
    LayerState state;
    // A missing attribute takes the default, so the state returned is always complete.
    state.color = record->get_int(62).value_or(LAYER_DEFAULTS.color);
    state.flags = record->get_int(70).value_or(LAYER_DEFAULTS.flags);
    state.lineweight = record->get_int(370).value_or(LAYER_DEFAULTS.lineweight);
    // An empty linetype keeps the default "Continuous".
    if (const auto lt = record->get_str(6); lt && !lt->empty())
        state.linetype = QString::fromUtf8(lt->data(), qsizetype(lt->size()));
    return state;
}

QStringList layer_names(const Document& document)
{
    QStringList names;
    if (const dxf::Table* layers = document.dxf_doc().layers())
        for (const dxf::Entity* record : layers->records()) {
            // A record without a name adds an empty string, so the list keeps one entry per
            // record.
            const std::string_view name = record->get_str(2).value_or("");
            names << QString::fromUtf8(name.data(), qsizetype(name.size()));
        }
    return names;
}

std::size_t entities_on_layer(const Document& document, const QString& name)
{
    const std::string wanted = utf8(name);
    std::size_t n = 0;
    // Entity layer names are compared without case against the wanted name.
    for (const dxf::Entity* e : document.modelspace().entities())
        if (dxf::iequals(e->layer(), wanted)) ++n;
    return n;
}

QString layer_name_problem(const QString& name)
{
    switch (dxf::name_fault(utf8(name))) {
    case dxf::NameFault::None:
        return {};
    case dxf::NameFault::Empty:
        return QString::fromUtf8("Le nom d'un calque ne peut pas être vide.");
    case dxf::NameFault::TooLong:
        return QString::fromUtf8("Le nom d'un calque ne peut pas dépasser %1 caractères.").arg(dxf::MAX_NAME_LENGTH);
    case dxf::NameFault::ControlCharacter:
        return QString::fromUtf8("Le nom d'un calque ne peut pas contenir de caractère de contrôle.");
    case dxf::NameFault::ForbiddenCharacter:
        // Only this case falls through, to list the characters that are not allowed.
        break;
    }
    const std::string_view forbidden = dxf::FORBIDDEN_NAME_CHARACTERS;
    QStringList shown;
    // Each forbidden character is shown alone, with spaces between them.
    for (const char c : forbidden) shown << QString(QChar::fromLatin1(c));
    return QString::fromUtf8("Le nom d'un calque ne peut contenir aucun des caractères %1").arg(shown.join(' '));
}

LayerAttributesCommand::LayerAttributesCommand(Document* document, QString name, LayerState before, LayerState after,
                                               QString label)
    : Command(std::move(label)), document_(document), name_(std::move(name)), before_(std::move(before)),
      after_(std::move(after))
{
}

void LayerAttributesCommand::execute()
{
    apply_layer(*document_, name_, after_);
    emit document_->layers_changed();
}

void LayerAttributesCommand::undo()
{
    apply_layer(*document_, name_, before_);
    emit document_->layers_changed();
}

AddLayerCommand::AddLayerCommand(Document* document, QString name, std::int64_t color, std::int64_t lineweight)
    : Command(QStringLiteral("Nouveau calque")), document_(document), name_(std::move(name)), color_(color),
      lineweight_(lineweight)
{
}

void AddLayerCommand::execute()
{
    dxf::Table* layers = document_->dxf_doc().layers();
    // If a record was taken out earlier, that same record is restored rather than a new one
    // created. If the name already exists, only the signal is sent.
    if (layers && !layers->has(utf8(name_)) && removed_) {
        dxf::restore_layer(document_->dxf_doc(), *removed_);
    } else if (layers && !layers->has(utf8(name_))) {
        dxf::Entity* record = layers->add(utf8(name_));
        const std::string_view sc = subclass_of(*record);
        record->set_int(62, color_, sc);
        record->set_int(370, lineweight_, sc);
        // A new layer starts with flags 0, so it is neither locked nor carries other flag bits.
        record->set_int(70, 0, sc);
    }
    emit document_->layers_changed();
}

void AddLayerCommand::undo()
{
    // removed_ is replaced only when the removal returns something, so an earlier record is not
    // lost.
    if (auto removed = dxf::remove_layer(document_->dxf_doc(), utf8(name_))) removed_ = std::move(removed);
    if (dxf::iequals(utf8(document_->active_layer), utf8(name_))) document_->active_layer = QStringLiteral("0");
    emit document_->layers_changed();
}

// Whether the layer is current is read at construction, so undo can make it current again.
DeleteLayerCommand::DeleteLayerCommand(Document* document, QString name)
    : Command(QStringLiteral("Suppression de calque")), document_(document), name_(std::move(name)),
      was_current_(dxf::iequals(utf8(document->active_layer), utf8(name_)))
{
}

void DeleteLayerCommand::execute()
{
    Q_ASSERT(name_ != QStringLiteral("0"));
    if (auto removed = dxf::remove_layer(document_->dxf_doc(), utf8(name_))) removed_ = std::move(removed);
    if (dxf::iequals(utf8(document_->active_layer), utf8(name_))) document_->active_layer = QStringLiteral("0");
    emit document_->layers_changed();
}

void DeleteLayerCommand::undo()
{
    // The record is restored only while its name is free, and it becomes current again only if a
    // record by that name now exists.
    if (removed_ && !layer_record(*document_, name_)) dxf::restore_layer(document_->dxf_doc(), *removed_);
    if (was_current_ && layer_record(*document_, name_)) document_->active_layer = name_;
    emit document_->layers_changed();
}

RenameLayerCommand::RenameLayerCommand(Document* document, QString former_name, QString new_name)
    : Command(QStringLiteral("Renommage de calque")), document_(document), former_(std::move(former_name)),
      new_(std::move(new_name))
{
}

void RenameLayerCommand::execute() { rename(former_, new_); }
void RenameLayerCommand::undo() { rename(new_, former_); }

void RenameLayerCommand::rename(const QString& from, const QString& to)
{
    // The record is renamed only if it exists, but the active layer follows the name either way.
    if (layer_record(*document_, from)) dxf::rename_layer(document_->dxf_doc(), utf8(from), utf8(to));
    if (dxf::iequals(utf8(document_->active_layer), utf8(from))) document_->active_layer = to;
    emit document_->layers_changed();
}

}  // namespace korvel
