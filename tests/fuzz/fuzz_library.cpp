// libFuzzer target: raw bytes become whole bit patterns for (x, upper),
// (h, k, r) and a math argument, so that NaN payloads, subnormals,
// infinities and every selector are reached.  It asserts what the library
// promises for every input:
//   - alnorm is never NaN and lies in [0, 1]; for upper 0 or 1 and a non-NaN
//     x, alnorm(-x, upper) is alnorm(x, 1 - upper) to the bit; any other
//     selector gives the upper tail of |x| up to 5 and 0 beyond;
//   - bivnor is exactly -1.0 when and only when 1 - r*r < 0, NaN only for a
//     NaN correlation or a NaN or overflowing abscissa on the general path,
//     and otherwise lies in [0, 1];
//   - fastbivnor stores and returns bivnor's bits, with its result cell
//     aliasing an input;
//   - the batch entries, with every lane width this machine runs, give
//     bivnor's and alnorm's bits for the case in a block beside ordinary
//     ones;
//   - the library's own exp and atan equal MPFR's correctly rounded ones;
//   - the accurate family's Phi, Q, log Phi, phi and log equal MPFR's
//     correctly rounded values, on the raw argument and on one moved into
//     [-40, 40]; Phi(x) and Q(-x) are the same bits;
//   - its bivariate Phi2(h, k; r) (r moved into [-1, 1] when it is not
//     there) is NaN exactly for a NaN argument, lies in [0, 1] and within
//     the Frechet bounds min(Phi(h), Phi(k)), Phi(h) + Phi(k) - 1 up to a
//     unit, is symmetric in h and k to the bit and is the upper orthant
//     at (-h, -k) to the bit; its logarithm is at most 0 and NaN only
//     where Phi2 is.
// Inputs that run a T series for 1.6e8 iterations are legitimate; run with
// a generous -timeout (utils/fuzz does).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "accurate_reference.h"
#include "core.h"
#include "mpfr_reference.h"
#include "portable_math.h"
#include "quorvanta_batch.h"

