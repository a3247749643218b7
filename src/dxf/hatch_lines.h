// The pattern lines of a hatch clipped to its boundary paths by odd parity (islands stay empty),
// produced lazily one segment at a time.
#pragma once

#include "entities.h"

#include <string_view>

#include <cstddef>
#include <optional>
#include <vector>

namespace dxf {

struct Segment {
    Vec3 start, end;   // equal for a dot of the pattern
};

class PatternLineGenerator {
public:
    // `lines` as a HATCH stores them (drawing coordinates, already scaled and turned);
    // `boundaries` closed polygons. Generation stops with dxf::Error once more than
    // `max_candidate_lines` lines have been clipped (a pattern far too fine for its boundary).
    PatternLineGenerator(std::vector<PatternLine> lines, std::vector<std::vector<Vec3>> boundaries,
                         std::size_t max_candidate_lines = 10'000'000);
    // From hatch data: its stored definition lines, or, when it has none, the standard pattern of
    // its name at its scale and angle. A solid fill yields nothing. Curved boundary edges are
    // flattened within `deviation` (0: a thousandth of the boundary's size). Throws dxf::Error
    // for a pattern name it does not know when the hatch holds no lines.
    static PatternLineGenerator from_hatch(const HatchData& data, double deviation = 0);

    // The next segment, or nullopt when all were produced. Throws dxf::Error as said above.
    std::optional<Segment> next();

    // Work done so far: pattern lines clipped against the boundary, segments returned.
    std::size_t lines_clipped() const noexcept { return lines_clipped_; }
    std::size_t segments_produced() const noexcept { return produced_; }

private:
    struct Edge { Vec3 p, q; double dp, dq; };
    struct Family {
        Vec3 base, u, n, o;
        std::vector<double> dashes;
        double period = 0;
        long long k = 0, k_end = -1;
        std::vector<Edge> edges;             // sorted by their lower distance across the lines
        std::size_t next_edge = 0;
        std::vector<std::size_t> active;
    };
    bool start_family(std::size_t index);
    bool next_line();

    std::vector<PatternLine> lines_;
    std::vector<std::vector<Vec3>> boundaries_;
    std::size_t max_lines_;
    std::size_t family_index_ = 0;
    bool family_open_ = false;
    Family fam_;
    Vec3 origin_;
    std::vector<double> cuts_;               // crossings of the current line, sorted
    std::size_t interval_ = 0;               // index of the current inside interval
    double pos_ = 0;                         // start of the current dash element
    std::size_t dash_ = 0;                   // index of the current dash element
    bool in_interval_ = false;
    std::size_t lines_clipped_ = 0, produced_ = 0;
};

// The chord deviation a hatch's curved boundary edges are followed within: a thousandth of the
// boundary's size.
double boundary_deviation(const HatchData& data);

// A HATCH entity's pattern lines (see from_hatch).
PatternLineGenerator hatch_pattern_lines(const Entity& hatch, double deviation = 0);

// Makes the hatch a pattern fill of a standard pattern (name upper-cased): pattern name, solid
// flag off, predefined pattern type, scale, angle, hatch style, the definition lines scaled and
// turned; the colour is set unless it is negative. Throws dxf::Error for an unknown name or
// "SOLID" (use set_solid_fill).
void set_pattern_fill(Entity& hatch, std::string_view name, int color = -1, double scale = 1.0, double angle = 0.0,
                      int style = 0);
// Makes the hatch a solid fill (name "SOLID", no definition lines).
void set_solid_fill(Entity& hatch, int color = -1, int style = 0);

// Up to `limit` segments at once (all when limit is 0).
std::vector<Segment> pattern_segments(const HatchData& data, std::size_t limit = 0);

}  // namespace dxf
