/*
 * Builds DXF tags by hand for tests: makers of real, integer and text tags, and a writer of a
 * point's three coordinates. Points are compared within a distance and printed for messages. The
 * multileader is assembled tag by tag in file order, then attached to the model space.
 */
#include "support_entities.h"

#include "core/document.h"
#include "dxf/drawing.h"
#include "dxf/entity.h"

#include <QStringList>

#include <cmath>
#include <numbers>
#include <vector>

namespace korvel::test {

dxf::Tag real(int code, double value) { return dxf::Tag::make_real(code, value); }
dxf::Tag integer(int code, std::int64_t value) { return dxf::Tag::make_int(code, value); }
dxf::Tag text(int code, const char* value) { return dxf::Tag::make_str(code, value); }

void point(std::vector<dxf::Tag>& tags, int code, QPointF p)
{
    tags.push_back(real(code, p.x()));
    tags.push_back(real(code + 10, p.y()));
    // z is always written as 0, so every point made here lies in the xy plane.
    tags.push_back(real(code + 20, 0));
}

bool same_points(const std::vector<QPointF>& got, const std::vector<QPointF>& expected)
{
    if (got.size() != expected.size()) return false;
    for (std::size_t i = 0; i < got.size(); ++i)
        if (std::hypot(got[i].x() - expected[i].x(), got[i].y() - expected[i].y()) > 1e-9) return false;
    return true;
}

QString shown(const std::vector<QPointF>& points)
{
    QStringList out;
    for (const QPointF& p : points) out << QString("(%1, %2)").arg(p.x()).arg(p.y());
    return out.join(' ');
}

dxf::Entity* add_multileader(Document& d, MultileaderContent content)
{
    // Tags are appended in file order. The "CONTEXT_DATA{", "LEADER{" and "LEADER_LINE{" sections
    // are closed by "}" in reverse order under 305, 303 and 301, so these steps must stay in this
    // order.
    std::vector<dxf::Tag> tags{text(100, "AcDbMLeader"), text(300, "CONTEXT_DATA{"), real(40, 1)};
    point(tags, 10, {18, 8});
    // Code 290 carries the same flag that decides whether the text tags below are written, so the
    // flag always matches what follows.
    tags.insert(tags.end(), {real(41, 2.5), real(140, 4), real(145, 0.5), integer(290, content.text ? 1 : 0)});
    if (content.text) {
        tags.push_back(text(304, "Repère A"));
        point(tags, 12, {20, 10});
        point(tags, 13, {0, 1});
        tags.insert(tags.end(), {real(42, 0), real(43, 0), integer(171, 1)});
    }
    // Code 296 flags block content in the same way. With both text and a block set, both groups of
    // tags are written.
    tags.push_back(integer(296, content.block ? 1 : 0));
    if (content.block) {
        tags.push_back(text(341, content.block));
        point(tags, 15, {30, 40});
        tags.insert(tags.end(), {real(16, 2), real(26, 2), real(36, 1), real(46, std::numbers::pi / 2)});
    }
    tags.insert(tags.end(), {text(302, "LEADER{"), integer(290, 1), integer(291, 1)});
    point(tags, 10, {10, 8});
    point(tags, 11, {1, 0});
    tags.push_back(real(40, 8));
    tags.push_back(text(304, "LEADER_LINE{"));
    point(tags, 10, {0, 0});
    point(tags, 10, {5, 5});
    tags.insert(tags.end(), {text(305, "}"), text(303, "}"), text(301, "}"), real(41, 8), real(42, 4), integer(292, content.framed ? 1 : 0)});
    point(tags, 10, {1, 1});
    // The tag list built above replaces the entity's tags wholesale before the entity joins the
    // model space.
    dxf::Entity* e = d.dxf_doc().new_entity("MULTILEADER");
    e->tags() = std::move(tags);
    d.modelspace().attach(e);
    return e;
}

}  // namespace korvel::test
