// A host program that defines functions named like the library's own.  The
// module must keep calling its own alnorm and bivnor inside, whatever the
// host exports.
#include <dlfcn.h>

#include <cstdint>

#include "support.h"

extern "C" __attribute__((visibility("default"))) double alnorm(double, std::int32_t)
{
    return 42.0;
}

extern "C" __attribute__((visibility("default"))) double bivnor(double, double, double)
{
    return 43.0;
}

namespace {

TEST(Interposition, ModuleCallsItsOwnFunctions)
{
    void* handle = dlopen(QUORVANTA_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    using bivnor_fn = double (*)(double, double, double);
    using fastbivnor_fn = double (*)(const double*, const double*, const double*, double*);
    auto module_bivnor = reinterpret_cast<bivnor_fn>(dlsym(handle, "bivnor"));
    auto module_fastbivnor = reinterpret_cast<fastbivnor_fn>(dlsym(handle, "fastbivnor"));
    ASSERT_NE(module_bivnor, nullptr);
    ASSERT_NE(module_fastbivnor, nullptr);
    ASSERT_NE(reinterpret_cast<void*>(module_bivnor), reinterpret_cast<void*>(&bivnor));

    EXPECT_TRUE(qvtest::same_bits(module_bivnor(1.0, 1.0, 0.5), 0x3FB000EC7838AE5Cu));
    const double h = 1.0, k = 1.0, r = 0.5;
    double out = 0.0;
    EXPECT_TRUE(qvtest::same_bits(module_fastbivnor(&h, &k, &r, &out), 0x3FB000EC7838AE5Cu));
    dlclose(handle);
}

}  // namespace
