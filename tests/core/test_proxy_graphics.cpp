/*
 * Builds proxy graphics by hand, as little-endian 32-bit integers and doubles, each command
 * prefixed by its size and type, the stream by its size and command count, and checks what
 * read_proxy_graphics makes of them. Well-formed streams must become segments, circles and arcs
 * with unknown commands passed over, while truncated streams or sizes running past the end must
 * give no result. A proxy entity's hex chunks are then read from its tags, with the size group
 * choosing which chunks form the drawing.
 */
#include "core/document.h"
#include "core/geometry.h"
#include "core/proxy_graphics.h"
#include "core/support_entities.h"
#include "core/support_env.h"

#include "dxf/drawing.h"
#include "dxf/entity.h"

#include <QTest>

#include "test_main.h"

#include <cstring>
#include <numbers>

namespace test_proxy_graphics {

using namespace korvel;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Shifts the unsigned value, so a negative number keeps its two's-complement bytes, lowest byte
// first.
void int32(Bytes& out, std::int32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(std::uint32_t(v) >> (8 * i)));
}

void real(Bytes& out, double v)
{
    // The double's bits are copied out with memcpy and written lowest byte first.
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) out.push_back(std::uint8_t(bits >> (8 * i)));
}

// z defaults to 0, so planar points need only x and y.
void vec(Bytes& out, double x, double y, double z = 0)
{
    real(out, x);
    real(out, y);
    real(out, z);
}

