/*
 * Applies one affine matrix to a set of referenced entities and wraps that in undoable commands.
 * transform_entities resolves the references first, then, inside one signal batch, edits each
 * living entity, refreshes a dimension whose text followed its measure, and announces the change.
 * TransformCommand holds a forward and a backward matrix given by its subclasses: the rotation by
 * the opposite angle, the scaling by the inverse factor, or the same reflection.
 * TransformEntityCommand instead writes a block reference's scales and rotation directly, the old
 * values on undo.
 */
#include "transform_commands.h"

#include "dimensions.h"
#include "document.h"
#include "freehand.h"
#include "logging.h"

#include "dxf/edits.h"

#include <cmath>
#include <exception>

namespace korvel {

namespace {

// Lifts a plane point to z = 0 for the 3D matrix builders.
dxf::Vec3 vec(QPointF p) { return {p.x(), p.y(), 0.0}; }

}  // namespace

// The matrix is read with translation in its last column, so x' = m[0]·x + m[1]·y + m[3] and y' =
// m[4]·x + m[5]·y + m[7]. QTransform takes these in transposed order, and the z terms are dropped.
QTransform to_qtransform(const dxf::Matrix44& m) { return {m.m[0], m.m[4], m.m[1], m.m[5], m.m[3], m.m[7]}; }

void transform_entities(Document& document, const std::vector<EntityRef>& entities, const dxf::Matrix44& m,
                        const QString& failure)
{
    // Resolved before the batch opens and before any edit, so a reference out of reach stops the
    // step with no entity touched.
    const std::vector<dxf::Entity*> reached = reach_entities(document, entities, false);
    const SignalBatch batch(document);
    // Read once for the pass; both the dimension test and the refresh use it.
    const int units = document.units();
    for (dxf::Entity* e : reached) {
        if (!e->alive()) continue;
        try {
            // Asked before the measure changes: afterwards a text the program wrote no longer
            // matches it.
            const bool follows = dimension_follows_measure(*e, units);
            dxf::edit_transform(*e, m);
            freehand::transform(*e, m);
            // Refreshed after the matrix so the dimension measures the new geometry. If the edit
            // throws, this is never reached.
            if (follows) refresh_dimension(*e, units);
        } catch (const std::exception& error) {
            const QString type = QString::fromUtf8(e->type().data(), qsizetype(e->type().size()));
            // The replacement works on a copy, so the "{type}" template stays intact for the next
            // entity and the next run.
            qCWarning(core_log).noquote() << QString(failure).replace("{type}", type) + " : " +
                                                 QString::fromUtf8(error.what());
            continue;
        }
        emit document.entity_modified(e);
    }
}

TransformCommand::TransformCommand(Document* document, const std::vector<dxf::Entity*>& entities,
                                   const dxf::Matrix44& forward, const dxf::Matrix44& backward, QString label,
                                   QString failure)
    : Command(std::move(label)), document(document), entities(entity_refs(*document, entities)), forward_(forward),
      backward_(backward), failure_(std::move(failure))
{
}

// execute and undo differ only by the matrix. The references were taken once, in the constructor.
void TransformCommand::execute() { transform_entities(*document, entities, forward_, failure_); }
void TransformCommand::undo() { transform_entities(*document, entities, backward_, failure_); }

RotateCommand::RotateCommand(Document* document, const std::vector<dxf::Entity*>& entities, QPointF base_point,
                             double angle_deg)
    : TransformCommand(document, entities, dxf::rotation_about(vec(base_point), angle_deg),
                       dxf::rotation_about(vec(base_point), -angle_deg), QStringLiteral("Rotation"),
                       QStringLiteral("Rotation impossible pour {type}")),
      base_point(base_point), angle_deg(angle_deg)
{
}

namespace {

dxf::Matrix44 scaling_about(QPointF base, double factor)
{
    // Read right to left: the base point moves to the origin, the scaling happens there, then
    // everything moves back, so the base point stays fixed. For example, with base (10, 0) and
    // factor 2, the point (15, 0) goes to (5, 0), then (10, 0), then (20, 0).
    return dxf::Matrix44::translation(vec(base)) * dxf::Matrix44::scaling(factor, factor) *
           dxf::Matrix44::translation({-base.x(), -base.y(), 0.0});
}

}  // namespace

ScaleCommand::ScaleCommand(Document* document, const std::vector<dxf::Entity*>& entities, QPointF base_point,
                           double factor)
    : TransformCommand(document, entities, scaling_about(base_point, factor), scaling_about(base_point, 1.0 / factor),
                       QString::fromUtf8("Échelle"), QString::fromUtf8("Mise à l'échelle impossible pour {type}")),
      base_point(base_point), factor(factor)
{
    // A factor near zero has no usable inverse for undo; Q_ASSERT checks this only in debug
    // builds.
    Q_ASSERT(std::abs(factor) > 1e-12);
}

MirrorCommand::MirrorCommand(Document* document, const std::vector<dxf::Entity*>& entities, QPointF p1, QPointF p2)
    : TransformCommand(document, entities, dxf::reflection(vec(p1), vec(p2)), dxf::reflection(vec(p1), vec(p2)),
                       QStringLiteral("Symétrie"), QStringLiteral("Symétrie impossible pour {type}")),
      p1(p1), p2(p2)
{
}

TransformEntityCommand::TransformEntityCommand(Document* document, dxf::Entity* insert, double old_xscale,
                                               double old_yscale, double old_rotation, double new_xscale,
                                               double new_yscale, double new_rotation)
    : Command(QStringLiteral("Action")), document(document), entity(document->entity_ref(insert)),
      old_xscale(old_xscale), old_yscale(old_yscale), old_rotation(old_rotation), new_xscale(new_xscale),
      new_yscale(new_yscale), new_rotation(new_rotation)
{
    // Only block references are accepted, since groups 41, 42 and 50 are written as their scale
    // and rotation.
    Q_ASSERT(insert->type() == "INSERT");
}

void TransformEntityCommand::write(double xscale, double yscale, double rotation)
{
    // The single reference is resolved anew on each run from the stored EntityRef.
    dxf::Entity& e = *reach_entities(*document, {entity}, true).front();
    e.set_real(41, xscale, "AcDbBlockReference");
    e.set_real(42, yscale, "AcDbBlockReference");
    e.set_real(50, rotation, "AcDbBlockReference");
    // Only the three group values change here, with no dimension refresh, and one signal follows.
    emit document->entity_modified(&e);
}

void TransformEntityCommand::execute() { write(new_xscale, new_yscale, new_rotation); }

void TransformEntityCommand::undo() { write(old_xscale, old_yscale, old_rotation); }

}  // namespace korvel
