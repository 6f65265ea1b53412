/*
 * Loads the two libraries at run time and calls their functions by name. The catalogue include is
 * expanded twice at compile time, into argument name lists and into the table behind functions,
 * and the position in that table also indexes Module::address. load_module must run first to fill
 * the addresses. evaluate_all then finds the name, checks and parses the arguments, and calls the
 * address through a pointer type chosen by the function's shape; evaluate narrows this to
 * functions with one result. After unload_module no call may be made through the same Module.
 */
#include "module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "numbers.h"

namespace quorvanta::tool {
namespace {

// Resolves the link to the running program, so the answer does not depend on the current directory
// or on how the program was called. If the link cannot be read, the current directory stands in.
std::string directory_of_self()
{
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), PATH_MAX);
    if (length <= 0) {
        return ".";
    }
    // readlink writes no terminating null, so the string is built from the returned length.
    std::string path(buffer.data(), static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    // The slash is dropped because default_module_path adds its own. A program directly under the
    // root gives an empty string here, and the joined path still begins with one slash.
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The accurate family's library beside the module at path.
std::string accurate_path_beside(const std::string& path)
{
    // Here the slash is kept: /opt/q/m.so gives the prefix /opt/q/. A path without a slash gives a
    // bare file name, which dlopen looks for in its library search path, as it does for the
    // module's own bare name.
    const std::size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "libquorvanta_accurate.so.1";
}

// Every function of the accurate family, bound by its symbol.
void load_accurate(const std::string& module_path, Module& module)
{
    const std::string path = accurate_path_beside(module_path);
    // RTLD_NOW resolves the library's undefined functions at once, so a broken library fails here
    // and not during a later call. RTLD_LOCAL keeps its symbols from serving libraries loaded
    // afterwards.
    module.accurate_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module.accurate_handle == nullptr) {
        // The reason is only stored, not returned. evaluate_all gives it as the problem once a
        // function without an address is asked for.
        module.accurate_problem = "the accurate family's library cannot be loaded: " + std::string(dlerror());
        return;
    }
    for (std::size_t i = 0; i < function_count; ++i) {
        if (functions[i].family != Family::accurate) {
            continue;
        }
        module.address[i] = dlsym(module.accurate_handle, functions[i].symbol);
        if (module.address[i] == nullptr) {
            module.accurate_problem = "'" + path + "' lacks the export '" + functions[i].symbol + "'";
            for (void*& address : module.address) {
                address = nullptr;
            }
            return;
        }
    }
}

// The catalogue passes the argument names in parentheses, so that their commas do not split the
// macro's own arguments. Placed before such a list, this macro strips the parentheses and leaves
// the bare initialisers.
#define QUORVANTA_UNPAREN(...) __VA_ARGS__
// The first expansion gives each entry a named array of its argument names. It must precede the
// second one, which takes the address and size of these arrays.
#define QUORVANTA_FUNCTION(name, symbol, family, shape, python, js, arguments, summary) \
    const char* const arguments_of_##name[] = {QUORVANTA_UNPAREN arguments};
#include "quorvanta_catalogue.inc"
#undef QUORVANTA_FUNCTION

// The evaluator calls every function that is an export of its own: not the
// lower orthant (bivnor at the negated limits).
constexpr bool evaluated(Shape shape) { return shape != Shape::lower_orthant; }

// The second expansion turns each entry into a Function initialiser, in the order of that struct's
// members. The arity is computed from the array's size, so it cannot disagree with the list of
// names.
#define QUORVANTA_FUNCTION(name, symbol, family, shape, python, js, arguments, summary)               \
    {#name, #symbol, Family::family, Shape::shape, arguments_of_##name,                            \
     sizeof arguments_of_##name / sizeof arguments_of_##name[0]},
constexpr Function catalogue[] = {
#include "quorvanta_catalogue.inc"
};
#undef QUORVANTA_FUNCTION

// Counted separately from the copying below, because the size of the array in Evaluated must be a
// constant before the array can exist.
constexpr std::size_t evaluated_count()
{
    std::size_t count = 0;
    for (const Function& f : catalogue) {
        count += evaluated(f.shape) ? 1 : 0;
    }
    return count;
}

// Wraps the array, since a function cannot return a plain one.
struct Evaluated {
    Function items[evaluated_count()];
};

constexpr Evaluated evaluated_functions()
{
    Evaluated result{};
    std::size_t n = 0;
    for (const Function& f : catalogue) {
        if (evaluated(f.shape)) {
            // n advances only for entries that are kept, so the order stays and no gap is left. If
            // the third of four entries is skipped, the fourth lands at index 2.
            result.items[n++] = f;
        }
    }
    return result;
}

constexpr Evaluated evaluated_table = evaluated_functions();
// Module::address has max_functions slots and shares its index with this table, so a longer
// catalogue must stop the build rather than write past the array.
static_assert(evaluated_count() <= max_functions, "the evaluator's table of addresses is too short");

}  // namespace

const Function* const functions = evaluated_table.items;
const std::size_t function_count = evaluated_count();

// The match is exact, case included. The result points into the table itself, which lets
// evaluate_all turn it into an index by subtraction.
const Function* find_function(std::string_view name)
{
    for (std::size_t i = 0; i < function_count; ++i) {
        if (name == functions[i].name) {
            return &functions[i];
        }
    }
    return nullptr;
}
std::string default_module_path()
{
    const std::string here = directory_of_self();
    const std::string candidates[] = {
        here + "/libquorvanta.so.1",
        here + "/libquorvanta.so",
        here + "/../lib/libquorvanta.so.1",
    };
    for (const std::string& candidate : candidates) {
        // Tests only that the file can be read; whether it is a usable library shows when it is
        // loaded.
        if (access(candidate.c_str(), R_OK) == 0) {
            return candidate;
        }
    }
    // When no candidate is readable, the first is returned all the same, so that the loading error
    // names a concrete path.
    return candidates[0];
}

bool load_module(const std::string& path, Module& module, std::string& problem)
{
    module.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module.handle == nullptr) {
        problem = "cannot load module '" + path + "': " + dlerror();
        return false;
    }
    void* symbols[3] = {};
    const char* const names[3] = {"alnorm", "bivnor", "fastbivnor"};
    for (int i = 0; i < 3; ++i) {
        symbols[i] = dlsym(module.handle, names[i]);
        if (symbols[i] == nullptr) {
            problem = "module '" + path + "' lacks the export '" + names[i] + "'";
            return false;
        }
    }
    // dlsym gives an address without a type. The signatures in module.h must therefore match the
    // library's, and neither the compiler nor the loader checks that.
    module.alnorm = reinterpret_cast<alnorm_fn>(symbols[0]);
    module.bivnor = reinterpret_cast<bivnor_fn>(symbols[1]);
    module.fastbivnor = reinterpret_cast<fastbivnor_fn>(symbols[2]);
    for (std::size_t i = 0; i < function_count; ++i) {
        if (functions[i].family == Family::module) {
            module.address[i] = dlsym(module.handle, functions[i].symbol);
        }
    }
    // Returns nothing to test: a failure here leaves its message in accurate_problem, and the
    // module counts as loaded.
    load_accurate(path, module);
    return true;
}

