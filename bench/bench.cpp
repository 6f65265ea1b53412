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
//   batch/...     the batch entries (quorvanta_batch.h) on the typical
//                 cases, with the widest lanes the machine has and with
//                 two, against the module's call one case at a time and
//                 against BVND; the widest on the typical limits with one r
//                 (0.5) for all and on the typical cases sorted, against
//                 both; on 4,096 cases of long series (correlations next to
//                 +-1); alnorm's batch on the central and tail arguments
//   threads/N     the typical call on N threads at once, against one
//   accurate/...  the accurate family (libquorvanta_accurate.so.1) on
//                 typical arguments (x uniform in [-8, 8]; log on [1e-3,
//                 1e3]): Phi, Q and log Phi against glibc's erfc, phi
//                 against exp, log against glibc's log; the bivariate
//                 upper orthant on 4,096 typical cases against BVND and
//                 bivnor, and on hard inputs against the typical call;
//                 Owen's T against the typical upper orthant, the quantile
//                 against Phi, the gradient of log Phi2 against log Phi2
//                 (accurate_comparisons.cpp)
//
// Each comparison is one benchmark whose iterations are rounds: a pass of
// each side, in alternating order, timed with a steady clock.  Its ratio is
// the median of the rounds' ratios, so that load which changes on a shared
// machine between rows, or during a row, moves both sides of a ratio alike.
//
// usage: quorvanta_bench [Google Benchmark options, e.g. --benchmark_filter=ab/typical]
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench.h"
#include "cases/case_generator.h"
#include "quorvanta_batch.h"

namespace qvbench {

using bvnd_fn = double (*)(const double*, const double*, const double*);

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
    return qvbench::math_record.value([](double v) { return std::exp(v); }, x);
}

extern "C" __attribute__((visibility("default"))) double quorvanta_bench_atan(double x) noexcept
{
    return qvbench::math_record.value([](double v) { return std::atan(v); }, x);
}

