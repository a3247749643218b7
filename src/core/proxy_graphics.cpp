/*
 * Decodes the binary drawing commands stored with an entity into pieces. proxy_pieces joins the
 * hex text of the group-310 chunks that follow a group 92 or 160 into bytes for
 * read_proxy_graphics. That reader takes a command count from the header, then walks entries that
 * each start with their own size and type. Each entry gets a reader over only its own bytes, so no
 * command can read into the next. Polylines and polygons become segments, circles and arcs become
 * Circle and Arc pieces, and other commands are skipped by their size.
 */
#include "proxy_graphics.h"

#include "dxf/entity.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace korvel {

namespace {

enum Command : std::int32_t { CIRCLE = 2, ARC = 4, POLYLINE = 6, POLYGON = 7 };

// Little-endian values read from a range of the bytes; a read past its end fails the reader.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool ok() const { return ok_; }
    std::int32_t int32()
    {
        std::uint32_t v = 0;
        if (!take(4)) return 0;
        // Byte 3 ends up most significant, so the bytes 01 00 00 00 read as 1.
        for (int i = 3; i >= 0; --i) v = (v << 8) | data_[at_ - 4 + std::size_t(i)];
        return std::int32_t(v);
    }
    double real()
    {
        std::uint64_t v = 0;
        if (!take(8)) return 0;
        for (int i = 7; i >= 0; --i) v = (v << 8) | data_[at_ - 8 + std::size_t(i)];
        double d;
        std::memcpy(&d, &v, sizeof d);
        // A NaN or infinite value fails the reader, so later checks such as r > 0 never see it.
        return std::isfinite(d) ? d : (ok_ = false, 0.0);
    }
    struct Vec {
        double x, y, z;
    };
    // A braced initialiser evaluates its elements left to right, so x, y and z are read in order.
    Vec vec() { return {real(), real(), real()}; }

private:
    bool take(std::size_t n)
    {
        // Once the reader has failed, every later read fails too; size_ - at_ cannot wrap because
        // at_ never passes size_.
        if (!ok_ || size_ - at_ < n) return ok_ = false;
        at_ += n;
        return true;
    }
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

void points_into(Bytes& in, bool closed, std::vector<Piece>& out)
{
    const std::int32_t n = in.int32();
    // A count outside 1 to 1 << 20 draws nothing; the cap bounds how many points a corrupt count
    // can make the loop try to read.
    if (n < 1 || n > 1 << 20) return;
    std::vector<QPointF> points;
    for (std::int32_t i = 0; i < n && in.ok(); ++i) {
        const auto p = in.vec();
        points.emplace_back(p.x, p.y);
    }
    // A truncated point list emits no segments at all, not part of a polyline.
    if (!in.ok()) return;
    for (std::size_t i = 1; i < points.size(); ++i) out.push_back(Segment{points[i - 1], points[i]});
    // A polygon gets a closing side unless its last point already repeats the first; one point
    // draws nothing, and two points draw only the one side.
    if (closed && points.size() > 2 && points.front() != points.back()) out.push_back(Segment{points.back(), points.front()});
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::optional<std::vector<Piece>> read_proxy_graphics(const std::vector<std::uint8_t>& bytes)
{
    Bytes header(bytes.data(), bytes.size());
    // The first header word is not used; the command count follows it, and the entries start at
    // byte 8.
    header.int32();
    const std::int32_t count = header.int32();
    if (!header.ok() || count < 0) return std::nullopt;
    std::vector<Piece> out;
    std::size_t at = 8;
    for (std::int32_t k = 0; k < count; ++k) {
        Bytes entry(bytes.data() + at, bytes.size() - at);
        const std::int32_t size = entry.int32(), type = entry.int32();
        // An entry whose size is below its own 8-byte header, or runs past the data, makes the
        // whole graphics unreadable, since the later entries could not be found.
        if (!entry.ok() || size < 8 || std::size_t(size) > bytes.size() - at) return std::nullopt;
        Bytes in(bytes.data() + at + 8, std::size_t(size) - 8);
        // The offset is advanced before the command is parsed, so a body that fails to read loses
        // only that command.
        at += std::size_t(size);
        if (type == POLYLINE || type == POLYGON) {
            points_into(in, type == POLYGON, out);
        } else if (type == CIRCLE) {
            const auto c = in.vec();
            const double r = in.real();
            if (in.ok() && r > 0) out.push_back(Circle{{c.x, c.y}, r});
        } else if (type == ARC) {
            const auto c = in.vec();
            const double r = in.real();
            const auto normal = in.vec();
            const auto start = in.vec();
            const double sweep = in.real();
            if (!in.ok() || !(r > 0)) continue;
            // The start angle comes from the start vector in degrees, and the sweep comes in
            // radians. Example: start (0, 1) and sweep π/2 give from 90 and turn 90; about an
            // upward normal the arc runs from 90 to 180, about a downward one from 0 to 90.
            const double from = normalized_degrees(std::atan2(start.y, start.x) * 180 / std::numbers::pi);
            const double turn = sweep * 180 / std::numbers::pi;
            // Counter-clockwise about its normal: seen from above, clockwise when it points down.
            const bool down = normal.z < 0;
            const double a = down ? normalized_degrees(from - turn) : from;
            const double b = down ? from : normalized_degrees(from + turn);
            // A sweep of a full turn or more is drawn as the whole circle.
            if (std::fabs(turn) >= 360 - 1e-9) out.push_back(Circle{{c.x, c.y}, r});
            else out.push_back(Arc{{c.x, c.y}, r, a, b});
        }
    }
    return out;
}

std::optional<std::vector<Piece>> proxy_pieces(const dxf::Entity& e)
{
    const std::vector<dxf::Tag>& tags = e.tags();
    for (std::size_t i = 0; i + 1 < tags.size(); ++i) {
        // Only the first group 92 or 160 that is directly followed by a 310 is read.
        if ((tags[i].code != 92 && tags[i].code != 160) || tags[i + 1].code != 310) continue;
        std::vector<std::uint8_t> bytes;
        for (std::size_t k = i + 1; k < tags.size() && tags[k].code == 310; ++k) {
            const std::string_view hex = tags[k].text();
            // Two hex digits make one byte; an odd last character is ignored, and any non-hex
            // character makes the graphics unreadable.
            for (std::size_t c = 0; c + 1 < hex.size(); c += 2) {
                const int high = hex_digit(hex[c]), low = hex_digit(hex[c + 1]);
                if (high < 0 || low < 0) return std::nullopt;
                bytes.push_back(std::uint8_t(high * 16 + low));
            }
        }
        return read_proxy_graphics(bytes);
    }
    return std::nullopt;
}

}  // namespace korvel
