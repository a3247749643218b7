// The commands that move, turn and mirror entities where they are: one matrix applied to each
// entity through the library's drafting edit, its inverse on undo. No copy of the geometry is
// kept, so a step over a whole drawing costs no memory beyond its list of references. Beside
// them, the stretch and turn of one block reference by its own scales and rotation.
#pragma once

#include "history.h"

#include "dxf/operations.h"

#include <QPointF>
#include <QString>
#include <QTransform>

#include <vector>

namespace korvel {

// The planar part of the matrix, as the view places a ghost with it.
QTransform to_qtransform(const dxf::Matrix44& m);

// Applies `m` to every living entity behind the references and announces each change; throws
// EntityGoneError, with nothing done, when one of them is out of reach. A dimension whose text
// was its measurement writes the new measurement. An entity the library
// cannot transform stays as it was and the console gets `failure` ("{type}" replaced by its DXF
// type), " : " and the error; the others go on.
void transform_entities(Document& document, const std::vector<EntityRef>& entities, const dxf::Matrix44& m,
                        const QString& failure);

class TransformCommand : public Command {
public:
    TransformCommand(Document* document, const std::vector<dxf::Entity*>& entities, const dxf::Matrix44& forward,
                     const dxf::Matrix44& backward, QString label, QString failure);
    void execute() override;
    void undo() override;
    Document* document;
    std::vector<EntityRef> entities;

private:
    dxf::Matrix44 forward_, backward_;
    QString failure_;
};

// A turn by `angle_deg` (counter-clockwise positive) about the base point.
class RotateCommand : public TransformCommand {
public:
    RotateCommand(Document* document, const std::vector<dxf::Entity*>& entities, QPointF base_point, double angle_deg);
    QPointF base_point;
    double angle_deg;
};

// The scaling by `factor` about the base point; undo scales by its inverse. A dimension whose
// text is its measurement shows the new length, and the old one again after the undo.
class ScaleCommand : public TransformCommand {
public:
    ScaleCommand(Document* document, const std::vector<dxf::Entity*>& entities, QPointF base_point, double factor);
    QPointF base_point;
    double factor;
};

// The reflection across the line through p1 and p2; undo reflects again.
class MirrorCommand : public TransformCommand {
public:
    MirrorCommand(Document* document, const std::vector<dxf::Entity*>& entities, QPointF p1, QPointF p2);
    QPointF p1, p2;
};

// The x scale (41), y scale (42) and rotation (50) of one block reference, from the old values to
// the new: a predefined shape stretched or turned by its handles. Writing the reference's own
// values rather than a matrix keeps a mirrored shape's sign and any rotation exactly as set.
class TransformEntityCommand : public Command {
public:
    TransformEntityCommand(Document* document, dxf::Entity* insert, double old_xscale, double old_yscale,
                           double old_rotation, double new_xscale, double new_yscale, double new_rotation);
    void execute() override;
    void undo() override;
    Document* document;
    EntityRef entity;
    double old_xscale, old_yscale, old_rotation;
    double new_xscale, new_yscale, new_rotation;

private:
    void write(double xscale, double yscale, double rotation);
};

}  // namespace korvel