namespace qvbench {

// The accurate family's functions, by name.
void* accurate_symbol(const char* name)
{
    static void* handle = dlopen(QUORVANTA_ACCURATE_PATH, RTLD_NOW | RTLD_LOCAL);
    return handle == nullptr ? nullptr : dlsym(handle, name);
}

unary_fn load_accurate(const char* name) { return reinterpret_cast<unary_fn>(accurate_symbol(name)); }

const Library quorvanta = load(QUORVANTA_MODULE_PATH);
const Library platform_math = load(QUORVANTA_PLATFORM_MATH_MODULE_PATH);
const Library recorded_math = load(QUORVANTA_RECORDED_MATH_MODULE_PATH);
const bvnd_fn bvnd = load_bvnd();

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

Pass cases_pass(const std::vector<Case>& cases, bivnor_fn f)
{
    return [&cases, f] {
        double sum = 0.0;
        for (const Case& c : cases) {
            sum += f(c.h, c.k, c.r);
        }
        return sum;
    };
}

// BVND takes its arguments by address, as Fortran does.
Pass bvnd_pass(const std::vector<Case>& cases)
{
    return [&cases] {
        double sum = 0.0;
        for (const Case& c : cases) {
            sum += bvnd(&c.h, &c.k, &c.r);
        }
        return sum;
    };
}

// The module with exp and atan replayed: recorded once, then each pass
// replays the record from its start.
Pass recorded_pass(const std::vector<Case>& cases)
{
    auto recorded_sum = std::make_shared<double>(0.0);
    auto recorded = std::make_shared<bool>(false);
    return [&cases, recorded_sum, recorded] {
        if (!*recorded) {
            math_record = MathRecord{};
            math_record.recording = true;
            for (const Case& c : cases) {
                *recorded_sum += recorded_math.bivnor(c.h, c.k, c.r);
            }
            math_record.recording = false;
            *recorded = true;
        }
        math_record.next = 0;
        double sum = 0.0;
        for (const Case& c : cases) {
            sum += recorded_math.bivnor(c.h, c.k, c.r);
        }
        return sum == *recorded_sum ? sum : std::nan("");
    };
}

constexpr long long long_series_iterations = 159154932;

// The running sum's own dependency: one rounded double addition per
// iteration, which no bit-exact evaluation of the series can avoid.
double add_loop()
{
    static volatile double step_source = 1e-300;
    const double step = step_source;
    double sum = 0.0;
    // Without fast-math the compiler may neither reassociate nor vectorise
    // these additions: one chain, as in the series.
    for (long long i = 0; i < long_series_iterations; ++i) {
        sum = sum + step;
    }
    return sum;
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

Pass tail_pass(const std::vector<double>& xs, bool reference)
{
    return [&xs, reference] {
        double sum = 0.0;
        for (double x : xs) {
            sum += reference ? 0.5 * std::erfc(x * 0.7071067811865476) : quorvanta.alnorm(x, 1);
        }
        return sum;
    };
}

const std::vector<double> accurate_arguments = tail_arguments(0.0, 8.0);

std::vector<double> log_arguments()
{
    std::vector<double> x(1u << 16);
    qv_generator state{91};
    for (double& v : x) {
        v = std::exp(qv_uniform(&state, -6.907755278982137, 6.907755278982137));
    }
    return x;
}

const std::vector<double> logarithm_arguments = log_arguments();

Pass unary_pass(const std::vector<double>& xs, unary_fn f)
{
    return [&xs, f] {
        double sum = 0.0;
        for (double x : xs) {
            sum += f(x);
        }
        return sum;
    };
}

// The platform's counterparts of the accurate family.
double glibc_cdf(double x) { return 0.5 * std::erfc(-x * 0.7071067811865476); }
double glibc_sf(double x) { return 0.5 * std::erfc(x * 0.7071067811865476); }
double glibc_logcdf(double x) { return std::log(0.5 * std::erfc(-x * 0.7071067811865476)); }
double glibc_pdf(double x) { return std::exp(-0.5 * x * x) * 0.3989422804014327; }
double glibc_log(double x) { return std::log(x); }

// The typical cases on n threads at once, each thread a pass of its own:
// n passes' worth of calls.
Pass threads_pass(int n)
{
    return [n] {
        std::vector<std::thread> workers;
        std::vector<double> sums(static_cast<std::size_t>(n));
        for (int t = 0; t < n; ++t) {
            workers.emplace_back([t, &sums] { sums[static_cast<std::size_t>(t)] = cases_pass(typical, quorvanta.bivnor)(); });
        }
        for (std::thread& w : workers) {
            w.join();
        }
        double sum = 0.0;
        for (double v : sums) {
            sum += v;
        }
        return sum;
    };
}

double seconds_of(const Pass& pass)
{
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(pass());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

std::map<std::string, double>& ratios()
{
    static std::map<std::string, double> table;
    return table;
}

void compare(benchmark::State& state, const Comparison& c)
{
    if (c.missing != nullptr) {
        state.SkipWithError(c.missing);
        return;
    }
    std::vector<double> round_ratios, ours_ns, reference_ns;
    long round = 0;
    for (auto _ : state) {
        double a = 0.0, b = 0.0;
        if (round++ % 2 == 0) {
            a = seconds_of(c.ours);
            b = seconds_of(c.reference);
        } else {
            b = seconds_of(c.reference);
            a = seconds_of(c.ours);
        }
        state.SetIterationTime(a + b);
        ours_ns.push_back(a / c.calls * 1e9);
        reference_ns.push_back(b / c.reference_calls * 1e9);
        round_ratios.push_back(ours_ns.back() / reference_ns.back());
    }
    const double ratio = median(round_ratios);
    state.counters["ratio"] = ratio;
    state.counters["ours_ns"] = median(ours_ns);
    state.counters["reference_ns"] = median(reference_ns);
    ratios()[c.name] = ratio;
}

// Prints the table of ratios after the runs.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(const std::vector<Comparison>& comparisons) : comparisons_(comparisons) {}

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nRatios, ours / reference per call, the median over alternating rounds "
                    "(below 1 is faster):\n");
        for (const Comparison& c : comparisons_) {
            const auto found = ratios().find(c.name);
            if (found == ratios().end()) {
                std::printf("  %-62s missing (%s)\n", c.label.c_str(), c.missing ? c.missing : "not run");
            } else if (c.name.rfind("threads/", 0) == 0) {
                std::printf("  %-62s throughput %.2f x one thread\n", c.label.c_str(), 1.0 / found->second);
            } else {
                std::printf("  %-62s %.3f\n", c.label.c_str(), found->second);
            }
        }
    }

private:
    const std::vector<Comparison>& comparisons_;
};

}  // namespace

