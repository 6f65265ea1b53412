/*
 * A Windows host for Quorvanta.dll: loads it with LoadLibrary, binds every
 * export by name and by ordinal, and checks the module as a host sees it.
 *
 *   host.exe DLL TABLE           run every check (the shared table of
 *                                reference values by name and by ordinal,
 *                                threads, x87 precision, the environment),
 *                                print a summary
 *   host.exe DLL golden FILE [thread]
 *                                check the golden file of the Linux build
 *                                (alnorm and bivnor bits of the shared table
 *                                and generated cases), from the main thread
 *                                or a created thread
 */
#include <windows.h>
#include <float.h>
#include <inttypes.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <xmmintrin.h>

#include "../../cases/case_generator.h"
#include "../../golden/golden_reader.h"

/* Exercises the DLL as a client process would and turns the outcome into an exit code. Table mode
   loads and unloads the module twice, resolves its entry points two ways and compares their
   results bit for bit with the shared table. The second load also fills the global case arrays,
   which worker threads then replay under several x87 precisions, before the rounding-mode checks
   reuse them. Golden mode hands a file to the reader, which calls the module through small
   adapters. The global function pointers must be filled before either the case replay or the
   golden check runs, and used only while the module stays loaded. */
typedef double (*alnorm_fn)(double, int32_t);
typedef double (*bivnor_fn)(double, double, double);
typedef double (*fastbivnor_fn)(const double *, const double *, const double *, double *);

/* One complete binding of the module. Filling two of these by different routes lets main compare
   the addresses pairwise. */
typedef struct {
    alnorm_fn alnorm;
    bivnor_fn bivnor;
    fastbivnor_fn fastbivnor;
} api;

/* Both counters are plain ints changed only through CHECK, which runs on the main thread. Workers
   report through their job structs instead, so no locking is needed here. */
static int failures;
static int checks;

/* Prints only the first 25 failures but counts them all, so one broken function cannot flood the
   output and the summary stays exact. The message arguments are evaluated only when a line is
   printed. */
#define CHECK(condition, ...)                                                                      \
    do {                                                                                           \
        ++checks;                                                                                  \
        if (!(condition)) {                                                                        \
            if (++failures <= 25) {                                                                \
                printf("FAIL: ");                                                                  \
                printf(__VA_ARGS__);                                                               \
                printf("\n");                                                                      \
            }                                                                                      \
        }                                                                                          \
    } while (0)

/* Comparing bits instead of values tells -0.0 from 0.0 and lets two NaNs with the same payload
   count as equal. */
static uint64_t bits_of(double value)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

/* 0x7FF8000000000000 in the table means any NaN. */
static int same_bits(double actual, uint64_t expected)
{
    return expected == 0x7FF8000000000000ull ? isnan(actual) : bits_of(actual) == expected;
}

/* A missing export leaves a null pointer here; main tests for that before the table checks call
   anything. The cast through void (*)(void) is the usual way to convert between unrelated function
   pointer types without a compiler warning. */
static void bind_by_name(HMODULE module, api *out)
{
    out->alnorm = (alnorm_fn)(void (*)(void))GetProcAddress(module, "alnorm");
    out->bivnor = (bivnor_fn)(void (*)(void))GetProcAddress(module, "bivnor");
    out->fastbivnor = (fastbivnor_fn)(void (*)(void))GetProcAddress(module, "fastbivnor");
}

static void bind_by_ordinal(HMODULE module, api *out)
{
    /* MAKEINTRESOURCEA puts the number where the name pointer would go, and GetProcAddress reads
       such a small value as an ordinal. The ordinals 1, 2 and 3 are thus part of what clients may
       depend on. */
    out->alnorm = (alnorm_fn)(void (*)(void))GetProcAddress(module, MAKEINTRESOURCEA(1));
    out->bivnor = (bivnor_fn)(void (*)(void))GetProcAddress(module, MAKEINTRESOURCEA(2));
    out->fastbivnor = (fastbivnor_fn)(void (*)(void))GetProcAddress(module, MAKEINTRESOURCEA(3));
}

typedef struct {
    const api *f;
    const char *how;
    int cases;
} table_check;

/* Callback for the table reader. The context carries the binding under test, so the same code
   serves both routes. */