// One command: its size (header included), its type, its data.
Bytes command(std::int32_t type, const Bytes& data)
{
    Bytes out;
    // The size counts the 8-byte header of size and type; a two-point polyline has 4 + 2·24 = 52
    // data bytes, so its size is 60.
    int32(out, std::int32_t(data.size() + 8));
    int32(out, type);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes graphics(const std::vector<Bytes>& commands)
{
    Bytes body;
    for (const Bytes& c : commands) body.insert(body.end(), c.begin(), c.end());
    Bytes out;
    // The stream header is the total size, its own 8 bytes included, then the number of commands.
    int32(out, std::int32_t(body.size() + 8));
    int32(out, std::int32_t(commands.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The caller picks the type; the rows use 6 for an open polyline and 7 for one that closes.
Bytes polyline(std::int32_t type, const std::vector<QPointF>& points)
{
    Bytes data;
    int32(data, std::int32_t(points.size()));
    for (const QPointF& p : points) vec(data, p.x(), p.y());
    return command(type, data);
}

// With z = 1 the reader must give an arc about (5, 5) of radius 2 from 0° to 90°; z sets the
// direction of the normal.
Bytes arc(double z)
{
    Bytes data;
    vec(data, 5, 5);
    real(data, 2);
    vec(data, 0, 0, z);
    vec(data, 1, 0);
    real(data, std::numbers::pi / 2);
    int32(data, 0);
    return command(4, data);
}

// A circle about (1, 2) of radius 3, its normal along +z.
Bytes circle()
{
    Bytes data;
    vec(data, 1, 2);
    real(data, 3);
    vec(data, 0, 0, 1);
    return command(2, data);
}

// Writes bytes from to to, not including to, as two uppercase hex digits each, the form of a 310
// chunk.
QString hex(const Bytes& bytes, std::size_t from, std::size_t to)
{
    QString out;
    for (std::size_t i = from; i < to; ++i) out += QString("%1").arg(bytes[i], 2, 16, QChar('0')).toUpper();
    return out;
}

bool same(const Piece& a, const Piece& b)
{
    // The alternatives must agree before std::get is applied to b.
    if (a.index() != b.index()) return false;
    if (const auto* s = std::get_if<Segment>(&a)) {
        const auto& t = std::get<Segment>(b);
        return test::same_points({s->a, s->b}, {t.a, t.b});
    }
    if (const auto* c = std::get_if<Circle>(&a)) {
        const auto& d = std::get<Circle>(b);
        return test::same_points({c->center}, {d.center}) && std::abs(c->radius - d.radius) < 1e-9;
    }
    // Anything not a segment or circle is taken as an arc.
    const auto& x = std::get<Arc>(a);
    const auto& y = std::get<Arc>(b);
    return test::same_points({x.center}, {y.center}) && std::abs(x.radius - y.radius) < 1e-9 &&
           std::abs(x.start - y.start) < 1e-9 && std::abs(x.end - y.end) < 1e-9;
}

}  // namespace

}  // namespace test_proxy_graphics
// Metatypes must be declared outside every namespace.
Q_DECLARE_METATYPE(test_proxy_graphics::Bytes)
Q_DECLARE_METATYPE(std::vector<test_proxy_graphics::Piece>)
namespace test_proxy_graphics {

class TestProxyGraphics : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::use_private_settings(); }

    void commands_data()
    {
        QTest::addColumn<Bytes>("bytes");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<std::vector<Piece>>("expected");
        QTest::newRow("polyline") << graphics({polyline(6, {{0, 0}, {4, 0}, {4, 3}})}) << true
                                  << std::vector<Piece>{Segment{{0, 0}, {4, 0}}, Segment{{4, 0}, {4, 3}}};
        // Type 7 adds a closing segment from the last point back to the first.
        QTest::newRow("polygon closes") << graphics({polyline(7, {{0, 0}, {4, 0}, {4, 3}})}) << true
                                        << std::vector<Piece>{Segment{{0, 0}, {4, 0}}, Segment{{4, 0}, {4, 3}},
                                                              Segment{{4, 3}, {0, 0}}};
        QTest::newRow("circle") << graphics({circle()}) << true << std::vector<Piece>{Circle{{1, 2}, 3}};
        QTest::newRow("arc about +z") << graphics({arc(1)}) << true << std::vector<Piece>{Arc{{5, 5}, 2, 0, 90}};
        // Seen from above, an arc about -z turns clockwise from its start.
        QTest::newRow("arc about -z") << graphics({arc(-1)}) << true << std::vector<Piece>{Arc{{5, 5}, 2, 270, 0}};
        // Command 14 with 4 data bytes is skipped by its size, and the polyline after it is still
        // read.
        QTest::newRow("unknown command passed over")
            << graphics({command(14, {1, 0, 0, 0}), polyline(6, {{0, 0}, {1, 1}})}) << true
            << std::vector<Piece>{Segment{{0, 0}, {1, 1}}};
        Bytes cut = graphics({polyline(6, {{0, 0}, {1, 1}})});
        // Dropping the last 5 bytes leaves the final double incomplete.
        cut.resize(cut.size() - 5);
        QTest::newRow("cut short") << cut << false << std::vector<Piece>{};
        // Byte 11 is the top byte of the command's little-endian size, which follows the 8-byte
        // stream header.
        Bytes lying = graphics({polyline(6, {{0, 0}, {1, 1}})});
        lying[11] = 0x7F;  // the command's own size, far past the end
        QTest::newRow("size past the end") << lying << false << std::vector<Piece>{};
    }

    void commands()
    {
        QFETCH(Bytes, bytes);
        QFETCH(bool, readable);
        QFETCH(std::vector<Piece>, expected);
        const auto pieces = read_proxy_graphics(bytes);
        // Unreadable input gives an empty optional, not an empty list of pieces.
        QCOMPARE(pieces.has_value(), readable);
        if (!pieces) return;
        QCOMPARE(pieces->size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) QVERIFY2(same((*pieces)[i], expected[i]), qPrintable(QString::number(i)));
    }

    // The graphics follow their size (92, or 160 in newer files) in hex chunks; the entity data
    // a proxy keeps in other chunks (after 93) is no drawing.
    void read_from_the_entity()
    {
        Document d;
        const Bytes bytes = graphics({polyline(6, {{0, 0}, {4, 0}}), circle()});
        // The bytes are split after 20 across two 310 chunks, so the reader must join them.
        const std::string first = hex(bytes, 0, 20).toStdString(), rest = hex(bytes, 20, bytes.size()).toStdString();
        dxf::Entity* e = d.dxf_doc().new_entity("ACAD_PROXY_ENTITY");
        // The chunk after 93 must not be read as graphics: two pieces are expected, the circle
        // last.
        e->tags() = {test::integer(92, std::int64_t(bytes.size())), test::text(310, first.c_str()),
                     test::text(310, rest.c_str()), test::integer(93, 64), test::text(310, "00FF")};
        d.modelspace().attach(e);
        const auto g = geometry_of(*e);
        QVERIFY(g);
        QCOMPARE(g->pieces.size(), std::size_t(2));
        QVERIFY(std::holds_alternative<Circle>(g->pieces.back()));
        // With only a 93 size, the chunks are not graphics and nothing is read.
        e->tags() = {test::integer(93, 64), test::text(310, first.c_str())};
        QVERIFY(!proxy_pieces(*e));
        // "0G00" holds a character that is not a hex digit, so nothing is read.
        e->tags() = {test::integer(160, 4), test::text(310, "0G00")};
        QVERIFY(!proxy_pieces(*e));
    }
};

KORVEL_TEST_GUILESS_MAIN(TestProxyGraphics)

}  // namespace test_proxy_graphics

#include "test_proxy_graphics.moc"
