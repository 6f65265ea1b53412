// libFuzzer target: raw bytes become whole bit patterns for (x, upper),
// (h, k, r) and a math argument, so that NaN payloads, subnormals,
// infinities and every selector are reached.  It asserts what the library
// promises for every input:
//   - alnorm is never NaN and lies in [0, 1]; for upper 0 or 1 and a non-NaN
//     x, alnorm(-x, upper) is alnorm(x, 1 - upper) to the bit; any other
//     selector gives the upper tail of |x| up to 5 and 0 beyond;
//   - bivnor is exactly -1.0 when and only when 1 - r*r < 0, NaN only for a
//     NaN correlation or a NaN or overflowing abscissa on the general path,
//     and otherwise lies in [0, 1];
//   - fastbivnor stores and returns bivnor's bits, with its result cell
//     aliasing an input;
//   - the batch entries, with every lane width this machine runs, give
//     bivnor's and alnorm's bits for the case in a block beside ordinary
//     ones;
//   - the library's own exp and atan equal MPFR's correctly rounded ones;
//   - the accurate family's Phi, Q, log Phi, phi and log equal MPFR's
//     correctly rounded values, on the raw argument and on one moved into
//     [-40, 40]; Phi(x) and Q(-x) are the same bits;
//   - its bivariate Phi2(h, k; r) (r moved into [-1, 1] when it is not
//     there) is NaN exactly for a NaN argument, lies in [0, 1] and within
//     the Frechet bounds min(Phi(h), Phi(k)), Phi(h) + Phi(k) - 1 up to a
//     unit, is symmetric in h and k to the bit and is the upper orthant
//     at (-h, -k) to the bit; its logarithm is at most 0 and NaN only
//     where Phi2 is; and where closed forms are cheap (rho = 0, strips
//     over the whole line, limits next to the origin) it is within a unit
//     of MPFR's value of them; and wherever its short rule certifies a
//     value (on the raw limits and on limits moved into [-8, 8]), that is
//     within a unit of the general method's.
// Inputs that run a T series for 1.6e8 iterations are legitimate; run with
// a generous -timeout (utils/fuzz does).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <initializer_list>

#include "accurate.h"
#include "accurate_reference.h"
#include "core.h"
#include "mpfr_reference.h"
#include "portable_math.h"
#include "quorvanta_batch.h"

namespace {

std::uint64_t bits_of(double x)
{
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

// Aborts, naming the line of the check, where a condition fails.
void require_at(bool condition, int line)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz_library.cpp:%d: check failed\n", line);
        std::abort();
    }
}
#define require(condition) require_at((condition), __LINE__)

// Closed forms of the bivariate distribution in MPFR at 320 bits, by other
// formulas than the library's: Phi from erfc, Phi2(0, 0; rho) from asin.
struct Wide {
    mpfr_t v;
    explicit Wide(mpfr_prec_t bits = 320) { mpfr_init2(v, bits); }
    ~Wide() { mpfr_clear(v); }
    Wide(const Wide&) = delete;
    Wide& operator=(const Wide&) = delete;
};

// MPFR's whole exponent range while it lives (the exp and atan reference
// narrows it to the doubles' for their subnormal results): values far below
// the doubles, such as log Phi at a quantile of -300, need it.
struct FullExponentRange {
    mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
    FullExponentRange()
    {
        mpfr_set_emin(mpfr_get_emin_min());
        mpfr_set_emax(mpfr_get_emax_max());
    }
    ~FullExponentRange()
    {
        mpfr_set_emin(emin);
        mpfr_set_emax(emax);
    }
    FullExponentRange(const FullExponentRange&) = delete;
    FullExponentRange& operator=(const FullExponentRange&) = delete;
};

// Phi(x), or Q(x) = Phi(-x) for upper.
void wide_phi(mpfr_t out, double x, bool upper = false)
{
    Wide t;
    mpfr_set_d(out, upper ? x : -x, MPFR_RNDN);
    mpfr_sqrt_ui(t.v, 2, MPFR_RNDN);
    mpfr_div(out, out, t.v, MPFR_RNDN);
    mpfr_erfc(out, out, MPFR_RNDN);
    mpfr_div_2ui(out, out, 1, MPFR_RNDN);
}

