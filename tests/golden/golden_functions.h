// The functions a golden file may call, by the evaluator's names, for the
// checkers and the writer linked with the cores: the module's family and
// the accurate family.
#ifndef QUORVANTA_TESTS_GOLDEN_FUNCTIONS_H
#define QUORVANTA_TESTS_GOLDEN_FUNCTIONS_H

#include <cstdint>

#include "golden_reader.h"
#include "quorvanta.h"
#include "quorvanta_accurate.h"

namespace qvgolden {

inline double call_bivnor(const double* a) { return bivnor(a[0], a[1], a[2]); }
inline double call_alnorm(const double* a) { return alnorm(a[0], static_cast<std::int32_t>(a[1])); }
inline double call_norm_cdf(const double* a) { return quorvanta_norm_cdf(a[0]); }
inline double call_norm_sf(const double* a) { return quorvanta_norm_sf(a[0]); }
inline double call_norm_logcdf(const double* a) { return quorvanta_norm_logcdf(a[0]); }
inline double call_norm_pdf(const double* a) { return quorvanta_norm_pdf(a[0]); }
inline double call_log(const double* a) { return quorvanta_log(a[0]); }
inline double call_bvn_cdf(const double* a) { return quorvanta_bvn_cdf(a[0], a[1], a[2]); }
inline double call_bvn_sf(const double* a) { return quorvanta_bvn_sf(a[0], a[1], a[2]); }
inline double call_bvn_logcdf(const double* a) { return quorvanta_bvn_logcdf(a[0], a[1], a[2]); }
inline double call_bvn_logsf(const double* a) { return quorvanta_bvn_logsf(a[0], a[1], a[2]); }
inline double call_bvn_pdf(const double* a) { return quorvanta_bvn_pdf(a[0], a[1], a[2]); }
inline double call_bvn_rect(const double* a) { return quorvanta_bvn_rect(a[0], a[1], a[2], a[3], a[4]); }

inline constexpr qv_golden_function functions[] = {
    {"bivnor", 3, call_bivnor},
    {"alnorm", 2, call_alnorm},
    {"norm_cdf", 1, call_norm_cdf},
    {"norm_sf", 1, call_norm_sf},
    {"norm_logcdf", 1, call_norm_logcdf},
    {"norm_pdf", 1, call_norm_pdf},
    {"log", 1, call_log},
    {"bvn_cdf", 3, call_bvn_cdf},
    {"bvn_sf", 3, call_bvn_sf},
    {"bvn_logcdf", 3, call_bvn_logcdf},
    {"bvn_logsf", 3, call_bvn_logsf},
    {"bvn_pdf", 3, call_bvn_pdf},
    {"bvn_rect", 5, call_bvn_rect},
    {nullptr, 0, nullptr},
};

}  // namespace qvgolden

#endif
