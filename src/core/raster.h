// Images (IMAGE) and wipeouts (WIPEOUT): where their picture lies in the drawing, the part of it
// their clipping boundary keeps, and whether the drawing shows their frames.
#pragma once

#include <QPointF>
#include <QSizeF>
#include <QTransform>

#include <optional>
#include <string>
#include <vector>

namespace dxf {
class Entity;
}

namespace korvel {

struct RasterPlace {
    // From the picture's pixels (x to the right, y down from the top left corner of the top left
    // pixel) to the drawing.
    QTransform pixels_to_drawing;
    // Its size in pixels (1 x 1 for a wipeout).
    QSizeF size;
    // The part shown, closed (the first vertex is not repeated): the clipping boundary when
    // clipping is on, else the picture's four corners; in drawing coordinates.
    std::vector<QPointF> boundary;
};
// None for other entities and for a picture of no extent.
std::optional<RasterPlace> raster_place(const dxf::Entity& e);

// Whether the drawing shows the frames of its wipeouts (WIPEOUTVARIABLES, off unless it says
// so) or of its images (RASTERVARIABLES, on unless it says otherwise).
bool raster_frame_shown(const dxf::Entity& e);

// The file name an image's definition (IMAGEDEF) gives, as written; none when it has none.
std::optional<std::string> image_file_name(const dxf::Entity& image);

}  // namespace korvel