int main(int argc, char** argv)
{
    using namespace qvbench;
    if (quorvanta.bivnor == nullptr) {
        std::fprintf(stderr, "cannot load %s\n", QUORVANTA_MODULE_PATH);
        return 2;
    }
    const char* no_bvnd = bvnd == nullptr ? "mvtnorm's BVND not installed (apt-get install r-cran-mvtnorm)" : nullptr;
    const double n = static_cast<double>(typical.size());
    std::vector<Comparison> comparisons = {
        {"typical", "typical call vs BVND", cases_pass(typical, quorvanta.bivnor), bvnd_pass(typical), n, n, no_bvnd},
        {"own_math", "typical call, own exp/atan vs platform's", cases_pass(typical, quorvanta.bivnor),
         cases_pass(typical, platform_math.bivnor), n, n},
        {"platform_math", "typical call, platform exp/atan vs BVND", cases_pass(typical, platform_math.bivnor),
         bvnd_pass(typical), n, n, no_bvnd},
        {"replayed", "typical call without exp/atan (replayed) vs BVND", recorded_pass(typical), bvnd_pass(typical),
         n, n, no_bvnd},
        {"replayed_vs_own", "typical call without exp/atan (replayed) vs with", recorded_pass(typical),
         cases_pass(typical, quorvanta.bivnor), n, n},
        {"repeated", "repeated cases (branches learnt) vs BVND on typical", cases_pass(repeated, quorvanta.bivnor),
         bvnd_pass(typical), n, n, no_bvnd},
        {"repeated_replayed", "repeated cases, exp/atan replayed, vs BVND on typical", recorded_pass(repeated),
         bvnd_pass(typical), n, n, no_bvnd},
        {"long_series", "long series vs dependent-add loop",
         [] { return quorvanta.bivnor(0.0, 13.5, 0.7071067811865476); }, add_loop,
         static_cast<double>(long_series_iterations), static_cast<double>(long_series_iterations)},
    };
    for (const auto& [name, cases] : regimes) {
        const double m = static_cast<double>(cases.size());
        comparisons.push_back({"regime/" + name, "regime " + name + " vs BVND", cases_pass(cases, quorvanta.bivnor),
                               bvnd_pass(cases), m, m, no_bvnd});
    }
    const double tails = static_cast<double>(central_arguments.size());
    comparisons.push_back({"alnorm/central", "alnorm central range vs erfc", tail_pass(central_arguments, false),
                           tail_pass(central_arguments, true), tails, tails});
    comparisons.push_back({"alnorm/tail", "alnorm tail range vs erfc", tail_pass(tail_range_arguments, false),
                           tail_pass(tail_range_arguments, true), tails, tails});
    add_accurate_comparisons(comparisons, no_bvnd);
    // The batch entries against the one-case call.
    const int widest = quorvanta_batch_widest_lanes();
    static std::vector<double> batch_h, batch_k, batch_r, batch_out;
    const auto batch_pass = [](const std::vector<Case>& cases, int lanes) -> Pass {
        return [&cases, lanes] {
            batch_h.resize(cases.size());
            batch_k.resize(cases.size());
            batch_r.resize(cases.size());
            batch_out.resize(cases.size());
            for (std::size_t i = 0; i < cases.size(); ++i) {
                batch_h[i] = cases[i].h;
                batch_k[i] = cases[i].k;
                batch_r[i] = cases[i].r;
            }
            quorvanta_bivnor_batch(lanes, cases.size(), batch_h.data(), 8, batch_k.data(), 8, batch_r.data(), 8,
                                   batch_out.data(), 8);
            double sum = 0.0;
            for (double p : batch_out) {
                sum += p;
            }
            return sum;
        };
    };
    static const std::vector<Case> long_series_mix = regime_cases([](qv_generator& s) {
        const double h = qv_uniform(&s, 0.5, 3.0);
        const double r = 1.0 - std::ldexp(1.0, -static_cast<int>(12 + qv_next(&s) % 20));
        return Case{h, h * qv_uniform(&s, 0.9, 1.1), (qv_next(&s) & 1) ? r : -r};
    });
    const std::string widest_label = "batch, " + std::to_string(widest) + " lanes (widest), vs the one-case call";
    comparisons.push_back({"batch/widest", widest_label, batch_pass(typical, widest), cases_pass(typical, quorvanta.bivnor),
                           n, n});
    comparisons.push_back({"batch/two_lanes", "batch, 2 lanes, vs the one-case call", batch_pass(typical, 2),
                           cases_pass(typical, quorvanta.bivnor), n, n});
    comparisons.push_back({"batch/widest_vs_bvnd", "batch (widest) vs BVND", batch_pass(typical, widest),
                           bvnd_pass(typical), n, n, no_bvnd});
    comparisons.push_back({"batch/two_lanes_vs_bvnd", "batch, 2 lanes, vs BVND", batch_pass(typical, 2),
                           bvnd_pass(typical), n, n, no_bvnd});
    // The typical limits with one correlation for all cases, and the
    // typical cases sorted (by h, then k, then r).
    static const std::vector<Case> one_r = [] {
        std::vector<Case> cases(typical);
        for (Case& c : cases) {
            c.r = 0.5;
        }
        return cases;
    }();
    static const std::vector<Case> sorted = [] {
        std::vector<Case> cases(typical);
        std::sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) {
            return a.h != b.h ? a.h < b.h : a.k != b.k ? a.k < b.k : a.r < b.r;
        });
        return cases;
    }();
    comparisons.push_back({"batch/one_r", "batch (widest), one r for all, vs the one-case call",
                           batch_pass(one_r, widest), cases_pass(one_r, quorvanta.bivnor), n, n});
    comparisons.push_back({"batch/one_r_vs_bvnd", "batch (widest), one r for all, vs BVND", batch_pass(one_r, widest),
                           bvnd_pass(one_r), n, n, no_bvnd});
    comparisons.push_back({"batch/sorted", "batch (widest) on sorted cases vs the one-case call",
                           batch_pass(sorted, widest), cases_pass(sorted, quorvanta.bivnor), n, n});
    comparisons.push_back({"batch/sorted_vs_bvnd", "batch (widest) on sorted cases vs BVND",
                           batch_pass(sorted, widest), bvnd_pass(sorted), n, n, no_bvnd});
    const double long_count = static_cast<double>(long_series_mix.size());
    comparisons.push_back({"batch/long_series_mix", "batch (widest) on long series vs the one-case call",
                           batch_pass(long_series_mix, widest), cases_pass(long_series_mix, quorvanta.bivnor),
                           long_count, long_count});
    static const std::vector<double> batch_tails = [] {
        std::vector<double> xs(central_arguments);
        xs.insert(xs.end(), tail_range_arguments.begin(), tail_range_arguments.end());
        return xs;
    }();
    static std::vector<std::int32_t> batch_upper;
    static std::vector<double> batch_tail_out;
    const double tail_count = static_cast<double>(batch_tails.size());
    comparisons.push_back({"batch/alnorm", "alnorm batch (widest) vs the one-case call",
                           [widest] {
                               batch_upper.assign(batch_tails.size(), 1);
                               batch_tail_out.resize(batch_tails.size());
                               quorvanta_alnorm_batch(widest, batch_tails.size(), batch_tails.data(), 8,
                                                      batch_upper.data(), 4, batch_tail_out.data(), 8);
                               double sum = 0.0;
                               for (double p : batch_tail_out) {
                                   sum += p;
                               }
                               return sum;
                           },
                           [] {
                               double sum = 0.0;
                               for (double x : batch_tails) {
                                   sum += quorvanta.alnorm(x, 1);
                               }
                               return sum;
                           },
                           tail_count, tail_count});
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int t : {2, 4, cores}) {
        if (t <= cores && (t < cores || t > 4)) {
            // Time per call over n threads' calls against one thread's: the
            // inverse of the throughput gain.
            comparisons.push_back({"threads/" + std::to_string(t),
                                   std::to_string(t) + " threads vs one",
                                   threads_pass(t), cases_pass(typical, quorvanta.bivnor), n * t, n});
        }
    }
    for (const Comparison& c : comparisons) {
        auto* b = benchmark::RegisterBenchmark(("ab/" + c.name).c_str(),
                                               [&c](benchmark::State& s) { compare(s, c); });
        b->UseManualTime()->Iterations(c.name == "long_series" ? 4 : 15)->Unit(benchmark::kMillisecond);
    }

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter(comparisons);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