// |got - exact| in units in the last place of the exact value rounded (of
// 2^-1074 where it is subnormal); where the exact value lies beyond the
// doubles and rounds to an infinity, 0 for that infinity and infinity for
// anything else.
double units_off(double got, const mpfr_t exact)
{
    const double nearest = mpfr_get_d(exact, MPFR_RNDN);
    if (std::isinf(nearest)) {
        return got == nearest ? 0.0 : HUGE_VAL;
    }
    const double unit = std::ldexp(1.0, std::ilogb(std::fmax(std::fabs(nearest), 0x1p-1022)) - 52);
    Wide difference;
    mpfr_set_d(difference.v, got, MPFR_RNDN);
    mpfr_sub(difference.v, difference.v, exact, MPFR_RNDN);
    return std::fabs(mpfr_get_d(difference.v, MPFR_RNDN)) / unit;
}

// Aborts, naming the check and its arguments, where a result is more than
// a unit from its closed form.
void require_within_a_unit(double units, const char* check, double a, double b, double c)
{
    if (!(units <= 1.0)) {
        std::fprintf(stderr, "%s at %a %a %a: %.3g units off\n", check, a, b, c, units);
        std::abort();
    }
}

// Where the bivariate functions' short rule, or the conditional integral
// next to |rho| = 1, certifies its value, the general method's is within a
// unit of it (both are within a unit of the exact value, and far closer
// before rounding).
void check_methods_agree(double h, double k, double rho)
{
    using Method = bool (*)(double, double, double, double&, double&) noexcept;
    const struct {
        Method method;
        const char* name;
    } methods[] = {{quorvanta::accurate::bivariate_lower_orthant_by_short_rule, "short rule"},
                   {quorvanta::accurate::bivariate_lower_orthant_by_conditional_integral, "conditional integral"}};
    for (const auto& m : methods) {
        double value = 0.0, logarithm = 0.0, general = 0.0, general_logarithm = 0.0;
        if (!m.method(h, k, rho, value, logarithm)) {
            continue;
        }
        require(quorvanta::accurate::bivariate_lower_orthant_by_general_method(h, k, rho, general, general_logarithm));
        // (Above 1/2 the library's logarithm comes from the complement.)
        const double pairs[2][2] = {{value, general},
                                    {general > 0.5 ? 0.0 : logarithm, general > 0.5 ? 0.0 : general_logarithm}};
        for (const auto& pair : pairs) {
            const double unit = pair[1] == 0.0 ? 0x1p-1074 : std::fabs(std::nextafter(pair[1], INFINITY) - pair[1]);
            if (!(std::fabs(pair[0] - pair[1]) <= unit)) {
                std::fprintf(stderr, "%s: Phi2(%a, %a, %a) = %a (log %a), the general method %a (log %a)\n", m.name, h,
                             k, rho, value, logarithm, general, general_logarithm);
                std::abort();
            }
        }
    }
}

