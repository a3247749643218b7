/*
 * Turns a raw pointer trace into polyline vertices and keeps that trace in an LWPOLYLINE's
 * extended data. smooth removes repeats, resamples the trace at constant spacing, blurs it in
 * three passes and thins it with simplify; reduce_raw separately bounds how many raw points are
 * kept. store, read, set_level, level_of and transform work on the record located by record_of and
 * recognised by its first tag in is_record, and every level entering or leaving it goes through
 * clamp_level. A record holding several levels is read as its last one. transform always rewrites
 * the record through store; set_level does so only when it cannot edit the level in place.
 */
#include "freehand.h"

#include "dxf/drawing.h"
#include "dxf/entity.h"
#include "dxf/operations.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <span>
#include <utility>

namespace korvel::freehand {

namespace {

// Two zero thresholds: REPEAT for points that coincide, DEGENERATE for lengths too small to divide
// by.
constexpr double REPEAT = 1e-9;
constexpr double DEGENERATE = 1e-12;

double distance(QPointF a, QPointF b) { return std::hypot(b.x() - a.x(), b.y() - a.y()); }

// The trace's size, so that simplification tolerances scale with the drawing's units instead of
// being fixed.
double bbox_diagonal(const Points& points)
{
    if (points.empty()) return 0.0;
    double x0 = points[0].x(), x1 = x0, y0 = points[0].y(), y1 = y0;
    for (const QPointF& p : points) {
        x0 = std::min(x0, p.x());
        x1 = std::max(x1, p.x());
        y0 = std::min(y0, p.y());
        y1 = std::max(y1, p.y());
    }
    return std::hypot(x1 - x0, y1 - y0);
}

// Distance of p to the line through a and b; to a itself when the chord is degenerate.
double line_distance(QPointF p, QPointF a, QPointF b)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double length = std::hypot(dx, dy);
    if (length < DEGENERATE) return distance(p, a);
    // Cross-product distance: a = (0, 0), b = (2, 0), p = (1, 3) gives |0 − 6 + 0 − 0| / 2 = 3.
    return std::abs(dy * p.x() - dx * p.y() + b.x() * a.y() - b.y() * a.x()) / length;
}

// The trace extended beyond both ends by point reflection about its end points.
QPointF reflected(const Points& p, std::ptrdiff_t i)
{
    const auto n = static_cast<std::ptrdiff_t>(p.size());
    // Before the start, offset −k mirrors p[k] through the first point, so i = −1 gives 2·p0 − p1;
    // the index is clamped so a radius longer than the trace stays in range.
    if (i < 0) return 2 * p.front() - p[static_cast<std::size_t>(std::min(-i, n - 1))];
    // Past the end, i = n − 1 + k mirrors p[n − 1 − k] through the last point, clamped at p[0] in
    // the same way.
    if (i > n - 1) return 2 * p.back() - p[static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, n - 1 - (i - (n - 1))))];
    return p[static_cast<std::size_t>(i)];
}

// The level labels by the lowest level that carries each.
constexpr std::pair<int, const char*> LEVEL_LABELS[] = {
    {0, "aucun (trace brut)"}, {1, "très faible"}, {2, "faible"}, {4, "moyen"}, {7, "fort"}, {10, "maximal"},
};

}  // namespace

Points without_repeats(const Points& points)
{
    Points kept;
    kept.reserve(points.size());
    for (const QPointF& p : points)
        if (kept.empty() || distance(kept.back(), p) > REPEAT) kept.push_back(p);
    return kept;
}

