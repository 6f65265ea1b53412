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

/* The same loop split into equal contiguous parts over `threads` POSIX
 * threads: what the machine gives a C host on all cores, the reference of
 * the packages' threads=0. */
#include <pthread.h>

struct host_part {
    const double *h, *k, *r;
    double *out;
    long begin, end;
};

static void *host_run_part(void *argument)
{
    const struct host_part *part = argument;
    host_bivnor_loop(part->h + part->begin, part->k + part->begin, part->r + part->begin,
                     part->out + part->begin, part->end - part->begin);
    return NULL;
}

HOST_LOOP_API int host_bivnor_threads(const double *h, const double *k, const double *r,
                                      double *out, long n, int threads)
{
    enum { most = 256 };
    pthread_t ids[most];
    int running[most];
    struct host_part parts[most];
    if (threads < 1 || threads > most) {
        return -1;
    }
    for (int t = 0; t < threads; ++t) {
        parts[t] = (struct host_part){h, k, r, out, n * t / threads, n * (t + 1) / threads};
        running[t] = pthread_create(&ids[t], NULL, host_run_part, &parts[t]) == 0;
        if (!running[t]) {
            host_run_part(&parts[t]);   /* no thread for it: this one runs it */
        }
    }
    for (int t = 0; t < threads; ++t) {
        if (running[t]) {
            pthread_join(ids[t], NULL);
        }
    }
    return 0;
}
