// Arrays of a selection: copies in rows and columns, or turned around a centre.
#pragma once

#include "dxf/operations.h"

#include <QPointF>
#include <QString>

#include <functional>
#include <vector>

namespace dxf { class Entity; }

namespace korvel {

class Document;

struct ArrayParameters {
    enum class Mode { Rectangular, Polar };
    Mode mode = Mode::Rectangular;
    int rows = 2;
    int columns = 3;
    // Between columns and between rows, in drawing units; positive to the right and upward.
    double dx = 10.0;
    double dy = 10.0;
    // Polar: the number of places, the selection's own included, over `angle` degrees.
    int count = 6;
    double angle = 360.0;
    QPointF center;
};

// Where each copy goes, as the matrix from the selection's place, the selection's own place
// left out. A full turn shares it among the places; a part of a turn puts the last on its end.
std::vector<dxf::Matrix44> array_placements(const ArrayParameters& parameters);

// The copies of the entities at each placement, in placement order, registered in the drawing
// but in no layout. A copy that cannot be made or placed is left out and `report` told.
std::vector<dxf::Entity*> array_copies(Document& document, const std::vector<dxf::Entity*>& entities,
                                       const std::vector<dxf::Matrix44>& placements,
                                       const std::function<void(const QString&)>& report);

}  // namespace korvel
