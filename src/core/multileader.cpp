/*
 * Reads a multileader's content from the tags of its CONTEXT_DATA{ section, and its leader lines
 * from the LEADER{ and LEADER_LINE{ blocks that follow. read_context collects the content's values
 * up to the first leader, and each public function calls it again. line_starts pairs each leader
 * line's first point with its second point, or with its leader's landing. From these come the
 * arrowhead triangles, an MTEXT entity built in a scratch drawing, the frame flag and gap, and the
 * block with its placement transform.
 */
#include "multileader.h"

#include "dxf/drawing.h"
#include "dxf/entity.h"
#include "dxf/types.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>

namespace korvel {

namespace {

// The content's values: the tags of the context before its first leader, where the codes mean
// the content's position and size (inside a leader the same codes mean other things).
struct Context {
    // Stays zero unless group 140 is present, and multileader_arrows then draws nothing.
    double arrow_size = 0;
    double gap = 0;
    bool has_text = false, has_block = false;
    std::optional<std::string_view> text;
    // The text direction defaults to the x axis when group 13 is absent.
    QPointF text_at, text_direction{1, 0};
    double text_height = 0, text_width = 0;
    int attachment = 1;
    // A handle of 0 means no block to multileader_block.
    dxf::Handle block = 0;
    QPointF block_at;
    QPointF block_scale{1, 1};
    double block_rotation = 0;
};

// Tags before the 300 CONTEXT_DATA{ marker are ignored. The scan stops at the first 302 or 301, so
// codes inside the leaders never overwrite the content's values.
Context read_context(const dxf::Entity& e)
{
    Context c;
    const std::vector<dxf::Tag>& tags = e.tags();
    auto point_at = [&](std::size_t i) {
        return QPointF(tags[i].as_real(), i + 1 < tags.size() ? tags[i + 1].as_real() : 0.0);
    };
    bool inside = false;
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const dxf::Tag& t = tags[i];
        if (t.code == 300 && t.text() == "CONTEXT_DATA{") {
            inside = true;
            continue;
        }
        if (!inside) continue;
        if (t.code == 302 || t.code == 301) break;
        switch (t.code) {
        case 140: c.arrow_size = t.as_real(); break;
        case 145: c.gap = t.as_real(); break;
        case 290: c.has_text = t.as_int() != 0; break;
        case 296: c.has_block = t.as_int() != 0; break;
        case 304: c.text = t.text(); break;
        // A point reads its x from this tag and its y from the next one. That y tag (code + 10)
        // then falls through to the default case.
        case 12: c.text_at = point_at(i); break;
        case 13: c.text_direction = point_at(i); break;
        case 41: c.text_height = t.as_real(); break;
        case 43: c.text_width = t.as_real(); break;
        case 171: c.attachment = int(t.as_int()); break;
        case 341: c.block = dxf::handle_from_string(t.text()); break;
        case 15: c.block_at = point_at(i); break;
        case 16: c.block_scale = point_at(i); break;
        case 46: c.block_rotation = t.as_real(); break;
        default: break;
        }
    }
    return c;
}

// The leader lines' first two points, or a first point and the landing it runs to.
std::vector<std::pair<QPointF, QPointF>> line_starts(const dxf::Entity& e)
{
    std::vector<std::pair<QPointF, QPointF>> out;
    const std::vector<dxf::Tag>& tags = e.tags();
    auto point_at = [&](std::size_t i) {
        return QPointF(tags[i].as_real(), i + 1 < tags.size() ? tags[i + 1].as_real() : 0.0);
    };
    std::optional<QPointF> landing;
    std::vector<QPointF> line;
    bool in_leader = false, in_line = false;
    std::vector<std::vector<QPointF>> lines;
    // in_leader is set by 302 LEADER{, and in_line runs from 304 LEADER_LINE{ to 305. A 10 inside
    // a line is one of its vertices; a 10 elsewhere in the leader is the landing. At 303, each
    // line with one point gets the landing as its second point, each line with two or more yields
    // its first two, and lines still short are skipped.
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const dxf::Tag& t = tags[i];
        if (t.code == 302 && t.text() == "LEADER{") in_leader = true;
        else if (t.code == 304 && in_leader && t.text() == "LEADER_LINE{") {
            in_line = true;
            lines.emplace_back();
        } else if (t.code == 305 && in_line) in_line = false;
        else if (t.code == 303 && in_leader) {
            for (std::vector<QPointF>& l : lines) {
                if (l.size() < 2 && landing) l.push_back(*landing);
                if (l.size() >= 2) out.emplace_back(l[0], l[1]);
            }
            lines.clear();
            // Reset here so that one leader's landing never completes another leader's lines.
            landing.reset();
            in_leader = false;
        } else if (t.code == 10 && in_line) lines.back().push_back(point_at(i));
        else if (t.code == 10 && in_leader) landing = point_at(i);
    }
    return out;
}

}  // namespace

