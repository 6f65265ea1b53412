/* The module's own call in a C loop over cases read from a file, timed
 * once after a warm-up pass: the same-run reference of benchmarks whose
 * host cannot load the module itself (bench/js_bench.mjs runs it between
 * its own rounds).
 *
 *   native_loop FILE N   FILE holds N values of h, then N of k, then N of r
 *                        (native-endian doubles); prints ns per call */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include <quorvanta.h>

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: native_loop FILE N\n");
        return 2;
    }
    char *end;
    const long n = strtol(argv[2], &end, 10);
    if (*end != '\0' || n <= 0) {
        fprintf(stderr, "native_loop: bad count '%s'\n", argv[2]);
        return 2;
    }
    double *cases = malloc(3 * (size_t)n * sizeof *cases);
    double *out = malloc((size_t)n * sizeof *out);
    FILE *file = fopen(argv[1], "rb");
    if (cases == NULL || out == NULL || file == NULL
        || fread(cases, sizeof *cases, 3 * (size_t)n, file) != 3 * (size_t)n) {
        fprintf(stderr, "native_loop: cannot read %ld cases from '%s'\n", n, argv[1]);
        return 2;
    }
    fclose(file);
    const double *h = cases, *k = cases + n, *r = cases + 2 * n;
    struct timespec start, stop;
    for (int pass = 0; pass < 2; ++pass) {
        clock_gettime(CLOCK_MONOTONIC, &start);
        for (long i = 0; i < n; ++i) {
            out[i] = bivnor(h[i], k[i], r[i]);
        }
        clock_gettime(CLOCK_MONOTONIC, &stop);
    }
    const double ns = (double)(stop.tv_sec - start.tv_sec) * 1e9 + (double)(stop.tv_nsec - start.tv_nsec);
    double sum = 0;
    for (long i = 0; i < n; ++i) {
        sum += out[i];
    }
    printf("%.3f %.17g\n", ns / (double)n, sum);
    free(cases);
    free(out);
    return 0;
}
