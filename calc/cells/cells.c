/* The Calc add-in's loops: one library function over the cells of a call,
 * so that a range of 10^5 rows costs one call from Python instead of 10^5.
 * Each argument is an array read with its own step (0 for a single cell
 * that stands for every cell, 1 for a range); the loops call the function
 * as it is and compute nothing themselves. */
#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define CELLS_API __declspec(dllexport)
#else
#define CELLS_API __attribute__((visibility("default")))
#endif

typedef double (*function_1)(double);
typedef double (*function_selector)(double, int32_t);
typedef double (*function_2)(double, double);
typedef double (*function_3)(double, double, double);
typedef double (*function_5)(double, double, double, double, double);

CELLS_API void quorvanta_cells_1(function_1 f, const double* x, ptrdiff_t sx, double* out, ptrdiff_t n)
{
    for (ptrdiff_t i = 0; i < n; ++i) {
        out[i] = f(x[i * sx]);
    }
}

CELLS_API void quorvanta_cells_selector(function_selector f, const double* x, ptrdiff_t sx, const int32_t* s,
                                        ptrdiff_t ss, double* out, ptrdiff_t n)
{
    for (ptrdiff_t i = 0; i < n; ++i) {
        out[i] = f(x[i * sx], s[i * ss]);
    }
}

CELLS_API void quorvanta_cells_2(function_2 f, const double* a, ptrdiff_t sa, const double* b, ptrdiff_t sb,
                                 double* out, ptrdiff_t n)
{
    for (ptrdiff_t i = 0; i < n; ++i) {
        out[i] = f(a[i * sa], b[i * sb]);
    }
}

CELLS_API void quorvanta_cells_3(function_3 f, const double* a, ptrdiff_t sa, const double* b, ptrdiff_t sb,
                                 const double* c, ptrdiff_t sc, double* out, ptrdiff_t n)
{
    for (ptrdiff_t i = 0; i < n; ++i) {
        out[i] = f(a[i * sa], b[i * sb], c[i * sc]);
    }
}

CELLS_API void quorvanta_cells_5(function_5 f, const double* a, ptrdiff_t sa, const double* b, ptrdiff_t sb,
                                 const double* c, ptrdiff_t sc, const double* d, ptrdiff_t sd, const double* e,
                                 ptrdiff_t se, double* out, ptrdiff_t n)
{
    for (ptrdiff_t i = 0; i < n; ++i) {
        out[i] = f(a[i * sa], b[i * sb], c[i * sc], d[i * sd], e[i * se]);
    }
}
