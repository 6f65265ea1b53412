// The accurate family's functions by name, and their exact values from
// MPFR by other formulas than the library's (erfc, log1p, exp and log at
// 320 bits, an asymptotic series for log Phi far below -1e6), rounded once
// to the nearest double.
#ifndef QUORVANTA_TESTS_ACCURATE_REFERENCE_H
#define QUORVANTA_TESTS_ACCURATE_REFERENCE_H

#include <mpfr.h>

#include <cmath>
#include <initializer_list>

#include "quorvanta_accurate.h"

namespace qvtest {

enum class Accurate { cdf, sf, logcdf, pdf, log };

inline const char* name_of(Accurate f)
{
    switch (f) {
    case Accurate::cdf: return "norm_cdf";
    case Accurate::sf: return "norm_sf";
    case Accurate::logcdf: return "norm_logcdf";
    case Accurate::pdf: return "norm_pdf";
    case Accurate::log: return "log";
    }
    return "?";
}

inline double ours(Accurate f, double x)
{
    switch (f) {
    case Accurate::cdf: return quorvanta_norm_cdf(x);
    case Accurate::sf: return quorvanta_norm_sf(x);
    case Accurate::logcdf: return quorvanta_norm_logcdf(x);
    case Accurate::pdf: return quorvanta_norm_pdf(x);
    case Accurate::log: return quorvanta_log(x);
    }
    return 0.0;
}

// The exact value from other formulas than the library's (erfc, log1p and
// exp of MPFR), at 320 bits, rounded once to the nearest double.
inline double reference(Accurate f, double x)
{
    // The widest exponents for the computation, the caller's afterwards.
    const mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
    mpfr_set_emin(mpfr_get_emin_min());
    mpfr_set_emax(mpfr_get_emax_max());
    mpfr_t v, t;
    mpfr_inits2(320, v, t, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_d(v, x, MPFR_RNDN);
    switch (f) {
    case Accurate::cdf:
    case Accurate::sf:
        if (f == Accurate::cdf) {
            mpfr_neg(v, v, MPFR_RNDN);
        }
        mpfr_sqrt_ui(t, 2, MPFR_RNDN);
        mpfr_div(v, v, t, MPFR_RNDN);
        mpfr_erfc(v, v, MPFR_RNDN);
        mpfr_div_2ui(v, v, 1, MPFR_RNDN);
        break;
    case Accurate::logcdf:
        mpfr_sqrt_ui(t, 2, MPFR_RNDN);
        if (x == HUGE_VAL) {
            mpfr_set_zero(v, 1);  // log 1, not log1p(-0)
        } else if (x == -HUGE_VAL) {
            mpfr_set_inf(v, -1);  // log 0
        } else if (x < -1e6) {
            // exp(-x^2/2) is beyond even MPFR's exponents: the asymptotic
            // series, -x^2/2 - log(-x sqrt(2 pi)) + log(1 - 1/x^2 + 3/x^4
            // - 15/x^6 + 105/x^8), whose next term is below 1e-57.
            // x^2/2 has twice x's exponent in bits above the rest of the
            // sum, which must still decide a tie: the precision grows with it.
            const mpfr_prec_t precision = 320 + 2 * (std::ilogb(x) + 1);
            mpfr_set_prec(t, precision);
            mpfr_prec_round(v, precision, MPFR_RNDN);
            mpfr_t u, s;
            mpfr_inits2(precision, u, s, static_cast<mpfr_ptr>(nullptr));
            mpfr_ui_div(u, 1, v, MPFR_RNDN);
            mpfr_sqr(u, u, MPFR_RNDN);  // 1/x^2
            mpfr_set_ui(s, 105, MPFR_RNDN);
            for (int c : {-15, 3, -1, 1}) {
                mpfr_mul(s, s, u, MPFR_RNDN);
                mpfr_add_si(s, s, c, MPFR_RNDN);
            }
            mpfr_log(s, s, MPFR_RNDN);
            mpfr_const_pi(t, MPFR_RNDN);
            mpfr_mul_2ui(t, t, 1, MPFR_RNDN);
            mpfr_sqrt(t, t, MPFR_RNDN);
            mpfr_mul(t, t, v, MPFR_RNDN);
            mpfr_neg(t, t, MPFR_RNDN);
            mpfr_log(t, t, MPFR_RNDN);
            mpfr_sub(s, s, t, MPFR_RNDN);
            mpfr_sqr(v, v, MPFR_RNDN);
            mpfr_div_2ui(v, v, 1, MPFR_RNDN);
            mpfr_sub(v, s, v, MPFR_RNDN);
            mpfr_clears(u, s, static_cast<mpfr_ptr>(nullptr));
        } else if (x > 0) {
            mpfr_div(v, v, t, MPFR_RNDN);
            mpfr_erfc(v, v, MPFR_RNDN);
            mpfr_div_2ui(v, v, 1, MPFR_RNDN);
            mpfr_neg(v, v, MPFR_RNDN);
            mpfr_log1p(v, v, MPFR_RNDN);
        } else {
            mpfr_neg(v, v, MPFR_RNDN);
            mpfr_div(v, v, t, MPFR_RNDN);
            mpfr_erfc(v, v, MPFR_RNDN);
            mpfr_div_2ui(v, v, 1, MPFR_RNDN);
            mpfr_log(v, v, MPFR_RNDN);
        }
        break;
    case Accurate::pdf:
        mpfr_sqr(v, v, MPFR_RNDN);
        mpfr_div_2ui(v, v, 1, MPFR_RNDN);
        mpfr_neg(v, v, MPFR_RNDN);
        mpfr_exp(v, v, MPFR_RNDN);
        mpfr_const_pi(t, MPFR_RNDN);
        mpfr_mul_2ui(t, t, 1, MPFR_RNDN);
        mpfr_sqrt(t, t, MPFR_RNDN);
        mpfr_div(v, v, t, MPFR_RNDN);
        break;
    case Accurate::log:
        mpfr_log(v, v, MPFR_RNDN);
        break;
    }
    const double result = mpfr_get_d(v, MPFR_RNDN);
    mpfr_clears(v, t, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
    return result;
}

}  // namespace qvtest

#endif
