#include "bspline.h"

#include <algorithm>
#include <cmath>

namespace dxf::detail {

namespace {

// Index i of the knot span with knots[i] <= u < knots[i+1], for n+1 control points.
int find_span(int n, int p, double u, const std::vector<double>& k)
{
    if (u >= k[n + 1]) return n;
    if (u <= k[p]) return p;
    int lo = p, hi = n + 1;
    int mid = (lo + hi) / 2;
    while (u < k[mid] || u >= k[mid + 1]) {
        if (u < k[mid]) hi = mid;
        else lo = mid;
        mid = (lo + hi) / 2;
    }
    return mid;
}

// The p+1 non-zero basis functions at u in span i (the triangular scheme).
void basis(int i, double u, int p, const std::vector<double>& k, double* N)
{
    double left[16], right[16];
    N[0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = u - k[i + 1 - j];
        right[j] = k[i + j] - u;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double den = right[r + 1] + left[j - r];
            const double tmp = den != 0.0 ? N[r] / den : 0.0;
            N[r] = saved + right[r + 1] * tmp;
            saved = left[j - r] * tmp;
        }
        N[j] = saved;
    }
}

}  // namespace

SplineData interpolate_spline(const std::vector<Vec3>& pts, int degree)
{
    if (pts.size() < 2) throw Error("Une spline demande au moins deux points de passage");
    const int n = static_cast<int>(pts.size()) - 1;
    const int p = std::clamp(degree, 1, std::min(n, 15));

    // Chord-length parameters; coincident points share a parameter, so they get a tiny step
    // to keep the system regular.
    std::vector<double> u(pts.size(), 0.0);
    double total = 0.0;
    for (int i = 1; i <= n; ++i) total += (pts[i] - pts[i - 1]).length();
    if (total <= 0.0) throw Error("Une spline demande des points de passage distincts");
    for (int i = 1; i <= n; ++i) {
        const double d = (pts[i] - pts[i - 1]).length();
        u[i] = u[i - 1] + std::max(d / total, 1e-12);
    }
    for (double& x : u) x /= u[n];
    u[n] = 1.0;

    SplineData s;
    s.degree = p;
    s.knots.assign(static_cast<std::size_t>(n + p + 2), 0.0);
    for (int j = 1; j <= n - p; ++j) {
        double sum = 0.0;
        for (int i = j; i < j + p; ++i) sum += u[i];
        s.knots[static_cast<std::size_t>(j + p)] = sum / p;
    }
    for (int j = n + 1; j <= n + p + 1; ++j) s.knots[static_cast<std::size_t>(j)] = 1.0;

    // The collocation matrix is banded (p below and p above the diagonal) and totally
    // positive, so Gaussian elimination without pivoting stays in the band and is stable.
    const int w = 2 * p + 1;
    std::vector<double> band(static_cast<std::size_t>((n + 1) * w), 0.0);
    auto at = [&](int r, int c) -> double& { return band[static_cast<std::size_t>(r * w + (c - r + p))]; };
    std::vector<Vec3> rhs(pts);
    double N[16];
    for (int r = 0; r <= n; ++r) {
        const int span = find_span(n, p, u[r], s.knots);
        basis(span, u[r], p, s.knots, N);
        for (int j = 0; j <= p; ++j) {
            const int c = span - p + j;
            if (c >= r - p && c <= r + p) at(r, c) = N[j];
        }
    }
    for (int c = 0; c <= n; ++c) {
        const double piv = at(c, c);
        if (std::abs(piv) < 1e-300) throw Error("Spline impossible à calculer par ces points");
        for (int r = c + 1; r <= std::min(n, c + p); ++r) {
            const double f = at(r, c) / piv;
            if (f == 0.0) continue;
            for (int k = c; k <= std::min(n, c + p); ++k) at(r, k) -= f * at(c, k);
            rhs[static_cast<std::size_t>(r)] = rhs[static_cast<std::size_t>(r)] - rhs[static_cast<std::size_t>(c)] * f;
        }
    }
    s.control_points.assign(pts.size(), Vec3{});
    for (int r = n; r >= 0; --r) {
        Vec3 acc = rhs[static_cast<std::size_t>(r)];
        for (int k = r + 1; k <= std::min(n, r + p); ++k)
            acc = acc - s.control_points[static_cast<std::size_t>(k)] * at(r, k);
        s.control_points[static_cast<std::size_t>(r)] = acc * (1.0 / at(r, r));
    }
    s.fit_points = pts;
    return s;
}

}  // namespace dxf::detail
