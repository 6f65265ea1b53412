// Benchmarks of the module as hosts call it (loaded at run time, bound by
// name), each against a reference measured in the same run, and a summary
// of the ratios at the end.  Machines here are shared and noisy: read the
// ratios, not the absolute times.
//
//   typical       2^18 fixed pseudo-random cases, h, k in [-4, 4],
//                 r in [-0.99, 0.99]; reference: Genz's BVND (bvnd_ in the
//                 shared object of R's mvtnorm), when installed, the same
//                 module built with the platform's exp and atan, and one
//                 whose exp and atan values are replayed from a record
//                 (recorded_math.h): the call without their cost
//   repeated/...  the first 256 typical cases, each 1,024 times in a row, so
//                 that every branch is predicted: the module, and the module
//                 with exp and atan replayed, which leaves the method's own
//                 arithmetic; both against BVND on the typical cases
//   long_series   bivnor(0, 13.5, 0.7071067811865476), 159,154,932 T-series
//                 iterations; reference: a loop of as many dependent double
//                 additions, the running sum's own chain
//   regime/...    each path of bivnor, against BVND on the same inputs
//   alnorm/...    central and tail ranges, against 0.5 erfc(x / sqrt 2)
//   threads/N     the typical call on N threads at once, against one
//
// usage: quorvanta_bench [Google Benchmark options]
//   e.g. --benchmark_repetitions=5: the ratios are then those of the medians
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cases/case_generator.h"

namespace {

using alnorm_fn = double (*)(double, std::int32_t);
using bivnor_fn = double (*)(double, double, double);
using bvnd_fn = double (*)(const double*, const double*, const double*);

struct Library {
    alnorm_fn alnorm = nullptr;
    bivnor_fn bivnor = nullptr;
};

Library load(const char* path)
{
    Library library;
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) {
        library.alnorm = reinterpret_cast<alnorm_fn>(dlsym(handle, "alnorm"));
        library.bivnor = reinterpret_cast<bivnor_fn>(dlsym(handle, "bivnor"));
    }
    return library;
}

bvnd_fn load_bvnd()
{
    const char* candidates[] = {"/usr/lib/R/site-library/mvtnorm/libs/mvtnorm.so",
                                "/usr/local/lib/R/site-library/mvtnorm/libs/mvtnorm.so"};
    for (const char* path : candidates) {
        if (void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
            return reinterpret_cast<bvnd_fn>(dlsym(handle, "bvnd_"));
        }
    }
    return nullptr;
}

// The exp and atan of the recorded-math module: while recording they
// compute and keep each value, afterwards they hand the values back in the
// order of the calls, which is the same on every pass over the same cases.
struct MathRecord {
    std::vector<double> values;
    std::size_t next = 0;
    bool recording = false;

    template <typename F>
    double value(F f, double x)
    {
        if (recording) {
            values.push_back(f(x));
            return values.back();
        }
        return next < values.size() ? values[next++] : 0.0;
    }
};

MathRecord math_record;

}  // namespace

extern "C" __attribute__((visibility("default"))) double quorvanta_bench_exp(double x) noexcept
{
    return math_record.value([](double v) { return std::exp(v); }, x);
}

extern "C" __attribute__((visibility("default"))) double quorvanta_bench_atan(double x) noexcept
{
    return math_record.value([](double v) { return std::atan(v); }, x);
}

