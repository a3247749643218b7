// Hand-drawn traces: the smoothing that turns a raw trace into the vertices of an LWPOLYLINE, and
// the raw trace kept in the entity's extended data, so that the smoothing can be changed as often
// as wanted without loss. The vertices shown are always recomputed from the raw trace, never from
// the previous result: smoothing a result again would wear the curve down at every change.
#pragma once

#include <QPointF>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace dxf {
class Entity;
struct Matrix44;
}

namespace korvel::freehand {

// The extended data record of a trace, under APPID: MARKER (1000), the level (1070), then one
// 1010 point per raw point, in drawing order, z = 0.
inline constexpr std::string_view APPID = "KORVEL";
inline constexpr std::string_view MARKER = "FREEHAND";
inline constexpr int MIN_LEVEL = 0;
inline constexpr int MAX_LEVEL = 10;
inline constexpr int DEFAULT_LEVEL = 1;
inline constexpr std::size_t MAX_RAW_POINTS = 400;
inline constexpr std::size_t MAX_RESULT_POINTS = 2000;

using Points = std::vector<QPointF>;

// Consecutive points within 1e-9 of the last kept point dropped.
Points without_repeats(const Points& points);
// Douglas-Peucker, iterative (a shaky hand gives thousands of points); a tolerance of 0 or less
// keeps everything.
Points simplify(const Points& points, double tolerance);
// `count` points at constant spacing along the polyline, the last input point last.
Points resample(const Points& points, std::size_t count);
// One moving average over 2·radius + 1 points; the ends are extended by point reflection so that
// they stay fixed.
Points blur(const Points& points, int radius);

// A whole level from MIN_LEVEL to MAX_LEVEL, halves to the even neighbour; a value that is not a
// number gives DEFAULT_LEVEL.
int clamp_level(double level);
int clamp_level(const QVariant& level);
// "aucun (trace brut)", "très faible", "faible", "moyen", "fort", "maximal".
QString level_label(int level);

// The vertices shown for a raw trace at a level: the trace resampled at constant spacing (the
// smoothing then acts the same whatever the speed of the hand), blurred three times with a radius
// proportional to the trace's length in samples, simplified. Level 0 is the raw trace.
Points smooth(const Points& raw, int level);
// At most `max_points` points, without visible distortion.
Points reduce_raw(const Points& points, std::size_t max_points = MAX_RAW_POINTS);

struct Trace {
    Points raw;
    int level = DEFAULT_LEVEL;
};

// Writes the record on an LWPOLYLINE, replacing any earlier one, and registers APPID in the
// drawing's APPID table.
void store(dxf::Entity& entity, const Points& raw, int level);
// The trace of a freehand LWPOLYLINE; none for anything else, destroyed entities included.
std::optional<Trace> read(const dxf::Entity* entity);
// The level of a trace's record changed in place, its raw trace untouched.
void set_level(dxf::Entity& entity, int level);
bool is_freehand(const dxf::Entity* entity);
int level_of(const dxf::Entity* entity);
// The raw trace follows a transformation of its polyline, so that a later change of smoothing
// keeps the trace where the user put it; nothing for an entity that is not a trace.
void transform(dxf::Entity& entity, const dxf::Matrix44& m);

}  // namespace korvel::freehand
