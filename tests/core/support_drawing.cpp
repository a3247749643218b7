/*
 * Reads a document's model space back into Qt geometry and strings, so tests can compare what
 * commands drew. Each function walks the model-space entities afresh and copies values out, and
 * none keeps state between calls.
 */
#include "support_drawing.h"

#include "core/document.h"
#include "dxf/entities.h"

#include <cmath>

namespace korvel::test {

QStringList data_of(const dxf::Entity* e)
{
    QStringList out;
    for (const dxf::Tag& t : e->tags()) {
        QString value;
        switch (t.kind()) {
        // Reals are printed with 17 significant digits, enough to tell any two distinct doubles
        // apart, so comparing these strings compares the values exactly.
        case dxf::Kind::Real: value = QString::number(t.real, 'g', 17); break;
        case dxf::Kind::Integer: value = QString::number(t.integer); break;
        // Any other tag kind is read as text, taken by its byte length, so the string needs no
        // terminator.
        default: value = QString::fromUtf8(t.text().data(), qsizetype(t.text().size())); break;
        }
        out << QString::number(t.code) + "=" + value;
    }
    return out;
}

std::vector<QLineF> lines(const Document& d)
{
    std::vector<QLineF> out;
    for (const dxf::Entity* e : d.modelspace().entities()) {
        if (e->type() != "LINE") continue;
        // A missing start or end point reads as the origin; the line is kept rather than skipped.
        const dxf::Vec3 a = e->get_point(10).value_or(dxf::Vec3{});
        const dxf::Vec3 b = e->get_point(11).value_or(dxf::Vec3{});
        out.emplace_back(a.x, a.y, b.x, b.y);
    }
    return out;
}

std::vector<Polyline> polylines(const Document& d)
{
    std::vector<Polyline> out;
    for (const dxf::Entity* e : d.modelspace().entities()) {
        if (e->type() != "LWPOLYLINE") continue;
        Polyline p;
        // Only the x and y of each vertex are kept.
        for (const dxf::LwVertex& v : dxf::lwpolyline_vertices(*e)) p.vertices.emplace_back(v.x, v.y);
        p.closed = dxf::is_closed(*e);
        out.push_back(std::move(p));
    }
    return out;
}

QPointF point_of(const dxf::Entity* e, int code)
{
    const dxf::Vec3 p = e->get_point(code).value_or(dxf::Vec3{});
    return {p.x, p.y};
}

double real_of(const dxf::Entity* e, int code) { return e->get_real(code).value_or(std::nan("")); }

std::vector<const dxf::Entity*> entities_of(const Document& d, std::string_view type)
{
    std::vector<const dxf::Entity*> out;
    for (const dxf::Entity* e : d.modelspace().entities())
        if (e->type() == type) out.push_back(e);
    return out;
}

}  // namespace korvel::test
