// The R entry points of the quorvanta package: vectorised loops over the
// library's core, compiled into the package.  Arguments are recycled by
// index as R's arithmetic does (no copies of the shorter arguments), NA in
// any argument gives NA, every other value goes to the library as it is.
// With threads > 1 the loop's index range is shared among threads that run
// the same code on plain arrays (no R API off the main thread), so the bits
// do not depend on the thread count.
#include <R.h>
#include <Rinternals.h>
#include <R_ext/Rdynload.h>
#include <R_ext/Visibility.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <thread>

#include "quorvanta.h"
#include "quorvanta_accurate.h"
#include "batch_loops.h"
#include "quorvanta_batch.h"
#include "run_in_blocks.h"

// R's interrupt, raised again after the threads have ended (declared in
// R's R_ext/GraphicsDevice.h, which a package has no other use for).
extern "C" void Rf_onintr(void);

namespace {

// R's NA_real_ is the NaN whose low word is 1954; any other NaN is NaN.
inline bool is_na(double x)
{
    if (x == x) {
        return false;
    }
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return static_cast<std::uint32_t>(bits) == 1954u;
}

// Cycles through an argument of length n, from a given index on.
template <typename T>
class Recycled {
public:
    Recycled(const T* values, R_xlen_t n, R_xlen_t start)
        : values_(values), n_(n), i_(start % n) {}
    T next()
    {
        const T value = values_[i_];
        if (++i_ == n_) {
            i_ = 0;
        }
        return value;
    }

private:
    const T* values_;
    R_xlen_t n_;
    R_xlen_t i_;
};

struct BivariateJob {
    const double* h;
    const double* k;
    const double* r;
    R_xlen_t nh, nk, nr;
    bool lower;  // P(X <= h, Y <= k) = bivnor(-h, -k, r)
    double* out;

    void operator()(R_xlen_t begin, R_xlen_t end) const
    {
        if (nh == nk && nk == nr && !lower) {
            // No recycling: plain arrays.
            quorvanta_bivnor_batch(quorvanta::bindings::batch_lanes(), static_cast<std::size_t>(end - begin), h + begin,
                                   sizeof(double), k + begin, sizeof(double), r + begin, sizeof(double), out + begin,
                                   sizeof(double));
            for (R_xlen_t i = begin; i < end; ++i) {
                if (is_na(h[i]) || is_na(k[i]) || is_na(r[i])) {
                    out[i] = NA_REAL;
                }
            }
            return;
        }
        Recycled<double> hs(h, nh, begin), ks(k, nk, begin), rs(r, nr, begin);
        bool na[quorvanta::bindings::buffer_length];
        double* const at = out + begin;
        const auto next = [&](std::ptrdiff_t i, double& a, double& b, double& c) {
            a = hs.next();
            b = ks.next();
            c = rs.next();
            na[i % quorvanta::bindings::buffer_length] = is_na(a) || is_na(b) || is_na(c);
        };
        const auto done = [&](std::ptrdiff_t start, std::ptrdiff_t m) {
            for (std::ptrdiff_t j = 0; j < m; ++j) {
                if (na[j]) {
                    at[start + j] = NA_REAL;
                }
            }
        };
        quorvanta::bindings::bivnor_through_buffers(end - begin, lower, next, done, reinterpret_cast<char*>(at),
                                                    sizeof(double));
    }
};

// The selector is read from an integer or logical vector (NA_INTEGER is
// NA) or from a double vector already checked to hold whole numbers in the
// 32-bit range or NA/NaN (so -2^31, NA_INTEGER's bit pattern, is reachable).
inline bool selector_na(int s) { return s == NA_INTEGER; }
inline bool selector_na(double s) { return s != s; }
inline std::int32_t selector_value(int s) { return static_cast<std::int32_t>(s); }
inline std::int32_t selector_value(double s) { return static_cast<std::int32_t>(s); }

template <typename Selector>
struct TailJob {
    const double* x;
    const Selector* upper;
    R_xlen_t nx, nu;
    double* out;

