// The undoable changes of the layer table: a layer's colour, linetype, lineweight, visibility
// and lock, adding, deleting and renaming a layer. Each command, run or undone, emits the
// document's layers_changed. Commands hold layer names, not records, so they stay valid when a
// record is taken out and put back.
#pragma once

#include "history.h"

#include "dxf/layer_table.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace korvel {

class Document;

// What a layer command captures and restores of a layer record. Visibility is the sign of the
// colour (negative: off), the lock bit 4 of the flags.
struct LayerState {
    std::int64_t color = 7;             // 62
    std::int64_t flags = 0;             // 70
    std::int64_t lineweight = -3;       // 370
    QString linetype = QStringLiteral("Continuous");   // 6
    bool operator==(const LayerState&) const = default;

    bool visible() const { return color >= 0; }
    bool locked() const { return (flags & LOCKED) != 0; }
    LayerState with_visible(bool on) const;
    LayerState with_locked(bool on) const;
    // A colour index chosen for the layer; the layer keeps its visibility.
    LayerState with_color(std::int64_t aci) const;

    static constexpr std::int64_t LOCKED = 4;
};

// Values of a record that lacks an attribute or holds one that cannot be read.
inline const LayerState LAYER_DEFAULTS{};

// The state of the named layer (names compare without case); none when there is no such layer.
std::optional<LayerState> capture_layer(const Document& document, const QString& name);
// The names of the layer table, in its order.
QStringList layer_names(const Document& document);
// The entities of the model space on the layer (group 8, "0" when absent; names compare without case).
std::size_t entities_on_layer(const Document& document, const QString& name);
// The French reason why `name` cannot name a layer in a DXF file; empty when it can.
QString layer_name_problem(const QString& name);

class LayerAttributesCommand : public Command {
public:
    LayerAttributesCommand(Document* document, QString name, LayerState before, LayerState after,
                           QString label = QStringLiteral("Calque"));
    void execute() override;
    void undo() override;

private:
    Document* document_;
    QString name_;
    LayerState before_, after_;
};

// Redone, it puts back the record its undo took out.
class AddLayerCommand : public Command {
public:
    AddLayerCommand(Document* document, QString name, std::int64_t color = 7, std::int64_t lineweight = -3);
    void execute() override;
    void undo() override;

private:
    Document* document_;
    QString name_;
    std::int64_t color_, lineweight_;
    std::optional<dxf::RemovedLayer> removed_;
};

// The caller makes sure no entity of the model space is on the layer and that it is not "0".
// Undo puts the very record back (handle, every attribute, place in the table).
class DeleteLayerCommand : public Command {
public:
    DeleteLayerCommand(Document* document, QString name);
    void execute() override;
    void undo() override;

private:
    Document* document_;
    QString name_;
    bool was_current_;
    std::optional<dxf::RemovedLayer> removed_;
};

// The caller makes sure the new name is free and one a DXF file can hold. The record keeps its
// handle; every reference to the layer by name follows (dxf::rename_layer), and so does the
// current layer.
class RenameLayerCommand : public Command {
public:
    RenameLayerCommand(Document* document, QString former_name, QString new_name);
    void execute() override;
    void undo() override;

private:
    void rename(const QString& from, const QString& to);
    Document* document_;
    QString former_, new_;
};

}  // namespace korvel
