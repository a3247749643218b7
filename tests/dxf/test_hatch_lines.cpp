// Pattern lines of a hatch clipped to its boundary paths.
#include "dxf/hatch_lines.h"
#include "dxf/patterns.h"
#include "dxf/structure.h"

#include <QTest>

#include "test_main.h"

#include <cmath>

namespace test_hatch_lines {

namespace {

dxf::HatchPath square(double x0, double y0, double side)
{
    dxf::HatchPath p;
    p.is_polyline = true;
    p.vertices = {{x0, y0}, {x0 + side, y0}, {x0 + side, y0 + side}, {x0, y0 + side}};
    return p;
}

dxf::HatchData hatch(std::string name, double scale, std::vector<dxf::HatchPath> paths)
{
    dxf::HatchData h;
    h.pattern_name = std::move(name);
    h.pattern_scale = scale;
    h.paths = std::move(paths);
    return h;
}

double length(const dxf::Segment& s) { return (s.end - s.start).length(); }

}  // namespace

class TestHatchLines : public QObject {
    Q_OBJECT
private slots:
    // ANSI31 (45 degrees, 0.125 apart) on a square of side 100: the lines at distances
    // d = 0.125 k across, |d| <= 50 sqrt 2, each of length 100 sqrt 2 - 2 |d|.
    void ansi31_square()
    {
        const auto segs = dxf::pattern_segments(hatch("ANSI31", 1.0, {square(0, 0, 100)}));
        const long kmax = static_cast<long>(std::floor(50 * std::sqrt(2.0) / 0.125));
        QCOMPARE(kmax, 565L);
        QCOMPARE(segs.size(), std::size_t(2 * kmax + 1));
        double total = 0, expected = 0, longest = 0;
        for (const auto& s : segs) {
            total += length(s);
            longest = std::max(longest, length(s));
            QVERIFY(std::fabs((s.end.y - s.start.y) - (s.end.x - s.start.x)) < 1e-9);   // at 45 degrees
            for (auto p : {s.start, s.end}) QVERIFY(p.x > -1e-9 && p.x < 100 + 1e-9 && p.y > -1e-9 && p.y < 100 + 1e-9);
        }
        for (long k = -kmax; k <= kmax; ++k) expected += 100 * std::sqrt(2.0) - 2 * 0.125 * std::fabs(double(k));
        QVERIFY(std::fabs(total - expected) < 1e-6);
        QVERIFY(std::fabs(longest - 100 * std::sqrt(2.0)) < 1e-9);   // the diagonal through two corners
    }

    void island_left_empty()
    {
        const auto outer = dxf::pattern_segments(hatch("ANSI31", 1.0, {square(0, 0, 100)}));
        const auto inner = dxf::pattern_segments(hatch("ANSI31", 1.0, {square(30, 30, 40)}));
        const auto both = dxf::pattern_segments(hatch("ANSI31", 1.0, {square(0, 0, 100), square(30, 30, 40)}));
        double lo = 0, li = 0, lb = 0;
        for (const auto& s : outer) lo += length(s);
        for (const auto& s : inner) li += length(s);
        for (const auto& s : both) {
            lb += length(s);
            const dxf::Vec3 m = (s.start + s.end) * 0.5;
            QVERIFY(!(m.x > 30 && m.x < 70 && m.y > 30 && m.y < 70));
        }
        QVERIFY(li > 1000);
        QVERIFY(std::fabs(lb - (lo - li)) < 1e-6);
        QVERIFY(both.size() > outer.size());   // lines crossing the island are cut in two
    }

    void dashes_and_dots()
    {
        struct Case { std::vector<double> dashes; std::vector<std::pair<double, double>> expect; };
        const Case cases[] = {
            {{}, {{0.5, 7.2}}},
            {{2, -1}, {{0.5, 2}, {3, 5}, {6, 7.2}}},
            {{-1, 2}, {{1, 3}, {4, 6}, {7, 7.2}}},
            {{0, -1}, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}},
            {{1, -0.5, 0, -0.5}, {{0.5, 1}, {1.5, 1.5}, {2, 3}, {3.5, 3.5}, {4, 5}, {5.5, 5.5}, {6, 7}}},
        };
        for (const Case& c : cases) {
            dxf::PatternLine pl;
            pl.angle = 0;
            pl.base = {0, 0.5, 0};
            pl.offset = {0, 10, 0};
            pl.dashes = c.dashes;
            dxf::PatternLineGenerator gen({pl}, {{{0.5, 0, 0}, {7.2, 0, 0}, {7.2, 1, 0}, {0.5, 1, 0}, {0.5, 0, 0}}});
            std::vector<std::pair<double, double>> got;
            while (auto s = gen.next()) {
                QVERIFY(std::fabs(s->start.y - 0.5) < 1e-12);
                got.push_back({s->start.x, s->end.x});
            }
            QCOMPARE(got.size(), c.expect.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                QVERIFY(std::fabs(got[i].first - c.expect[i].first) < 1e-9);
                QVERIFY(std::fabs(got[i].second - c.expect[i].second) < 1e-9);
            }
        }
    }

