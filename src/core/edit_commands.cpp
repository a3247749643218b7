/*
 * Carries out the in-place edit commands. Each snapshots the entity's tags at construction,
 * reaches the living entity through its EntityRef on every execute and undo, and announces what it
 * changed. Most undos replace the whole tag list with the snapshot rather than reversing the edit,
 * so tags come back exactly, whatever execute wrote. The hatch command caches its first result so
 * that a redo copies it instead of fitting again. The freehand command records whether it changed
 * anything, and its undo does nothing when it did not.
 */
#include "edit_commands.h"

#include "document.h"
#include "freehand.h"

#include "dxf/hatch_lines.h"
#include "dxf/types.h"

#include <algorithm>
#include <exception>

namespace korvel {

// ---- The base

EntityEditCommand::EntityEditCommand(Document* document, dxf::Entity* entity, QString label)
    : Command(std::move(label)), document(document), entity(document->entity_ref(entity)), former_(entity->tags())
{
}

// Uses the same list helper as the multi-entity command with a one-element list, and takes its
// single result.
dxf::Entity& EntityEditCommand::reach() const { return *reach_entities(*document, {entity}, true).front(); }

// Assigns the whole tag vector, so tags added by execute are removed as well as changed ones
// restored.
void EntityEditCommand::put_back(dxf::Entity& e) const { e.tags() = former_; }

void EntityEditCommand::restore()
{
    dxf::Entity& e = reach();
    put_back(e);
    announce(e);
}

void EntityEditCommand::announce(dxf::Entity& e) const { emit document->entity_modified(&e); }

// ---- One attribute

ModifyEntityGeometryCommand::ModifyEntityGeometryCommand(Document* document, dxf::Entity* entity,
                                                         std::string prop_name, dxf::Value old_value,
                                                         dxf::Value new_value, QString label)
    : EntityEditCommand(document, entity, std::move(label)), prop_name(std::move(prop_name)),
      old_value(std::move(old_value)), new_value(std::move(new_value)),
      held_old_value_(dxf::get_attribute(*entity, this->prop_name) == this->old_value)
{
}

void ModifyEntityGeometryCommand::write(const dxf::Value& value)
{
    dxf::Entity& e = reach();
    dxf::set_attribute(e, prop_name, value);
    announce(e);
}

void ModifyEntityGeometryCommand::execute() { write(new_value); }

void ModifyEntityGeometryCommand::undo()
{
    // A snapshot that held old_value is exact and is restored. Otherwise the snapshot does not
    // match old_value, so old_value itself is written, leaving the other tags as execute left
    // them.
    if (held_old_value_) restore();
    else write(old_value);
}

// ---- One attribute of many entities

ModifyEntitiesAttributeCommand::ModifyEntitiesAttributeCommand(Document* document,
                                                               const std::vector<dxf::Entity*>& entities,
                                                               std::string prop_name, dxf::Value new_value,
                                                               QString label)
    : Command(std::move(label)), document(document), entities(entity_refs(*document, entities)),
      prop_name(std::move(prop_name)), new_value(std::move(new_value))
{
    former_.reserve(entities.size());
    // former_ is indexed like entities; execute and undo pair living[i] with former_[i].
    for (const dxf::Entity* e : entities) former_.push_back(e->tags());
}

void ModifyEntitiesAttributeCommand::announce(const std::vector<dxf::Entity*>& living) const
{
    // Decided by name alone: "color" gives entity_restyled, "radius" gives entity_modified.
    const bool look = std::find(LOOK_ATTRIBUTES.begin(), LOOK_ATTRIBUTES.end(), prop_name) != LOOK_ATTRIBUTES.end();
    const SignalBatch batch(*document);
    for (dxf::Entity* e : living) {
        if (look) emit document->entity_restyled(e);
        else emit document->entity_modified(e);
    }
}

void ModifyEntitiesAttributeCommand::execute()
{
    // All entities are reached before any is written, so one out of reach throws before anything
    // changes.
    const std::vector<dxf::Entity*> living = reach_entities(*document, entities, true);
    std::size_t done = 0;
    try {
        for (; done < living.size(); ++done) dxf::set_attribute(*living[done], prop_name, new_value);
    } catch (...) {
        // On a throw, entities 0 through done get their snapshots back, including the one whose
        // write failed: a failure at index 2 restores 0, 1 and 2.
        for (std::size_t i = 0; i <= done && i < living.size(); ++i) living[i]->tags() = former_[i];
        throw;
    }
    // Not reached on failure: no signal is emitted, and the exception leaves every entity as it
    // was.
    announce(living);
}

void ModifyEntitiesAttributeCommand::undo()
{
    const std::vector<dxf::Entity*> living = reach_entities(*document, entities, true);
    for (std::size_t i = 0; i < living.size(); ++i) living[i]->tags() = former_[i];
    announce(living);
}

// ---- Line ends

SetLineEndsCommand::SetLineEndsCommand(Document* document, dxf::Entity* line, QPointF new_start, QPointF new_end,
                                       QString label)
    : EntityEditCommand(document, line, std::move(label)), new_start(new_start), new_end(new_end)
{
    Q_ASSERT(line->type() == "LINE");
}

void SetLineEndsCommand::execute()
{
    dxf::Entity& line = reach();
    // Only x and y come from the new points; each end keeps its current z, or 0 when the point is
    // missing.
    const dxf::Vec3 start = line.get_point(10).value_or(dxf::Vec3{});
    const dxf::Vec3 end = line.get_point(11).value_or(dxf::Vec3{});
    line.set_point(10, {new_start.x(), new_start.y(), start.z}, "AcDbLine");
    line.set_point(11, {new_end.x(), new_end.y(), end.z}, "AcDbLine");
    announce(line);
}

// ---- Polyline vertices

SetPointsCommand::SetPointsCommand(Document* document, dxf::Entity* polyline, std::vector<dxf::LwVertex> points,
                                   QString label)
    : EntityEditCommand(document, polyline, std::move(label)), points(std::move(points))
{
    Q_ASSERT(polyline->type() == "LWPOLYLINE");
}

void SetPointsCommand::execute()
{
    dxf::Entity& polyline = reach();
    dxf::set_lwpolyline_vertices(polyline, points);
    announce(polyline);
}

// ---- Hatch pattern

std::size_t count_pattern_segments(const dxf::Entity& hatch, std::size_t limit)
{
    std::size_t count = 0;
    try {
        // Counting stops at limit + 1, enough to tell "too many" without generating every line of
        // a dense pattern.
        dxf::PatternLineGenerator lines = dxf::hatch_pattern_lines(hatch);
        while (count <= limit && lines.next()) ++count;
    } catch (const dxf::Error&) {
        // A pattern the library refuses counts as too many, so the fitting loop coarsens the
        // scale.
        return limit + 1;
    }
    return count;
}

SetHatchPatternCommand::SetHatchPatternCommand(Document* document, dxf::Entity* hatch,
                                               std::optional<QString> pattern_name, std::optional<double> scale)
    : EntityEditCommand(document, hatch, QStringLiteral("Motif de hachure")), pattern_name(std::move(pattern_name)),
      scale(scale)
{
    Q_ASSERT(hatch->type() == "HATCH");
}

void SetHatchPatternCommand::execute()
{
    dxf::Entity& hatch = reach();
    // A redo copies the tags of the first execution, so it lands on exactly the scale first
    // fitted.
    if (!result_.empty()) {
        hatch.tags() = result_;
        announce(hatch);
        return;
    }
    const auto former_name = hatch.get_str(2, "AcDbHatch");
    // The name defaults to the hatch's current pattern, then to SOLID; upper-casing sends "solid"
    // or "Solid" to the solid branch.
    std::string name = dxf::to_upper(pattern_name ? pattern_name->toStdString() : std::string(former_name.value_or("SOLID")));
    if (name.empty()) name = "SOLID";
    double target = scale ? *scale : hatch.get_real(41, "AcDbHatch").value_or(1.0);
    if (target == 0) target = 1.0;
    // A zero scale becomes 1, and anything below 1e-6, negatives included, is raised to 1e-6: -3
    // gives 1e-6.
    target = std::max(target, 1e-6);
    const int color = static_cast<int>(hatch.color());
    const double angle = hatch.get_real(52, "AcDbHatch").value_or(0.0);
    const int style = static_cast<int>(hatch.get_int(75, "AcDbHatch").value_or(HATCH_STYLE_ODD_PARITY));

    try {
        if (name == "SOLID") {
            dxf::set_solid_fill(hatch, color, style);
        } else {
            dxf::set_pattern_fill(hatch, name, color, target, angle, style);
            // Only a new pattern is fitted: a scale typed alone is the user's choice.
            for (int pass = 0; pattern_name && pass < MAX_FITTING_PASSES; ++pass) {
                const std::size_t count = count_pattern_segments(hatch, MAX_SEGMENTS);
                // Each pass doubles the scale when there are too many segments or halves it when
                // there are too few, within 0.01 to 1000, and stops once in range or at a bound.
                // At scale 1 with 1500 segments, it tries 2, then 4, until at most 600 are
                // counted.
                if (count > MAX_SEGMENTS && target < 1000) target = std::min(target * 2, 1000.0);
                else if (count < MIN_SEGMENTS && target > 0.01) target = std::max(target / 2, 0.01);
                else break;
                dxf::set_pattern_fill(hatch, name, color, target, angle, style);
            }
            // Set even when no fitting ran, so a scale given alone is reported as the clamped
            // value actually used.
            fitted_scale = target;
        }
    } catch (...) {
        // A throw from either fill restores the snapshot and leaves result_ empty, so a later
        // execute starts over.
        put_back(hatch);
        throw;
    }
    // Cached only after a successful fill.
    result_ = hatch.tags();
    announce(hatch);
}

// ---- Freehand smoothing

SetFreehandSmoothingCommand::SetFreehandSmoothingCommand(Document* document, dxf::Entity* polyline, int level)
    : EntityEditCommand(document, polyline, QStringLiteral("Lissage")), level(freehand::clamp_level(level))
{
}

void SetFreehandSmoothingCommand::execute()
{
    dxf::Entity& polyline = reach();
    const auto trace = freehand::read(&polyline);
    const freehand::Points smoothed = trace ? freehand::smooth(trace->raw, level) : freehand::Points{};
    changed_ = !smoothed.empty();
    // An empty result, from no raw trace or from smooth, skips the edit and the signal, and
    // changed_ makes undo skip too.
    if (!changed_) return;
    std::vector<dxf::LwVertex> vertices;
    vertices.reserve(smoothed.size());
    // Each vertex gets only x and y; its other members keep their defaults.
    for (const QPointF& p : smoothed) vertices.push_back({p.x(), p.y()});
    dxf::set_lwpolyline_vertices(polyline, vertices);
    freehand::set_level(polyline, level);
    announce(polyline);
}

void SetFreehandSmoothingCommand::undo()
{
    if (changed_) restore();
}

}  // namespace korvel