    void operator()(R_xlen_t begin, R_xlen_t end) const
    {
        Recycled<double> xs(x, nx, begin);
        Recycled<Selector> us(upper, nu, begin);
        bool na[quorvanta::bindings::buffer_length];
        double* const at = out + begin;
        const auto next = [&](std::ptrdiff_t i, double& a, std::int32_t& selector) {
            a = xs.next();
            const Selector s = us.next();
            const bool missing = is_na(a) || selector_na(s);
            na[i % quorvanta::bindings::buffer_length] = missing;
            selector = missing ? 1 : selector_value(s);
        };
        const auto done = [&](std::ptrdiff_t start, std::ptrdiff_t m) {
            for (std::ptrdiff_t j = 0; j < m; ++j) {
                if (na[j]) {
                    at[start + j] = NA_REAL;
                }
            }
        };
        quorvanta::bindings::alnorm_through_buffers(end - begin, next, done, reinterpret_cast<char*>(at), sizeof(double));
    }
};

// x -> f(x) for one of the accurate family's functions.
struct UnaryJob {
    const double* x;
    double (*f)(double);
    double* out;

    void operator()(R_xlen_t begin, R_xlen_t end) const
    {
        for (R_xlen_t i = begin; i < end; ++i) {
            out[i] = is_na(x[i]) ? NA_REAL : f(x[i]);
        }
    }
};

// The accurate family's bivariate functions over recycled arguments:
// arity 3 (x, y, rho) or 5 (a1, b1, a2, b2, rho).
struct AccurateBivariateJob {
    const double* arguments[5];
    R_xlen_t lengths[5];
    int arity;
    double (*f2)(double, double);
    double (*f3)(double, double, double);
    double (*f5)(double, double, double, double, double);
    double* out;

    void operator()(R_xlen_t begin, R_xlen_t end) const
    {
        Recycled<double> a(arguments[0], lengths[0], begin), b(arguments[1], lengths[1], begin);
        if (arity == 2) {
            for (R_xlen_t i = begin; i < end; ++i) {
                const double u = a.next(), v = b.next();
                out[i] = (is_na(u) || is_na(v)) ? NA_REAL : f2(u, v);
            }
            return;
        }
        Recycled<double> c(arguments[2], lengths[2], begin);
        if (arity == 3) {
            for (R_xlen_t i = begin; i < end; ++i) {
                const double u = a.next(), v = b.next(), w = c.next();
                out[i] = (is_na(u) || is_na(v) || is_na(w)) ? NA_REAL : f3(u, v, w);
            }
            return;
        }
        Recycled<double> d(arguments[3], lengths[3], begin), e(arguments[4], lengths[4], begin);
        for (R_xlen_t i = begin; i < end; ++i) {
            const double u = a.next(), v = b.next(), w = c.next(), t = d.next(), r = e.next();
            out[i] = (is_na(u) || is_na(v) || is_na(w) || is_na(t) || is_na(r)) ? NA_REAL
                                                                                : f5(u, v, w, t, r);
        }
    }
};

// Below this many elements per thread, a thread costs more than it saves.
constexpr R_xlen_t min_per_thread = 16384;

// Whether the user has asked to interrupt (Ctrl-C, or setTimeLimit's
// time is up), asked so that R's jump out of the check lands here, inside
// the call, and not past the threads still running.
void check_interrupt(void*) { R_CheckUserInterrupt(); }
struct RInterrupted {
    bool operator()() const { return R_ToplevelExec(check_interrupt, nullptr) == FALSE; }
};

// The loops run on the calling thread (and threads of their own), checking
// for an interrupt between blocks; one that arrives stops the work, and
// then R's interrupt is raised again once every thread has finished, with
// nothing of the call's left running.
template <typename Job>
void run(const Job& job, R_xlen_t n, int threads)
{
    if (threads == 0) {
        threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    }
    const R_xlen_t most = std::max<R_xlen_t>(1, n / min_per_thread);
    const int count = static_cast<int>(std::min<R_xlen_t>(threads, most));
    const bool completed = quorvanta::bindings::run_in_blocks(job, n, std::max(count, 1), RInterrupted{});
    if (!completed) {
        Rf_onintr();
    }
}

R_xlen_t common_length(std::initializer_list<SEXP> arguments)
{
    R_xlen_t n = 0;
    for (SEXP a : arguments) {
        const R_xlen_t length = XLENGTH(a);
        if (length == 0) {
            return 0;
        }
        n = std::max(n, length);
    }
    return n;
}

// The result takes the attributes (names, dim, dimnames, class) of the
// first argument as long as the result, as R's pnorm does.
void copy_attributes(SEXP result, std::initializer_list<SEXP> arguments)
{
    for (SEXP a : arguments) {
        if (XLENGTH(a) == XLENGTH(result)) {
            SHALLOW_DUPLICATE_ATTRIB(result, a);
            return;
        }
    }
}

SEXP as_double(SEXP x, const char* name, int* protected_count)
{
    switch (TYPEOF(x)) {
    case REALSXP:
        return x;
    case INTSXP:
    case LGLSXP:
        ++*protected_count;
        return PROTECT(coerceVector(x, REALSXP));
    default:
        Rf_error("argument '%s' must be numeric, not of type '%s'", name, type2char(TYPEOF(x)));
    }
}

}  // namespace

