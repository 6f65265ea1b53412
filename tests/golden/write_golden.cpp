// Writes the golden files of both families from this build, in the
// evaluator's check format (golden_reader.h), with every argument as a bit
// pattern and the bits of the result:
//   the module's: every case of the shared table of reference values, with
//     its label, then 100,000 cases of the shared generator through bivnor
//     and alnorm;
//   the accurate family's: arguments of one variable over every path
//     (typical values, the tails, the underflow ends, the switch at 5, tiny
//     and huge magnitudes, raw bit patterns) through norm_cdf, norm_sf,
//     norm_logcdf, norm_pdf, norm_logpdf and log of the magnitude, for one
//     argument in five a probability of any size through the quantiles,
//     then for one argument in 50 a bivariate case through bvn_cdf,
//     bvn_logcdf, bvn_pdf, bvn_logpdf and the rectangle (x, x + |y|/8] x
//     (y, y + 1/16], and with the same x and y Owen's T(x, y) and its
//     logarithm.
// Every comparison of another build, processor or package reads them.
//   the gradients' (a file of their own, which only the checkers read: the
//     evaluator prints a gradient's three components on one line): the
//     bivariate cases of the accurate file through bvn_cdf_gradient,
//     bvn_logcdf_gradient and bvn_logsf_gradient, each component a call
//     of its own (bvn_cdf_gradient.1 is the y-component).
// usage: write_golden TABLE MODULE_FILE ACCURATE_FILE GRADIENT_FILE [ACCURATE_COUNT]
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "cases/case_generator.h"
#include "golden_functions.h"

namespace {

std::uint64_t bits_of(double x)
{
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

double from_bits(std::uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// One call and this build's result, or false for a call of no known
// function.  alnorm's selector is an integer.
bool line(std::FILE* out, const char* name, const double* arguments, int count)
{
    const qv_golden_function* f = qvgolden::functions;
    while (f->name != nullptr && (std::strcmp(f->name, name) != 0 || f->arity != count)) {
        ++f;
    }
    if (f->name == nullptr) {
        return false;
    }
    std::fprintf(out, "%s", name);
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(name, "alnorm") == 0 && i == 1) {
            std::fprintf(out, " %" PRId32, static_cast<std::int32_t>(arguments[i]));
        } else {
            std::fprintf(out, " bits:%016" PRIX64, bits_of(arguments[i]));
        }
    }
    std::fprintf(out, " 0x%016" PRIX64 "\n", bits_of(f->call(arguments)));
    return true;
}

void line(std::FILE* out, const char* name, std::initializer_list<double> arguments)
{
    line(out, name, arguments.begin(), static_cast<int>(arguments.size()));
}

struct TableCopy {
    std::FILE* out;
    long cases, unknown;
};

void copy_table_case(void* context, const qv_case_line* c)
{
    auto* copy = static_cast<TableCopy*>(context);
    // The table holds the module's functions only.
    const bool module = std::strcmp(c->function, "bivnor") == 0 || std::strcmp(c->function, "alnorm") == 0;
    std::fprintf(copy->out, "# %s\n", c->label);
    if (module && line(copy->out, c->function, c->arguments, c->count)) {
        ++copy->cases;
    } else {
        ++copy->unknown;
    }
}

// An argument of one variable, built from bit patterns so that it is the
// same on every platform whatever its arithmetic.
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

bool write_module(const char* table, const char* path)
{
    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) {
        std::perror(path);
        return false;
    }
    std::fprintf(out, "# The module's results on this project's shared table and generated cases;\n"
                      "# check with: quorvanta check FILE\n");
    TableCopy copy{out, 0, 0};
    if (qv_read_cases(table, copy_table_case, &copy) != 0 || copy.unknown != 0 || copy.cases == 0) {
        std::fprintf(stderr, "%s: not a table of cases\n", table);
        std::fclose(out);
        return false;
    }
    std::fprintf(out, "# Generated cases\n");
    qv_generator generator{QV_GENERATOR_SEED};
    for (int i = 0; i < 100000; ++i) {
        const qv_case c = qv_next_case(&generator);
        line(out, "bivnor", {c.h, c.k, c.r});
        line(out, "alnorm", {c.h, static_cast<double>(c.upper)});
    }
    if (std::fclose(out) != 0) {
        std::perror(path);
        return false;
    }
    return true;
}

// The accurate family's file, and the gradients' beside it, on the same
// bivariate cases.
bool write_accurate(const char* path, const char* gradient_path, long count)
{
    std::FILE* out = std::fopen(path, "w");
    if (out == nullptr) {
        std::perror(path);
        return false;
    }
    std::FILE* gradients = std::fopen(gradient_path, "w");
    if (gradients == nullptr) {
        std::perror(gradient_path);
        std::fclose(out);
        return false;
    }
    std::fprintf(out, "# The accurate family's results on generated cases; check with: quorvanta check FILE\n");
    std::fprintf(gradients, "# The gradients' components on the accurate file's bivariate cases; check with: "
                            "check_golden FILE\n");
    qv_generator generator{20261222};
    for (long i = 0; i < count; ++i) {
        const double x = argument(&generator, i);
        line(out, "norm_cdf", {x});
        line(out, "norm_sf", {x});
        line(out, "norm_logcdf", {x});
        line(out, "norm_pdf", {x});
        line(out, "log", {x < 0 ? -x : x});
        line(out, "norm_logpdf", {x});
    }
    // The quantiles at one argument in five: a probability of every size,
    // and its logarithm.
    for (long i = 0; i < count / 5; ++i) {
        const std::uint64_t random = qv_next(&generator);
        const double unit = static_cast<double>(random >> 11) * 0x1p-53;  // [0, 1)
        const double p = i % 3 == 0 ? unit
                         : i % 3 == 1 ? from_bits(((random >> 1) % 1023) << 52 | (random >> 12))  // (0, 1)
                                      : 0.5 + (unit - 0.5) * 0x1p-30;
        line(out, "norm_ppf", {p});
        line(out, "norm_isf", {p});
        line(out, "norm_ppf_log", {-(p < 0.5 ? p * 1e3 : p * 1e-3)});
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
        line(out, "bvn_cdf", {x, y, rho});
        line(out, "bvn_logcdf", {x, y, rho});
        line(out, "bvn_pdf", {x, y, rho});
        line(out, "bvn_logpdf", {x, y, rho});
        line(out, "bvn_rect", {x, x + width, y, y + 0.0625, rho});
        line(out, "owens_t", {x, y});
        line(out, "owens_t_log", {x, y});
        for (const char* name : {"bvn_cdf_gradient.0", "bvn_cdf_gradient.1", "bvn_cdf_gradient.2",
                                 "bvn_logcdf_gradient.0", "bvn_logcdf_gradient.1", "bvn_logcdf_gradient.2",
                                 "bvn_logsf_gradient.0", "bvn_logsf_gradient.1", "bvn_logsf_gradient.2"}) {
            line(gradients, name, {x, y, rho});
        }
    }
    bool written = true;
    for (const auto& [file, name] : {std::pair{out, path}, std::pair{gradients, gradient_path}}) {
        if (std::fclose(file) != 0) {
            std::perror(name);
            written = false;
        }
    }
    return written;
}


}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: write_golden TABLE MODULE_FILE ACCURATE_FILE GRADIENT_FILE [ACCURATE_COUNT]\n");
        return 2;
    }
    const long count = argc == 6 ? std::strtol(argv[5], nullptr, 10) : 30000;
    return write_module(argv[1], argv[2]) && write_accurate(argv[3], argv[4], count) ? 0 : 1;
}
