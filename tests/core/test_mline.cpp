#include "core/document.h"
#include "core/geometry.h"
#include "core/mline.h"
#include "core/support_entities.h"
#include "core/support_env.h"

#include "dxf/drawing.h"
#include "dxf/entity.h"

#include <QTest>

#include "test_main.h"

#include <cmath>

namespace test_mline {

using namespace korvel;
using test::integer;
using test::point;
using test::real;
using test::text;

namespace {

using Points = std::vector<QPointF>;
using Lines = std::vector<Points>;

// A multiline through `vertices`: the header, then each vertex; stored distances only when given.
dxf::Entity* mline(Document& d, const Points& vertices, int justification, double scale, int flags = 1,
                   const char* style = "STANDARD", const std::vector<std::vector<double>>& stored = {})
{
    std::vector<dxf::Tag> tags{text(100, "AcDbMline"), text(2, style), real(40, scale), integer(70, justification),
                               integer(71, flags), integer(72, std::int64_t(vertices.size()))};
    point(tags, 10, vertices.front());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        point(tags, 11, vertices[i]);
        if (i < stored.size())
            for (double distance : stored[i]) {
                tags.push_back(integer(74, 2));
                tags.push_back(real(41, distance));
                tags.push_back(real(41, 0));
                tags.push_back(integer(75, 0));
            }
    }
    dxf::Entity* e = d.dxf_doc().new_entity("MLINE");
    e->tags() = std::move(tags);
    d.modelspace().attach(e);
    return e;
}

void add_style(Document& d, const char* name, int flags, const std::vector<double>& offsets)
{
    std::vector<dxf::Tag> tags{text(100, "AcDbMlineStyle"), text(2, name), integer(70, flags),
                               integer(71, std::int64_t(offsets.size()))};
    for (double o : offsets) {
        tags.push_back(real(49, o));
        tags.push_back(integer(62, 256));
        tags.push_back(text(6, "BYLAYER"));
    }
    dxf::Entity* style = d.dxf_doc().new_entity("MLINESTYLE");
    style->tags() = std::move(tags);
    d.dxf_doc().objects().push_back(style);
}

bool same_lines(const Lines& got, const Lines& expected)
{
    if (got.size() != expected.size()) return false;
    for (std::size_t i = 0; i < got.size(); ++i)
        if (!test::same_points(got[i], expected[i])) return false;
    return true;
}

QString shown(const Lines& lines)
{
    QStringList out;
    for (const Points& line : lines) out << test::shown(line);
    return out.join(" | ");
}

}  // namespace

class TestMline : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { test::use_private_settings(); }

    // Without a style in the file, two elements 1 apart about the vertices, moved by the
    // justification and spread by the scale.
    void default_style_data()
    {
        QTest::addColumn<int>("justification");
        QTest::addColumn<double>("scale");
        QTest::addColumn<Lines>("expected");
        QTest::newRow("top") << 0 << 2.0 << Lines{{{0, 0}, {10, 0}}, {{0, -2}, {10, -2}}};
        QTest::newRow("middle") << 1 << 2.0 << Lines{{{0, 1}, {10, 1}}, {{0, -1}, {10, -1}}};
        QTest::newRow("bottom") << 2 << 1.0 << Lines{{{0, 1}, {10, 1}}, {{0, 0}, {10, 0}}};
        QTest::newRow("negative scale flips the sides") << 1 << -1.0 << Lines{{{0, -0.5}, {10, -0.5}}, {{0, 0.5}, {10, 0.5}}};
    }

    void default_style()
    {
        QFETCH(int, justification);
        QFETCH(double, scale);
        QFETCH(Lines, expected);
        Document d;
        const auto lines = mline_lines(*mline(d, {{0, 0}, {10, 0}}, justification, scale));
        QVERIFY(lines);
        QVERIFY2(same_lines(*lines, expected), qPrintable(shown(*lines)));
    }

    // The elements meet at a corner on its bisector, the inner one shorter; a closed multiline
    // comes back to its first vertex.
    void corners_and_closing()
    {
        Document d;
        const auto corner = mline_lines(*mline(d, {{0, 0}, {10, 0}, {10, 10}}, 1, 1));
        QVERIFY(corner);
        QVERIFY2(same_lines(*corner, {{{0, 0.5}, {9.5, 0.5}, {9.5, 10}}, {{0, -0.5}, {10.5, -0.5}, {10.5, 10}}}),
                 qPrintable(shown(*corner)));
        const auto square = mline_lines(*mline(d, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, 1, 2, 1 | 2));
        QVERIFY(square && square->size() == 2);
        QVERIFY2(same_lines({square->front()}, {{{1, 1}, {9, 1}, {9, 9}, {1, 9}, {1, 1}}}), qPrintable(shown(*square)));
    }

    // The file's style by name: its offsets, a line cap at the start, a round one at the end
    // (a half circle beyond the last vertex), miters at the corners; a multiline's flags take
    // the caps away.
    void style_of_the_file()
    {
        Document d;
        add_style(d, "MUR", 16 | 1024 | 2, {1, 0, -1});
        dxf::Entity* e = mline(d, {{0, 0}, {10, 0}, {10, 10}}, 1, 1, 1, "MUR");
        const MlineStyle style = mline_style(*e);
        QCOMPARE(style.offsets, (std::vector<double>{1, 0, -1}));
        const auto lines = mline_lines(*e);
        QVERIFY(lines);
        QCOMPARE(lines->size(), std::size_t(6));
        QVERIFY2(same_lines({(*lines)[3]}, {{{0, 1}, {0, -1}}}), qPrintable(shown(*lines)));
        const Points& round = (*lines)[4];
        QVERIFY(round.size() > 8);
        QVERIFY(std::hypot(round[round.size() / 2].x() - 10, round[round.size() / 2].y() - 11) < 1e-6);
        QVERIFY2(same_lines({(*lines)[5]}, {{{9, 1}, {11, -1}}}), qPrintable(shown(*lines)));
        const auto uncapped = mline_lines(*mline(d, {{0, 0}, {10, 0}}, 1, 1, 1 | 4 | 8, "mur"));
        QVERIFY(uncapped);
        QCOMPARE(uncapped->size(), std::size_t(3));
    }

    // Where the file stores each element's distance along the miter, that distance places it.
    void stored_distances_win()
    {
        Document d;
        const auto lines = mline_lines(*mline(d, {{0, 0}, {10, 0}}, 0, 1, 1, "STANDARD", {{3, -4}, {3, -4}}));
        QVERIFY(lines);
        QVERIFY2(same_lines(*lines, {{{0, 3}, {10, 3}}, {{0, -4}, {10, -4}}}), qPrintable(shown(*lines)));
        // Snapped and picked through the same lines.
        const auto g = geometry_of(*mline(d, {{0, 0}, {10, 0}}, 1, 1));
        QVERIFY(g);
        QCOMPARE(g->pieces.size(), std::size_t(2));
    }
};

KORVEL_TEST_GUILESS_MAIN(TestMline)

}  // namespace test_mline

#include "test_mline.moc"