extern "C" {

SEXP quorvanta_bivnor(SEXP h, SEXP k, SEXP r, SEXP threads, SEXP lower)
{
    int protected_count = 0;
    static const char* const upper_names[] = {"h", "k", "r"};
    static const char* const lower_names[] = {"x", "y", "rho"};
    const char* const* names = asLogical(lower) == TRUE ? lower_names : upper_names;
    SEXP hd = as_double(h, names[0], &protected_count);
    SEXP kd = as_double(k, names[1], &protected_count);
    SEXP rd = as_double(r, names[2], &protected_count);
    const R_xlen_t n = common_length({h, k, r});
    SEXP result = PROTECT(allocVector(REALSXP, n));
    ++protected_count;
    if (n > 0) {
        const BivariateJob job{REAL(hd), REAL(kd), REAL(rd), XLENGTH(h), XLENGTH(k), XLENGTH(r),
                               asLogical(lower) == TRUE, REAL(result)};
        run(job, n, asInteger(threads));
        copy_attributes(result, {h, k, r});
    }
    UNPROTECT(protected_count);
    return result;
}

SEXP quorvanta_alnorm(SEXP x, SEXP upper, SEXP threads)
{
    int protected_count = 0;
    SEXP xd = as_double(x, "x", &protected_count);
    const R_xlen_t n = common_length({x, upper});
    SEXP result = PROTECT(allocVector(REALSXP, n));
    ++protected_count;
    if (n > 0) {
        const int count = asInteger(threads);
        switch (TYPEOF(upper)) {
        case INTSXP:
        case LGLSXP: {
            const TailJob<int> job{REAL(xd), INTEGER(upper), XLENGTH(x), XLENGTH(upper), REAL(result)};
            run(job, n, count);
            break;
        }
        case REALSXP: {
            const double* values = REAL(upper);
            for (R_xlen_t i = 0; i < XLENGTH(upper); ++i) {
                const double s = values[i];
                if (s == s && !(s >= -2147483648.0 && s <= 2147483647.0 && s == static_cast<double>(
                                    static_cast<std::int64_t>(s)))) {
                    UNPROTECT(protected_count);
                    Rf_error("argument 'upper' must hold whole numbers in the 32-bit signed range "
                             "[-2147483648, 2147483647]; element %.0f is %.17g",
                             static_cast<double>(i + 1), s);
                }
            }
            const TailJob<double> job{REAL(xd), values, XLENGTH(x), XLENGTH(upper), REAL(result)};
            run(job, n, count);
            break;
        }
        default:
            UNPROTECT(protected_count);
            Rf_error("argument 'upper' must be an integer, logical or whole double, not of type '%s'",
                     type2char(TYPEOF(upper)));
        }
        copy_attributes(result, {x, upper});
    }
    UNPROTECT(protected_count);
    return result;
}

// The count elements of the list arguments as doubles, named names for
// their errors, with their lengths: the length of the result, R's rule of
// recycling (0 where any is empty, else the longest).
R_xlen_t recycled_arguments(SEXP arguments, int count, const char* const* names, const double** values,
                            R_xlen_t* lengths, int* protected_count)
{
    R_xlen_t n = 0;
    for (int i = 0; i < count; ++i) {
        SEXP a = VECTOR_ELT(arguments, i);
        SEXP ad = as_double(a, names[i], protected_count);
        values[i] = REAL(ad);
        lengths[i] = XLENGTH(a);
        if (lengths[i] == 0) {
            n = -1;
        }
        if (n >= 0) {
            n = std::max(n, lengths[i]);
        }
    }
    return std::max<R_xlen_t>(n, 0);
}

// The accurate family's functions of one, three and five arguments, by
// their names in the catalogue (quorvanta_catalogue.inc).
struct Accurate {
    const char* name;
    double (*f1)(double);
    double (*f2)(double, double);
    double (*f3)(double, double, double);
    double (*f5)(double, double, double, double, double);

    // (Members, so that they are C++ functions in this extern "C" block.)
    static constexpr Accurate of(const char* name, double (*f)(double) noexcept)
    {
        return {name, f, nullptr, nullptr, nullptr};
    }
    static constexpr Accurate of(const char* name, double (*f)(double, double) noexcept)
    {
        return {name, nullptr, f, nullptr, nullptr};
    }
    static constexpr Accurate of(const char* name, double (*f)(double, double, double) noexcept)
    {
        return {name, nullptr, nullptr, f, nullptr};
    }
    static constexpr Accurate of(const char* name, double (*f)(double, double, double, double, double) noexcept)
    {
        return {name, nullptr, nullptr, nullptr, f};
    }
};

#define QUORVANTA_ENTRY_unary(name, symbol) Accurate::of(#name, symbol),
#define QUORVANTA_ENTRY_binary QUORVANTA_ENTRY_unary
#define QUORVANTA_ENTRY_ternary QUORVANTA_ENTRY_unary
#define QUORVANTA_ENTRY_quinary QUORVANTA_ENTRY_unary
#define QUORVANTA_ENTRY_alnorm(name, symbol)
#define QUORVANTA_ENTRY_orthant(name, symbol)
#define QUORVANTA_ENTRY_lower_orthant(name, symbol)
#define QUORVANTA_ENTRY_by_reference(name, symbol)
#define QUORVANTA_ENTRY_gradient(name, symbol)
#define QUORVANTA_GRADIENT_gradient(name, symbol) {#name, symbol},
#define QUORVANTA_GRADIENT_unary(name, symbol)
#define QUORVANTA_GRADIENT_binary(name, symbol)
#define QUORVANTA_GRADIENT_ternary(name, symbol)
#define QUORVANTA_GRADIENT_quinary(name, symbol)
#define QUORVANTA_GRADIENT_alnorm(name, symbol)
#define QUORVANTA_GRADIENT_orthant(name, symbol)
#define QUORVANTA_GRADIENT_lower_orthant(name, symbol)
#define QUORVANTA_GRADIENT_by_reference(name, symbol)
#define QUORVANTA_FUNCTION(name, symbol, family, shape, python, js, arguments, summary) \
    QUORVANTA_ENTRY_##shape(name, symbol)
constexpr Accurate accurate_functions[] = {
#include "quorvanta_catalogue.inc"
};
#undef QUORVANTA_FUNCTION

// The gradients of the catalogue, by name.
struct GradientFunction {
    const char* name;
    void (*f)(double, double, double, double*) noexcept;
};

#define QUORVANTA_FUNCTION(name, symbol, family, shape, python, js, arguments, summary) \
    QUORVANTA_GRADIENT_##shape(name, symbol)
constexpr GradientFunction gradient_functions[] = {
#include "quorvanta_catalogue.inc"
};
#undef QUORVANTA_FUNCTION

// A gradient over recycled arguments into the columns of an n x 3 matrix.
struct GradientJob {
    const double* arguments[3];
    R_xlen_t lengths[3];
    void (*f)(double, double, double, double*) noexcept;
    double* out;
    R_xlen_t n;

    void operator()(R_xlen_t begin, R_xlen_t end) const
    {
        Recycled<double> a(arguments[0], lengths[0], begin), b(arguments[1], lengths[1], begin),
            c(arguments[2], lengths[2], begin);
        for (R_xlen_t i = begin; i < end; ++i) {
            const double u = a.next(), v = b.next(), w = c.next();
            double g[3] = {NA_REAL, NA_REAL, NA_REAL};
            if (!(is_na(u) || is_na(v) || is_na(w))) {
                f(u, v, w, g);
            }
            out[i] = g[0];
            out[n + i] = g[1];
            out[2 * n + i] = g[2];
        }
    }
};

const Accurate* find_accurate(SEXP name)
{
    if (!Rf_isString(name) || XLENGTH(name) != 1) {
        return nullptr;
    }
    const char* wanted = CHAR(STRING_ELT(name, 0));
    for (const Accurate& f : accurate_functions) {
        if (std::strcmp(f.name, wanted) == 0) {
            return &f;
        }
    }
    return nullptr;
}

// function: the name of an accurate function of one argument.
SEXP quorvanta_accurate(SEXP x, SEXP function, SEXP threads)
{
    int protected_count = 0;
    const Accurate* f = find_accurate(function);
    if (f == nullptr || f->f1 == nullptr) {
        Rf_error("internal error: no accurate function of one argument of that name");
    }
    SEXP xd = as_double(x, "q", &protected_count);
    const R_xlen_t n = XLENGTH(x);
    SEXP result = PROTECT(allocVector(REALSXP, n));
    ++protected_count;
    if (n > 0) {
        const UnaryJob job{REAL(xd), f->f1, REAL(result)};
        run(job, n, asInteger(threads));
        SHALLOW_DUPLICATE_ATTRIB(result, x);
    }
    UNPROTECT(protected_count);
    return result;
}

// function: the name of an accurate function of two arguments (h, a),
// three (x, y, rho) or five (a1, b1, a2, b2, rho), given as a list.
SEXP quorvanta_bvn(SEXP arguments, SEXP function, SEXP threads)
{
    int protected_count = 0;
    static const char* const names[] = {"x", "y", "rho"};
    static const char* const owen_names[] = {"h", "a"};
    static const char* const rectangle_names[] = {"a1", "b1", "a2", "b2", "rho"};
    const Accurate* f = find_accurate(function);
    const int arity = f == nullptr ? 0 : f->f2 != nullptr ? 2 : f->f3 != nullptr ? 3 : f->f5 != nullptr ? 5 : 0;
    if (arity == 0 || XLENGTH(arguments) != arity) {
        Rf_error("internal error: no accurate bivariate function of that name and arity");
    }
    AccurateBivariateJob job{};
    job.arity = arity;
    job.f2 = f->f2;
    job.f3 = f->f3;
    job.f5 = f->f5;
    const R_xlen_t n = recycled_arguments(arguments, arity, arity == 5 ? rectangle_names : arity == 2 ? owen_names : names,
                                          job.arguments,
                                          job.lengths, &protected_count);
    SEXP result = PROTECT(allocVector(REALSXP, n));
    ++protected_count;
    if (n > 0) {
        job.out = REAL(result);
        run(job, n, asInteger(threads));
        for (int i = 0; i < arity; ++i) {
            if (job.lengths[i] == n) {
                SHALLOW_DUPLICATE_ATTRIB(result, VECTOR_ELT(arguments, i));
                break;
            }
        }
    }
    UNPROTECT(protected_count);
    return result;
}

// function: the name of a gradient of the catalogue, of (x, y, rho) given
// as a list; the result an n x 3 matrix with columns x, y and rho.
SEXP quorvanta_gradient(SEXP arguments, SEXP function, SEXP threads)
{
    int protected_count = 0;
    static const char* const names[] = {"x", "y", "rho"};
    const GradientFunction* f = nullptr;
    if (Rf_isString(function) && XLENGTH(function) == 1) {
        for (const GradientFunction& g : gradient_functions) {
            if (std::strcmp(g.name, CHAR(STRING_ELT(function, 0))) == 0) {
                f = &g;
            }
        }
    }
    if (f == nullptr || XLENGTH(arguments) != 3) {
        Rf_error("internal error: no gradient of that name");
    }
    GradientJob job{};
    job.f = f->f;
    const R_xlen_t n = recycled_arguments(arguments, 3, names, job.arguments, job.lengths, &protected_count);
    if (n > INT_MAX) {
        UNPROTECT(protected_count);
        Rf_error("pbvn_grad: more than %d points do not fit the rows of a matrix", INT_MAX);
    }
    SEXP result = PROTECT(allocMatrix(REALSXP, static_cast<int>(n), 3));
    ++protected_count;
    SEXP dimnames = PROTECT(allocVector(VECSXP, 2));
    ++protected_count;
    SEXP columns = PROTECT(allocVector(STRSXP, 3));
    ++protected_count;
    for (int i = 0; i < 3; ++i) {
        SET_STRING_ELT(columns, i, mkChar(names[i]));
    }
    SET_VECTOR_ELT(dimnames, 1, columns);
    setAttrib(result, R_DimNamesSymbol, dimnames);
    if (n > 0) {
        job.out = REAL(result);
        job.n = n;
        run(job, n, asInteger(threads));
    }
    UNPROTECT(protected_count);
    return result;
}

static const R_CallMethodDef call_methods[] = {
    {"quorvanta_bvn", reinterpret_cast<DL_FUNC>(&quorvanta_bvn), 3},
    {"quorvanta_gradient", reinterpret_cast<DL_FUNC>(&quorvanta_gradient), 3},
    {"quorvanta_accurate", reinterpret_cast<DL_FUNC>(&quorvanta_accurate), 3},
    {"quorvanta_bivnor", reinterpret_cast<DL_FUNC>(&quorvanta_bivnor), 5},
    {"quorvanta_alnorm", reinterpret_cast<DL_FUNC>(&quorvanta_alnorm), 3},
    {nullptr, nullptr, 0}};

void attribute_visible R_init_quorvanta(DllInfo* info)
{
    R_registerRoutines(info, nullptr, call_methods, nullptr, nullptr);
    R_useDynamicSymbols(info, FALSE);
    R_forceSymbols(info, TRUE);
}

}  // extern "C"
