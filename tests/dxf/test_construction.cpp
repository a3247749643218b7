// 2-D construction geometry: line/line, line/circle, circle/circle.
#include "dxf/construction.h"

#include <QTest>

#include "test_main.h"

namespace test_construction {

using dxf::Vec3;

namespace {
// Points count as equal when the length of their difference is below 1e-9, so results that should
// be exact may still differ by rounding.
bool near(Vec3 a, Vec3 b) { return (a - b).length() < 1e-9; }
}

class TestConstruction : public QObject {
    Q_OBJECT
private slots:
    void line_line()
    {
        // Each case holds two segments, a1 to a2 and b1 to b2; extended asks for the infinite
        // lines through them, and an empty expect means no intersection.
        struct Case { Vec3 a1, a2, b1, b2; bool extended; std::optional<Vec3> expect; };
        // First case: the segment from x = 0 to 1 meets the line x = 2 only at (2, 0), beyond its
        // end, so only the extended call finds it. The z case takes inputs at z = 5 and 7 and
        // expects z = 0.
        const Case cases[] = {
            {{0, 0, 0}, {1, 0, 0}, {2, -1, 0}, {2, 1, 0}, false, std::nullopt},          // beyond the first segment
            {{0, 0, 0}, {1, 0, 0}, {2, -1, 0}, {2, 1, 0}, true, Vec3{2, 0, 0}},
            {{0, 0, 0}, {4, 4, 0}, {0, 4, 0}, {4, 0, 0}, false, Vec3{2, 2, 0}},
            {{0, 0, 0}, {2, 0, 0}, {2, 0, 0}, {2, 5, 0}, false, Vec3{2, 0, 0}},          // touching at the ends
            {{0, 0, 5}, {2, 0, 5}, {1, -1, 7}, {1, 1, 7}, false, Vec3{1, 0, 0}},         // in the plane, z = 0
            {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, false, std::nullopt},           // parallel
            {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, true, std::nullopt},
            {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, true, std::nullopt},            // collinear
            {{0, 0, 0}, {0, 0, 0}, {0, -1, 0}, {0, 1, 0}, true, std::nullopt},           // a point is no line
        };
        for (const Case& c : cases) {
            const auto r = dxf::intersect_lines(c.a1, c.a2, c.b1, c.b2, c.extended);
            // Presence is compared first, so *c.expect is only read when the result holds a point.
            QCOMPARE(r.has_value(), c.expect.has_value());
            if (r) QVERIFY(near(*r, *c.expect));
        }
    }

    void line_circle()
    {
        // p1 and p2 fix an infinite line, since (-10,0) to (-9,0) still meets the circle at x =
        // ±5. Swapping the direction reverses the order of the results.
        struct Case { Vec3 p1, p2, c; double r; std::vector<Vec3> expect; };
        const Case cases[] = {
            {{-10, 0, 0}, {-9, 0, 0}, {0, 0, 0}, 5, {{-5, 0, 0}, {5, 0, 0}}},   // infinite line, ordered along it
            {{9, 0, 0}, {-9, 0, 0}, {0, 0, 0}, 5, {{5, 0, 0}, {-5, 0, 0}}},
            {{0, 5, 0}, {1, 5, 0}, {0, 0, 0}, 5, {{0, 5, 0}}},                   // tangent
            {{0, 6, 0}, {1, 6, 0}, {0, 0, 0}, 5, {}},
            {{1, 1, 0}, {1, 1, 0}, {0, 0, 0}, 5, {}},
            {{3, -10, 0}, {3, 10, 0}, {0, 0, 2}, 5, {{3, -4, 0}, {3, 4, 0}}},
        };
        for (const Case& c : cases) {
            const auto r = dxf::intersect_line_circle(c.p1, c.p2, c.c, c.r);
            // The results are compared index by index, so their order along p1 to p2 is part of
            // what is checked.
            QCOMPARE(r.size(), c.expect.size());
            for (std::size_t i = 0; i < r.size(); ++i) QVERIFY(near(r[i], c.expect[i]));
        }
    }

    void circle_circle()
    {
        // Centres 8 apart with radii 5: the chord sits at x = 4 with half-length sqrt(25 - 16) =
        // 3, which gives (4, ±3). Internal touching: 5 - 3 = 2 is the distance between the
        // centres.
        struct Case { Vec3 c1; double r1; Vec3 c2; double r2; std::vector<Vec3> expect; };
        const Case cases[] = {
            {{0, 0, 0}, 5, {8, 0, 0}, 5, {{4, 3, 0}, {4, -3, 0}}},
            {{0, 0, 0}, 5, {10, 0, 0}, 5, {{5, 0, 0}}},     // touching outside
            {{0, 0, 0}, 5, {2, 0, 0}, 3, {{5, 0, 0}}},      // touching inside
            {{0, 0, 0}, 5, {11, 0, 0}, 5, {}},              // apart
            {{0, 0, 0}, 5, {1, 0, 0}, 2, {}},               // one inside the other
            {{0, 0, 0}, 5, {0, 0, 0}, 5, {}},               // the same circle
            {{0, 0, 0}, 5, {0, 0, 0}, 3, {}},               // concentric
        };
        for (const Case& c : cases) {
            const auto r = dxf::intersect_circles(c.c1, c.r1, c.c2, c.r2);
            QCOMPARE(r.size(), c.expect.size());
            // The order of the results is not fixed, so each expected point is looked for anywhere
            // in r once the counts match.
            for (const Vec3& e : c.expect) {
                bool found = false;
                for (const Vec3& p : r) found = found || near(p, e);
                QVERIFY(found);
            }
        }
    }
};

KORVEL_TEST_APPLESS_MAIN(TestConstruction)

}  // namespace test_construction

#include "test_construction.moc"
