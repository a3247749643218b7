/*
 * Computes where array copies go and makes them. array_placements gives translations for a grid,
 * or rotations about a centre, leaving out the selection's own place; array_copies copies the
 * entities once per placement through copy_entities and moves each copy with that placement's
 * matrix, both its DXF data and its freehand data.
 */
#include "array.h"

#include "clipboard.h"
#include "document.h"
#include "freehand.h"

#include "dxf/drawing.h"
#include "dxf/edits.h"
#include "dxf/entity.h"

#include <cmath>
#include <exception>

namespace korvel {

std::vector<dxf::Matrix44> array_placements(const ArrayParameters& p)
{
    std::vector<dxf::Matrix44> out;
    if (p.mode == ArrayParameters::Mode::Rectangular) {
        // Row 0, column 0 is the selection itself: 2 rows by 3 columns give 5 translations,
        // (dx,0), (2dx,0), (0,dy), (dx,dy), (2dx,dy).
        for (int r = 0; r < p.rows; ++r)
            for (int c = 0; c < p.columns; ++c)
                if (r != 0 || c != 0) out.push_back(dxf::Matrix44::translation({c * p.dx, r * p.dy, 0.0}));
        return out;
    }
    // Fewer than two places leave nothing to copy.
    if (p.count < 2) return out;
    // Either +360 or -360 counts as a full turn.
    const bool full_turn = std::abs(std::abs(p.angle) - 360.0) <= 1e-9;
    // A full turn with count 6 steps 60 degrees, so no copy lands on the original; 90 degrees with
    // count 4 steps 30, putting the last copy at 90.
    const double step = full_turn ? p.angle / p.count : p.angle / (p.count - 1);
    for (int k = 1; k < p.count; ++k) out.push_back(dxf::rotation_about({p.center.x(), p.center.y(), 0.0}, k * step));
    return out;
}

std::vector<dxf::Entity*> array_copies(Document& document, const std::vector<dxf::Entity*>& entities,
                                       const std::vector<dxf::Matrix44>& placements,
                                       const std::function<void(const QString&)>& report)
{
    std::vector<dxf::Entity*> out;
    out.reserve(entities.size() * placements.size());
    for (const dxf::Matrix44& m : placements)
        for (dxf::Entity* copy : copy_entities(document, entities, std::nullopt, report)) {
            try {
                dxf::edit_transform(*copy, m);
                freehand::transform(*copy, m);
                out.push_back(copy);
            } catch (const std::exception& error) {
                report(QString::fromUtf8("Réseau impossible pour %1 : %2")
                           .arg(QString::fromUtf8(copy->type().data(), qsizetype(copy->type().size())),
                                QString::fromUtf8(error.what())));
                document.dxf_doc().destroy(copy);
            }
        }
    return out;
}

}  // namespace korvel
