// The accurate family's functions as the core calls them.
#ifndef QUORVANTA_CORE_ACCURATE_ACCURATE_H
#define QUORVANTA_CORE_ACCURATE_ACCURATE_H

#include "extended_arithmetic.h"

namespace quorvanta::accurate {

double upper_tail_probability(double x) noexcept;      // Q(x)
double lower_tail_probability(double x) noexcept;      // Phi(x)
double log_lower_tail_probability(double x) noexcept;  // log Phi(x)
double normal_density(double x) noexcept;              // phi(x)
double logarithm(double x) noexcept;                   // log(x)
double log_normal_density(double x) noexcept;          // log phi(x)
double upper_quantile(double q) noexcept;              // Q^-1(q)
double lower_quantile(double p) noexcept;              // Phi^-1(p)
double lower_quantile_of_log(double y) noexcept;       // Phi^-1(e^y)

// The bivariate normal distribution (bivariate_distribution.cpp).
double bivariate_lower_orthant(double x, double y, double rho) noexcept;  // P(X <= x, Y <= y)
double bivariate_upper_orthant(double h, double k, double rho) noexcept;  // P(X > h, Y > k)
double log_bivariate_lower_orthant(double x, double y, double rho) noexcept;
double log_bivariate_upper_orthant(double h, double k, double rho) noexcept;
double bivariate_rectangle(double a1, double b1, double a2, double b2, double rho) noexcept;
double bivariate_density(double x, double y, double rho) noexcept;
double log_bivariate_density(double x, double y, double rho) noexcept;
void bivariate_gradient(double x, double y, double rho, double gradient[3]) noexcept;
void log_bivariate_gradient(double x, double y, double rho, double gradient[3]) noexcept;
void log_bivariate_upper_gradient(double h, double k, double rho, double gradient[3]) noexcept;

// Owen's T(h, a) and log |T(h, a)| (owens_t.cpp).
double owens_t(double h, double a) noexcept;
double log_owens_t(double h, double a) noexcept;

// Phi2 and its logarithm by each of its methods alone, for the tests that
// hold one against another: the short rule, or the conditional integral
// next to |rho| = 1, where it certifies its result (true, with the value
// and its logarithm), false where it does not or does not apply; and the
// general method (false where it does not apply), for finite limits and
// |rho| < 1.
bool bivariate_lower_orthant_by_short_rule(double x, double y, double rho, double& value, double& logarithm) noexcept;
// The short rule and the conditional integral with their nodes' copy for
// 2, 4 or 8 lanes (the baseline, AVX2, AVX-512), which must all give the
// same bits, or 0 for the copy the loader chose; false also where this
// processor has no such copy.
bool bivariate_lower_orthant_by_short_rule_in_lanes(int lanes, double x, double y, double rho, double& value,
                                                    double& logarithm) noexcept;
bool bivariate_lower_orthant_by_conditional_integral_in_lanes(int lanes, double x, double y, double rho,
                                                              double& value, double& logarithm) noexcept;
bool bivariate_lower_orthant_by_conditional_integral(double x, double y, double rho, double& value,
                                                     double& logarithm) noexcept;
bool bivariate_lower_orthant_by_general_method(double x, double y, double rho, double& value,
                                               double& logarithm) noexcept;

// log x unrounded, within 2^-67.8 relative, for finite x > 0
// (logarithm.cpp); the fast paths of the family's logarithms build on it.
quorvanta::extended::DoublePair log_parts(double x) noexcept;

// F(z) = exp(z^2/2) Q(z) unrounded, within 2^-72 relative, for
// 0 <= z < 40 (normal_distribution.cpp's fast path).
quorvanta::extended::DoublePair mills_parts(double z) noexcept;

// Q(z) unrounded, within 2^-69.4 relative, for 0 <= z < 8.5
// (normal_distribution.cpp's fast path).
constexpr double upper_tail_parts_end = 8.5;
quorvanta::extended::DoublePair upper_tail_parts(double z) noexcept;

// exp(-z^2/2) = (hi + lo) 2^scale within 2^-66.4, unrounded; false where
// the result is near the subnormal range (normal_distribution.cpp).
bool gaussian_parts(double z, quorvanta::extended::DoublePair& factor, int& scale) noexcept;

}  // namespace quorvanta::accurate

#endif
