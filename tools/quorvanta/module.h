// The module as the evaluator loads it, and one call of an export.
#ifndef QUORVANTA_TOOL_MODULE_H
#define QUORVANTA_TOOL_MODULE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvanta::tool {

using alnorm_fn = double (*)(double, std::int32_t);
using bivnor_fn = double (*)(double, double, double);
using fastbivnor_fn = double (*)(const double*, const double*, const double*, double*);

using unary_fn = double (*)(double);
using ternary_fn = double (*)(double, double, double);
using rectangle_fn = double (*)(double, double, double, double, double);

// The accurate family's functions, as the evaluator names them: of one
// argument, the bivariate ones of three, and bvn_rect of five.
constexpr int accurate_count = 5;
extern const char* const accurate_names[accurate_count];
constexpr int bivariate_count = 5;
extern const char* const bivariate_names[bivariate_count];

struct Module {
    void* handle = nullptr;
    alnorm_fn alnorm = nullptr;
    bivnor_fn bivnor = nullptr;
    fastbivnor_fn fastbivnor = nullptr;
    // libquorvanta_accurate.so.1 from the module's folder, when it is there.
    void* accurate_handle = nullptr;
    std::string accurate_problem;
    unary_fn accurate[accurate_count] = {};
    ternary_fn bivariate[bivariate_count] = {};
    rectangle_fn rectangle = nullptr;
};

// The module beside this program, or ../lib/libquorvanta.so.1 of an
// installed tree.
std::string default_module_path();

// Loads the module by path and binds all three exports by name; on failure
// says why in problem.  The accurate family's library is loaded from the
// same folder; without it only its functions are unavailable.
bool load_module(const std::string& path, Module& module, std::string& problem);
void unload_module(Module& module);

// The number of arguments a function takes, 0 for an unknown name.
std::size_t arity_of(std::string_view function);

// The names of a known function's arguments, as CSV columns.
const char* const* argument_names_of(std::string_view function);

// The message for an unknown function name.
std::string unknown_function(std::string_view function);

// Evaluates function(arguments) into value; on bad input says why in
// problem and returns false.  decimal_comma lets a comma stand for the
// decimal point (csv files with another separator).
bool evaluate(const Module& module, std::string_view function, const std::string_view* arguments,
              std::size_t given, double& value, std::string& problem, bool decimal_comma = false);

}  // namespace quorvanta::tool

#endif
