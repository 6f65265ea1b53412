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

/* The same loop over `threads` POSIX threads, each taking the next block of
 * 4,096 elements until none is left, so that a thread slowed by other work
 * on the machine takes fewer: what the machine gives a C host on all cores,
 * the reference of the packages' threads=0. */
#include <pthread.h>
#include <stdatomic.h>

struct host_job {
    const double *h, *k, *r;
    double *out;
    long n;
    atomic_long next;
};

static void *host_run_blocks(void *argument)
{
    struct host_job *job = argument;
    const long block = 4096;
    for (;;) {
        const long begin = atomic_fetch_add_explicit(&job->next, block, memory_order_relaxed);
        if (begin >= job->n) {
            return NULL;
        }
        const long end = begin + block < job->n ? begin + block : job->n;
        host_bivnor_loop(job->h + begin, job->k + begin, job->r + begin, job->out + begin, end - begin);
    }
}

HOST_LOOP_API int host_bivnor_threads(const double *h, const double *k, const double *r,
                                      double *out, long n, int threads)
{
    enum { most = 256 };
    pthread_t ids[most];
    int running[most];
    if (threads < 1 || threads > most) {
        return -1;
    }
    struct host_job job = {h, k, r, out, n, 0};
    /* threads - 1 more threads, and this one: it also covers a thread that
     * could not start. */
    for (int t = 1; t < threads; ++t) {
        running[t] = pthread_create(&ids[t], NULL, host_run_blocks, &job) == 0;
    }
    host_run_blocks(&job);
    for (int t = 1; t < threads; ++t) {
        if (running[t]) {
            pthread_join(ids[t], NULL);
        }
    }
    return 0;
}
