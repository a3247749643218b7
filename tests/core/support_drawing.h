// What a document's model space holds, read back for the tests of the layers that draw in it.
#pragma once

#include <QLineF>
#include <QPointF>
#include <QStringList>

#include <string_view>
#include <vector>

namespace dxf { class Entity; }

namespace korvel {
class Document;
}

namespace korvel::test {

struct Polyline {
    std::vector<QPointF> vertices;
    bool closed = false;
};
std::vector<QLineF> lines(const Document& d);
std::vector<Polyline> polylines(const Document& d);
// A point (x, y) and a real of an entity by group code; (0, 0) and NaN when it has none.
QPointF point_of(const dxf::Entity* e, int code);
double real_of(const dxf::Entity* e, int code);
// The entity's data, every tag with its value, to compare exactly.
QStringList data_of(const dxf::Entity* e);
// The model space's entities of one DXF type, in drawing order.
std::vector<const dxf::Entity*> entities_of(const Document& d, std::string_view type);

}  // namespace korvel::test