// The bivariate functions where a closed form is cheap: rho = 0 (the product
// of the tails), a strip over the whole line (an interval of the other
// variable), and limits next to the origin (Phi2(0, 0; rho) = 1/4 +
// asin(rho)/(2 pi) and its Taylor terms to the second order, with the
// third below 2^-90 there).  Each within the family's unit.
void check_closed_forms(double h, double k, double rho)
{
    if (std::isnan(h) || std::isnan(k) || std::isnan(rho)) {
        return;
    }
    Wide a, b, exact;
    wide_phi(a.v, h);
    wide_phi(b.v, k);
    mpfr_mul(exact.v, a.v, b.v, MPFR_RNDN);
    require_within_a_unit(units_off(quorvanta_bvn_cdf(h, k, 0.0), exact.v), "bvn_cdf, rho = 0", h, k, 0.0);

    const double low = std::fmin(h, k), high = std::fmax(h, k);
    if (high > low) {
        // Q(low) - Q(high) on the right and Phi(high) - Phi(low) on the left,
        // so that 1 - Q is never rounded; across 0 and within (-1, 1) the
        // halves of erf, which keep their relative accuracy at 0.
        if ((low <= 0.0 && high >= 0.0) || (low > -1.0 && high < 1.0)) {
            Wide t;
            mpfr_sqrt_ui(t.v, 2, MPFR_RNDN);
            mpfr_set_d(a.v, high, MPFR_RNDN);
            mpfr_div(a.v, a.v, t.v, MPFR_RNDN);
            mpfr_erf(a.v, a.v, MPFR_RNDN);
            mpfr_set_d(b.v, low, MPFR_RNDN);
            mpfr_div(b.v, b.v, t.v, MPFR_RNDN);
            mpfr_erf(b.v, b.v, MPFR_RNDN);
            mpfr_sub(exact.v, a.v, b.v, MPFR_RNDN);
            mpfr_div_2ui(exact.v, exact.v, 1, MPFR_RNDN);
        } else {
            const bool right = low >= 0.0;
            wide_phi(a.v, right ? low : high, right);
            wide_phi(b.v, right ? high : low, right);
            mpfr_sub(exact.v, a.v, b.v, MPFR_RNDN);
        }
        const double inf = HUGE_VAL;
        require_within_a_unit(units_off(quorvanta_bvn_rect(-inf, inf, low, high, rho), exact.v), "bvn_rect, x over the line", low, high, rho);
        require_within_a_unit(units_off(quorvanta_bvn_rect(low, high, -inf, inf, rho), exact.v), "bvn_rect, y over the line", low, high, rho);
    }

    if (std::fabs(rho) < 1.0 && std::isfinite(h) && std::isfinite(k)) {
        // the limits moved to within 2^-39 s of the origin
        const double s = std::sqrt((1.0 - rho) * (1.0 + rho));
        const auto near = [s](double limit) {
            return limit == 0.0 ? 0.0 : std::ldexp(limit, -40 - std::max(0, std::ilogb(limit))) * s;
        };
        const double x = near(h), y = near(k);
        Wide t, term;
        // 1/4 + asin(rho) / (2 pi)
        mpfr_set_d(exact.v, rho, MPFR_RNDN);
        mpfr_asin(exact.v, exact.v, MPFR_RNDN);
        mpfr_const_pi(t.v, MPFR_RNDN);
        mpfr_mul_2ui(t.v, t.v, 1, MPFR_RNDN);
        mpfr_div(exact.v, exact.v, t.v, MPFR_RNDN);
        mpfr_set_d(term.v, 0.25, MPFR_RNDN);
        mpfr_add(exact.v, exact.v, term.v, MPFR_RNDN);
        // + (x + y) / (2 sqrt(2 pi))
        mpfr_sqrt(a.v, t.v, MPFR_RNDN);
        mpfr_set_d(term.v, x, MPFR_RNDN);
        mpfr_add_d(term.v, term.v, y, MPFR_RNDN);
        mpfr_div(term.v, term.v, a.v, MPFR_RNDN);
        mpfr_div_2ui(term.v, term.v, 1, MPFR_RNDN);
        mpfr_add(exact.v, exact.v, term.v, MPFR_RNDN);
        // + (x y - rho (x^2 + y^2)/2) / (2 pi sqrt(1 - rho^2))
        mpfr_set_d(term.v, x, MPFR_RNDN);
        mpfr_mul_d(term.v, term.v, y, MPFR_RNDN);
        mpfr_set_d(a.v, x, MPFR_RNDN);
        mpfr_sqr(a.v, a.v, MPFR_RNDN);
        mpfr_set_d(b.v, y, MPFR_RNDN);
        mpfr_sqr(b.v, b.v, MPFR_RNDN);
        mpfr_add(a.v, a.v, b.v, MPFR_RNDN);
        mpfr_mul_d(a.v, a.v, rho, MPFR_RNDN);
        mpfr_div_2ui(a.v, a.v, 1, MPFR_RNDN);
        mpfr_sub(term.v, term.v, a.v, MPFR_RNDN);
        mpfr_set_d(a.v, rho, MPFR_RNDN);
        mpfr_sqr(a.v, a.v, MPFR_RNDN);
        mpfr_ui_sub(a.v, 1, a.v, MPFR_RNDN);
        mpfr_sqrt(a.v, a.v, MPFR_RNDN);
        mpfr_mul(a.v, a.v, t.v, MPFR_RNDN);
        mpfr_div(term.v, term.v, a.v, MPFR_RNDN);
        mpfr_add(exact.v, exact.v, term.v, MPFR_RNDN);
        require_within_a_unit(units_off(quorvanta_bvn_cdf(x, y, rho), exact.v), "bvn_cdf near the origin", x, y, rho);
    }
}