static void check_table_case(void *context, const qv_case_line *c)
{
    table_check *t = (table_check *)context;
    const api *f = t->f;
    const double *a = c->arguments;
    ++t->cases;
    if (strcmp(c->function, "alnorm") == 0 && c->count == 2) {
        /* The table reader delivers every argument as a double, so the integer selector is
           converted back here. */
        const double value = f->alnorm(a[0], (int32_t)a[1]);
        CHECK(same_bits(value, c->expected), "%s: line %ld, got %a: %s", t->how, c->line, value, c->label);
    } else if (strcmp(c->function, "bivnor") == 0 && c->count == 3) {
        double out = 0.0;
        const double returned = f->fastbivnor(&a[0], &a[1], &a[2], &out);
        const double value = f->bivnor(a[0], a[1], a[2]);
        CHECK(same_bits(value, c->expected), "%s: line %ld, got %a: %s", t->how, c->line, value, c->label);
        CHECK(same_bits(returned, c->expected) && same_bits(out, c->expected), "%s: line %ld, fastbivnor: %s",
              t->how, c->line, c->label);
    } else {
        /* A row with an unknown name or the wrong argument count fails rather than being skipped,
           so a misspelt row cannot go unnoticed. */
        CHECK(0, "%s: line %ld is not a call of the module", t->how, c->line);
    }
}

static void check_reference_values(const char *table, const api *f, const char *how)
{
    table_check t = {f, how, 0};
    CHECK(qv_read_cases(table, check_table_case, &t) == 0, "%s: %s could not be read", how, table);
    /* Guards against a table that reads without error but is nearly empty, which would otherwise
       pass with hardly any calls made. */
    CHECK(t.cases > 100, "%s: %s holds only %d cases", how, table, t.cases);
}

/* ---- unseen cases, threads and x87 precision ------------------------------ */

#define CASE_COUNT 40000

/* Written by the main thread before any worker starts and only read afterwards, so the threads
   share these arrays without locks. */
static qv_case cases[CASE_COUNT];
static uint64_t expected_tail[CASE_COUNT];
static uint64_t expected_orthant[CASE_COUNT];
static api bound;

static void generate_cases(void)
{
    qv_generator generator = {QV_GENERATOR_SEED};
    for (int i = 0; i < CASE_COUNT; ++i) {
        cases[i] = qv_next_case(&generator);
    }
}

/* Number of cases whose bits differ from the main thread's. */
static long count_differences(int start)
{
    long differences = 0;
    for (int n = 0; n < CASE_COUNT; ++n) {
        /* Wraps around so that each case is visited once whatever the start: with start 37545, n =
           2455 gives 40000 % 40000 = 0. The start must not be negative, or the index would be too. */
        const int i = (n + start) % CASE_COUNT;
        const qv_case *c = &cases[i];
        double out = 0.0;
        if (bits_of(bound.alnorm(c->h, c->upper)) != expected_tail[i] ||
            bits_of(bound.bivnor(c->h, c->k, c->r)) != expected_orthant[i] ||
            bits_of(bound.fastbivnor(&c->h, &c->k, &c->r, &out)) != expected_orthant[i] ||
            bits_of(out) != expected_orthant[i]) {
            /* A case counts once even when several of its four results differ. */
            ++differences;
        }
    }
    return differences;
}

static unsigned short x87_control(void)
{
    unsigned short word;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}

static void set_x87_control(unsigned short word) { __asm__ volatile("fldcw %0" : : "m"(word)); }

/* x87 precision-control field: 24, 53 or 64 bits. */
static unsigned short with_precision(unsigned short word, int bits)
{
    /* Replaces only bits 8 and 9 and keeps the rest: 0x037F with 53 bits becomes 0x027F. Any width
       other than 24 or 53 selects 64. */
    const unsigned short field = bits == 24 ? 0x000 : bits == 53 ? 0x200 : 0x300;
    return (unsigned short)((word & ~0x300) | field);
}

typedef struct {
    int start;
    int precision; /* 0: leave the thread's x87 state alone */
    long differences;
} thread_job;

static DWORD WINAPI run_job(LPVOID argument)
{
    thread_job *job = (thread_job *)argument;
    if (job->precision != 0) {
        /* The x87 control word belongs to the thread, so it has to be set here and not by the
           creator. It is not put back because the thread ends after this job. */
        set_x87_control(with_precision(x87_control(), job->precision));
    }
    job->differences = count_differences(job->start);
    return 0;
}

