/*
 * The reader of the golden file (write_golden.cpp), in C so that every C
 * and C++ host shares it: each line's call is made through the functions
 * given and its bits compared with the line's expected pattern.  A NaN
 * result matches any NaN (a NaN's sign and payload are the processor's:
 * x86 makes its default NaN negative, ARM positive) unless exact_nan is
 * set.  Prints the first differences and unreadable lines to stderr;
 * returns the number of differences plus unreadable lines (-1 when the
 * file cannot be opened) and sets *cases.
 */
#ifndef QUORVANTA_TESTS_GOLDEN_READER_H
#define QUORVANTA_TESTS_GOLDEN_READER_H

#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

static double qv_golden_from_bits(uint64_t bits)
{
    double x;
    memcpy(&x, &bits, sizeof x);
    return x;
}

static int qv_golden_is_nan(uint64_t bits) { return (bits & 0x7FFFFFFFFFFFFFFFull) > 0x7FF0000000000000ull; }

static long qv_check_golden(const char *path, double (*bivnor_call)(double, double, double),
                            double (*alnorm_call)(double, int32_t), int exact_nan, long *cases)
{
    FILE *in = fopen(path, "r");
    char line[512];
    long problems = 0, number = 0;
    *cases = 0;
    if (in == NULL) {
        perror(path);
        return -1;
    }
    while (fgets(line, sizeof line, in) != NULL) {
        uint64_t a = 0, b = 0, c = 0, expected = 0, got;
        int32_t upper = 0;
        double result;
        ++number;
        if (line[0] == '#' || line[0] == '\n' || line[0] == '\r') {
            continue;
        }
        if (sscanf(line, "bivnor bits:%" SCNx64 " bits:%" SCNx64 " bits:%" SCNx64 " 0x%" SCNx64, &a, &b, &c,
                   &expected) == 4) {
            result = bivnor_call(qv_golden_from_bits(a), qv_golden_from_bits(b), qv_golden_from_bits(c));
        } else if (sscanf(line, "alnorm bits:%" SCNx64 " %" SCNd32 " 0x%" SCNx64, &a, &upper, &expected) == 3) {
            result = alnorm_call(qv_golden_from_bits(a), upper);
        } else {
            if (problems++ < 5) {
                fprintf(stderr, "%s:%ld: not a golden line\n", path, number);
            }
            continue;
        }
        ++*cases;
        memcpy(&got, &result, sizeof got);
        if (got != expected && (exact_nan || !qv_golden_is_nan(got) || !qv_golden_is_nan(expected))) {
            if (problems++ < 5) {
                fprintf(stderr, "%s:%ld: got 0x%016" PRIX64 ": %s", path, number, got, line);
            }
        }
    }
    fclose(in);
    return problems;
}

#endif