// Where the library may return NaN: a NaN correlation, or on the general
// path a NaN limit or an abscissa (limit, or limit times slope after the
// reflection) whose square overflows.
// Owen's T where it has a closed form, by other formulas than the
// library's: T(h, 1) = Phi(h) Q(h)/2, T(0, a) = atan(a)/(2 pi) and T(h, inf)
// = Q(|h|)/2, each within the family's unit; everywhere its symmetries bit
// for bit, its bound Q(|h|)/2, and its logarithm that of the value.
void check_owens_t(double h, double a)
{
    const double t = quorvanta_owens_t(h, a);
    if (std::isnan(h) || std::isnan(a)) {
        require(std::isnan(t) && std::isnan(quorvanta_owens_t_log(h, a)));
        return;
    }
    require(bits_of(quorvanta_owens_t(-h, a)) == bits_of(t) && bits_of(quorvanta_owens_t(h, -a)) == bits_of(-t));
    const FullExponentRange range;
    const double half_tail = 0.5 * quorvanta_norm_sf(std::fabs(h));
    require(std::fabs(t) <= half_tail * (1.0 + 0x1p-52) + 0x1p-1074);
    const double log_t = quorvanta_owens_t_log(h, a);
    require(!std::isnan(log_t) && log_t < -1.386);
    if (std::fabs(t) >= 0x1p-1022) {
        require(std::fabs(log_t - std::log(std::fabs(t))) <= 1e-12 * std::fabs(log_t));
    }
    Wide exact, q;
    wide_phi(exact.v, std::fabs(h));
    wide_phi(q.v, std::fabs(h), true);
    mpfr_mul(exact.v, exact.v, q.v, MPFR_RNDN);
    mpfr_div_2ui(exact.v, exact.v, 1, MPFR_RNDN);
    require_within_a_unit(units_off(quorvanta_owens_t(h, 1.0), exact.v), "owens_t(h, 1)", h, 1.0, 0.0);
    mpfr_div_2ui(q.v, q.v, 1, MPFR_RNDN);
    require_within_a_unit(units_off(quorvanta_owens_t(h, INFINITY), q.v), "owens_t(h, inf)", h, INFINITY, 0.0);
    Wide pi;
    mpfr_set_d(exact.v, a, MPFR_RNDN);
    mpfr_atan(exact.v, exact.v, MPFR_RNDN);
    mpfr_const_pi(pi.v, MPFR_RNDN);
    mpfr_div(exact.v, exact.v, pi.v, MPFR_RNDN);
    mpfr_div_2ui(exact.v, exact.v, 1, MPFR_RNDN);
    require_within_a_unit(units_off(quorvanta_owens_t(0.0, a), exact.v), "owens_t(0, a)", 0.0, a, 0.0);
}

