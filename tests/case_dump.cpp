// Prints the bit patterns of alnorm and bivnor over a fixed pseudo-random
// set of arguments that reaches every regime, one result per line.  Two
// builds of the core that must agree are compared through this output.
// usage: case_dump [COUNT]
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core.h"

namespace {

std::uint64_t state = 0x5157A11E;

std::uint64_t next()
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    return z ^ (z >> 31);
}

double uniform(double lo, double hi)
{
    return lo + (hi - lo) * (static_cast<double>(next() >> 11) * 0x1.0p-53);
}

double any_bits()
{
    double value;
    const std::uint64_t bits = next();
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double limit()
{
    switch (next() % 10) {
    case 0: return 0.0;
    case 1: return any_bits();
    case 2: return uniform(-14.0, 14.0);
    default: return uniform(-5.0, 5.0);
    }
}

double correlation()
{
    switch (next() % 12) {
    case 0: return next() % 2 ? 1.0 : -1.0;
    case 1: return any_bits();
    case 2: return uniform(-0.999999, 0.999999);
    default: return uniform(-0.99, 0.99);
    }
}

std::uint64_t bits_of(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

int main(int argc, char** argv)
{
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 100000;
    for (long i = 0; i < count; ++i) {
        const double h = limit();
        const double k = limit();
        const double r = correlation();
        const auto upper = static_cast<std::int32_t>(next() % 3);
        std::printf("%016" PRIX64 " %016" PRIX64 "\n", bits_of(alnorm(h, upper)),
                    bits_of(bivnor(h, k, r)));
    }
    return 0;
}
