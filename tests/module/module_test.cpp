// The module as a host sees it: loaded at run time by path, every export
// bound by name.  Loading and unloading, threads, the host's floating-point
// environment, errno and the null-address rule.
#include <dlfcn.h>
#include <fenv.h>
#include <setjmp.h>
#include <signal.h>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include <cerrno>
#include <cstdint>
#include <thread>
#include <vector>

#include "support.h"

#ifndef QUORVANTA_MODULE_PATH
#error "QUORVANTA_MODULE_PATH must name the built module"
#endif

namespace {

using namespace qvtest;

using alnorm_fn = double (*)(double, std::int32_t);
using bivnor_fn = double (*)(double, double, double);
using fastbivnor_fn = double (*)(const double*, const double*, const double*, double*);

struct Module {
    void* handle = nullptr;
    alnorm_fn alnorm = nullptr;
    bivnor_fn bivnor = nullptr;
    fastbivnor_fn fastbivnor = nullptr;

    Module()
    {
        handle = dlopen(QUORVANTA_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            ADD_FAILURE() << "dlopen(" << QUORVANTA_MODULE_PATH << "): " << dlerror();
            return;
        }
        alnorm = reinterpret_cast<alnorm_fn>(dlsym(handle, "alnorm"));
        bivnor = reinterpret_cast<bivnor_fn>(dlsym(handle, "bivnor"));
        fastbivnor = reinterpret_cast<fastbivnor_fn>(dlsym(handle, "fastbivnor"));
    }
    ~Module()
    {
        if (handle != nullptr) {
            dlclose(handle);
        }
    }
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    bool ready() const { return alnorm != nullptr && bivnor != nullptr && fastbivnor != nullptr; }
};

bool is_loaded()
{
    void* handle = dlopen(QUORVANTA_MODULE_PATH, RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr) {
        dlclose(handle);
    }
    return handle != nullptr;
}

// Every tabled case through the module.
void expect_reference_values(const Module& module)
{
    for (const AlnormCase& c : alnorm_cases()) {
        EXPECT_TRUE(same_bits(module.alnorm(c.x, c.upper), c.bits)) << describe(c);
    }
    for (const BivnorCase& c : bivnor_cases()) {
        EXPECT_TRUE(same_bits(module.bivnor(c.h, c.k, c.r), c.bits)) << describe(c);
        double out = 0.0;
        EXPECT_TRUE(same_bits(module.fastbivnor(&c.h, &c.k, &c.r, &out), c.bits)) << describe(c);
        EXPECT_TRUE(same_bits(out, c.bits)) << describe(c);
    }
}

TEST(Loading, LoadUnloadAndLoadAgain)
{
    ASSERT_FALSE(is_loaded());
    {
        // Loading alone runs nothing and needs nothing.
        Module first;
    }
    EXPECT_FALSE(is_loaded()) << "the module stayed mapped after its last dlclose";
    for (int round = 0; round < 2; ++round) {
        Module module;
        ASSERT_TRUE(module.ready());
        expect_reference_values(module);
    }
    EXPECT_FALSE(is_loaded());
}

// Arguments over every regime, for comparing calls made on different
// threads against calls made on this one.
std::vector<BivnorCase> mixed_cases(std::size_t count)
{
    std::vector<BivnorCase> cases;
    SplitMix64 generator(21);
    auto uniform = [&generator](double lo, double hi) { return generator.uniform(lo, hi); };
    for (std::size_t i = 0; i < count; ++i) {
        const double h = i % 7 == 0 ? 0.0 : uniform(-6.0, 6.0);
        const double k = i % 11 == 0 ? 0.0 : uniform(-6.0, 6.0);
        const double r = i % 13 == 0 ? (i % 2 == 0 ? 1.0 : -1.0) : uniform(-0.999, 0.999);
        cases.push_back({h, k, r, 0, "mixed"});
    }
    return cases;
}

TEST(Threads, SixteenThreadsGetTheSingleThreadedBits)
{
    Module module;
    ASSERT_TRUE(module.ready());
    std::vector<BivnorCase> cases = mixed_cases(20000);
    for (BivnorCase& c : cases) {
        c.bits = bits_of(module.bivnor(c.h, c.k, c.r));
    }
    std::vector<std::uint64_t> tails(cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        tails[i] = bits_of(module.alnorm(cases[i].h * 2.0, static_cast<std::int32_t>(i % 2)));
    }

    constexpr int thread_count = 16;
    std::vector<int> mismatches(thread_count, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            // Each thread walks the cases from its own starting point, so
            // that different arguments meet at the same time.
            for (std::size_t n = 0; n < cases.size(); ++n) {
                const std::size_t i = (n + static_cast<std::size_t>(t) * 1237) % cases.size();
                const BivnorCase& c = cases[i];
                double out = 0.0;
                if (bits_of(module.bivnor(c.h, c.k, c.r)) != c.bits ||
                    bits_of(module.fastbivnor(&c.h, &c.k, &c.r, &out)) != c.bits ||
                    bits_of(out) != c.bits ||
                    bits_of(module.alnorm(c.h * 2.0, static_cast<std::int32_t>(i % 2))) != tails[i]) {
                    ++mismatches[static_cast<std::size_t>(t)];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < thread_count; ++t) {
        EXPECT_EQ(mismatches[static_cast<std::size_t>(t)], 0) << "thread " << t;
    }
}

TEST(Threads, FirstCallAfterLoadingFromANewThread)
{
    Module module;
    ASSERT_TRUE(module.ready());
    double first = 0.0;
    std::thread([&] { first = module.bivnor(1.0, 1.0, 0.5); }).join();
    EXPECT_TRUE(same_bits(first, 0x3FB000EC7838AE5Cu));
    EXPECT_EQ(bits_of(module.bivnor(1.0, 1.0, 0.5)), bits_of(first));
}

// Calls that reach every regime: central and tail ranges, closed forms,
// reflection, the series, the clamp and the error value.
void call_every_regime(const Module& module)
{
    volatile double sink = 0.0;
    for (const AlnormCase& c : alnorm_cases()) {
        sink = sink + module.alnorm(c.x, c.upper);
    }
    for (const BivnorCase& c : bivnor_cases()) {
        if (c.r != 1e200) {  // the overflow case is below, on its own
            sink = sink + module.bivnor(c.h, c.k, c.r);
        }
    }
    double out = 0.0;
    const double h = 1.0, k = -0.2, r = 0.6;
    module.fastbivnor(&h, &k, &r, &out);
}

// The control state beyond the rounding mode, per architecture: on x86 the
// SSE control bits (MXCSR without its flags) and the x87 control word; on
// 64-bit ARM the FPCR.  Flush-to-zero (with denormals-are-zero on x86)
// stands for hosts that changed more than the rounding mode.
#if defined(__SSE2__)
unsigned read_x87_control()
{
    unsigned short word = 0;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
}
std::uint64_t control_state() { return (static_cast<std::uint64_t>(_mm_getcsr() & 0xFFC0u) << 16) | read_x87_control(); }
std::uint64_t save_control() { return _mm_getcsr(); }
void restore_control(std::uint64_t saved) { _mm_setcsr(static_cast<unsigned>(saved)); }
void set_flush_to_zero(bool on) { _mm_setcsr((_mm_getcsr() & ~0x8040u) | (on ? 0x8040u : 0u)); }
#elif defined(__aarch64__)
std::uint64_t control_state() { return __builtin_aarch64_get_fpcr64(); }
std::uint64_t save_control() { return __builtin_aarch64_get_fpcr64(); }
void restore_control(std::uint64_t saved) { __builtin_aarch64_set_fpcr64(saved); }
void set_flush_to_zero(bool on)
{
    const std::uint64_t fz = std::uint64_t{1} << 24;
    __builtin_aarch64_set_fpcr64((__builtin_aarch64_get_fpcr64() & ~fz) | (on ? fz : 0u));
}
#endif
#if defined(__SSE2__) || defined(__aarch64__)
constexpr bool has_flush_to_zero = true;
#else
// s390x, POWER, RISC-V and 32-bit ARM: no flush-to-zero control this test
// sets (RISC-V and z have none at all).
constexpr bool has_flush_to_zero = false;
std::uint64_t control_state() { return 0; }
std::uint64_t save_control() { return 0; }
void restore_control(std::uint64_t) {}
void set_flush_to_zero(bool) {}
#endif

TEST(FloatingPointEnvironment, HostSettingsAreLeftAsTheyWere)
{
    Module module;
    ASSERT_TRUE(module.ready());
    const std::uint64_t saved = save_control();
    const int modes[] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};
    for (int mode : modes) {
        for (bool flush : {false, true}) {
            ASSERT_EQ(fesetround(mode), 0);
            set_flush_to_zero(flush);
            const std::uint64_t before = control_state();
            call_every_regime(module);
            EXPECT_EQ(fegetround(), mode);
            EXPECT_EQ(control_state(), before) << "rounding mode " << mode << ", flush to zero " << flush;
        }
    }
    fesetround(FE_TONEAREST);
    restore_control(saved);
}

TEST(FloatingPointEnvironment, OverflowingCorrelationIsAnOrdinaryEvent)
{
    Module module;
    ASSERT_TRUE(module.ready());
    feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(bits_of(module.bivnor(0.0, 0.0, 1e200)), bits_of(-1.0));
    EXPECT_NE(fetestexcept(FE_OVERFLOW), 0) << "r * r overflows and only raises the flag";
}

// The library's bits are those of the default environment: other rounding
// modes and flush-to-zero change them.  These pin what the documentation
// says of that, so that the statements stay true.
TEST(FloatingPointEnvironment, OtherRoundingModesChangeMostTypicalResults)
{
    Module module;
    ASSERT_TRUE(module.ready());
    std::uint64_t state = 20261222;
    auto uniform = [&state](double low, double high) {
        state = state * 6364136223846793005u + 1442695040888963407u;
        return low + (high - low) * static_cast<double>(state >> 11) * 0x1p-53;
    };
    const int count = 10000;
    for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        int changed = 0;
        for (int i = 0; i < count; ++i) {
            const double h = uniform(-4, 4), k = uniform(-4, 4), r = uniform(-0.99, 0.99);
            const double nearest = module.bivnor(h, k, r);
            ASSERT_EQ(fesetround(mode), 0);
            const double other = module.bivnor(h, k, r);
            fesetround(FE_TONEAREST);
            changed += bits_of(other) != bits_of(nearest);
        }
        // About 93% here.
        EXPECT_GT(changed, count * 85 / 100) << "rounding mode " << mode;
        EXPECT_LT(changed, count * 99 / 100) << "rounding mode " << mode;
    }
    ASSERT_EQ(fesetround(FE_UPWARD), 0);
    const double upward = module.bivnor(1e-310, -2.0, 0.5);
    fesetround(FE_TONEAREST);
    EXPECT_EQ(bits_of(module.bivnor(1e-310, -2.0, 0.5)), bits_of(0.0));
    // An extreme case changes completely: 0.4979735268711567 rounding upward.
    EXPECT_EQ(bits_of(upward), 0x3FDFDECC5B0BDD84u);
}

TEST(FloatingPointEnvironment, FlushToZeroChangesResultsWithSubnormalIntermediates)
{
    if (!has_flush_to_zero) {
        GTEST_SKIP() << "no flush-to-zero control on this processor";
    }
    Module module;
    ASSERT_TRUE(module.ready());
    const std::uint64_t saved = save_control();
    const double kept = module.bivnor(1e-160, 1e-160, 0.3);   // h * k is subnormal
    const double typical = module.bivnor(1.0, 1.0, 0.5);
    set_flush_to_zero(true);
    const double flushed = module.bivnor(1e-160, 1e-160, 0.3);
    const double typical_flushed = module.bivnor(1.0, 1.0, 0.5);
    restore_control(saved);
    // 0.29849334201033917 kept; flushed, the product is zero and the result
    // that of limits whose product underflows, 0.04849334201033918.
    EXPECT_EQ(bits_of(kept), 0x3FD31A83D1808586u);
    EXPECT_EQ(bits_of(flushed), 0x3FA8D41E8C042C32u);
    EXPECT_EQ(bits_of(typical_flushed), bits_of(typical));
}

// The library never clears the sticky flags its arithmetic raises, and a
// host that unmasks an exception gets the trap.
sigjmp_buf trap_return;
void on_trap(int) { siglongjmp(trap_return, 1); }

TEST(FloatingPointEnvironment, StatusFlagsAreRaisedAndUnmaskedExceptionsTrap)
{
    Module module;
    ASSERT_TRUE(module.ready());
    feclearexcept(FE_ALL_EXCEPT);
    module.bivnor(1.0, 1.0, 0.5);
    EXPECT_NE(fetestexcept(FE_INEXACT), 0);
    EXPECT_EQ(fetestexcept(FE_INVALID | FE_OVERFLOW | FE_UNDERFLOW | FE_DIVBYZERO), 0);
    feclearexcept(FE_ALL_EXCEPT);
    EXPECT_TRUE(std::isnan(module.bivnor(1e300, 1.0, 0.5)));
    EXPECT_NE(fetestexcept(FE_INVALID), 0);
    EXPECT_NE(fetestexcept(FE_OVERFLOW), 0);
    EXPECT_NE(fetestexcept(FE_UNDERFLOW), 0);
    feclearexcept(FE_ALL_EXCEPT);
    module.bivnor(1e-310, -2.0, 0.5);
    EXPECT_NE(fetestexcept(FE_DIVBYZERO), 0);
    feclearexcept(FE_ALL_EXCEPT);

    const std::uint64_t saved = save_control();
    if (feenableexcept(FE_INVALID) == -1) {
        GTEST_SKIP() << "this processor (or its emulator) cannot trap on floating-point exceptions";
    }
    fedisableexcept(FE_ALL_EXCEPT);
    struct sigaction action {}, previous {};
    action.sa_handler = on_trap;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGFPE, &action, &previous), 0);
    // First the test's own invalid operation: an emulator may accept the
    // unmasking and still deliver no trap (qemu-i386 does).
    volatile bool probe_trapped = false;
    if (sigsetjmp(trap_return, 1) == 0) {
        feenableexcept(FE_INVALID);
        volatile double zero = 0.0;
        volatile double quotient = zero / zero;
        static_cast<void>(quotient);
    } else {
        probe_trapped = true;
    }
    fedisableexcept(FE_ALL_EXCEPT);
    restore_control(saved);
    feclearexcept(FE_ALL_EXCEPT);
    if (!probe_trapped) {
        sigaction(SIGFPE, &previous, nullptr);
        GTEST_SKIP() << "this processor's emulator delivers no floating-point trap";
    }
    volatile bool trapped = false;
    if (sigsetjmp(trap_return, 1) == 0) {
        feenableexcept(FE_INVALID);
        module.bivnor(1e300, 1.0, 0.5);
    } else {
        trapped = true;
    }
    fedisableexcept(FE_ALL_EXCEPT);
    // A trap leaves the state of the interrupted call; back to the saved one.
    restore_control(saved);
    feclearexcept(FE_ALL_EXCEPT);
    sigaction(SIGFPE, &previous, nullptr);
    EXPECT_TRUE(trapped);
}

TEST(Errno, UntouchedForEveryNonNaNCorrelation)
{
    Module module;
    ASSERT_TRUE(module.ready());
    for (const BivnorCase& c : bivnor_cases()) {
        if (std::isnan(c.r)) {
            continue;
        }
        errno = 12345;
        module.bivnor(c.h, c.k, c.r);
        EXPECT_EQ(errno, 12345) << describe(c);
    }
    for (const AlnormCase& c : alnorm_cases()) {
        errno = 12345;
        module.alnorm(c.x, c.upper);
        EXPECT_EQ(errno, 12345) << describe(c);
    }
}

TEST(ByReference, NullAddressesThroughTheModule)
{
    Module module;
    ASSERT_TRUE(module.ready());
    const double h = 1.0, k = 1.0, r = 0.5;
    double out = 0.0;
    EXPECT_EQ(bits_of(module.fastbivnor(nullptr, &k, &r, &out)), 0x7FF8000000000000u);
    EXPECT_EQ(bits_of(out), 0x7FF8000000000000u);
    EXPECT_TRUE(same_bits(module.fastbivnor(&h, &k, &r, nullptr), 0x3FB000EC7838AE5Cu));
}

}  // namespace
