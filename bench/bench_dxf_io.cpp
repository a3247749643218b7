// Reading and writing a 100 000-entity building plan (generated in the build directory when
// absent). `bench_dxf_io --once FILE` reads and writes FILE once and prints the times and the
// peak memory as key=value lines, for bench/compare_ezdxf.sh.
#include "arguments.h"
#include "plan.h"

#include "dxf/reader.h"
#include "dxf/writer.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Set by main before the benchmarks run; the benchmarks and file_size read it, while --once works
// on its own path and leaves it empty.
std::string plan_path;

// Size of the plan on disk, used as each benchmark's bytes per iteration;
// std::filesystem::file_size throws if the file is missing.
std::size_t file_size() { return std::size_t(std::filesystem::file_size(plan_path)); }

// Peak resident memory of this process so far, in MB (VmHWM).
double peak_rss_mb()
{
    // Linux only: when /proc/self/status cannot be opened, the loop reads nothing and 0 is
    // returned.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

void BM_ReadPlan(benchmark::State& state)
{
    std::size_t entities = 0;
    for (auto _ : state) {
        auto d = dxf::read_file(plan_path);
        // Only the last iteration's count is kept, for the "entities" counter.
        entities = d->modelspace().entities().size();
        benchmark::DoNotOptimize(d.get());
    }
    // Throughput is measured against the input file's size, not the size of the document in
    // memory.
    state.SetBytesProcessed(std::int64_t(state.iterations() * file_size()));
    state.counters["entities"] = double(entities);
}
BENCHMARK(BM_ReadPlan)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_WritePlanToString(benchmark::State& state)
{
    // The plan is read once, outside the loop, so only serialisation is timed.
    auto d = dxf::read_file(plan_path);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string s = dxf::write_string(*d);
        bytes = s.size();
        benchmark::DoNotOptimize(s.data());
    }
    // Every iteration is counted at the size of the last string written.
    state.SetBytesProcessed(std::int64_t(state.iterations() * bytes));
}
BENCHMARK(BM_WritePlanToString)->Unit(benchmark::kMillisecond)->MinTime(3);

void BM_SavePlan(benchmark::State& state)
{
    auto d = dxf::read_file(plan_path);
    // Each iteration overwrites the same temporary file; its size is taken after the loop, just
    // before it is removed.
    const std::string out = (std::filesystem::temp_directory_path() / "korvel-bench-save.dxf").string();
    for (auto _ : state) dxf::save(*d, out);
    state.SetBytesProcessed(std::int64_t(state.iterations() * std::filesystem::file_size(out)));
    std::filesystem::remove(out);
}
BENCHMARK(BM_SavePlan)->Unit(benchmark::kMillisecond)->MinTime(3);

// The floor under any reader: splitting the file into group code / value lines and converting
// the codes, with no drawing built.
void BM_SplitIntoTags(benchmark::State& state)
{
    for (auto _ : state) {
        std::ifstream in(plan_path, std::ios::binary);
        std::string code, value;
        std::int64_t sum = 0;
        // Lines are taken in pairs; a trailing odd line ends the loop unread.
        while (std::getline(in, code) && std::getline(in, value)) {
            int c = 0;
            // Leading spaces are skipped before conversion; when from_chars fails, c stays 0.
            std::from_chars(code.data() + code.find_first_not_of(' '), code.data() + code.size(), c);
            sum += c + std::int64_t(value.size());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * file_size()));
}
BENCHMARK(BM_SplitIntoTags)->Unit(benchmark::kMillisecond)->MinTime(3);

int once(const std::string& path)
{
    using clock = std::chrono::steady_clock;
    auto t0 = clock::now();
    // Wall time (steady_clock) and processor time (std::clock) are both taken at each mark.
    const std::clock_t c0 = std::clock();
    auto d = dxf::read_file(path);
    auto t1 = clock::now();
    const std::clock_t c1 = std::clock();
    // VmHWM only grows, so this is the peak after reading, while peak_rss_mb at the end also
    // covers the save.
    const double peak_read = peak_rss_mb();
    const std::string out = (std::filesystem::temp_directory_path() / "korvel-bench-once.dxf").string();
    dxf::save(*d, out);
    auto t2 = clock::now();
    const std::clock_t c2 = std::clock();
    std::filesystem::remove(out);
    std::printf("entities=%zu\n", d->modelspace().entities().size());
    std::printf("read_seconds=%.3f\n", std::chrono::duration<double>(t1 - t0).count());
    std::printf("write_seconds=%.3f\n", std::chrono::duration<double>(t2 - t1).count());
    std::printf("read_cpu_seconds=%.3f\n", double(c1 - c0) / CLOCKS_PER_SEC);
    std::printf("write_cpu_seconds=%.3f\n", double(c2 - c1) / CLOCKS_PER_SEC);
    std::printf("peak_rss_read_mb=%.1f\n", peak_read);
    std::printf("peak_rss_mb=%.1f\n", peak_rss_mb());
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    constexpr const char* usage = "bench_dxf_io [--once PLAN.dxf | options de Google Benchmark]";
    // --once must be the first argument, and it is handled before benchmark::Initialize.
    if (argc > 1 && std::string(argv[1]) == "--once") {
        if (argc != 3) return bench_args::refuse("bench_dxf_io", "--once attend un seul plan", usage);
        try {
            return once(argv[2]);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "bench_dxf_io : %s\n", e.what());
            return 1;
        }
    }
    // Refused before the plan is generated, which takes a while.
    benchmark::Initialize(&argc, argv);
    // Initialize removes the options it understands and lowers argc, so anything left over is
    // unknown.
    if (argc > 1)
        return bench_args::refuse("bench_dxf_io", std::string("argument non compris « ") + argv[1] + " »", usage);
    // The generated plan is kept in the build directory and reused by later runs, whatever its
    // content.
    plan_path = KORVEL_BINARY_DIR "/bench/plan-100k.dxf";
    if (!std::filesystem::exists(plan_path)) {
        std::fprintf(stderr, "Génération de %s...\n", plan_path.c_str());
        auto d = plan::generate(100000);
        dxf::save(*d, plan_path);
    }
    // Mo here means 1e6 bytes.
    std::fprintf(stderr, "Plan : %s (%.1f Mo)\n", plan_path.c_str(), double(file_size()) / 1e6);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::fprintf(stderr, "Mémoire maximale : %.0f Mo\n", peak_rss_mb());
    return 0;
}
