// What a document's model space holds, read back for the tests of the layers that draw in it.
#pragma once

#include <QLineF>
#include <QPointF>

#include <vector>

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

}  // namespace korvel::test
