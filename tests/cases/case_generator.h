/*
 * A fixed pseudo-random sequence of arguments that reaches every regime of
 * alnorm and bivnor: zero, finite and arbitrary bit-pattern limits, unit and
 * arbitrary correlations, all three selector classes.  Written in C so that
 * the Linux tests and the Windows host generate the very same cases.
 */
#ifndef QUORVANTA_TESTS_CASE_GENERATOR_H
#define QUORVANTA_TESTS_CASE_GENERATOR_H

#include <stdint.h>
#include <string.h>

typedef struct {
    uint64_t state;
} qv_generator;

typedef struct {
    double h, k, r;
    int32_t upper; /* selector for alnorm(h, upper) */
} qv_case;

static inline uint64_t qv_next(qv_generator *g)
{
    uint64_t z = (g->state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

static inline double qv_uniform(qv_generator *g, double lo, double hi)
{
    return lo + (hi - lo) * ((double)(qv_next(g) >> 11) * 0x1.0p-53);
}

static inline double qv_any_bits(qv_generator *g)
{
    uint64_t bits = qv_next(g);
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

static inline double qv_limit(qv_generator *g)
{
    switch (qv_next(g) % 10) {
    case 0: return 0.0;
    case 1: return qv_any_bits(g);
    case 2: return qv_uniform(g, -14.0, 14.0);
    default: return qv_uniform(g, -5.0, 5.0);
    }
}

static inline double qv_correlation(qv_generator *g)
{
    switch (qv_next(g) % 12) {
    case 0: return (qv_next(g) & 1) ? 1.0 : -1.0;
    case 1: return qv_any_bits(g);
    case 2: return qv_uniform(g, -0.999999, 0.999999);
    default: return qv_uniform(g, -0.99, 0.99);
    }
}

static inline qv_case qv_next_case(qv_generator *g)
{
    qv_case c;
    c.h = qv_limit(g);
    c.k = qv_limit(g);
    c.r = qv_correlation(g);
    c.upper = (int32_t)(qv_next(g) % 3);
    return c;
}

#define QV_GENERATOR_SEED 0x5157A11Eull

#endif
