// Curves as points within a deviation: the polyline stays within the deviation of the exact
// curve, its points lie on the curve, and it keeps the curve's end points.
#include "dxf/curves.h"
#include "dxf/structure.h"

#include <QTest>

#include "test_main.h"

#include <cmath>
#include <functional>

namespace test_flatten {

namespace {

// For each segment, the point is projected onto the segment's line and the parameter is clamped to
// [0, 1], so the nearest point stays on the segment; the smallest distance is kept. A zero-length
// segment uses its start. With fewer than two points the result is 1e300. Example: p = (1, 1, 0)
// against (0, 0)-(2, 0) gives t = 0.5 and distance 1.
double dist_to_polyline(dxf::Vec3 p, const std::vector<dxf::Vec3>& pts)
{
    double best = 1e300;
    for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
        const dxf::Vec3 a = pts[i], ab = pts[i + 1] - pts[i], ap = p - a;
        const double l2 = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
        double t = l2 > 0 ? (ap.x * ab.x + ap.y * ab.y + ap.z * ab.z) / l2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, (p - (a + ab * t)).length());
    }
    return best;
}

// Independent evaluation by the basis-function sum (Cox-de Boor recursion), for the check.
double basis(const std::vector<double>& U, int i, int p, double t)
{
    if (p == 0) {
        // Degree-0 functions cover half-open spans [U_i, U_i+1), so t equal to the last knot would
        // fall in none. The last non-empty span that ends there also takes that t, which puts the
        // curve's end point at t = U.back().
        const bool last = t == U.back() && U[std::size_t(i)] < U[std::size_t(i) + 1] && U[std::size_t(i) + 1] == U.back();
        return (U[std::size_t(i)] <= t && t < U[std::size_t(i) + 1]) || last ? 1.0 : 0.0;
    }
    double v = 0;
    // A zero-length span, from repeated knots, drops its term instead of dividing by zero.
    const double d1 = U[std::size_t(i + p)] - U[std::size_t(i)], d2 = U[std::size_t(i + p + 1)] - U[std::size_t(i + 1)];
    if (d1 > 0) v += (t - U[std::size_t(i)]) / d1 * basis(U, i, p - 1, t);
    if (d2 > 0) v += (U[std::size_t(i + p + 1)] - t) / d2 * basis(U, i + 1, p - 1, t);
    return v;
}

// Computes sum(N_i w_i P_i) / sum(N_i w_i). Empty weights count as 1, so inside the domain den is
// 1 and the result is the plain B-spline.
dxf::Vec3 nurbs_by_basis(const dxf::SplineData& s, double t)
{
    dxf::Vec3 num;
    double den = 0;
    for (std::size_t i = 0; i < s.control_points.size(); ++i) {
        const double w = s.weights.empty() ? 1.0 : s.weights[i];
        const double b = basis(s.knots, int(i), s.degree, t) * w;
        num = num + s.control_points[i] * b;
        den += b;
    }
    return num * (1.0 / den);
}

// exact maps [0, 1] onto the curve from the start of the flattened polyline to its end. deviation
// is the tolerance given to the flattening.
struct Case {
    const char* name;
    std::vector<dxf::Vec3> pts;
    std::function<dxf::Vec3(double)> exact;   // on [0, 1]
    double deviation;
};

}  // namespace

