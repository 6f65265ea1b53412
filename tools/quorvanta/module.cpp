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
}

int accurate_index(std::string_view function)
{
    for (int i = 0; i < accurate_count; ++i) {
        if (function == accurate_names[i]) {
            return i;
        }
    }
    return -1;
}

}  // namespace

const char* const accurate_names[accurate_count] = {"norm_cdf", "norm_sf", "norm_logcdf", "norm_pdf", "log"};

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
    if (function == "bivnor" || function == "fastbivnor") {
        return 3;
    }
    return accurate_index(function) >= 0 ? 1 : 0;
}

std::string unknown_function(std::string_view function)
{
    return "unknown function " + quoted(function) +
           " (alnorm, bivnor, fastbivnor, norm_cdf, norm_sf, norm_logcdf, norm_pdf or log)";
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
    double args[3] = {};
    // Only the accurate family's functions take one argument.
    const int accurate = arity == 1 ? accurate_index(function) : -1;
    if (accurate >= 0 && module.accurate[accurate] == nullptr) {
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
