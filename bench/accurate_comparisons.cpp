// The accurate family's rows of the benchmark: its functions of one
// variable against the platform's, the bivariate upper orthant against
// BVND and the module's bivnor, hard inputs against the typical call, and
// Owen's T, the quantile and the gradient of log Phi2 against the family's
// functions they are measured by.
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "bench.h"

namespace qvbench {

void add_accurate_comparisons(std::vector<Comparison>& comparisons, const char* no_bvnd)
{
    const struct {
        const char* name;
        const char* label;
        unary_fn reference;
        const std::vector<double>* arguments;
    } accurate[] = {
        {"quorvanta_norm_cdf", "accurate Phi vs 0.5 erfc(-x/sqrt 2)", glibc_cdf, &accurate_arguments},
        {"quorvanta_norm_sf", "accurate Q vs 0.5 erfc(x/sqrt 2)", glibc_sf, &accurate_arguments},
        {"quorvanta_norm_logcdf", "accurate log Phi vs log(0.5 erfc(-x/sqrt 2))", glibc_logcdf, &accurate_arguments},
        {"quorvanta_norm_pdf", "accurate phi vs exp(-x^2/2) / sqrt(2 pi)", glibc_pdf, &accurate_arguments},
        {"quorvanta_log", "accurate log vs glibc's log", glibc_log, &logarithm_arguments},
    };
    for (const auto& a : accurate) {
        const unary_fn f = load_accurate(a.name);
        const double count = static_cast<double>(a.arguments->size());
        comparisons.push_back({std::string("accurate/") + (a.name + 10), a.label,
                               unary_pass(*a.arguments, f), unary_pass(*a.arguments, a.reference), count, count,
                               f == nullptr ? "libquorvanta_accurate.so.1 not found" : nullptr});
    }
    // The accurate bivariate family: the upper orthant P(X > h, Y > k), the
    // quantity BVND computes, on the first 4,096 typical cases, against
    // BVND and the module's bivnor; and hard inputs against the typical.
    const auto bvn_sf = reinterpret_cast<bivnor_fn>(accurate_symbol("quorvanta_bvn_sf"));
    const char* no_bvn = bvn_sf == nullptr ? "libquorvanta_accurate.so.1 not found" : no_bvnd;
    static const std::vector<Case> accurate_typical(typical.begin(), typical.begin() + 4096);
    const double m = static_cast<double>(accurate_typical.size());
    comparisons.push_back({"accurate/bvn_sf", "accurate Phi2 (upper orthant) vs BVND", cases_pass(accurate_typical, bvn_sf),
                           bvnd_pass(accurate_typical), m, m, no_bvn});
    comparisons.push_back({"accurate/bvn_sf_vs_bivnor", "accurate Phi2 vs the module's bivnor",
                           cases_pass(accurate_typical, bvn_sf), cases_pass(accurate_typical, quorvanta.bivnor), m, m,
                           bvn_sf == nullptr ? "libquorvanta_accurate.so.1 not found" : nullptr});
    static const std::map<std::string, std::vector<Case>> hard = {
        {"rho_near_one", {{0.3, 0.2, 1 - 1e-15}, {-2.0, -1.9, 0.9999999}, {1.0, 4.0, -(1 - 1e-12)}, {-0.5, 0.5, -(1 - 1e-15)}}},
        {"rho_near_sqrt_half", {{0.0, 13.5, 0.7071067811865476}, {13.5, 13.5, -0.7071067811865476}, {8.0, -8.0, 0.70710678}}},
        {"large_limits", {{40.0, 38.0, 0.5}, {1000.0, 999.0, -0.3}, {-40.0, 39.0, 0.99}, {25.0, 30.0, -0.9}}},
        {"tiny_limits", {{1e-300, -1e-300, 0.5}, {1e-8, 2e-8, -0.3}, {0.001, 0.002, 0.999999}}},
        {"h_close_to_k", {{3.0, 3.0000000001, 0.5}, {-2.0, 2.0000001, -0.999999}, {6.0, 6.0000001, 0.7}, {0.08, 0.0800001, 0.99999999999999}}},
    };
    // The logarithm on the same inputs: where the value underflows it is
    // answered from a bound, the logarithm never is.
    const auto bvn_logsf = reinterpret_cast<bivnor_fn>(accurate_symbol("quorvanta_bvn_logsf"));
    for (const auto& [name, cases] : hard) {
        const double count = static_cast<double>(cases.size());
        comparisons.push_back({"accurate/bvn_hard/" + name, "accurate Phi2 on " + name + " vs the typical",
                               cases_pass(cases, bvn_sf), cases_pass(accurate_typical, bvn_sf), count, m,
                               bvn_sf == nullptr ? "libquorvanta_accurate.so.1 not found" : nullptr});
        comparisons.push_back({"accurate/bvn_hard_log/" + name, "accurate log Phi2 on " + name + " vs Phi2 typical",
                               cases_pass(cases, bvn_logsf), cases_pass(accurate_typical, bvn_sf), count, m,
                               bvn_sf == nullptr ? "libquorvanta_accurate.so.1 not found" : nullptr});
    }
    // Owen's T, the quantile and the gradient of log Phi2, each against the
    // family's function it is measured by: T(h, a) for h in [-5, 5] and
    // |a| in [1/16, 16] against the typical upper orthant; Phi^-1(p) for p
    // uniform in (0, 1) against Phi on [-8, 8]; the gradient against log
    // Phi2 on the typical cases.
    static const std::vector<Case> owens_t_cases = regime_cases([](qv_generator& s) {
        const double a = std::exp2(qv_uniform(&s, -4.0, 4.0));
        return Case{qv_uniform(&s, -5.0, 5.0), (qv_next(&s) & 1) ? a : -a, 0.0};
    });
    using binary_fn = double (*)(double, double);
    const auto owens_t = reinterpret_cast<binary_fn>(accurate_symbol("quorvanta_owens_t"));
    const auto as_orthant = [owens_t](const std::vector<Case>& cases) -> Pass {
        return [&cases, owens_t] {
            double sum = 0.0;
            for (const Case& c : cases) {
                sum += owens_t(c.h, c.k);
            }
            return sum;
        };
    };
    const char* no_accurate = bvn_sf == nullptr ? "libquorvanta_accurate.so.1 not found" : nullptr;
    comparisons.push_back({"accurate/owens_t", "accurate Owen's T vs the typical upper orthant",
                           owens_t == nullptr ? Pass{} : as_orthant(owens_t_cases), cases_pass(accurate_typical, bvn_sf),
                           static_cast<double>(owens_t_cases.size()), m, no_accurate});
    static const std::vector<double> probabilities = [] {
        std::vector<double> p;
        qv_generator s{20261226};
        for (int i = 0; i < 4096; ++i) {
            p.push_back(qv_uniform(&s, 0x1p-53, 1.0 - 0x1p-53));
        }
        return p;
    }();
    comparisons.push_back({"accurate/norm_ppf", "accurate Phi^-1 on p in (0, 1) vs accurate Phi on [-8, 8]",
                           unary_pass(probabilities, load_accurate("quorvanta_norm_ppf")),
                           unary_pass(accurate_arguments, load_accurate("quorvanta_norm_cdf")),
                           static_cast<double>(probabilities.size()), static_cast<double>(accurate_arguments.size()),
                           no_accurate});
    using gradient_fn = void (*)(double, double, double, double*);
    const auto log_gradient = reinterpret_cast<gradient_fn>(accurate_symbol("quorvanta_bvn_logcdf_gradient"));
    const auto bvn_logcdf = reinterpret_cast<bivnor_fn>(accurate_symbol("quorvanta_bvn_logcdf"));
    comparisons.push_back({"accurate/bvn_logcdf_gradient", "accurate gradient of log Phi2 vs log Phi2",
                           [log_gradient] {
                               double sum = 0.0, g[3];
                               for (const Case& c : accurate_typical) {
                                   log_gradient(c.h, c.k, c.r, g);
                                   sum += g[0] + g[1] + g[2];
                               }
                               return sum;
                           },
                           cases_pass(accurate_typical, bvn_logcdf), m, m, no_accurate});
}

}  // namespace qvbench
