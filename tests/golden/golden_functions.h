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

// Every function of the catalogue (quorvanta_catalogue.inc) with one
// result, called from its arguments as doubles.
template <auto F>
double call_unary(const double* a) { return F(a[0]); }
template <auto F>
double call_binary(const double* a) { return F(a[0], a[1]); }
template <auto F>
double call_ternary(const double* a) { return F(a[0], a[1], a[2]); }
template <auto F>
double call_quinary(const double* a) { return F(a[0], a[1], a[2], a[3], a[4]); }
// A gradient's component c, as a function of one result.
template <auto F, int c>
double call_gradient(const double* a)
{
    double g[3];
    F(a[0], a[1], a[2], g);
    return g[c];
}
inline double call_alnorm(const double* a) { return alnorm(a[0], static_cast<std::int32_t>(a[1])); }

#define QUORVANTA_GOLDEN_alnorm(name, symbol) {#name, 2, call_alnorm},
#define QUORVANTA_GOLDEN_orthant(name, symbol) {#name, 3, call_ternary<&symbol>},
#define QUORVANTA_GOLDEN_unary(name, symbol) {#name, 1, call_unary<&symbol>},
#define QUORVANTA_GOLDEN_binary(name, symbol) {#name, 2, call_binary<&symbol>},
#define QUORVANTA_GOLDEN_ternary(name, symbol) {#name, 3, call_ternary<&symbol>},
#define QUORVANTA_GOLDEN_quinary(name, symbol) {#name, 5, call_quinary<&symbol>},
#define QUORVANTA_GOLDEN_lower_orthant(name, symbol)
#define QUORVANTA_GOLDEN_by_reference(name, symbol)
#define QUORVANTA_GOLDEN_gradient(name, symbol)                                                    \
    {#name ".0", 3, call_gradient<&symbol, 0>}, {#name ".1", 3, call_gradient<&symbol, 1>}, \
        {#name ".2", 3, call_gradient<&symbol, 2>},
#define QUORVANTA_FUNCTION(name, symbol, family, shape, python, js, arguments, summary) \
    QUORVANTA_GOLDEN_##shape(name, symbol)
inline constexpr qv_golden_function functions[] = {
#include "quorvanta_catalogue.inc"
    {nullptr, 0, nullptr},
};
#undef QUORVANTA_FUNCTION

}  // namespace qvgolden

#endif