// The quantiles correctly rounded, from the definition: the true quantile
// of p lies between the midpoints from x = Phi^-1(p) to its neighbours,
// so Phi of the lower midpoint is at most p and Phi of the upper at least
// p (in MPFR at 320 bits); Q^-1(q) is -Phi^-1(q) bit for bit but at 0.
void check_quantile(double p)
{
    const double x = quorvanta_norm_ppf(p);
    const double upper = quorvanta_norm_isf(p);
    require(x == 0.0 ? upper == 0.0 : bits_of(upper) == bits_of(-x));  // (+0 both at 1/2)
    if (!(p > 0.0 && p < 1.0)) {
        require(p == 0.0 ? x == -INFINITY : p == 1.0 ? x == INFINITY : std::isnan(x));
        return;
    }
    require(std::isfinite(x));
    const FullExponentRange range;
    Wide middle, phi, probability;
    mpfr_set_d(probability.v, p, MPFR_RNDN);
    for (const double neighbour : {std::nextafter(x, -INFINITY), std::nextafter(x, INFINITY)}) {
        mpfr_set_d(middle.v, x, MPFR_RNDN);
        mpfr_add_d(middle.v, middle.v, neighbour, MPFR_RNDN);
        mpfr_div_2ui(middle.v, middle.v, 1, MPFR_RNDN);
        // Phi(m) = erfc(-m / sqrt 2) / 2
        Wide root;
        mpfr_sqrt_ui(root.v, 2, MPFR_RNDN);
        mpfr_div(phi.v, middle.v, root.v, MPFR_RNDN);
        mpfr_neg(phi.v, phi.v, MPFR_RNDN);
        mpfr_erfc(phi.v, phi.v, MPFR_RNDN);
        mpfr_div_2ui(phi.v, phi.v, 1, MPFR_RNDN);
        const int order = mpfr_cmp(phi.v, probability.v);
        if (neighbour < x ? order > 0 : order < 0) {
            std::fprintf(stderr, "norm_ppf(%a) = %a is not the nearest double to the quantile\n", p, x);
            std::abort();
        }
    }
}

