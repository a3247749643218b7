// The commands that change existing entities in place, each one undo step: one attribute of one
// entity or of many, the ends of a line, the vertices of a lightweight polyline, the pattern and
// scale of a hatch, the smoothing of a hand-drawn trace. The property editor, the grips, the
// in-place text editor and the fillet and chamfer tools change entities through them.
//
// Each reads the entity's state when it is built: a caller that has already changed the entity
// interactively (a grip drag) puts it back first, then hands the command to the history, whose
// add_command executes it. Each emits the document's entity_modified after executing and after
// undoing, and an undo gives back the entity's data exactly as it was, tag for tag. An entity out
// of reach makes execute and undo throw EntityGoneError before anything changes.
#pragma once

#include "history.h"

#include "dxf/attributes.h"
#include "dxf/entities.h"

#include <QPointF>
#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

// The DXF hatch style of odd parity, given to every hatch the program fills or re-patterns.
inline constexpr int HATCH_STYLE_ODD_PARITY = 0;

// The base of the commands below: the entity and its data as they were when the
// command was made, which its undo puts back.
class EntityEditCommand : public Command {
public:
    EntityEditCommand(Document* document, dxf::Entity* entity, QString label);
    Document* document;
    EntityRef entity;

protected:
    // The living entity; throws EntityGoneError.
    dxf::Entity& reach() const;
    // Puts the data back as it was at construction and announces the change.
    void restore();
    void announce(dxf::Entity& e) const;
    // The data at construction, without announcing: after a failure half way.
    void put_back(dxf::Entity& e) const;

private:
    std::vector<dxf::Tag> former_;
};

// One DXF attribute by name ("text", "height", "center", "radius", "start", "layer", "color" ...),
// from `old_value` to `new_value`. When the entity holds `old_value` as the command is made, the
// undo puts its data back exactly; otherwise it writes `old_value`. A change of several attributes
// is a CompositeCommand of these under one label.
class ModifyEntityGeometryCommand : public EntityEditCommand {
public:
    ModifyEntityGeometryCommand(Document* document, dxf::Entity* entity, std::string prop_name, dxf::Value old_value,
                                dxf::Value new_value, QString label = QStringLiteral("Modification"));
    void execute() override;
    void undo() override;
    std::string prop_name;
    dxf::Value old_value, new_value;

private:
    void write(const dxf::Value& value);
    bool held_old_value_;
};

// One DXF attribute set to the same value on many entities: the layer, colour or linetype of a
// selection. Every entity is checked before any is written, and a value the library refuses on one
// of them leaves them all as they were. The changes are announced as one batch, as restyled for
// an attribute of LOOK_ATTRIBUTES, else as modified; the undo puts each entity's data back tag
// for tag.
inline constexpr std::array<std::string_view, 7> LOOK_ATTRIBUTES = {
    "layer", "color", "linetype", "lineweight", "ltscale", "true_color", "transparency"};

class ModifyEntitiesAttributeCommand : public Command {
public:
    ModifyEntitiesAttributeCommand(Document* document, const std::vector<dxf::Entity*>& entities,
                                   std::string prop_name, dxf::Value new_value, QString label);
    void execute() override;
    void undo() override;
    Document* document;
    std::vector<EntityRef> entities;
    std::string prop_name;
    dxf::Value new_value;

private:
    void announce(const std::vector<dxf::Entity*>& living) const;
    // Each entity's data at construction, in the order of `entities`.
    std::vector<std::vector<dxf::Tag>> former_;
};

// The start (10) and end (11) of a LINE; each keeps its z.
class SetLineEndsCommand : public EntityEditCommand {
public:
    SetLineEndsCommand(Document* document, dxf::Entity* line, QPointF new_start, QPointF new_end,
                       QString label = QStringLiteral("Ajustement"));
    void execute() override;
    void undo() override { restore(); }
    QPointF new_start, new_end;
};

// Every vertex of an LWPOLYLINE, widths and bulges included. The grips use it with the label
// "Sommet de polyligne".
class SetPointsCommand : public EntityEditCommand {
public:
    SetPointsCommand(Document* document, dxf::Entity* polyline, std::vector<dxf::LwVertex> points,
                     QString label = QStringLiteral("Ajustement"));
    void execute() override;
    void undo() override { restore(); }
    std::vector<dxf::LwVertex> points;
};

// The pattern and scale of a HATCH, either of them or both. A new pattern gets its scale fitted so
// that it draws between MIN_SEGMENTS and MAX_SEGMENTS segments inside the boundaries (a pattern
// too fine would paint the area black, one too coarse would show nothing); a scale given alone is
// kept as the user typed it. "SOLID" makes a solid fill. The hatch keeps its colour, angle and
// style. A redo gives exactly the first result without fitting again.
class SetHatchPatternCommand : public EntityEditCommand {
public:
    static constexpr std::size_t MIN_SEGMENTS = 12;
    static constexpr std::size_t MAX_SEGMENTS = 600;
    static constexpr int MAX_FITTING_PASSES = 14;

    SetHatchPatternCommand(Document* document, dxf::Entity* hatch, std::optional<QString> pattern_name,
                           std::optional<double> scale);
    void execute() override;
    void undo() override { restore(); }
    std::optional<QString> pattern_name;
    std::optional<double> scale;
    // The scale the first execution ended with; none before it, and for a solid fill.
    std::optional<double> fitted_scale;

private:
    std::vector<dxf::Tag> result_;
};

// The smoothing level of a hand-drawn trace: the vertices are recomputed from the raw trace it
// keeps, so a level already visited gives back exactly the same vertices. A polyline without a raw
// trace is left alone (no change, no signal).
class SetFreehandSmoothingCommand : public EntityEditCommand {
public:
    SetFreehandSmoothingCommand(Document* document, dxf::Entity* polyline, int level);
    void execute() override;
    void undo() override;
    int level;

private:
    bool changed_ = false;
};

// The number of segments the hatch's pattern draws inside its boundaries, counting no further
// than `limit` + 1; a pattern the library cannot generate counts as limit + 1.
std::size_t count_pattern_segments(const dxf::Entity& hatch, std::size_t limit);

}  // namespace korvel
