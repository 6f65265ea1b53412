// Writes the golden file of the module's functions: every case of the
// shared reference table and 100,000 cases of the shared generator, each
// as a call with its arguments as bit patterns and the bits of its result
// from this build, in the evaluator's check format:
//   bivnor bits:H bits:K bits:R 0xRESULT
//   alnorm bits:X UPPER 0xRESULT
// Every comparison of another build, processor or package reads this file.
// usage: write_golden FILE
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "cases/case_generator.h"
#include "quorvanta.h"

namespace {

std::uint64_t bits_of(double x)
{
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

void bivnor_line(std::FILE* out, double h, double k, double r)
{
    std::fprintf(out, "bivnor bits:%016" PRIX64 " bits:%016" PRIX64 " bits:%016" PRIX64 " 0x%016" PRIX64 "\n",
                 bits_of(h), bits_of(k), bits_of(r), bits_of(bivnor(h, k, r)));
}

void alnorm_line(std::FILE* out, double x, std::int32_t upper)
{
    std::fprintf(out, "alnorm bits:%016" PRIX64 " %" PRId32 " 0x%016" PRIX64 "\n", bits_of(x), upper,
                 bits_of(alnorm(x, upper)));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_golden FILE\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "# The module's results on this project's shared table and generated cases;\n"
                      "# check with: quorvanta check FILE\n");
#define QV_ALNORM(x, upper, bits, why) alnorm_line(out, x, upper);
#define QV_BIVNOR(h, k, r, bits, why) bivnor_line(out, h, k, r);
#include "cases/reference_values.inc"
    qv_generator generator{QV_GENERATOR_SEED};
    for (int i = 0; i < 100000; ++i) {
        const qv_case c = qv_next_case(&generator);
        bivnor_line(out, c.h, c.k, c.r);
        alnorm_line(out, c.h, c.upper);
    }
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