// Phi^-1(e^y) correctly rounded, as check_quantile does it, on log Phi at
// the midpoints; log phi(x) correctly rounded and log phi2 within a unit,
// from their closed forms in MPFR; the gradients of log Phi2 and of log of
// the upper orthant that of Phi2 over Phi2, within a few units, wherever
// Phi2 is a normal double.
void check_logarithms(double x, double y, double rho)
{
    if (std::isnan(x) || std::isnan(y) || std::isnan(rho)) {
        return;
    }
    const FullExponentRange range;
    Wide exact, t, u;
    // log phi(x) = -x^2/2 - log(2 pi)/2, in 1,200 bits: x^2 reaches 2^2048,
    // and the constant, which may break a tie, must stay beside it.
    {
        Wide square(1200), constant(1200);
        mpfr_set_d(square.v, x, MPFR_RNDN);
        mpfr_sqr(square.v, square.v, MPFR_RNDN);
        mpfr_div_2ui(square.v, square.v, 1, MPFR_RNDN);
        mpfr_const_pi(constant.v, MPFR_RNDN);
        mpfr_mul_2ui(constant.v, constant.v, 1, MPFR_RNDN);
        mpfr_log(constant.v, constant.v, MPFR_RNDN);
        mpfr_div_2ui(constant.v, constant.v, 1, MPFR_RNDN);
        mpfr_add(square.v, square.v, constant.v, MPFR_RNDN);
        mpfr_neg(square.v, square.v, MPFR_RNDN);
        const double correct = mpfr_get_d(square.v, MPFR_RNDN);
        if (bits_of(quorvanta_norm_logpdf(x)) != bits_of(correct)) {
            std::fprintf(stderr, "norm_logpdf(%a) = %a, correctly rounded %a\n", x, quorvanta_norm_logpdf(x), correct);
            std::abort();
        }
    }
    // log phi2 = -log(2 pi s) - (x^2 - 2 rho x y + y^2) / (2 s^2), s^2 = 1 - rho^2
    if (std::fabs(rho) < 1.0 && std::fabs(x) < 1e150 && std::fabs(y) < 1e150) {
        Wide s2, q;
        mpfr_set_d(s2.v, rho, MPFR_RNDN);
        mpfr_sqr(s2.v, s2.v, MPFR_RNDN);
        mpfr_ui_sub(s2.v, 1, s2.v, MPFR_RNDN);
        mpfr_set_d(q.v, x, MPFR_RNDN);
        mpfr_sqr(q.v, q.v, MPFR_RNDN);
        mpfr_set_d(u.v, y, MPFR_RNDN);
        mpfr_sqr(u.v, u.v, MPFR_RNDN);
        mpfr_add(q.v, q.v, u.v, MPFR_RNDN);
        mpfr_set_d(u.v, x, MPFR_RNDN);
        mpfr_mul_d(u.v, u.v, y, MPFR_RNDN);
        mpfr_mul_d(u.v, u.v, 2.0 * rho, MPFR_RNDN);
        mpfr_sub(q.v, q.v, u.v, MPFR_RNDN);
        mpfr_div(q.v, q.v, s2.v, MPFR_RNDN);
        mpfr_div_2ui(q.v, q.v, 1, MPFR_RNDN);
        mpfr_sqrt(s2.v, s2.v, MPFR_RNDN);
        mpfr_const_pi(t.v, MPFR_RNDN);
        mpfr_mul_2ui(t.v, t.v, 1, MPFR_RNDN);
        mpfr_mul(t.v, t.v, s2.v, MPFR_RNDN);
        mpfr_log(t.v, t.v, MPFR_RNDN);
        mpfr_add(exact.v, t.v, q.v, MPFR_RNDN);
        mpfr_neg(exact.v, exact.v, MPFR_RNDN);
        require_within_a_unit(units_off(quorvanta_bvn_logpdf(x, y, rho), exact.v), "bvn_logpdf", x, y, rho);
    }
    // Phi^-1(e^y) for y <= 0, from y = -|x|: log Phi(m) as log1p(-Q(m))
    // above 0, where Phi rounds to 1; not below -1e5, where Phi(m) falls
    // out of MPFR's exponent range.
    const double log_p = -std::fabs(x);
    const double z = quorvanta_norm_ppf_log(log_p);
    if (log_p < 0.0 && log_p >= -1e5 && std::isfinite(z)) {
        Wide middle, root;
        mpfr_set_d(t.v, log_p, MPFR_RNDN);
        mpfr_sqrt_ui(root.v, 2, MPFR_RNDN);
        for (const double neighbour : {std::nextafter(z, -INFINITY), std::nextafter(z, INFINITY)}) {
            mpfr_set_d(middle.v, z, MPFR_RNDN);
            mpfr_add_d(middle.v, middle.v, neighbour, MPFR_RNDN);
            mpfr_div_2ui(middle.v, middle.v, 1, MPFR_RNDN);
            mpfr_div(exact.v, middle.v, root.v, MPFR_RNDN);
            if (z > 0.0) {
                mpfr_erfc(exact.v, exact.v, MPFR_RNDN);
                mpfr_div_2ui(exact.v, exact.v, 1, MPFR_RNDN);
                mpfr_neg(exact.v, exact.v, MPFR_RNDN);
                mpfr_log1p(exact.v, exact.v, MPFR_RNDN);
            } else {
                mpfr_neg(exact.v, exact.v, MPFR_RNDN);
                mpfr_erfc(exact.v, exact.v, MPFR_RNDN);
                mpfr_div_2ui(exact.v, exact.v, 1, MPFR_RNDN);
                mpfr_log(exact.v, exact.v, MPFR_RNDN);
            }
            const int order = mpfr_cmp(exact.v, t.v);
            if (neighbour < z ? order > 0 : order < 0) {
                std::fprintf(stderr, "norm_ppf_log(%a) = %a is not the nearest double to the quantile\n", log_p, z);
                std::abort();
            }
        }
    }
    // The gradients of the logarithms against the gradient over Phi2.
    if (std::fabs(rho) < 1.0) {
        const double p2 = quorvanta_bvn_cdf(x, y, rho);
        if (p2 >= 0x1p-1000) {
            double g[3], lg[3], ug[3];
            quorvanta_bvn_cdf_gradient(x, y, rho, g);
            quorvanta_bvn_logcdf_gradient(x, y, rho, lg);
            quorvanta_bvn_logsf_gradient(-x, -y, rho, ug);
            for (int i = 0; i < 3; ++i) {
                const double ratio = g[i] / p2;
                // (a subnormal component has too few bits for the ratio)
                if (std::fabs(g[i]) >= 0x1p-1022 && std::fabs(ratio) >= 0x1p-1000 && std::isfinite(ratio)) {
                    require(std::fabs(lg[i] - ratio) <= 0x1p-49 * std::fabs(ratio));
                }
                require(bits_of(ug[i]) == bits_of(i < 2 ? -lg[i] : lg[i]));
            }
        }
    }
}