namespace {

const Library quorvanta = load(QUORVANTA_MODULE_PATH);
const Library platform_math = load(QUORVANTA_PLATFORM_MATH_MODULE_PATH);
const Library recorded_math = load(QUORVANTA_RECORDED_MATH_MODULE_PATH);
const bvnd_fn bvnd = load_bvnd();

struct Case {
    double h, k, r;
};

std::vector<Case> typical_cases()
{
    std::vector<Case> cases(1u << 18);
    qv_generator state{2026};
    for (Case& c : cases) {
        c.h = qv_uniform(&state, -4.0, 4.0);
        c.k = qv_uniform(&state, -4.0, 4.0);
        c.r = qv_uniform(&state, -0.99, 0.99);
    }
    return cases;
}

const std::vector<Case> typical = typical_cases();

// The first 256 typical cases, each repeated 1,024 times in a row: as many
// calls as the typical set, with every branch learnt.
std::vector<Case> repeated_cases()
{
    std::vector<Case> cases;
    cases.reserve(typical.size());
    for (std::size_t i = 0; i < typical.size(); ++i) {
        cases.push_back(typical[i / 1024]);
    }
    return cases;
}

const std::vector<Case> repeated = repeated_cases();

// One regime of bivnor: 4096 cases drawn by the given maker.
template <typename Maker>
std::vector<Case> regime_cases(Maker make)
{
    std::vector<Case> cases(4096);
    qv_generator state{77};
    for (Case& c : cases) {
        c = make(state);
    }
    return cases;
}

const std::map<std::string, std::vector<Case>> regimes = {
    {"zero_correlation", regime_cases([](qv_generator& s) { return Case{qv_uniform(&s, -4, 4), qv_uniform(&s, -4, 4), 0.0}; })},
    {"unit_correlation", regime_cases([](qv_generator& s) {
         return Case{qv_uniform(&s, -4, 4), qv_uniform(&s, -4, 4), (qv_next(&s) & 1) ? 1.0 : -1.0};
     })},
    {"both_limits_zero", regime_cases([](qv_generator& s) { return Case{0.0, 0.0, qv_uniform(&s, -0.99, 0.99)}; })},
    {"one_term", regime_cases([](qv_generator& s) { return Case{0.0, qv_uniform(&s, -4, 4), qv_uniform(&s, -0.99, 0.99)}; })},
    {"two_terms_no_reflection", regime_cases([](qv_generator& s) {
         const double h = qv_uniform(&s, 1, 3);
         return Case{h, h * qv_uniform(&s, 0.8, 1.2), qv_uniform(&s, 0.3, 0.6)};
     })},
    {"two_terms_reflection", regime_cases([](qv_generator& s) {
         const double h = qv_uniform(&s, 0.5, 1.5);
         return Case{h, h * qv_uniform(&s, 2.5, 3.5), qv_uniform(&s, 0.8, 0.95)};
     })},
    {"beyond_cut_offs", regime_cases([](qv_generator& s) { return Case{qv_uniform(&s, 13, 40), qv_uniform(&s, 13, 40), qv_uniform(&s, -0.9, 0.9)}; })},
};

void run_cases(benchmark::State& state, const std::vector<Case>& cases, bivnor_fn f)
{
    if (f == nullptr) {
        state.SkipWithError("not installed");
        return;
    }
    for (auto _ : state) {
        double sum = 0.0;
        for (const Case& c : cases) {
            sum += f(c.h, c.k, c.r);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * cases.size()));
}

// BVND takes its arguments by address, as Fortran does.
void run_cases_bvnd(benchmark::State& state, const std::vector<Case>& cases)
{
    if (bvnd == nullptr) {
        state.SkipWithError("mvtnorm's BVND not installed (apt-get install r-cran-mvtnorm)");
        return;
    }
    for (auto _ : state) {
        double sum = 0.0;
        for (const Case& c : cases) {
            sum += bvnd(&c.h, &c.k, &c.r);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * cases.size()));
}

void typical_quorvanta(benchmark::State& state) { run_cases(state, typical, quorvanta.bivnor); }

void run_cases_recorded_math(benchmark::State& state, const std::vector<Case>& cases)
{
    if (recorded_math.bivnor == nullptr) {
        state.SkipWithError("recorded-math module not loaded");
        return;
    }
    math_record = MathRecord{};
    math_record.recording = true;
    double recorded_sum = 0.0;
    for (const Case& c : cases) {
        recorded_sum += recorded_math.bivnor(c.h, c.k, c.r);
    }
    math_record.recording = false;
    for (auto _ : state) {
        math_record.next = 0;
        double sum = 0.0;
        for (const Case& c : cases) {
            sum += recorded_math.bivnor(c.h, c.k, c.r);
        }
        benchmark::DoNotOptimize(sum);
        if (!(sum == recorded_sum)) {
            state.SkipWithError("replayed pass differs from the recorded one");
            return;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * cases.size()));
}
void typical_recorded_math(benchmark::State& state) { run_cases_recorded_math(state, typical); }
void repeated_recorded_math(benchmark::State& state) { run_cases_recorded_math(state, repeated); }
void repeated_quorvanta(benchmark::State& state) { run_cases(state, repeated, quorvanta.bivnor); }
void typical_platform_math(benchmark::State& state) { run_cases(state, typical, platform_math.bivnor); }
void typical_bvnd(benchmark::State& state) { run_cases_bvnd(state, typical); }

constexpr long long long_series_iterations = 159154932;

void long_series_quorvanta(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(quorvanta.bivnor(0.0, 13.5, 0.7071067811865476));
    }
    state.SetItemsProcessed(state.iterations() * long_series_iterations);
}