    void stored_lines_and_curved_boundary()
    {
        // A circle of radius 10 as one arc edge; the stored lines (NET turned 30 degrees at
        // scale 8) take precedence over the name.
        dxf::HatchPath circle;
        dxf::HatchEdge arc;
        arc.type = dxf::HatchEdge::Arc;
        arc.center = {5, 5, 0};
        arc.radius = 10;
        arc.start_angle = 0;
        arc.end_angle = 360;
        circle.edges = {arc};
        dxf::HatchData h = hatch("NOT-A-PATTERN", 1.0, {circle});
        h.pattern_lines = dxf::pattern_lines_of(*dxf::find_standard_pattern("NET"), 8.0, 30.0);
        const auto segs = dxf::pattern_segments(h);
        // Two families 1 apart across a circle of diameter 20: 19 or 20 chords each.
        QVERIFY(segs.size() >= 38 && segs.size() <= 40);
        for (const auto& s : segs)
            for (auto p : {s.start, s.end}) QVERIFY(std::fabs(std::hypot(p.x - 5, p.y - 5) - 10) < 0.02);
        h.pattern_lines.clear();
        QVERIFY_THROWS_EXCEPTION(dxf::Error, dxf::pattern_segments(h));
        h.solid = true;
        QVERIFY(dxf::pattern_segments(h).empty());
    }

    // Stopping after 601 segments clips no more lines than those 601 segments need, however
    // many the whole pattern would have.
    void lazy_generation_pays_for_what_is_taken()
    {
        auto gen = dxf::PatternLineGenerator::from_hatch(hatch("ANSI31", 0.001, {square(0, 0, 1000)}));
        for (int i = 0; i < 601; ++i) QVERIFY(gen.next());
        QCOMPARE(gen.lines_clipped(), std::size_t(601));   // one segment a line on a square
        QCOMPARE(gen.segments_produced(), std::size_t(601));

        // With an island every line through it gives two segments: still no more lines than needed.
        auto gen2 = dxf::PatternLineGenerator::from_hatch(hatch("ANSI31", 1.0, {square(0, 0, 100), square(30, 30, 40)}));
        std::size_t taken = 0;
        while (taken < 601 && gen2.next()) ++taken;
        QVERIFY(gen2.lines_clipped() <= 601);
    }

    void pattern_and_solid_fill_on_an_entity()
    {
        auto d = dxf::new_drawing();
        dxf::Entity* e = dxf::add_hatch(d->modelspace(), hatch("SOLID", 1.0, {square(0, 0, 100)}));
        dxf::set_pattern_fill(*e, "ansi31", 3, 2.0, 30.0, 0);
        dxf::HatchData h = dxf::hatch_data(*e);
        QCOMPARE(h.pattern_name, std::string("ANSI31"));
        QVERIFY(!h.solid);
        QCOMPARE(h.pattern_type, 1);
        QCOMPARE(h.pattern_scale, 2.0);
        QCOMPARE(h.pattern_angle, 30.0);
        QCOMPARE(e->color(), std::int64_t(3));
        QCOMPARE(h.pattern_lines.size(), std::size_t(1));
        QCOMPARE(h.pattern_lines[0].angle, 75.0);
        // 0.25 apart across a square of side 100 at 75 degrees.
        auto gen = dxf::hatch_pattern_lines(*e);
        std::size_t n = 0;
        while (gen.next()) ++n;
        const double across = 100 * (std::cos(15 * M_PI / 180) + std::sin(15 * M_PI / 180));
        QVERIFY(std::fabs(double(n) - across / 0.25) <= 1.0);
        dxf::set_solid_fill(*e, 5);
        h = dxf::hatch_data(*e);
        QVERIFY(h.solid);
        QCOMPARE(h.pattern_name, std::string("SOLID"));
        QVERIFY(h.pattern_lines.empty());
        QCOMPARE(e->color(), std::int64_t(5));
        QVERIFY(!dxf::hatch_pattern_lines(*e).next());
        QVERIFY_THROWS_EXCEPTION(dxf::Error, dxf::set_pattern_fill(*e, "NOPE"));
        QVERIFY(dxf::hatch_data(*e).solid);   // unchanged by the refused call
    }

    void absurd_density_is_capped()
    {
        dxf::PatternLine pl;
        pl.angle = 0;
        pl.offset = {0, 1e-6, 0};
        dxf::PatternLineGenerator gen({pl}, {{{0, 0, 0}, {1e3, 0, 0}, {1e3, 1e3, 0}, {0, 1e3, 0}, {0, 0, 0}}}, 1000);
        for (int i = 0; i < 1000; ++i) QVERIFY(gen.next());
        QVERIFY_THROWS_EXCEPTION(dxf::Error, gen.next());
        // A zero step across the lines cannot be drawn at all.
        pl.offset = {5, 0, 0};
        dxf::PatternLineGenerator flat({pl}, {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}});
        QVERIFY_THROWS_EXCEPTION(dxf::Error, flat.next());
    }
};

KORVEL_TEST_APPLESS_MAIN(TestHatchLines)

}  // namespace test_hatch_lines

#include "test_hatch_lines.moc"
