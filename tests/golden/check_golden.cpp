// Checks golden files (write_golden.cpp) against the functions this
// program is linked with: a build's cores, both families.  Prints
// "checked N cases: D differ" (D counts unreadable lines too) and fails
// unless D is 0.
// usage: check_golden [--exact-nan] FILE...
#include <cstdio>
#include <cstring>

#include "golden_functions.h"

int main(int argc, char** argv)
{
    int first = 1;
    const bool exact_nan = argc > 1 && std::strcmp(argv[1], "--exact-nan") == 0;
    first += exact_nan ? 1 : 0;
    if (first >= argc) {
        std::fprintf(stderr, "usage: check_golden [--exact-nan] FILE...\n");
        return 2;
    }
    long cases = 0, problems = 0;
    for (int i = first; i < argc; ++i) {
        long file_cases = 0;
        const long file_problems = qv_check_golden(argv[i], qvgolden::functions, exact_nan, &file_cases);
        if (file_problems < 0) {
            return 2;
        }
        cases += file_cases;
        problems += file_problems;
    }
    std::printf("checked %ld cases: %ld differ\n", cases, problems);
    return problems == 0 && cases > 0 ? 0 : 1;
}
