// find_hard_cases: searches for arguments of exp and atan whose exact
// results lie closest to a midpoint between two doubles, the cases that are
// hardest to round correctly, and prints the closest ones as the table
// tests/cases/hard_math_cases.inc.  Needs MPFR.
//
// usage: find_hard_cases [SAMPLES_PER_FUNCTION [KEEP]]
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "cases/case_generator.h"

namespace {

// A smaller distance is a harder case; every sort below puts the smallest first.
struct Candidate {
    double distance;  // from the nearest midpoint, in units in the last place
    double x;
};

// Distance of f(x) from the nearest midpoint, in units in the last place
// of the result.
double midpoint_distance(bool is_exp, double x, mpfr_t y, mpfr_t scratch)
{
    // Exact, since the caller gives both variables 256 bits. scratch holds the argument here and
    // the fraction later, so y must be computed before it is reused.
    mpfr_set_d(scratch, x, MPFR_RNDN);
    if (is_exp) {
        mpfr_exp(y, scratch, MPFR_RNDN);
    } else {
        mpfr_atan(y, scratch, MPFR_RNDN);
    }
    // MPFR keeps the significand in [0.5, 1), hence the 53 in the scaling below: y = 1 has
    // exponent 1 and is multiplied by 2^52.
    const long exponent = mpfr_get_exp(y);  // y = 0.1xxx * 2^exponent
    mpfr_abs(y, y, MPFR_RNDN);
    mpfr_mul_2si(y, y, 53 - exponent, MPFR_RNDN);  // significand as 2^52 <= y < 2^53
    // After the scaling the integer part is a 53-bit significand and the fraction is what rounding
    // must decide. A midpoint has fraction 0.5, so a fraction of 0.499 gives a distance of 0.001;
    // the result lies between 0 and 0.5.
    mpfr_frac(scratch, y, MPFR_RNDN);
    mpfr_sub_d(scratch, scratch, 0.5, MPFR_RNDN);
    return std::fabs(mpfr_get_d(scratch, MPFR_RNDN));
}

// Each thread collects candidates in a list of its own and merges it into the shared one at its
// end. The result is sorted by distance and holds at most keep entries, fewer if there are fewer
// samples.
std::vector<Candidate> search(bool is_exp, long samples, std::size_t keep)
{
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    std::vector<Candidate> best;
    std::mutex lock;
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            mpfr_t y, scratch;
            mpfr_init2(y, 256);
            mpfr_init2(scratch, 256);
            // The seed differs by thread and by function, so that threads do not repeat each
            // other's arguments.
            qv_generator state{0xC0FFEE + t * 7919 + (is_exp ? 0 : 1000003)};
            std::vector<Candidate> mine;
            for (long i = t; i < samples; i += threads) {
                double x;
                if (is_exp) {
                    // Within -745 to 709 the result is neither zero nor infinite as a double.
                    x = i % 2 == 0 ? qv_uniform(&state, -87.0, 0.0) : qv_uniform(&state, -745.0, 709.0);
                } else {
                    // The remainder 0 to 79 less 26 gives powers from 2^-26 to 2^53, so odd
                    // indexes cover both tiny arguments and large ones, where atan nears pi/2.
                    x = i % 2 == 0 ? qv_uniform(&state, -1.0, 1.0)
                                   : std::ldexp(qv_uniform(&state, -1.0, 1.0), static_cast<int>(qv_next(&state) % 80) - 26);
                }
                mine.push_back({midpoint_distance(is_exp, x, y, scratch), x});
                // Trimming only now and then spreads the cost of the sort: with keep 200 the list
                // grows to 801 entries before it is cut to 200. Nothing needed is lost, as each
                // dropped entry has keep others at least as close.
                if (mine.size() > 4 * keep) {
                    std::partial_sort(mine.begin(), mine.begin() + static_cast<long>(keep), mine.end(),
                                      [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
                    mine.resize(keep);
                }
            }
            mpfr_clear(y);
            mpfr_clear(scratch);
            // Taken once per thread, after all the computing, so threads hardly wait for each
            // other.
            const std::lock_guard<std::mutex> guard(lock);
            best.insert(best.end(), mine.begin(), mine.end());
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    std::sort(best.begin(), best.end(), [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
    // The merged list may hold up to 4 * keep entries from each thread.
    if (best.size() > keep) {
        best.resize(keep);
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    const long samples = argc > 1 ? std::atol(argv[1]) : 20000000;
    const std::size_t keep = argc > 2 ? static_cast<std::size_t>(std::atol(argv[2])) : 200;
    std::printf("/* Arguments whose exp or atan lies closest to a midpoint between two\n"
                "   doubles, with that distance in units in the last place.  Found by\n"
                "   utils/find_hard_cases among %ld random arguments per function. */\n",
                samples);
    // A file that includes the table may define just one of the two macros; the other then expands
    // to nothing. The UNDEFINED_HERE marker records that the table made the definition itself.
    std::printf("#ifndef QV_HARD_EXP\n#define QV_HARD_EXP(x)\n#define QV_HARD_EXP_UNDEFINED_HERE\n#endif\n");
    std::printf("#ifndef QV_HARD_ATAN\n#define QV_HARD_ATAN(x)\n#define QV_HARD_ATAN_UNDEFINED_HERE\n#endif\n");
    for (const Candidate& c : search(true, samples, keep)) {
        // %a writes the argument in hexadecimal, so the table reproduces the double exactly.
        std::printf("QV_HARD_EXP(%a) /* %.3g */\n", c.x, c.distance);
    }
    for (const Candidate& c : search(false, samples, keep)) {
        std::printf("QV_HARD_ATAN(%a) /* %.3g */\n", c.x, c.distance);
    }
    // Removes only what the table defined, leaving the including file's own macros in place.
    std::printf("#ifdef QV_HARD_EXP_UNDEFINED_HERE\n#undef QV_HARD_EXP\n#undef QV_HARD_EXP_UNDEFINED_HERE\n#endif\n");
    std::printf("#ifdef QV_HARD_ATAN_UNDEFINED_HERE\n#undef QV_HARD_ATAN\n#undef QV_HARD_ATAN_UNDEFINED_HERE\n#endif\n");
    return 0;
}
