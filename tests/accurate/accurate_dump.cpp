// Prints the bit patterns of the accurate family over a fixed sequence of
// arguments that reaches every path (typical values, the tails, the
// underflow ends, the switch at 5, tiny and huge magnitudes, raw bit
// patterns), one argument a line: x, then Phi, Q, log Phi, phi and log|x|;
// then for one case in 50 a bivariate line: x, y, rho, then Phi2, log Phi2,
// phi2 and the rectangle (x, x + |y|/8] x (y, y + 1/16].
// Builds that must agree (x86-64 and -march=native, the cross builds under
// their emulators, Windows under wine) are compared through this output.
// usage: accurate_dump [COUNT]
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cases/case_generator.h"
#include "quorvanta_accurate.h"

namespace {

std::uint64_t bits_of(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double from_bits(std::uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Built from bit patterns, so the argument is the same on every platform
// whatever its arithmetic.
double argument(qv_generator* g, long i)
{
    const std::uint64_t random = qv_next(g);
    const std::uint64_t sign = (random & 1) << 63;
    const std::uint64_t fraction = (random >> 12) & 0x000FFFFFFFFFFFFFu;
    switch (i % 6) {
    case 0:  // [1, 8): exponents 0 to 2
        return from_bits(sign | (static_cast<std::uint64_t>(1023 + (random >> 1) % 3) << 52) | fraction);
    case 1:  // [1/1024, 1)
        return from_bits(sign | (static_cast<std::uint64_t>(1013 + (random >> 1) % 10) << 52) | fraction);
    case 2:  // [8, 64): the tails and the underflow ends
        return from_bits(sign | (static_cast<std::uint64_t>(1026 + (random >> 1) % 3) << 52) | fraction);
    case 3:  // [4.5, 5.5): both sides of the switch
        return (sign ? -1.0 : 1.0) * (4.5 + static_cast<double>(fraction) * 0x1p-52);
    case 4:  // every binade
        return from_bits(sign | (((random >> 1) % 2047) << 52) | fraction);
    default:  // raw bit patterns, NaNs and infinities included
        return from_bits(qv_next(g));
    }
}

// A limit of a bivariate case: typical, tails to 40, near zero, huge.
double bivariate_limit(qv_generator* g, long i)
{
    const std::uint64_t random = qv_next(g);
    const double unit = static_cast<double>(random >> 11) * 0x1p-53;  // [0, 1)
    switch (i % 4) {
    case 0:
        return 16.0 * unit - 8.0;
    case 1:
        return 80.0 * unit - 40.0;
    case 2:
        return (unit - 0.5) * 0x1p-20;
    default:
        return (random & 1 ? 1.0 : -1.0) * from_bits((static_cast<std::uint64_t>(1023 + (random >> 1) % 12) << 52) |
                                                      ((random >> 12) & 0x000FFFFFFFFFFFFFu));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
    qv_generator generator{20261222};
    for (long i = 0; i < count; ++i) {
        const double x = argument(&generator, i);
        const double magnitude = x < 0 ? -x : x;
        std::printf("%016" PRIX64 " %016" PRIX64 " %016" PRIX64 " %016" PRIX64 " %016" PRIX64 " %016" PRIX64 "\n",
                    bits_of(x), bits_of(quorvanta_norm_cdf(x)), bits_of(quorvanta_norm_sf(x)),
                    bits_of(quorvanta_norm_logcdf(x)), bits_of(quorvanta_norm_pdf(x)),
                    bits_of(quorvanta_log(magnitude)));
    }
    for (long i = 0; i < count / 50; ++i) {
        const double x = bivariate_limit(&generator, i);
        const double y = bivariate_limit(&generator, i / 4);
        // rho from its bits: [-1, 1], with every distance from +-1.
        const std::uint64_t random = qv_next(&generator);
        const double distance = from_bits((static_cast<std::uint64_t>(970 + (random >> 12) % 53) << 52) |
                                          ((random >> 8) & 0x000FFFFFFFFFFFFFu));
        const double rho = (random & 1) ? 1.0 - distance : distance - 1.0;
        const double width = (y < 0 ? -y : y) * 0.125;
        std::printf("%016" PRIX64 " %016" PRIX64 " %016" PRIX64 " %016" PRIX64 " %016" PRIX64 " %016" PRIX64
                    " %016" PRIX64 "\n",
                    bits_of(x), bits_of(y), bits_of(rho), bits_of(quorvanta_bvn_cdf(x, y, rho)),
                    bits_of(quorvanta_bvn_logcdf(x, y, rho)), bits_of(quorvanta_bvn_pdf(x, y, rho)),
                    bits_of(quorvanta_bvn_rect(x, x + width, y, y + 0.0625, rho)));
    }
    return 0;
}
