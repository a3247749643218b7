/*
 * Places IMAGE and WIPEOUT entities in the drawing. raster_place builds the transform from pixel
 * coordinates to the drawing out of the insertion point and the pixel vectors, then maps either
 * the clipping boundary or the picture's corners through it. raster_frame_shown reads the
 * drawing's variables object for the entity's kind. image_file_name follows an image's handle to
 * its definition to get the file name.
 */
#include "raster.h"

#include "dxf/drawing.h"
#include "dxf/entity.h"
#include "dxf/types.h"

#include <cmath>
#include <string_view>

namespace korvel {

namespace {

bool is_raster(const dxf::Entity& e) { return e.type() == "IMAGE" || e.type() == "WIPEOUT"; }

QPointF xy(const dxf::Vec3& p) { return {p.x, p.y}; }

// The clipping boundary's vertices (group 14), in the picture's pixel centres: (0, 0) is the
// middle of the top left pixel.
std::vector<QPointF> clip_vertices(const dxf::Entity& e)
{
    std::vector<QPointF> out;
    const std::vector<dxf::Tag>& tags = e.tags();
    for (std::size_t i = 0; i < tags.size(); ++i)
        if (tags[i].code == 14) out.emplace_back(tags[i].as_real(), i + 1 < tags.size() && tags[i + 1].code == 24 ? tags[i + 1].as_real() : 0.0);
    return out;
}

}  // namespace

std::optional<RasterPlace> raster_place(const dxf::Entity& e)
{
    if (!is_raster(e)) return std::nullopt;
    const auto insert = e.get_point(10), u = e.get_point(11), v = e.get_point(12), size = e.get_point(13);
    if (!insert || !u || !v) return std::nullopt;
    RasterPlace out;
    // A missing size (group 13) counts as a picture one pixel square.
    out.size = size ? QSizeF(size->x, size->y) : QSizeF(1, 1);
    if (!(out.size.width() > 0) || !(out.size.height() > 0)) return std::nullopt;
    const double h = out.size.height();
    // u steps one pixel right and v one pixel up, while pixel y runs down, so row 0 maps to insert
    // + h·v and row h maps to the insertion point itself.
    out.pixels_to_drawing = QTransform(u->x, u->y, -v->x, -v->y, insert->x + v->x * h, insert->y + v->y * h);
    // Parallel or zero pixel vectors give the picture no area.
    if (std::fabs(out.pixels_to_drawing.determinant()) < 1e-300) return std::nullopt;
    std::vector<QPointF> pixels;
    const bool clipped = e.get_int(280).value_or(0) != 0;
    const std::vector<QPointF> clip = clipped ? clip_vertices(e) : std::vector<QPointF>{};
    if (clip.size() == 2) {
        // A rectangle by two opposite corners.
        const QPointF a = clip[0], b = clip[1];
        pixels = {a, {b.x(), a.y()}, b, {a.x(), b.y()}};
    } else if (clip.size() >= 3) {
        pixels = clip;
        // A repeated closing vertex is dropped, since the boundary is kept without it.
        if (pixels.front() == pixels.back()) pixels.pop_back();
    } else {
        const double w = out.size.width();
        pixels = {{-0.5, -0.5}, {w - 0.5, -0.5}, {w - 0.5, h - 0.5}, {-0.5, h - 0.5}};
    }
    // Pixel-centre coordinates shift by half a pixel to the corner-based ones the transform takes;
    // for a width of 100, -0.5 and 99.5 become 0 and 100.
    for (const QPointF& p : pixels) out.boundary.push_back(out.pixels_to_drawing.map(p + QPointF(0.5, 0.5)));
    return out;
}

bool raster_frame_shown(const dxf::Entity& e)
{
    const bool wipeout = e.type() == "WIPEOUT";
    const std::string_view variables = wipeout ? "WIPEOUTVARIABLES" : "RASTERVARIABLES";
    for (const dxf::Entity* object : e.drawing().objects())
        if (object->type() == variables) return object->get_int(70).value_or(wipeout ? 0 : 1) != 0;
    return !wipeout;
}

std::optional<std::string> image_file_name(const dxf::Entity& image)
{
    if (image.type() != "IMAGE") return std::nullopt;
    const auto handle = image.get_str(340);
    if (!handle) return std::nullopt;
    const dxf::Entity* def = image.drawing().get(dxf::handle_from_string(*handle));
    if (!def || def->type() != "IMAGEDEF") return std::nullopt;
    const auto name = def->get_str(1);
    if (!name || name->empty()) return std::nullopt;
    return std::string(*name);
}

}  // namespace korvel
