/*
 * The reader of the project's case files, in C so that every C and C++
 * host shares it.  A case file (the shared table of reference values, the
 * golden files of both families) is in the evaluator's check format: one
 * call a line, its arguments as bit patterns (bits: and 16 hex digits; a
 * decimal integer for alnorm's selector), then the bits of its result.
 *   bivnor bits:H bits:K bits:R 0xRESULT
 *   alnorm bits:X UPPER 0xRESULT
 *   bvn_rect bits:A1 bits:B1 bits:A2 bits:B2 bits:RHO 0xRESULT
 * Blank lines and lines starting with # are skipped; the last such comment
 * before a case is its label (the shared table says there, with the
 * arguments in decimal, why the case is there).
 *
 * qv_read_cases hands every case to a visitor.  qv_check_golden makes each
 * case's call through a table of functions and compares the bits; a NaN
 * result matches any NaN (a NaN's sign and payload are the processor's:
 * x86 makes its default NaN negative, ARM positive) unless exact_nan is
 * set.  Both print unreadable lines (and the check the first differences)
 * to stderr and return their number, or -1 when the file cannot be opened.
 */
#ifndef QUORVANTA_TESTS_GOLDEN_READER_H
#define QUORVANTA_TESTS_GOLDEN_READER_H

#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define QV_MOST_ARGUMENTS 5

typedef struct qv_case_line {
    char function[24];
    int count;                             /* arguments read */
    double arguments[QV_MOST_ARGUMENTS];   /* a bits: word as its double, an integer as itself */
    uint64_t expected;
    const char *label;                     /* the comment before the case, or "" */
    const char *text;                      /* the whole line */
    long line;
} qv_case_line;

static double qv_golden_from_bits(uint64_t bits)
{
    double x;
    memcpy(&x, &bits, sizeof x);
    return x;
}

static int qv_golden_is_nan(uint64_t bits) { return (bits & 0x7FFFFFFFFFFFFFFFull) > 0x7FF0000000000000ull; }

/* Exactly 16 hex digits. */
static int qv_golden_hex(const char *word, size_t length, uint64_t *bits)
{
    uint64_t value = 0;
    if (length != 16) {
        return 0;
    }
    for (size_t i = 0; i < 16; ++i) {
        const char d = word[i];
        const int digit = d >= '0' && d <= '9' ? d - '0' : d >= 'A' && d <= 'F' ? d - 'A' + 10
                        : d >= 'a' && d <= 'f' ? d - 'a' + 10 : -1;
        if (digit < 0) {
            return 0;
        }
        value = value << 4 | (uint64_t)digit;
    }
    *bits = value;
    return 1;
}

/* One case line into *c; 0 when it is not one. */
static int qv_golden_parse(char *text, qv_case_line *c)
{
    const char *words[QV_MOST_ARGUMENTS + 2];
    size_t lengths[QV_MOST_ARGUMENTS + 2];
    int count = 0;
    char *p = text;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
            ++p;
        }
        if (*p == '\0') {
            break;
        }
        if (count == QV_MOST_ARGUMENTS + 2) {
            return 0;
        }
        words[count] = p;
        while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') {
            ++p;
        }
        lengths[count] = (size_t)(p - words[count]);
        ++count;
    }
    if (count < 2 || lengths[0] >= sizeof c->function || lengths[count - 1] != 18 ||
        strncmp(words[count - 1], "0x", 2) != 0 || !qv_golden_hex(words[count - 1] + 2, 16, &c->expected)) {
        return 0;
    }
    memcpy(c->function, words[0], lengths[0]);
    c->function[lengths[0]] = '\0';
    c->count = count - 2;
    for (int i = 0; i < c->count; ++i) {
        const char *word = words[i + 1];
        uint64_t bits;
        if (lengths[i + 1] > 5 && strncmp(word, "bits:", 5) == 0) {
            if (!qv_golden_hex(word + 5, lengths[i + 1] - 5, &bits)) {
                return 0;
            }
            c->arguments[i] = qv_golden_from_bits(bits);
        } else {
            char number[24];
            char *end;
            long long value;
            if (lengths[i + 1] >= sizeof number) {
                return 0;
            }
            memcpy(number, word, lengths[i + 1]);
            number[lengths[i + 1]] = '\0';
            value = strtoll(number, &end, 10);
            if (*end != '\0' || end == number || value < INT32_MIN || value > INT32_MAX) {
                return 0;
            }
            c->arguments[i] = (double)value;
        }
    }
    return 1;
}

static long qv_read_cases(const char *path, void (*visit)(void *context, const qv_case_line *c), void *context)
{
    FILE *in = fopen(path, "r");
    char line[512], text[512], label[512] = "";
    long problems = 0, number = 0;
    if (in == NULL) {
        perror(path);
        return -1;
    }
    while (fgets(line, sizeof line, in) != NULL) {
        qv_case_line c;
        ++number;
        if (line[0] == '#') {
            size_t length = strcspn(line, "\r\n");
            const char *start = line + 1;
            line[length] = '\0';
            while (*start == ' ') {
                ++start;
            }
            memmove(label, start, strlen(start) + 1);
            continue;
        }
        if (line[strspn(line, " \t\r\n")] == '\0') {
            continue;
        }
        memcpy(text, line, sizeof text);
        if (!qv_golden_parse(line, &c)) {
            if (problems++ < 5) {
                fprintf(stderr, "%s:%ld: not a case: %s", path, number, text);
            }
            continue;
        }
        c.label = label;
        c.text = text;
        c.line = number;
        visit(context, &c);
    }
    fclose(in);
    return problems;
}

typedef struct qv_golden_function {
    const char *name;
    int arity;
    double (*call)(const double *arguments);
} qv_golden_function;

typedef struct qv_golden_check {
    const char *path;
    const qv_golden_function *functions; /* ends with a null name */
    int exact_nan;
    long cases, problems;
} qv_golden_check;

static void qv_golden_check_case(void *context, const qv_case_line *c)
{
    qv_golden_check *check = (qv_golden_check *)context;
    const qv_golden_function *f = check->functions;
    uint64_t got;
    double result;
    while (f->name != NULL && strcmp(f->name, c->function) != 0) {
        ++f;
    }
    if (f->name == NULL || f->arity != c->count) {
        if (check->problems++ < 5) {
            fprintf(stderr, "%s:%ld: not a call of this checker: %s", check->path, c->line, c->text);
        }
        return;
    }
    ++check->cases;
    result = f->call(c->arguments);
    memcpy(&got, &result, sizeof got);
    if (got != c->expected && (check->exact_nan || !qv_golden_is_nan(got) || !qv_golden_is_nan(c->expected))) {
        if (check->problems++ < 5) {
            fprintf(stderr, "%s:%ld: got 0x%016" PRIX64 " (%s): %s", check->path, c->line, got, c->label, c->text);
        }
    }
}

static long qv_check_golden(const char *path, const qv_golden_function *functions, int exact_nan, long *cases)
{
    qv_golden_check check;
    long unreadable;
    check.path = path;
    check.functions = functions;
    check.exact_nan = exact_nan;
    check.cases = 0;
    check.problems = 0;
    unreadable = qv_read_cases(path, qv_golden_check_case, &check);
    *cases = check.cases;
    return unreadable < 0 ? -1 : unreadable + check.problems;
}

#endif
