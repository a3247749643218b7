// The hatch tool: one click inside any area that looks closed on screen fills it with a HATCH,
// leaving its islands empty. The area is searched in an image of the drawing (region detection),
// first of the whole drawing, then of the visible part, refined on a finer image cropped around
// what was found, then laid onto the lines, arcs and circles that bound it; a click that no image
// resolves falls back to the smallest closed entity around it.
#pragma once

#include "core/region_fit.h"
#include "core/region_outlines.h"
#include "tools/base_tool.h"

#include <QRectF>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace korvel {

// Which search found an area.
enum class AreaPass { Whole, Visible, Exact };

struct HatchArea {
    // The outer boundary first, then the islands.
    std::vector<region::BulgedContour> contours;
    // The larger side of the area's bounding box.
    double size = 0;
    AreaPass pass = AreaPass::Whole;
    // A finer image cropped on the first finding replaced it.
    bool refined = false;
    // How many contours were laid onto exact geometry.
    std::size_t fitted = 0;
};

// Why no area was found: the click is outside the drawing, the outline around it is open, or the
// area is too small for the images the search makes.
enum class AreaRefusal { Outside, NotClosed, TooSmall };

// Margin added around an area before its refinement, as a share of its larger side.
inline constexpr double REFINE_MARGIN = 0.06;
// Margin of the whole drawing's image, as a share of the drawing's larger side.
inline constexpr double WHOLE_MARGIN = 0.02;
// An open entity closes when its ends are within this share of its larger side.
inline constexpr double CLOSING_SHARE = 0.02;
// How far, in pixels of the image an area was found in, its sides may lie from the geometry they
// are fitted onto (the traced outline lies up to a pixel inside, its simplification 1.2 more).
inline constexpr double FIT_PIXELS = 2.5;

// What the hatch tool searches in, made once for all the clicks until the drawing's outlines
// change: above all the whole drawing's image, which draws every outline.
struct Boundaries {
    std::vector<BoundaryOutline> outlines;
    std::vector<QPainterPath> paths;
    // The outlines' extent with its margin, and its image.
    QRectF whole;
    region::PixelMapping whole_mapping;
    std::vector<std::uint8_t> whole_free;
};
Boundaries make_boundaries(std::vector<BoundaryOutline> outlines);

// The area around `point` among the boundaries; `visible` is the rectangle the view shows.
std::variant<HatchArea, AreaRefusal> find_hatch_area(const Boundaries& boundaries, QPointF point,
                                                     const std::optional<QRectF>& visible);

class HatchTool : public BaseTool {
public:
    explicit HatchTool(ToolContext* context);

    QString pattern = QStringLiteral("ANSI31");
    double scale = 1.0;
    // The scale is known: from the settings, or decided by the first hatch of this activation.
    bool scale_computed = false;

    void activate() override;
    void deactivate() override;
    void mousePressEvent(const ToolEvent& event) override;

private:
    void create(const HatchArea& area);

    const Boundaries& boundaries();

    // Read when the tool is chosen, kept while it is active.
    std::unique_ptr<BoundaryOutlineCache> outlines_;
    std::optional<Boundaries> boundaries_;
};

}  // namespace korvel