namespace {

std::uint64_t bits_of(double x)
{
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

void require(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

// Where the library may return NaN: a NaN correlation, or on the general
// path a NaN limit or an abscissa (limit, or limit times slope after the
// reflection) whose square overflows.
bool nan_allowed(double h, double k, double r)
{
    if (std::isnan(r)) {
        return true;
    }
    if (r == 0.0 || std::fabs(r) >= 1.0) {
        return false;
    }
    const double huge = 1.3407807929942597e154;
    if (std::isnan(h) || std::isnan(k) || std::fabs(h) >= huge || std::fabs(k) >= huge) {
        return true;
    }
    // A term runs for a non-zero limit; with a slope beyond 1 its abscissa
    // becomes limit times slope.
    const double s = std::sqrt(1.0 - r * r);
    auto overflows = [&](double limit, double other) {
        if (limit == 0.0) {
            return false;
        }
        const double slope = ((other / limit) - r) / s;
        if (!(std::fabs(slope) > 1.0)) {
            return false;
        }
        return !(std::fabs(limit * slope) < huge);
    };
    return overflows(h, k) || overflows(k, h);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 44) {
        return -1;  // not a whole input; keep it out of the corpus
    }
    double x, h, k, r, m;
    std::int32_t upper;
    std::memcpy(&x, data, 8);
    std::memcpy(&upper, data + 8, 4);
    std::memcpy(&h, data + 12, 8);
    std::memcpy(&k, data + 20, 8);
    std::memcpy(&r, data + 28, 8);
    std::memcpy(&m, data + 36, 8);

    // Normal tail.
    const double tail = alnorm(x, upper);
    require(tail >= 0.0 && tail <= 1.0);
    if (!std::isnan(x)) {
        if (upper == 0 || upper == 1) {
            require(bits_of(alnorm(-x, upper)) == bits_of(alnorm(x, 1 - upper)));
        } else {
            const double z = std::fabs(x);
            require(bits_of(tail) == bits_of(z <= 5.0 ? alnorm(z, 1) : 0.0));
        }
    } else {
        require(bits_of(tail) == bits_of(upper == 0 ? 1.0 : 0.0));
    }

    // Bivariate probability.
    const double p = bivnor(h, k, r);
    const bool out_of_range = 1.0 - r * r < 0.0;
    require((bits_of(p) == bits_of(-1.0)) == out_of_range);
    if (std::isnan(p)) {
        require(nan_allowed(h, k, r));
    } else if (!out_of_range) {
        require(p >= 0.0 && p <= 1.0);
    }

    // The batch entries: the case second of three (one block of two lanes
    // holds it with an ordinary case, the other the case with its limits
    // exchanged), and with four lanes.
    {
        const double hs[3] = {0.5, h, k}, ks[3] = {-1.0, k, h}, rs[3] = {0.3, r, r};
        const double xs[3] = {1.5, x, -x};
        const std::int32_t us[3] = {1, upper, upper};
        for (const int lanes : {2, quorvanta_batch_widest_lanes()}) {
            double out[3], tails[3];
            quorvanta_bivnor_batch(lanes, 3, hs, 8, ks, 8, rs, 8, out, 8);
            quorvanta_alnorm_batch(lanes, 3, xs, 8, us, 4, tails, 8);
            for (int i = 0; i < 3; ++i) {
                require(bits_of(out[i]) == bits_of(bivnor(hs[i], ks[i], rs[i])));
                require(bits_of(tails[i]) == bits_of(alnorm(xs[i], us[i])));
            }
        }
    }

    // By-reference entry, with the result cell aliasing the h cell: one
    // call checks the returned value, the store and that the inputs were read
    // first (inputs that run a long T series make every call count).
    double cells[3] = {h, k, r};
    require(bits_of(fastbivnor(&cells[0], &cells[1], &cells[2], &cells[0])) == bits_of(p));
    require(bits_of(cells[0]) == bits_of(p) && bits_of(cells[1]) == bits_of(k) && bits_of(cells[2]) == bits_of(r));

    // The library's own exp and atan, on the raw argument and on one moved
    // into the ranges the library uses.
    static qvtest::MpfrReference reference;
    const double arguments[] = {m, std::fmod(m, 90.0), std::fmod(m, 2.0)};
    for (double argument : arguments) {
        const double e = quorvanta::portable::exp(argument);
        const double e_expected = reference(qvtest::Function::exp, argument);
        require(std::isnan(e_expected) ? std::isnan(e) : bits_of(e) == bits_of(e_expected));
        const double a = quorvanta::portable::atan(argument);
        const double a_expected = reference(qvtest::Function::atan, argument);
        require(std::isnan(a_expected) ? std::isnan(a) : bits_of(a) == bits_of(a_expected));
    }

    // The accurate family.
    const double accurate_arguments[] = {x, std::fmod(m, 40.0)};
    for (double argument : accurate_arguments) {
        for (qvtest::Accurate f : {qvtest::Accurate::cdf, qvtest::Accurate::sf, qvtest::Accurate::logcdf,
                                   qvtest::Accurate::pdf, qvtest::Accurate::log}) {
            const double got = qvtest::ours(f, argument);
            const double expected = qvtest::reference(f, argument);
            require(std::isnan(expected) ? std::isnan(got) : bits_of(got) == bits_of(expected));
        }
        const double cdf = quorvanta_norm_cdf(argument);
        require(std::isnan(argument) || bits_of(cdf) == bits_of(quorvanta_norm_sf(-argument)));
    }

    // The accurate family's bivariate normal distribution.
    const double rho = std::fabs(r) <= 1.0 || std::isnan(r) ? r : std::fmod(r, 1.0);
    const double p2 = quorvanta_bvn_cdf(h, k, rho);
    if (std::isnan(h) || std::isnan(k) || std::isnan(rho)) {
        require(std::isnan(p2));
    } else {
        require(p2 >= 0.0 && p2 <= 1.0);
        const double ph = quorvanta_norm_cdf(h), pk = quorvanta_norm_cdf(k);
        const double unit = std::ldexp(1.0, std::ilogb(std::fmax(p2, 0x1p-1022)) - 52);
        require(p2 <= std::fmin(ph, pk) + unit);
        // The lower bound from rounded Phi and Q errs by up to a unit of
        // the larger of them.
        const double first = h < k ? ph : pk, second = h < k ? quorvanta_norm_sf(k) : quorvanta_norm_sf(h);
        const double slack = std::ldexp(1.0, std::ilogb(std::fmax(first, std::fmax(second, 0x1p-1022))) - 52);
        require(p2 >= first - second - 2.0 * unit - slack);
        require(bits_of(quorvanta_bvn_cdf(k, h, rho)) == bits_of(p2));
        require(bits_of(quorvanta_bvn_sf(-h, -k, rho)) == bits_of(p2));
        const double log_p2 = quorvanta_bvn_logcdf(h, k, rho);
        require(!std::isnan(log_p2) && log_p2 <= 0.0);
    }
    return 0;
}
