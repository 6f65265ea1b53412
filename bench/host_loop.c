/* The module's own call in a C loop, for benchmarks of the language
 * packages: a Python or R benchmark calls this once per round through its
 * foreign-function interface and compares its own array function with it
 * on the same cases, in the same process.  Links the module as a C host
 * does. */
#include <stddef.h>

#include <quorvanta.h>

#if defined(__GNUC__)
#  define HOST_LOOP_API __attribute__((visibility("default")))
#else
#  define HOST_LOOP_API
#endif

HOST_LOOP_API void host_bivnor_loop(const double *h, const double *k, const double *r,
                                    double *out, long n)
{
    for (long i = 0; i < n; ++i) {
        out[i] = bivnor(h[i], k[i], r[i]);
    }
}