static void check_threads_and_precision(void)
{
    /* The order matters: cases first, then the main thread's expected bits, then the workers that
       compare against them. The later environment check also relies on the cases generated here. */
    generate_cases();
    for (int i = 0; i < CASE_COUNT; ++i) {
        expected_tail[i] = bits_of(bound.alnorm(cases[i].h, cases[i].upper));
        expected_orthant[i] = bits_of(bound.bivnor(cases[i].h, cases[i].k, cases[i].r));
    }

    /* 16 threads at once, each from its own starting point. */
    enum { THREADS = 16 };
    HANDLE handles[THREADS];
    thread_job jobs[THREADS];
    for (int t = 0; t < THREADS; ++t) {
        jobs[t].start = t * 2503;
        jobs[t].precision = 0;
        /* Starting at -1 makes a job that never ran fail the check for zero differences. */
        jobs[t].differences = -1;
        handles[t] = CreateThread(NULL, 0, run_job, &jobs[t], 0, NULL);
        CHECK(handles[t] != NULL, "CreateThread %d", t);
    }
    /* The jobs live on this stack frame and their results are read below, so every thread must
       finish first. */
    WaitForMultipleObjects(THREADS, handles, TRUE, INFINITE);
    for (int t = 0; t < THREADS; ++t) {
        CloseHandle(handles[t]);
        CHECK(jobs[t].differences == 0, "thread %d: %ld of %d cases differ from the main thread", t,
              jobs[t].differences, CASE_COUNT);
    }

    /* Every x87 precision, on the main thread and on a new thread. */
    const int precisions[] = {24, 53, 64};
    for (int p = 0; p < 3; ++p) {
        const unsigned short saved = x87_control();
        set_x87_control(with_precision(saved, precisions[p]));
        const long main_differences = count_differences(0);
        /* Restored before the check, so that only the module calls run at the altered precision. */
        set_x87_control(saved);
        CHECK(main_differences == 0, "x87 precision %d on the main thread: %ld cases differ",
              precisions[p], main_differences);

        thread_job job = {7, precisions[p], -1};
        HANDLE handle = CreateThread(NULL, 0, run_job, &job, 0, NULL);
        WaitForSingleObject(handle, INFINITE);
        CloseHandle(handle);
        CHECK(job.differences == 0, "x87 precision %d on a new thread: %ld cases differ",
              precisions[p], job.differences);
    }
}

/* ---- the host's floating-point environment -------------------------------- */

static void check_environment_unchanged(void)
{
    const unsigned int modes[] = {_RC_NEAR, _RC_DOWN, _RC_UP, _RC_CHOP};
    const char *names[] = {"nearest", "down", "up", "toward zero"};
    unsigned int original = 0;
    /* A mask of zero changes nothing and just reads the current control word. */
    _controlfp_s(&original, 0, 0);
    for (int m = 0; m < 4; ++m) {
        unsigned int current = 0;
        _controlfp_s(&current, modes[m], _MCW_RC);
        const unsigned int control_before = current;
        const unsigned short x87_before = x87_control();
        /* The mask drops the six sticky exception flags in the low bits, which ordinary arithmetic
           may raise, and keeps the control bits. */
        const unsigned int csr_before = _mm_getcsr() & 0xFFC0u;
        /* Results are discarded because directed rounding may change them; only the control state
           afterwards is of interest. */
        for (int i = 0; i < 2000; ++i) {
            double out;
            bound.alnorm(cases[i].h, cases[i].upper);
            bound.bivnor(cases[i].h, cases[i].k, cases[i].r);
            bound.fastbivnor(&cases[i].h, &cases[i].k, &cases[i].r, &out);
        }
        unsigned int control_after = 0;
        _controlfp_s(&control_after, 0, 0);
        CHECK(control_after == control_before, "rounding %s: control word %#x became %#x", names[m],
              control_before, control_after);
        CHECK(x87_control() == x87_before, "rounding %s: x87 control word changed", names[m]);
        CHECK((_mm_getcsr() & 0xFFC0u) == csr_before, "rounding %s: MXCSR control bits changed",
              names[m]);
    }
    unsigned int restored = 0;
    _controlfp_s(&restored, original, _MCW_RC);
}

/* ---- modes ------------------------------------------------------------------ */

