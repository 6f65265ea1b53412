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

// How a function of the library is called (the catalogue's shapes).
enum class Shape { alnorm, orthant, lower_orthant, by_reference, unary, binary, ternary, quinary, gradient };
enum class Family { module, accurate };

// A function of the catalogue (src/catalogue/functions.json).
struct Function {
    const char* name;
    const char* symbol;
    Family family;
    Shape shape;
    const char* const* arguments;
    std::size_t arity;
};

// The catalogue's functions that the evaluator calls, in its order.
extern const Function* const functions;
extern const std::size_t function_count;

// The function of that name, or nullptr.
const Function* find_function(std::string_view name);

constexpr std::size_t max_functions = 32;

struct Module {
    void* handle = nullptr;
    alnorm_fn alnorm = nullptr;
    bivnor_fn bivnor = nullptr;
    fastbivnor_fn fastbivnor = nullptr;
    // libquorvanta_accurate.so.1 from the module's folder, when it is there.
    void* accurate_handle = nullptr;
    std::string accurate_problem;
    // Each function's address, by its index in functions; nullptr where
    // its library is not loaded.
    void* address[max_functions] = {};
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

// The same for a function of one value or several (a gradient's three
// components): values[0..count).
bool evaluate_all(const Module& module, std::string_view function, const std::string_view* arguments,
                  std::size_t given, double (&values)[3], std::size_t& count, std::string& problem,
                  bool decimal_comma = false);

}  // namespace quorvanta::tool

#endif
