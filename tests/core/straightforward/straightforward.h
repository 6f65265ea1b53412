// The straightforward reference form of the library's computations.
#ifndef QUORVANTA_TESTS_STRAIGHTFORWARD_H
#define QUORVANTA_TESTS_STRAIGHTFORWARD_H

#include <cstdint>

namespace straightforward {

double alnorm(double x, std::int32_t upper) noexcept;
double tterm(double running_sum, double w, double a, double g, double c) noexcept;
double bivnor(double h, double k, double r) noexcept;

}  // namespace straightforward

#endif