Points simplify(const Points& points, double tolerance)
{
    if (tolerance <= 0 || points.size() < 3) return points;
    std::vector<bool> keep(points.size(), false);
    keep.front() = keep.back() = true;
    // An explicit stack of index ranges replaces recursion, so a long shaky trace cannot exhaust
    // the call stack.
    std::vector<std::pair<std::size_t, std::size_t>> ranges{{0, points.size() - 1}};
    while (!ranges.empty()) {
        const auto [a, b] = ranges.back();
        ranges.pop_back();
        // A range whose ends are neighbours has no interior point to test.
        if (b <= a + 1) continue;
        // Starts below any distance, so the first interior point is always a candidate.
        double farthest = -1.0;
        std::size_t index = a;
        for (std::size_t i = a + 1; i < b; ++i) {
            const double d = line_distance(points[i], points[a], points[b]);
            if (d > farthest) {
                farthest = d;
                index = i;
            }
        }
        // Only a point farther than the tolerance is kept and both halves are then searched;
        // otherwise every interior point of the range is dropped.
        if (farthest > tolerance) {
            keep[index] = true;
            ranges.emplace_back(a, index);
            ranges.emplace_back(index, b);
        }
    }
    Points result;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (keep[i]) result.push_back(points[i]);
    return result;
}

Points resample(const Points& points, std::size_t count)
{
    if (count < 2 || points.size() < 2) return points;
    std::vector<double> lengths(points.size() - 1);
    double total = 0.0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) total += lengths[i] = distance(points[i], points[i + 1]);
    // All points coincide: there is no length to spread samples over.
    if (total < DEGENERATE) return points;

    // For example, (0, 0) to (10, 0) with count 3 gives a step of 5 and samples at 0, 5 and 10.
    const double step = total / static_cast<double>(count - 1);
    Points samples{points.front()};
    samples.reserve(count + 1);
    std::size_t segment = 0;
    double segment_start = 0.0;
    for (std::size_t k = 1; k < count; ++k) {
        const double at = static_cast<double>(k) * step;
        while (segment < lengths.size() && segment_start + lengths[segment] < at) segment_start += lengths[segment++];
        // Rounding can put the last distances just past the total; the loop stops, and the true
        // end is appended below.
        if (segment >= lengths.size()) break;
        const double length = lengths[segment];
        if (length <= DEGENERATE) {
            samples.push_back(points[segment]);
        } else {
            const double t = (at - segment_start) / length;
            samples.push_back(points[segment] + (points[segment + 1] - points[segment]) * t);
        }
    }
    // The last input point is appended outright so the end matches exactly; when the loop already
    // reached it, without_repeats drops the duplicate.
    samples.push_back(points.back());
    return without_repeats(samples);
}

Points blur(const Points& points, int radius)
{
    if (radius < 1 || points.size() < 3) return points;
    const auto n = static_cast<std::ptrdiff_t>(points.size());
    const double width = 2.0 * radius + 1.0;
    QPointF sum;
    // Window of the first output point, centred on index 0; its reflected half pairs each p[k]
    // with 2·p0 − p[k], so its average is p0 itself.
    for (std::ptrdiff_t i = -radius; i <= radius; ++i) sum += reflected(points, i);
    Points result(points.size());
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        result[static_cast<std::size_t>(i)] = sum / width;
        // Slides the window one step, adding the point entering on the right and removing the one
        // leaving on the left, so each output costs two reads whatever the radius.
        sum += reflected(points, i + radius + 1) - reflected(points, i - radius);
    }
    // The reflection keeps the ends where they are; the running sum's rounding must not move them.
    result.front() = points.front();
    result.back() = points.back();
    return result;
}

int clamp_level(double level)
{
    // Infinities clamp to the bound on their side; NaN has no side and takes the default.
    if (!std::isfinite(level)) return std::isnan(level) ? DEFAULT_LEVEL : (level > 0 ? MAX_LEVEL : MIN_LEVEL);
    // nearbyint in the default rounding mode sends halves to even: 2.5 gives 2, while 12.7 gives
    // 13 and then 10 after clamping.
    return static_cast<int>(std::clamp(std::nearbyint(level), double(MIN_LEVEL), double(MAX_LEVEL)));
}

int clamp_level(const QVariant& level)
{
    bool ok = false;
    // Strings are trimmed first, so " 4 " reads as 4; anything that does not convert gives the
    // default.
    const double value = level.typeId() == QMetaType::QString ? level.toString().trimmed().toDouble(&ok)
                                                              : level.toDouble(&ok);
    return ok ? clamp_level(value) : DEFAULT_LEVEL;
}