// Only the handles are reset, which makes a second call harmless. The function pointers and
// addresses keep their values and must not be called any more.
void unload_module(Module& module)
{
    if (module.handle != nullptr) {
        dlclose(module.handle);
        module.handle = nullptr;
    }
    if (module.accurate_handle != nullptr) {
        dlclose(module.accurate_handle);
        module.accurate_handle = nullptr;
    }
}

std::size_t arity_of(std::string_view function)
{
    const Function* f = find_function(function);
    return f == nullptr ? 0 : f->arity;
}

const char* const* argument_names_of(std::string_view function)
{
    const Function* f = find_function(function);
    return f == nullptr ? nullptr : f->arguments;
}

std::string unknown_function(std::string_view function)
{
    std::string names;
    for (std::size_t i = 0; i < function_count; ++i) {
        // The first name gets no prefix, the last gets the word or, and those between get commas,
        // as in a, b or c.
        names += i == 0 ? "" : i + 1 == function_count ? " or " : ", ";
        names += functions[i].name;
    }
    return "unknown function " + quoted(function) + " (" + names + ")";
}

bool evaluate(const Module& module, std::string_view function, const std::string_view* arguments,
              std::size_t given, double& value, std::string& problem, bool decimal_comma)
{
    double values[3] = {};
    std::size_t count = 0;
    if (!evaluate_all(module, function, arguments, given, values, count, problem, decimal_comma)) {
        return false;
    }
    // The number of results is known only after the call, so a gradient is computed first and then
    // refused here.
    if (count != 1) {
        problem = "'" + std::string(function) + "' gives " + std::to_string(count) +
                  " values: call it on its own or in a list of calls, not in check or csv";
        return false;
    }
    value = values[0];
    return true;
}

