// What the benchmark's files share: the libraries' functions, the cases,
// a pass of one side of a comparison, and the comparisons themselves
// (bench.cpp runs them; accurate_comparisons.cpp adds the accurate
// family's).
#ifndef QUORVANTA_BENCH_BENCH_H
#define QUORVANTA_BENCH_BENCH_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cases/case_generator.h"

namespace qvbench {

using alnorm_fn = double (*)(double, std::int32_t);
using bivnor_fn = double (*)(double, double, double);
using unary_fn = double (*)(double);

struct Library {
    alnorm_fn alnorm = nullptr;
    bivnor_fn bivnor = nullptr;
};

struct Case {
    double h, k, r;
};

// One pass of a side of a comparison over its cases; returns a sum of the
// results, so that nothing is optimised away.
using Pass = std::function<double()>;

// A comparison: each iteration of the benchmark is one round that times a
// pass of each side, the two in alternating order from round to round, so
// that load changing on the machine moves both sides alike.  The ratio is
// the median over the rounds of ours / reference (per call; `scale` turns
// a ratio of pass times into one of times per call when the sides make
// different numbers of calls).  Also reported: each side's median time per
// call.
struct Comparison {
    std::string name;
    std::string label;
    Pass ours;
    Pass reference;
    double calls;             // per pass of ours
    double reference_calls;   // per pass of the reference
    const char* missing = nullptr;
};

// The module, the 2^18 typical cases, the accurate family's arguments of
// one variable ([-8, 8]) and the logarithm's ([1e-3, 1e3]).
extern const Library quorvanta;
extern const std::vector<Case> typical;
extern const std::vector<double> accurate_arguments;
extern const std::vector<double> logarithm_arguments;

Pass cases_pass(const std::vector<Case>& cases, bivnor_fn f);
Pass bvnd_pass(const std::vector<Case>& cases);
Pass unary_pass(const std::vector<double>& xs, unary_fn f);

// The accurate family's functions, by name (nullptr where the library is
// not found).
void* accurate_symbol(const char* name);
unary_fn load_accurate(const char* name);

// The platform's counterparts of the accurate family.
double glibc_cdf(double x);
double glibc_sf(double x);
double glibc_logcdf(double x);
double glibc_pdf(double x);
double glibc_log(double x);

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

// The accurate family's rows (accurate_comparisons.cpp); no_bvnd says why
// BVND's rows cannot run, or is nullptr.
void add_accurate_comparisons(std::vector<Comparison>& comparisons, const char* no_bvnd);

}  // namespace qvbench

#endif
