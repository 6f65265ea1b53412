#include "module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "numbers.h"

namespace quorvanta::tool {
namespace {

std::string directory_of_self()
{
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), PATH_MAX);
    if (length <= 0) {
        return ".";
    }
    std::string path(buffer.data(), static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The accurate family's library beside the module at path.
std::string accurate_path_beside(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "libquorvanta_accurate.so.1";
}

void load_accurate(const std::string& module_path, Module& module)
{
    const std::string path = accurate_path_beside(module_path);
    module.accurate_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module.accurate_handle == nullptr) {
        module.accurate_problem = "the accurate family's library cannot be loaded: " + std::string(dlerror());
        return;
    }
    const char* const symbols[accurate_count] = {"quorvanta_norm_cdf", "quorvanta_norm_sf", "quorvanta_norm_logcdf",
                                                 "quorvanta_norm_pdf", "quorvanta_log"};
    for (int i = 0; i < accurate_count; ++i) {
        module.accurate[i] = reinterpret_cast<unary_fn>(dlsym(module.accurate_handle, symbols[i]));
        if (module.accurate[i] == nullptr) {
            module.accurate_problem = "'" + path + "' lacks the export '" + symbols[i] + "'";
            return;
        }
    }
    for (int i = 0; i < bivariate_count; ++i) {
        const std::string symbol = std::string("quorvanta_") + bivariate_names[i];
        module.bivariate[i] = reinterpret_cast<ternary_fn>(dlsym(module.accurate_handle, symbol.c_str()));
        if (module.bivariate[i] == nullptr) {
            module.accurate_problem = "'" + path + "' lacks the export '" + symbol + "'";
            return;
        }
    }
    module.rectangle = reinterpret_cast<rectangle_fn>(dlsym(module.accurate_handle, "quorvanta_bvn_rect"));
    if (module.rectangle == nullptr) {
        module.accurate_problem = "'" + path + "' lacks the export 'quorvanta_bvn_rect'";
    }
}

int index_in(std::string_view function, const char* const* names, int count)
{
    for (int i = 0; i < count; ++i) {
        if (function == names[i]) {
            return i;
        }
    }
    return -1;
}

int accurate_index(std::string_view function) { return index_in(function, accurate_names, accurate_count); }

int bivariate_index(std::string_view function) { return index_in(function, bivariate_names, bivariate_count); }

const char* const module_arguments[] = {"h", "k", "r"};
const char* const alnorm_arguments[] = {"x", "upper"};
const char* const lower_arguments[] = {"x", "y", "rho"};
const char* const upper_arguments[] = {"h", "k", "rho"};
const char* const rectangle_arguments[] = {"a1", "b1", "a2", "b2", "rho"};

}  // namespace

const char* const accurate_names[accurate_count] = {"norm_cdf", "norm_sf", "norm_logcdf", "norm_pdf", "log"};
const char* const bivariate_names[bivariate_count] = {"bvn_cdf", "bvn_sf", "bvn_logcdf", "bvn_logsf", "bvn_pdf"};

std::string default_module_path()
{
    const std::string here = directory_of_self();
    const std::string candidates[] = {
        here + "/libquorvanta.so.1",
        here + "/libquorvanta.so",
        here + "/../lib/libquorvanta.so.1",
    };
    for (const std::string& candidate : candidates) {
        if (access(candidate.c_str(), R_OK) == 0) {
            return candidate;
        }
    }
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
    module.alnorm = reinterpret_cast<alnorm_fn>(symbols[0]);
    module.bivnor = reinterpret_cast<bivnor_fn>(symbols[1]);
    module.fastbivnor = reinterpret_cast<fastbivnor_fn>(symbols[2]);
    load_accurate(path, module);
    return true;
}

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
    if (function == "alnorm") {
        return 2;
    }
    if (function == "bivnor" || function == "fastbivnor" || bivariate_index(function) >= 0) {
        return 3;
    }
    if (function == "bvn_rect") {
        return 5;
    }
    return accurate_index(function) >= 0 ? 1 : 0;
}

const char* const* argument_names_of(std::string_view function)
{
    if (function == "alnorm" || accurate_index(function) >= 0) {
        return alnorm_arguments;  // x
    }
    if (function == "bvn_rect") {
        return rectangle_arguments;
    }
    if (function == "bvn_sf" || function == "bvn_logsf") {
        return upper_arguments;
    }
    return bivariate_index(function) >= 0 ? lower_arguments : module_arguments;
}

std::string unknown_function(std::string_view function)
{
    return "unknown function " + quoted(function) +
           " (alnorm, bivnor, fastbivnor, norm_cdf, norm_sf, norm_logcdf, norm_pdf, log, bvn_cdf, bvn_sf, "
           "bvn_logcdf, bvn_logsf, bvn_rect or bvn_pdf)";
}

bool evaluate(const Module& module, std::string_view function, const std::string_view* arguments,
              std::size_t given, double& value, std::string& problem, bool decimal_comma)
{
    const std::size_t arity = arity_of(function);
    if (arity == 0) {
        problem = unknown_function(function);
        return false;
    }
    if (given != arity) {
        problem = "'" + std::string(function) + "' takes " + std::to_string(arity) + " arguments, got " +
                  std::to_string(given);
        return false;
    }
    double args[5] = {};
    // Only the accurate family's functions take one argument (or five).
    const int accurate = arity == 1 ? accurate_index(function) : -1;
    const int bivariate = arity == 3 && function[0] == 'b' && function[1] == 'v' ? bivariate_index(function) : -1;
    const bool rectangle = arity == 5;
    if ((accurate >= 0 && module.accurate[accurate] == nullptr) ||
        (bivariate >= 0 && module.bivariate[bivariate] == nullptr) || (rectangle && module.rectangle == nullptr)) {
        problem = module.accurate_problem;
        return false;
    }
    const std::size_t reals = function == "alnorm" ? 1 : arity;
    for (std::size_t i = 0; i < reals; ++i) {
        const Parsed parsed = parse_double(arguments[i], args[i], decimal_comma);
        if (parsed != Parsed::number) {
            problem = number_problem(arguments[i], parsed);
            return false;
        }
    }
    if (accurate >= 0) {
        value = module.accurate[accurate](args[0]);
        return true;
    }
    if (bivariate >= 0) {
        value = module.bivariate[bivariate](args[0], args[1], args[2]);
        return true;
    }
    if (rectangle) {
        value = module.rectangle(args[0], args[1], args[2], args[3], args[4]);
        return true;
    }
    if (function == "alnorm") {
        std::int32_t upper = 0;
        if (!parse_selector(arguments[1], upper)) {
            problem = "not a 32-bit signed integer: " + quoted(arguments[1]);
            return false;
        }
        value = module.alnorm(args[0], upper);
        return true;
    }
    if (function == "bivnor") {
        value = module.bivnor(args[0], args[1], args[2]);
        return true;
    }
    double stored = 0.0;
    value = module.fastbivnor(&args[0], &args[1], &args[2], &stored);
    if (bits_of(stored) != bits_of(value)) {
        problem = "fastbivnor stored " + format_double(stored) + " but returned " + format_double(value);
        return false;
    }
    return true;
}

}  // namespace quorvanta::tool