typedef struct {
    const char *path;
    long cases;
    /* A negative value means the check could not be carried out, and main turns it into exit code
       2. */
    long problems;
} golden_job;

/* These adapters give both functions the single signature the golden table needs, unpacking the
   argument array. The counts in that table must match the elements read here. */
static double call_bivnor(const double *a) { return bound.bivnor(a[0], a[1], a[2]); }
static double call_alnorm(const double *a) { return bound.alnorm(a[0], (int32_t)a[1]); }

static DWORD WINAPI check_golden(LPVOID argument)
{
    static const qv_golden_function functions[] = {
        {"bivnor", 3, call_bivnor}, {"alnorm", 2, call_alnorm}, {NULL, 0, NULL}};
    golden_job *job = (golden_job *)argument;
    /* Has the thread entry signature but is also called directly, so both golden variants run
       identical code. */
    job->problems = qv_check_golden(job->path, functions, 0, &job->cases);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: host DLL TABLE | host DLL golden FILE [thread]\n");
        return 2;
    }
    const char *path = argv[1];

    if (argc >= 4 && strcmp(argv[2], "golden") == 0) {
        HMODULE module = LoadLibraryA(path);
        if (module == NULL) {
            fprintf(stderr, "cannot load %s (error %lu)\n", path, GetLastError());
            return 2;
        }
        bind_by_name(module, &bound);
        golden_job job = {argv[3], 0, 0};
        if (argc >= 5 && strcmp(argv[4], "thread") == 0) {
            HANDLE handle = CreateThread(NULL, 0, check_golden, &job, 0, NULL);
            /* The wait must come before the module is freed and the job is read, since the thread
               is executing module code and writing to the job. */
            WaitForSingleObject(handle, INFINITE);
            CloseHandle(handle);
        } else {
            check_golden(&job);
        }
        FreeLibrary(module);
        if (job.problems < 0) {
            return 2;
        }
        printf("checked %ld cases: %ld differ\n", job.cases, job.problems);
        /* Requiring at least one case keeps an empty golden file from passing. */
        return job.problems == 0 && job.cases > 0 ? 0 : 1;
    }

    /* Loading, binding by name and by ordinal, unloading, loading again. */
    for (int round = 0; round < 2; ++round) {
        /* GetModuleHandleA does not raise the reference count, so asking here cannot itself keep
           the module loaded and upset the unload check below. */
        CHECK(GetModuleHandleA("Quorvanta.dll") == NULL, "round %d: module loaded before LoadLibrary", round);
        HMODULE module = LoadLibraryA(path);
        if (module == NULL) {
            printf("FAIL: cannot load %s (error %lu)\n", path, GetLastError());
            return 1;
        }
        api by_name, by_ordinal;
        bind_by_name(module, &by_name);
        bind_by_ordinal(module, &by_ordinal);
        CHECK(by_name.alnorm != NULL && by_name.bivnor != NULL && by_name.fastbivnor != NULL,
              "an export is missing by name");
        CHECK(by_name.alnorm == by_ordinal.alnorm && by_name.bivnor == by_ordinal.bivnor &&
                  by_name.fastbivnor == by_ordinal.fastbivnor,
              "name and ordinal bind different addresses");
        CHECK(GetProcAddress(module, MAKEINTRESOURCEA(4)) == NULL, "ordinal 4 exists");
        CHECK(GetProcAddress(module, "tterm") == NULL, "an internal function is exported");
        if (by_name.alnorm == NULL || by_name.bivnor == NULL || by_name.fastbivnor == NULL) {
            /* The missing export has already been counted, so leaving the loop still ends in exit
               code 1 without calling a null pointer. */
            break;
        }
        check_reference_values(argv[2], &by_name, "by name");
        check_reference_values(argv[2], &by_ordinal, "by ordinal");
        if (round == 1) {
            /* The thread and environment checks run on the reloaded module. This copy is valid
               only until FreeLibrary below. */
            bound = by_name;
            check_threads_and_precision();
            check_environment_unchanged();
        }
        CHECK(FreeLibrary(module), "FreeLibrary");
        CHECK(GetModuleHandleA("Quorvanta.dll") == NULL, "round %d: module still loaded after FreeLibrary", round);
    }

    printf("windows host: %d checks, %d failures\n", checks, failures);
    return failures == 0 ? 0 : 1;
}
