// Prints the bit patterns of alnorm and bivnor over the fixed case sequence
// of cases/case_generator.h, one case per line.  Builds that must agree (the
// plain and the -march=native core, Linux and Windows) are compared through
// this output.
// usage: case_dump [COUNT]
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cases/case_generator.h"
#include "core.h"

namespace {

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
    qv_generator generator{QV_GENERATOR_SEED};
    for (long i = 0; i < count; ++i) {
        const qv_case c = qv_next_case(&generator);
        std::printf("%016" PRIX64 " %016" PRIX64 "\n", bits_of(alnorm(c.h, c.upper)), bits_of(bivnor(c.h, c.k, c.r)));
    }
    return 0;
}
