// Object snapping: the characteristic point of the drawing nearest in rank, then in distance, to
// the cursor. A pure geometric service: it knows no pixels and no view; the canvas hands it the
// entities near the cursor and a tolerance already in drawing units.
#pragma once

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

namespace dxf { class Entity; }

namespace korvel {

class Document;

struct SnapModeInfo {
    const char* name;
    int rank;           // lower wins
    const char* label;  // shown to the user (UTF-8)
};

// Every snap mode, by rank. The first eight are chosen by the user; the grid depends on the
// engine's `snap_to_grid` flag.
inline constexpr std::array<SnapModeInfo, 9> SNAP_MODES{{
    {"endpoint", 0, "Extrémité"},
    {"intersection", 1, "Intersection"},
    {"center", 2, "Centre"},
    {"midpoint", 3, "Milieu"},
    {"quadrant", 4, "Quadrant"},
    {"perpendicular", 5, "Perpendiculaire"},
    {"tangent", 6, "Tangente"},
    {"nearest", 7, "Proche"},
    {"grid", 8, "Grille"},
}};

// The rank of a mode; 9 for a name that is not a mode.
int snap_priority(QStringView mode);
// The French label of a mode; the name itself for a name that is not a mode.
QString snap_label(QStringView mode);

struct SnapPoint {
    double x = 0;
    double y = 0;
    QString mode;

    QPointF point() const { return {x, y}; }
    std::array<double, 2> tolist() const { return {x, y}; }
    double operator[](int i) const { return i == 0 ? x : y; }
};

class SnappingEngine {
public:
    explicit SnappingEngine(double tolerance = 5.0, double grid_size = 10.0, Document* document = nullptr)
        : tolerance(tolerance), grid_size(grid_size), document(document)
    {
    }

    // Capture radius in drawing units, set by the canvas before every search.
    double tolerance;
    // Capture radius in screen pixels, kept here for the canvas.
    double base_tolerance_px = 10.0;
    double grid_size;
    bool snap_to_grid = true;
    // Needed to expand block references; without it they offer nothing.
    Document* document;

    // Block references are expanded this many levels deep; a reference nested deeper is ignored.
    static constexpr int MAX_BLOCK_DEPTH = 4;

    // The best snap within `tolerance` of the cursor among the candidates' points of the active
    // modes (and the grid node), or none. Perpendicular and tangent snaps are measured from
    // `base_point`. An entity whose data cannot be read is skipped.
    std::optional<SnapPoint> find_snap_point(QPointF mouse_pos, const std::vector<dxf::Entity*>& entities,
                                             const QStringList& active_modes,
                                             std::optional<QPointF> base_point = std::nullopt) const;
};

}  // namespace korvel