std::vector<std::array<QPointF, 3>> multileader_arrows(const dxf::Entity& e)
{
    std::vector<std::array<QPointF, 3>> out;
    const std::string_view type = e.type();
    if (type != "MULTILEADER" && type != "MLEADER") return out;
    const double size = read_context(e).arrow_size;
    // A size that is zero, negative or NaN draws no arrows; the negated comparison also catches
    // NaN.
    if (!(size > 0)) return out;
    for (const auto& [tip, next] : line_starts(e)) {
        const QPointF d = next - tip;
        const double length = std::hypot(d.x(), d.y());
        // A line whose first two points coincide has no direction, so it gets no arrow.
        if (length < 1e-12) continue;
        // along runs from the tip toward the second point for the arrowhead size. across is
        // perpendicular at a sixth of the size, which makes the base a third as wide. With tip
        // (0,0), next (10,0) and size 3, the base corners are (3, 0.5) and (3, -0.5).
        const QPointF along = d / length * size, across = QPointF(-d.y(), d.x()) / length * (size / 6);
        out.push_back({tip, tip + along + across, tip + along - across});
    }
    return out;
}

std::unique_ptr<dxf::Entity> multileader_mtext(const dxf::Entity& e, dxf::Drawing& scratch)
{
    const std::string_view type = e.type();
    if (type != "MULTILEADER" && type != "MLEADER") return nullptr;
    const Context c = read_context(e);
    // Text needs both the group 290 flag and a non-empty group 304 string.
    if (!c.has_text || !c.text || c.text->empty()) return nullptr;
    auto mtext = std::make_unique<dxf::Entity>(scratch, "MTEXT", 0);
    std::vector<dxf::Tag>& tags = mtext->tags();
    // Writes a point as x, y and a zero z under code, code + 10 and code + 20.
    auto point = [&](int code, QPointF p) {
        tags.push_back(dxf::Tag::make_real(code, p.x()));
        tags.push_back(dxf::Tag::make_real(code + 10, p.y()));
        tags.push_back(dxf::Tag::make_real(code + 20, 0));
    };
    point(10, c.text_at);
    // A height of zero or less falls back to 2.5.
    tags.push_back(dxf::Tag::make_real(40, c.text_height > 0 ? c.text_height : 2.5));
    tags.push_back(dxf::Tag::make_real(41, c.text_width));
    tags.push_back(dxf::Tag::make_int(71, c.attachment));
    point(11, c.text_direction);
    tags.push_back(dxf::Tag::make_str(1, *c.text));
    return mtext;
}

// Group 292 is looked for only after the first 301, so a 292 inside the context is not taken. A
// multileader without one is unframed.
bool multileader_text_framed(const dxf::Entity& e)
{
    bool after_context = false;
    for (const dxf::Tag& t : e.tags()) {
        if (t.code == 301) after_context = true;
        else if (after_context && t.code == 292) return t.as_int() != 0;
    }
    return false;
}

// A negative gap is clamped to zero.
double multileader_text_gap(const dxf::Entity& e) { return std::max(0.0, read_context(e).gap); }

std::optional<MultileaderBlock> multileader_block(const dxf::Entity& e)
{
    const std::string_view type = e.type();
    if (type != "MULTILEADER" && type != "MLEADER") return std::nullopt;
    const Context c = read_context(e);
    if (!c.has_block || !c.block) return std::nullopt;
    // The block is the layout owned by the content's handle; a handle that resolves to nothing
    // gives none.
    const dxf::Layout* block = e.drawing().layout_by_owner(c.block);
    if (!block) return std::nullopt;
    const dxf::Vec3 base = block->base_point();
    // QTransform applies its factors left to right. A point is moved back by the block's base
    // point, scaled, rotated by group 46 in radians, and then moved to the content's position. For
    // example, with base (1,1), scale 2, no rotation and position (10,0), block point (2,1) maps
    // to (12,0).
    QTransform placement = QTransform::fromTranslate(-base.x, -base.y) *
                           QTransform::fromScale(c.block_scale.x(), c.block_scale.y()) *
                           QTransform().rotateRadians(c.block_rotation) *
                           QTransform::fromTranslate(c.block_at.x(), c.block_at.y());
    return MultileaderBlock{block, placement};
}

}  // namespace korvel
