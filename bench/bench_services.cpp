// Services of the DXF library at scale: hatch pattern lines and curve flattening, each with a
// size sweep whose fitted complexity shows the growth.
#include "arguments.h"
#include "dxf/curves.h"
#include "dxf/hatch_lines.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

dxf::HatchData hatch_at(double x, double y)
{
    dxf::HatchData h;
    h.pattern_name = "ANSI31";
    dxf::HatchPath outer, island;
    outer.is_polyline = island.is_polyline = true;
    outer.vertices = {{x, y}, {x + 100, y}, {x + 100, y + 100}, {x, y + 100}};
    island.vertices = {{x + 30, y + 30}, {x + 70, y + 30}, {x + 70, y + 70, 0, 0, 0.4}, {x + 30, y + 70}};
    h.paths = {outer, island};
    return h;
}

// Pattern lines of N hatches (ANSI31 at scale 1 on a 100 x 100 square with a curved island:
// about 1 300 segments each), every segment generated.
void BM_HatchPatternLines(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    std::vector<dxf::HatchData> hatches;
    for (std::size_t i = 0; i < n; ++i) hatches.push_back(hatch_at(double(i % 50) * 120, double(i / 50) * 120));
    std::size_t segments = 0;
    for (auto _ : state) {
        segments = 0;
        for (const auto& h : hatches) {
            auto gen = dxf::PatternLineGenerator::from_hatch(h);
            while (auto s = gen.next()) {
                benchmark::DoNotOptimize(s->end.x);
                ++segments;
            }
        }
    }
    state.counters["segments"] = double(segments);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_HatchPatternLines)->Arg(250)->Arg(500)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// N mixed curves (a quarter each of arcs, ellipses, fit-point splines and bulged polylines),
// each flattened within a deviation of 1/400 of its size.
void BM_FlattenCurves(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    const auto fit = dxf::interpolate_fit_points({{0, 0, 0}, {3, 4, 0}, {7, 3, 0}, {8, -2, 0}, {14, 0, 0}});
    std::size_t points = 0;
    for (auto _ : state) {
        points = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double s = 1.0 + double(i % 17);
            std::vector<dxf::Vec3> p;
            switch (i % 4) {
            case 0: p = dxf::flatten_arc({double(i), 0, 0}, s, 10, 250, s / 400); break;
            case 1: p = dxf::flatten_ellipse({0, double(i), 0}, {s, s / 2, 0}, 0.4, 0, 6.283185307179586, s / 400); break;
            case 2: p = dxf::Nurbs(fit.degree, fit.knots, fit.control_points).flatten(14.0 / 400); break;
            default:
                p = dxf::flatten_polyline({{0, 0, 0, 0, 0.5}, {s, 0, 0, 0, -0.3}, {s, s, 0, 0, 0}}, true, s / 400);
            }
            points += p.size();
            benchmark::DoNotOptimize(p.data());
        }
    }
    state.counters["points"] = double(points);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FlattenCurves)->Arg(12500)->Arg(25000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (argc > 1)
        return bench_args::refuse("bench_services", std::string("argument non compris « ") + argv[1] + " »",
                                  "bench_services [options de Google Benchmark, --benchmark_filter=...]");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
