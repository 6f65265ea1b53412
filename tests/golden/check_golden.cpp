// Checks a golden file (write_golden.cpp) against the functions this
// program is linked with: a build's cores, both families.  Prints
// "checked N cases: D differ" (D counts unreadable lines too) and fails
// unless D is 0.
// usage: check_golden [--exact-nan] FILE
#include <cstdio>
#include <cstring>

#include "golden_functions.h"

int main(int argc, char** argv)
{
    const bool exact_nan = argc == 3 && std::strcmp(argv[1], "--exact-nan") == 0;
    if (argc != 2 && !exact_nan) {
        std::fprintf(stderr, "usage: check_golden [--exact-nan] FILE\n");
        return 2;
    }
    long cases = 0;
    const long problems = qv_check_golden(argv[argc - 1], qvgolden::functions, exact_nan, &cases);
    if (problems < 0) {
        return 2;
    }
    std::printf("checked %ld cases: %ld differ\n", cases, problems);
    return problems == 0 && cases > 0 ? 0 : 1;
}