bool nan_allowed(double h, double k, double r)
{
    if (std::isnan(r)) {
        return true;
    }
    if (r == 0.0 || std::fabs(r) >= 1.0) {
        return false;
    }
    const double huge = 1.3407807929942597e154;
    if (std::isnan(h) || std::isnan(k) || std::fabs(h) >= huge || std::fabs(k) >= huge) {
        return true;
    }
    // A term runs for a non-zero limit; with a slope beyond 1 its abscissa
    // becomes limit times slope.
    const double s = std::sqrt(1.0 - r * r);
    auto overflows = [&](double limit, double other) {
        if (limit == 0.0) {
            return false;
        }
        const double slope = ((other / limit) - r) / s;
        if (!(std::fabs(slope) > 1.0)) {
            return false;
        }
        return !(std::fabs(limit * slope) < huge);
    };
    return overflows(h, k) || overflows(k, h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 44) {
        return -1;  // not a whole input; keep it out of the corpus
    }
    double x, h, k, r, m;
    std::int32_t upper;
    std::memcpy(&x, data, 8);
    std::memcpy(&upper, data + 8, 4);
    std::memcpy(&h, data + 12, 8);
    std::memcpy(&k, data + 20, 8);
    std::memcpy(&r, data + 28, 8);
    std::memcpy(&m, data + 36, 8);

    // Normal tail.
    const double tail = alnorm(x, upper);
    require(tail >= 0.0 && tail <= 1.0);
    if (!std::isnan(x)) {
        if (upper == 0 || upper == 1) {
            require(bits_of(alnorm(-x, upper)) == bits_of(alnorm(x, 1 - upper)));
        } else {
            const double z = std::fabs(x);
            require(bits_of(tail) == bits_of(z <= 5.0 ? alnorm(z, 1) : 0.0));
        }
    } else {
        require(bits_of(tail) == bits_of(upper == 0 ? 1.0 : 0.0));
    }

    // Bivariate probability.
    const double p = bivnor(h, k, r);
    const bool out_of_range = 1.0 - r * r < 0.0;
    require((bits_of(p) == bits_of(-1.0)) == out_of_range);
    if (std::isnan(p)) {
        require(nan_allowed(h, k, r));
    } else if (!out_of_range) {
        require(p >= 0.0 && p <= 1.0);
    }

    // The batch entries: the case second of three (one block of two lanes
    // holds it with an ordinary case, the other the case with its limits
    // exchanged), and with four lanes.
    {
        const double hs[3] = {0.5, h, k}, ks[3] = {-1.0, k, h}, rs[3] = {0.3, r, r};
        const double xs[3] = {1.5, x, -x};
        const std::int32_t us[3] = {1, upper, upper};
        for (const int lanes : {2, quorvanta_batch_widest_lanes()}) {
            double out[3], tails[3];
            quorvanta_bivnor_batch(lanes, 3, hs, 8, ks, 8, rs, 8, out, 8);
            quorvanta_alnorm_batch(lanes, 3, xs, 8, us, 4, tails, 8);
            for (int i = 0; i < 3; ++i) {
                require(bits_of(out[i]) == bits_of(bivnor(hs[i], ks[i], rs[i])));
                require(bits_of(tails[i]) == bits_of(alnorm(xs[i], us[i])));
            }
        }
    }

    // By-reference entry, with the result cell aliasing the h cell: one
    // call checks the returned value, the store and that the inputs were read
    // first (inputs that run a long T series make every call count).
    double cells[3] = {h, k, r};
    require(bits_of(fastbivnor(&cells[0], &cells[1], &cells[2], &cells[0])) == bits_of(p));
    require(bits_of(cells[0]) == bits_of(p) && bits_of(cells[1]) == bits_of(k) && bits_of(cells[2]) == bits_of(r));

    // The library's own exp and atan, on the raw argument and on one moved
    // into the ranges the library uses.
    static qvtest::MpfrReference reference;
    const double arguments[] = {m, std::fmod(m, 90.0), std::fmod(m, 2.0)};
    for (double argument : arguments) {
        const double e = quorvanta::portable::exp(argument);
        const double e_expected = reference(qvtest::Function::exp, argument);
        require(std::isnan(e_expected) ? std::isnan(e) : bits_of(e) == bits_of(e_expected));
        const double a = quorvanta::portable::atan(argument);
        const double a_expected = reference(qvtest::Function::atan, argument);
        require(std::isnan(a_expected) ? std::isnan(a) : bits_of(a) == bits_of(a_expected));
    }

    // The accurate family.
    const double accurate_arguments[] = {x, std::fmod(m, 40.0)};
    for (double argument : accurate_arguments) {
        for (qvtest::Accurate f : {qvtest::Accurate::cdf, qvtest::Accurate::sf, qvtest::Accurate::logcdf,
                                   qvtest::Accurate::pdf, qvtest::Accurate::log}) {
            const double got = qvtest::ours(f, argument);
            const double expected = qvtest::reference(f, argument);
            require(std::isnan(expected) ? std::isnan(got) : bits_of(got) == bits_of(expected));
        }
        const double cdf = quorvanta_norm_cdf(argument);
        require(std::isnan(argument) || bits_of(cdf) == bits_of(quorvanta_norm_sf(-argument)));
    }

    // The accurate family's bivariate normal distribution.
    const double rho = std::fabs(r) <= 1.0 || std::isnan(r) ? r : std::fmod(r, 1.0);
    const double p2 = quorvanta_bvn_cdf(h, k, rho);
    if (std::isnan(h) || std::isnan(k) || std::isnan(rho)) {
        require(std::isnan(p2));
    } else {
        require(p2 >= 0.0 && p2 <= 1.0);
        const double ph = quorvanta_norm_cdf(h), pk = quorvanta_norm_cdf(k);
        const double unit = std::ldexp(1.0, std::ilogb(std::fmax(p2, 0x1p-1022)) - 52);
        require(p2 <= std::fmin(ph, pk) + unit);
        // The lower bound from rounded Phi and Q errs by up to a unit of
        // the larger of them.
        const double first = h < k ? ph : pk, second = h < k ? quorvanta_norm_sf(k) : quorvanta_norm_sf(h);
        const double slack = std::ldexp(1.0, std::ilogb(std::fmax(first, std::fmax(second, 0x1p-1022))) - 52);
        require(p2 >= first - second - 2.0 * unit - slack);
        require(bits_of(quorvanta_bvn_cdf(k, h, rho)) == bits_of(p2));
        require(bits_of(quorvanta_bvn_sf(-h, -k, rho)) == bits_of(p2));
        const double log_p2 = quorvanta_bvn_logcdf(h, k, rho);
        require(!std::isnan(log_p2) && log_p2 <= 0.0);
    }
    check_closed_forms(h, k, rho);
    check_closed_forms(std::fmod(h, 40.0), std::fmod(k, 40.0), rho);
    check_methods_agree(h, k, rho);
    check_methods_agree(std::fmod(h, 8.0), std::fmod(k, 8.0), rho);
    if (std::isfinite(h) && std::isfinite(k) && std::isfinite(rho)) {
        // moved into the layer next to |rho| = 1 with x -+ y next to 0: |rho|
        // within 2^-11 to 2^-50 of 1, y -+ |rho| x within 7 deviations
        const double r = std::copysign(1.0 - std::ldexp(1.0, -11 - static_cast<int>(std::fmod(std::fabs(rho) * 1e6, 40.0))), rho);
        const double c = std::fabs(r), s = std::sqrt((1.0 - r) * (1.0 + r));
        const double x = std::fmod(h, 8.0), u = std::fmod(k, 7.0);
        check_methods_agree(x, r < 0.0 ? s * u - c * x : c * x - s * u, r);
    }

    // Owen's T, raw and with the point moved into the range where T is a
    // double; the quantiles of probabilities of every size.
    check_owens_t(h, k);
    check_owens_t(std::fmod(h, 40.0), k);
    check_logarithms(h, k, rho);
    check_logarithms(std::fmod(h, 40.0), std::fmod(k, 40.0), rho);
    check_quantile(std::fabs(std::fmod(h, 1.0)));
    const double shift = std::isfinite(r) ? std::fabs(std::fmod(r, 1.0)) * 1074.0 : 0.0;
    check_quantile(std::ldexp(std::fabs(std::fmod(k, 1.0)), -static_cast<int>(shift)));
    return 0;
}