class TestCurves : public QObject {
    Q_OBJECT
private slots:
    void flattening_stays_within_deviation()
    {
        const double pi = M_PI;
        std::vector<Case> cases;
        cases.push_back({"quarter arc", dxf::flatten_arc({1, 2, 0}, 10, 0, 90, 0.01),
                         [=](double u) { return dxf::Vec3{1 + 10 * std::cos(u * pi / 2), 2 + 10 * std::sin(u * pi / 2), 0}; }, 0.01});
        // From 350 to 10 degrees runs 20 degrees counter-clockwise through zero, hence 350 + 20u.
        cases.push_back({"arc across zero", dxf::flatten_arc({0, 0, 0}, 5, 350, 10, 0.001),
                         [=](double u) { const double a = (350 + 20 * u) * pi / 180; return dxf::Vec3{5 * std::cos(a), 5 * std::sin(a), 0}; }, 0.001});
        // Major axis (8, 6): length 10, ratio 0.3.
        auto ell = [=](double t) {
            const double c = std::cos(t), s = std::sin(t);
            // The major axis (8, 6) has length 10. The minor axis is (-6, 8) times the ratio 0.3,
            // length 3, with centre (3, -1).
            return dxf::Vec3{3 + 8 * c - 6 * 0.3 * s, -1 + 6 * c + 8 * 0.3 * s, 0};
        };
        cases.push_back({"full ellipse", dxf::flatten_ellipse({3, -1, 0}, {8, 6, 0}, 0.3, 0, 2 * pi, 0.005),
                         [=](double u) { return ell(2 * pi * u); }, 0.005});
        // The end parameter 1.0 is below the start 5.5, so the arc wraps through 2 pi: it spans 2
        // pi - 5.5 + 1.0, about 1.78 radians.
        cases.push_back({"elliptical arc", dxf::flatten_ellipse({3, -1, 0}, {8, 6, 0}, 0.3, 5.5, 1.0, 0.002),
                         [=](double u) { return ell(5.5 + (2 * pi - 5.5 + 1.0) * u); }, 0.002});
        // A rational quadratic quarter circle of radius 4.
        dxf::SplineData q;
        q.degree = 2;
        q.control_points = {{4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
        // A middle weight of cos 45 degrees makes this quadratic an exact quarter circle from (4,
        // 0) to (0, 4).
        q.weights = {1, std::sqrt(0.5), 1};
        q.knots = {0, 0, 0, 1, 1, 1};
        cases.push_back({"rational quarter circle", dxf::flatten_spline(q, 0.001),
                         [=](double u) { return dxf::Vec3{4 * std::cos(u * pi / 2), 4 * std::sin(u * pi / 2), 0}; }, 0.001});
        dxf::SplineData c;
        c.degree = 3;
        c.control_points = {{0, 0, 0}, {10, 20, 0}, {20, -20, 0}, {30, 15, 0}, {40, 0, 5}, {50, 10, 0}};
        // Four repeated end knots clamp the cubic to its end control points. 10 knots = 6 points +
        // 3 + 1, over the domain [0, 4], hence 4u.
        c.knots = {0, 0, 0, 0, 1, 2.5, 4, 4, 4, 4};
        cases.push_back({"clamped cubic", dxf::flatten_spline(c, 0.01),
                         [=](double u) { return nurbs_by_basis(c, 4 * u); }, 0.01});
        dxf::SplineData un = c;
        un.knots = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};   // uniform, unclamped: domain [3, 6]
        cases.push_back({"unclamped cubic", dxf::flatten_spline(un, 0.01),
                         [=](double u) { return nurbs_by_basis(un, 3 + 3 * u); }, 0.01});
        const std::vector<dxf::Vec3> fit{{0, 0, 0}, {3, 4, 0}, {7, 3, 0}, {8, -2, 0}, {14, 0, 0}};
        dxf::SplineData f;
        f.fit_points = fit;
        // f has only fit points, so flatten_spline must build its curve from them; the reference
        // is the interpolation itself, evaluated on [0, 1].
        const dxf::SplineData fi = dxf::interpolate_fit_points(fit);
        cases.push_back({"fit-point spline", dxf::flatten_spline(f, 0.002),
                         [=](double u) { return nurbs_by_basis(fi, u); }, 0.002});

        for (const Case& k : cases) {
            QVERIFY2(k.pts.size() >= 3, k.name);
            // The polyline must start and end exactly on the curve's end points.
            QVERIFY2((k.pts.front() - k.exact(0)).length() < 1e-9, k.name);
            QVERIFY2((k.pts.back() - k.exact(1)).length() < 1e-9, k.name);
            // Dense samples of the exact curve are within the deviation of the polyline ...
            double worst = 0;
            for (int i = 0; i <= 4000; ++i) worst = std::max(worst, dist_to_polyline(k.exact(i / 4000.0), k.pts));
            // The 1.0001 factor leaves room for rounding in the distance sums.
            QVERIFY2(worst <= k.deviation * 1.0001, qPrintable(QString("%1: %2").arg(k.name).arg(worst)));
            // ... and not absurdly finer than it needs to be.
            QVERIFY2(worst > k.deviation * 0.05, qPrintable(QString("%1 too fine: %2").arg(k.name).arg(worst)));
            // Every point lies on the curve.
            std::vector<dxf::Vec3> dense;
            for (int i = 0; i <= 20000; ++i) dense.push_back(k.exact(i / 20000.0));
            // The dense sampling stands in for the curve. A point on the curve can still lie up to
            // a sampling gap away from that polyline, hence 0.2 of the deviation rather than zero.
            for (const auto& p : k.pts) QVERIFY2(dist_to_polyline(p, dense) < k.deviation * 0.2, k.name);
        }
    }

    void fit_points_are_interpolated()
    {
        const std::vector<dxf::Vec3> fit{{0, 0, 0}, {1, 5, 0}, {2, 5, 1}, {6, 0, 0}, {6, -3, 0}, {10, 1, 0}, {12, 0, 0}};
        for (int degree : {1, 2, 3, 5}) {
            const dxf::SplineData s = dxf::interpolate_fit_points(fit, degree);
            // The degree is capped at one less than the number of points, so all four degrees hold
            // for 7 points.
            QCOMPARE(s.degree, std::min(degree, int(fit.size()) - 1));
            QCOMPARE(s.control_points.size(), fit.size());
            // Knot count n + p + 1; for degree 3 that is 7 + 3 + 1 = 11.
            QCOMPARE(s.knots.size(), fit.size() + std::size_t(s.degree) + 1);
            QCOMPARE(s.knots.front(), 0.0);
            QCOMPARE(s.knots.back(), 1.0);
            // Chord-length parameters: the curve passes through each fit point at its parameter.
            double total = 0;
            for (std::size_t i = 1; i < fit.size(); ++i) total += (fit[i] - fit[i - 1]).length();
            double t = 0;
            for (std::size_t i = 0; i < fit.size(); ++i) {
                // t sums the chord fractions. The min guards against a rounded total just above 1
                // at the last point, where the basis end case needs t equal to the last knot.
                if (i) t += (fit[i] - fit[i - 1]).length() / total;
                QVERIFY2((nurbs_by_basis(s, std::min(t, 1.0)) - fit[i]).length() < 1e-9,
                         qPrintable(QString("degree %1 point %2").arg(degree).arg(i)));
            }
        }
        // Two points make a straight line.
        const auto line = dxf::interpolate_fit_points({{0, 0, 0}, {4, 4, 0}});
        QCOMPARE(line.degree, 1);
        // Two coincident points have zero total chord length and are rejected.
        QVERIFY_THROWS_EXCEPTION(dxf::Error, dxf::interpolate_fit_points({{1, 1, 0}, {1, 1, 0}}));
    }

    void bulges_and_polylines()
    {
        // (0,0) -> (2,0) with bulge 1: the half circle of centre (1,0) through (1,-1); -1 through (1,1).
        for (double b : {1.0, -1.0}) {
            std::vector<dxf::Vec3> pts{{0, 0, 0}};
            dxf::append_bulge(pts, {0, 0, 0}, {2, 0, 0}, b, 1e-4);
            QCOMPARE(pts.back(), (dxf::Vec3{2, 0, 0}));
            // Every generated point lies on the circle of centre (1, 0) and radius 1, not just
            // near it.
            for (const auto& p : pts) QVERIFY(std::fabs(std::hypot(p.x - 1, p.y) - 1) < 1e-12);
            QVERIFY(dist_to_polyline({1, -b, 0}, pts) < 1e-4);
        }
        // The fifth value is the bulge. The third vertex's bulge 1 belongs to the closing segment
        // from (4, 4) back to (0, 0).
        const auto closed = dxf::flatten_polyline({{0, 0, 0, 0, 0}, {4, 0, 0, 0, 0}, {4, 4, 0, 0, 1}}, true, 0.01);
        QCOMPARE(closed.front(), closed.back());
        QVERIFY(closed.size() > 5);   // the closing segment is an arc
    }

    void entities()
    {
        auto d = dxf::new_drawing();
        dxf::Layout& msp = d->modelspace();
        // The arc 350 to 10 starts at 350 degrees, which is -10 degrees.
        const auto arc = dxf::flatten_entity(*dxf::add_arc(msp, {1, 1, 0}, 2, 350, 10), 1e-3);
        QVERIFY(std::fabs(arc.front().x - (1 + 2 * std::cos(-10 * M_PI / 180))) < 1e-12);
        QVERIFY(std::fabs(arc.back().y - (1 + 2 * std::sin(10 * M_PI / 180))) < 1e-12);
        const auto poly = dxf::flatten_entity(
            *dxf::add_lwpolyline(msp, {{0, 0, 0, 0, 1}, {2, 0, 0, 0, 0}, {2, 2, 0, 0, 0}}, true), 1e-4);
        QCOMPARE(poly.front(), poly.back());
        QVERIFY(dist_to_polyline({1, -1, 0}, poly) < 1e-4);   // the bulge of the first vertex
        const auto sp = dxf::flatten_entity(*dxf::add_spline(msp, {{0, 0, 0}, {3, 4, 0}, {7, 3, 0}}), 1e-3);
        for (dxf::Vec3 f : {dxf::Vec3{0, 0, 0}, dxf::Vec3{3, 4, 0}, dxf::Vec3{7, 3, 0}}) QVERIFY(dist_to_polyline(f, sp) < 1e-3);
        // Text has no curve to flatten, so the result is empty.
        QVERIFY(dxf::flatten_entity(*dxf::add_text(msp, "x", {0, 0, 0}), 0.1).empty());
    }

    void rejects_bad_splines()
    {
        dxf::SplineData s;
        s.degree = 3;
        s.control_points = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}};
        s.knots = {0, 0, 0, 0, 1, 1, 1, 0.5};   // decreasing
        QVERIFY_THROWS_EXCEPTION(dxf::Error, dxf::flatten_spline(s, 0.01));
        // Two control points are fewer than degree + 1 = 4.
        s.control_points.resize(2);
        QVERIFY_THROWS_EXCEPTION(dxf::Error, dxf::flatten_spline(s, 0.01));
    }

    void hatch_paths()
    {
        dxf::HatchPath edges;
        dxf::HatchEdge l1; l1.type = dxf::HatchEdge::Line; l1.start = {0, 0, 0}; l1.end = {10, 0, 0};
        dxf::HatchEdge arc; arc.type = dxf::HatchEdge::Arc; arc.center = {10, 5, 0}; arc.radius = 5;
        arc.start_angle = 270; arc.end_angle = 90;   // counter-clockwise through (15, 5)
        dxf::HatchEdge l2; l2.type = dxf::HatchEdge::Line; l2.start = {10, 10, 0}; l2.end = {0, 0, 0};
        edges.edges = {l1, arc, l2};
        auto poly = dxf::hatch_path_polygon(edges, 0.01);
        QCOMPARE(poly.front(), poly.back());
        // 0.011 is the deviation 0.01 with a small margin.
        QVERIFY(dist_to_polyline({15, 5, 0}, poly) < 0.011);
        // A clockwise edge runs its counter-clockwise arc backwards: (90, 270) clockwise goes
        // from (10, 0) through (5, 5) to (10, 10).
        edges.edges[1].ccw = false;
        edges.edges[1].start_angle = 90;
        edges.edges[1].end_angle = 270;
        poly = dxf::hatch_path_polygon(edges, 0.01);
        QVERIFY(dist_to_polyline({5, 5, 0}, poly) < 0.011);
        // The clockwise arc bulges to the left, so the old far point (15, 5) is now about 5 away
        // from the boundary.
        QVERIFY(dist_to_polyline({15, 5, 0}, poly) > 4);
    }
};

KORVEL_TEST_APPLESS_MAIN(TestCurves)

}  // namespace test_flatten

#include "test_flatten.moc"