QString level_label(int level)
{
    const char* label = LEVEL_LABELS[0].second;
    // The table is in ascending order, so the last entry not above the level wins: level 5 takes
    // the label of 4, and a negative level the first one.
    for (const auto& [from, text] : LEVEL_LABELS)
        if (from <= level) label = text;
    return QString::fromUtf8(label);
}

Points smooth(const Points& raw, int level)
{
    // Repeats are removed first so that the counts and lengths below measure distinct points.
    const Points points = without_repeats(raw);
    level = clamp_level(level);
    if (level == 0 || points.size() < 3) return points;

    // At least 32 samples even for a very short trace, otherwise one per point up to
    // MAX_RESULT_POINTS.
    const std::size_t count = std::max<std::size_t>(32, std::min(MAX_RESULT_POINTS, points.size()));
    Points result = resample(points, count);
    if (result.size() < 3) return points;
    // The radius grows as level^1.5 and with the sample count: level 4 over 1000 samples gives
    // 0.0025·8·1000 = 20, and level 1 over 100 samples gives 0.25, which is raised to the minimum
    // of 1.
    const double spread = 0.0025 * std::pow(level, 1.5) * static_cast<double>(result.size());
    const int radius = std::max(1, static_cast<int>(std::nearbyint(spread)));
    // Three box passes instead of one wider pass give a smoother, bell-shaped weighting.
    for (int pass = 0; pass < 3; ++pass) result = blur(result, radius);
    // Tolerance taken from the raw trace's size: a diagonal of 200 gives 0.1.
    return simplify(result, 0.0005 * bbox_diagonal(points));
}

Points reduce_raw(const Points& points, std::size_t max_points)
{
    Points kept = without_repeats(points);
    if (kept.size() <= max_points) return kept;
    // A finer tolerance than smooth's, since these are the raw points every later smoothing starts
    // from.
    kept = simplify(kept, 0.0002 * bbox_diagonal(kept));
    // A max_points below 2 leaves no room for both ends, so the simplified trace is returned as it
    // is.
    if (kept.size() <= max_points || max_points < 2) return kept;
    // Evenly spaced picks by index: 1000 points into 400 gives a step of 1000/399 ≈ 2.506, the 399
    // picks ending at index 997, then the last point 999 is appended.
    const double step = static_cast<double>(kept.size()) / static_cast<double>(max_points - 1);
    Points sampled;
    sampled.reserve(max_points);
    for (std::size_t k = 0; k + 1 < max_points; ++k) sampled.push_back(kept[static_cast<std::size_t>(k * step)]);
    sampled.push_back(kept.back());
    return without_repeats(sampled);
}

void store(dxf::Entity& entity, const Points& raw, int level)
{
    // The assert stops debug builds; the test below still returns without writing in release
    // builds.
    assert(entity.type() == "LWPOLYLINE");
    if (entity.type() != "LWPOLYLINE") return;
    // DXF expects each extended data application name to be listed in the APPID table, so it is
    // added there when missing.
    if (dxf::Table* apps = entity.drawing().table("APPID"); apps && !apps->has(APPID)) apps->add(APPID);
    std::vector<dxf::Tag> record;
    // One marker, one level and three coordinates per point.
    record.reserve(2 + 3 * raw.size());
    record.push_back(dxf::Tag::make_str(1000, MARKER));
    record.push_back(dxf::Tag::make_int(1070, clamp_level(level)));
    for (const QPointF& p : raw) {
        record.push_back(dxf::Tag::make_real(1010, p.x()));
        record.push_back(dxf::Tag::make_real(1020, p.y()));
        // z is always 0, since the trace lies in the plane.
        record.push_back(dxf::Tag::make_real(1030, 0.0));
    }
    entity.set_xdata(APPID, record);
}