// Checks run in a fixed order: name, argument count, address, then each argument from the left.
// The first failure sets problem, and the export is called only when all have passed.
bool evaluate_all(const Module& module, std::string_view function, const std::string_view* arguments,
                  std::size_t given, double (&values)[3], std::size_t& count, std::string& problem,
                  bool decimal_comma)
{
    count = 1;
    double& value = values[0];
    const Function* f = find_function(function);
    if (f == nullptr) {
        problem = unknown_function(function);
        return false;
    }
    if (given != f->arity) {
        problem = "'" + std::string(function) + "' takes " + std::to_string(f->arity) + " arguments, got " +
                  std::to_string(given);
        return false;
    }
    // The distance from the start of the table is the index under which the loader stored the
    // address.
    void* const address = module.address[f - functions];
    if (address == nullptr) {
        problem = module.accurate_problem;
        return false;
    }
    double args[5] = {};
    // The second argument of alnorm is an integer and is read by parse_selector below, so just one
    // real is parsed for it. For the other shapes the arity is the number of reals, at most the
    // five that args holds.
    const std::size_t reals = f->shape == Shape::alnorm ? 1 : f->arity;
    for (std::size_t i = 0; i < reals; ++i) {
        const Parsed parsed = parse_double(arguments[i], args[i], decimal_comma);
        if (parsed != Parsed::number) {
            problem = number_problem(arguments[i], parsed);
            return false;
        }
    }
    switch (f->shape) {
    case Shape::alnorm: {
        std::int32_t upper = 0;
        if (!parse_selector(arguments[1], upper)) {
            problem = "not a 32-bit signed integer: " + quoted(arguments[1]);
            return false;
        }
        value = reinterpret_cast<alnorm_fn>(address)(args[0], upper);
        return true;
    }
    case Shape::unary:
        value = reinterpret_cast<double (*)(double)>(address)(args[0]);
        return true;
    case Shape::binary:
        value = reinterpret_cast<double (*)(double, double)>(address)(args[0], args[1]);
        return true;
    case Shape::orthant:
    case Shape::ternary:
        value = reinterpret_cast<double (*)(double, double, double)>(address)(args[0], args[1], args[2]);
        return true;
    case Shape::quinary:
        value = reinterpret_cast<double (*)(double, double, double, double, double)>(address)(
            args[0], args[1], args[2], args[3], args[4]);
        return true;
    case Shape::by_reference: {
        double stored = 0.0;
        value = reinterpret_cast<fastbivnor_fn>(address)(&args[0], &args[1], &args[2], &stored);
        // Compared by bits because a NaN never equals itself and would always look like a
        // mismatch, while 0 and -0 compare equal although their bits differ.
        if (bits_of(stored) != bits_of(value)) {
            problem = "fastbivnor stored " + format_double(stored) + " but returned " + format_double(value);
            return false;
        }
        return true;
    }
    case Shape::gradient:
        // The export writes its three components straight into the caller's array, so value is not
        // assigned separately.
        reinterpret_cast<void (*)(double, double, double, double*)>(address)(args[0], args[1], args[2], values);
        count = 3;
        return true;
    // The table leaves this shape out. The case completes the switch, and the message below
    // answers it.
    case Shape::lower_orthant:
        break;
    }
    problem = "'" + std::string(function) + "' is not evaluated here";
    return false;
}

}  // namespace quorvanta::tool