// The running sum's own dependency: one rounded double addition per
// iteration, which no bit-exact evaluation of the series can avoid.
void long_series_add_loop(benchmark::State& state)
{
    volatile double step_source = 1e-300;
    for (auto _ : state) {
        const double step = step_source;
        double sum = 0.0;
        // Without fast-math the compiler may neither reassociate nor
        // vectorise these additions: one chain, as in the series.
        for (long long i = 0; i < long_series_iterations; ++i) {
            sum = sum + step;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * long_series_iterations);
}

std::vector<double> tail_arguments(double lo, double hi)
{
    std::vector<double> x(4096);
    qv_generator state{5};
    for (double& v : x) {
        v = qv_uniform(&state, lo, hi) * ((qv_next(&state) & 1) ? 1.0 : -1.0);
    }
    return x;
}

const std::vector<double> central_arguments = tail_arguments(0.0, 1.28);
const std::vector<double> tail_range_arguments = tail_arguments(1.28, 5.0);

void run_tail(benchmark::State& state, const std::vector<double>& xs, bool reference)
{
    for (auto _ : state) {
        double sum = 0.0;
        for (double x : xs) {
            sum += reference ? 0.5 * std::erfc(x * 0.7071067811865476) : quorvanta.alnorm(x, 1);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * xs.size()));
}

void threads_quorvanta(benchmark::State& state) { run_cases(state, typical, quorvanta.bivnor); }

// Collects items per second by benchmark name and prints the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions, the median stands for the benchmark.
            const bool aggregate = run.run_type == Run::RT_Aggregate;
            if (aggregate && run.aggregate_name != "median") {
                continue;
            }
            if (!run.error_occurred && run.counters.count("items_per_second") != 0) {
                std::string name = run.run_name.function_name;
                if (name.rfind("threads/", 0) == 0) {
                    name += "/threads:" + std::to_string(run.threads);
                }
                rates_[name] = run.counters.at("items_per_second");
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nRatios (time per call of ours / time per call of the reference; below 1 is faster):\n");
        ratio("typical call vs BVND (target <= 0.33)", "typical/quorvanta", "typical/bvnd");
        ratio("typical call, own exp/atan vs platform's", "typical/quorvanta", "typical/platform_math");
        ratio("typical call, platform exp/atan vs BVND", "typical/platform_math", "typical/bvnd");
        ratio("typical call without exp/atan (replayed) vs BVND", "typical/recorded_math", "typical/bvnd");
        ratio("typical call without exp/atan (replayed) vs with", "typical/recorded_math", "typical/quorvanta");
        ratio("repeated cases (branches learnt) vs BVND on typical", "repeated/quorvanta", "typical/bvnd");
        ratio("repeated cases, exp/atan replayed, vs BVND on typical", "repeated/recorded_math", "typical/bvnd");
        ratio("long series vs dependent-add loop (target <= 1.2)", "long_series/quorvanta", "long_series/add_loop");
        for (const auto& [name, cases] : regimes) {
            ratio(("regime " + name + " vs BVND").c_str(), "regime/" + name + "/quorvanta",
                  "regime/" + name + "/bvnd");
        }
        ratio("alnorm central range vs erfc", "alnorm/central/quorvanta", "alnorm/central/erfc");
        ratio("alnorm tail range vs erfc", "alnorm/tail/quorvanta", "alnorm/tail/erfc");
        for (const auto& [name, rate] : rates_) {
            if (name.rfind("threads/", 0) == 0) {
                const double one =
                    rates_.count("threads/quorvanta/threads:1") ? rates_.at("threads/quorvanta/threads:1") : 0.0;
                if (one > 0.0) {
                    std::printf("  %-58s throughput %.2f x one thread\n", name.c_str(), rate / one);
                }
            }
        }
    }

private:
    void ratio(const char* label, const std::string& ours, const std::string& reference)
    {
        if (rates_.count(ours) == 0 || rates_.count(reference) == 0) {
            std::printf("  %-58s missing (reference not installed or not run)\n", label);
            return;
        }
        std::printf("  %-58s %.3f\n", label, rates_.at(reference) / rates_.at(ours));
    }

    std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (quorvanta.bivnor == nullptr) {
        std::fprintf(stderr, "cannot load %s\n", QUORVANTA_MODULE_PATH);
        return 2;
    }
    benchmark::RegisterBenchmark("typical/quorvanta", typical_quorvanta)->MinTime(1.0);
    benchmark::RegisterBenchmark("typical/bvnd", typical_bvnd)->MinTime(1.0);
    benchmark::RegisterBenchmark("typical/platform_math", typical_platform_math)->MinTime(1.0);
    benchmark::RegisterBenchmark("typical/recorded_math", typical_recorded_math)->MinTime(1.0);
    benchmark::RegisterBenchmark("repeated/quorvanta", repeated_quorvanta)->MinTime(1.0);
    benchmark::RegisterBenchmark("repeated/recorded_math", repeated_recorded_math)->MinTime(1.0);
    benchmark::RegisterBenchmark("long_series/quorvanta", long_series_quorvanta)->Iterations(4)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("long_series/add_loop", long_series_add_loop)->Iterations(4)->Unit(benchmark::kMillisecond);
    for (const auto& [name, cases] : regimes) {
        const std::vector<Case>* set = &cases;
        benchmark::RegisterBenchmark(("regime/" + name + "/quorvanta").c_str(),
                                     [set](benchmark::State& s) { run_cases(s, *set, quorvanta.bivnor); });
        benchmark::RegisterBenchmark(("regime/" + name + "/bvnd").c_str(),
                                     [set](benchmark::State& s) { run_cases_bvnd(s, *set); });
    }
    benchmark::RegisterBenchmark("alnorm/central/quorvanta", [](benchmark::State& s) { run_tail(s, central_arguments, false); });
    benchmark::RegisterBenchmark("alnorm/central/erfc", [](benchmark::State& s) { run_tail(s, central_arguments, true); });
    benchmark::RegisterBenchmark("alnorm/tail/quorvanta", [](benchmark::State& s) { run_tail(s, tail_range_arguments, false); });
    benchmark::RegisterBenchmark("alnorm/tail/erfc", [](benchmark::State& s) { run_tail(s, tail_range_arguments, true); });
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    auto* threads = benchmark::RegisterBenchmark("threads/quorvanta", threads_quorvanta)->UseRealTime()->MinTime(1.0);
    for (int n : {1, 2, 4}) {
        if (n < cores) {
            threads->Threads(n);
        }
    }
    threads->Threads(cores);

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