namespace {

// The record's tags after its 1001, in place: a trace from elsewhere may hold tens of thousands.
std::span<const dxf::Tag> record_of(const dxf::Entity& entity)
{
    const std::vector<dxf::Tag>& tags = entity.tags();
    // Only tags from xdata_start on are extended data; those before it belong to the entity
    // itself.
    for (std::size_t i = entity.xdata_start(); i < tags.size(); ++i) {
        // The application name is compared ignoring case, and the record runs to the next 1001 or
        // to the end of the tags.
        if (tags[i].code != 1001 || !dxf::iequals(tags[i].text(), APPID)) continue;
        std::size_t end = i + 1;
        while (end < tags.size() && tags[end].code != 1001) ++end;
        // Excludes the 1001 itself; the span points into the entity's tags and is valid only until
        // those change.
        return std::span(tags).subspan(i + 1, end - i - 1);
    }
    return {};
}

bool is_record(std::span<const dxf::Tag> record)
{
    // The marker must match exactly, unlike the application name above, which ignores case.
    return !record.empty() && record.front().kind() == dxf::Kind::String && record.front().text() == MARKER;
}

}  // namespace

std::optional<Trace> read(const dxf::Entity* entity)
{
    if (!entity || !entity->alive() || entity->type() != "LWPOLYLINE") return std::nullopt;
    const std::span<const dxf::Tag> record = record_of(*entity);
    if (!is_record(record)) return std::nullopt;
    Trace trace;
    trace.raw.reserve(record.size() / 3);
    // Starts after the marker; tags of other codes, 1030 included, are skipped.
    for (std::size_t i = 1; i < record.size(); ++i) {
        const dxf::Tag& tag = record[i];
        if (tag.code == 1070) {
            // Each 1070 overwrites the level, so the last one counts.
            trace.level = clamp_level(static_cast<double>(tag.as_int()));
        } else if (tag.code == 1010) {
            // A 1010 without a following 1020 gives y = 0.
            const bool has_y = i + 1 < record.size() && record[i + 1].code == 1020;
            trace.raw.emplace_back(tag.as_real(), has_y ? record[i + 1].as_real() : 0.0);
        }
    }
    return trace;
}

void set_level(dxf::Entity& entity, int level)
{
    const std::span<const dxf::Tag> record = record_of(entity);
    const auto found = std::find_if(record.begin(), record.end(), [](const dxf::Tag& t) { return t.code == 1070; });
    // Without a record or a level tag there is nothing to edit in place: a readable trace is
    // written again whole at the new level, and anything else is left unchanged.
    if (!is_record(record) || found == record.end()) {
        if (auto trace = read(&entity)) store(entity, trace->raw, level);
        return;
    }
    // Every 1070 counts, the last one winning: each is set.
    const std::size_t first = static_cast<std::size_t>(record.data() - entity.tags().data());
    for (std::size_t i = first; i < first + record.size(); ++i)
        if (entity.tags()[i].code == 1070) entity.tags()[i] = dxf::Tag::make_int(1070, clamp_level(level));
}

bool is_freehand(const dxf::Entity* entity)
{
    return entity && entity->alive() && entity->type() == "LWPOLYLINE" && is_record(record_of(*entity));
}

int level_of(const dxf::Entity* entity)
{
    if (!is_freehand(entity)) return DEFAULT_LEVEL;
    int level = DEFAULT_LEVEL;
    // The last 1070 wins, as in read.
    for (const dxf::Tag& tag : record_of(*entity))
        if (tag.code == 1070) level = clamp_level(static_cast<double>(tag.as_int()));
    return level;
}

void transform(dxf::Entity& entity, const dxf::Matrix44& m)
{
    // Only the record is rewritten here; the polyline's vertices are not touched.
    auto trace = read(&entity);
    if (!trace) return;
    for (QPointF& p : trace->raw) {
        // Each point is taken at z = 0, and only x and y of the result are kept.
        const dxf::Vec3 q = m.apply({p.x(), p.y(), 0.0});
        p = {q.x, q.y};
    }
    store(entity, trace->raw, trace->level);
}

}  // namespace korvel::freehand
