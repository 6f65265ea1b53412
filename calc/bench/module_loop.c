/* The module's own call over cases read from standard input (h k r per
 * line), for the Calc benchmark: prints the best time per call, in
 * nanoseconds, of `rounds` passes. */
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "quorvanta.h"

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

int main(int argc, char** argv)
{
    int rounds = argc > 1 ? atoi(argv[1]) : 5;
    size_t size = 0, capacity = 1024;
    double* cases = malloc(3 * capacity * sizeof *cases);
    double h, k, r;
    while (cases && scanf("%lf %lf %lf", &h, &k, &r) == 3) {
        if (size == capacity) {
            capacity *= 2;
            double* grown = realloc(cases, 3 * capacity * sizeof *cases);
            if (!grown) {
                free(cases);
                return 1;
            }
            cases = grown;
        }
        cases[3 * size] = h;
        cases[3 * size + 1] = k;
        cases[3 * size + 2] = r;
        ++size;
    }
    if (!cases || size == 0) {
        return 1;
    }
    volatile double sink = 0.0;
    double best = 1e300;
    for (int round = 0; round < rounds; ++round) {
        const double start = now();
        double sum = 0.0;
        for (size_t i = 0; i < size; ++i) {
            sum += bivnor(cases[3 * i], cases[3 * i + 1], cases[3 * i + 2]);
        }
        const double elapsed = now() - start;
        sink = sum;
        if (elapsed < best) {
            best = elapsed;
        }
    }
    (void)sink;
    printf("%.3f\n", 1e9 * best / (double)size);
    free(cases);
    return 0;
}
