// quorvanta._ufuncs: the library's functions as numpy ufuncs.
//
// Each loop walks numpy's strided buffers and calls the core compiled into
// this extension (the module's bivnor and alnorm through the core's batch
// entries, which give every element the one-case bits); there is no
// arithmetic here beyond the sign flips of the lower-orthant form, which
// are exact.  numpy does the broadcasting, the
// casting, out= and the release of the GIL around long loops (the bivariate
// loops release it themselves for short ones).  With
// threads=N the package hands one-dimensional arrays of the loops' own types
// to run_threaded, whose threads take blocks of them in turn with the GIL
// released throughout; other shapes it slices itself.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/arrayobject.h>
#include <numpy/ufuncobject.h>

#include <cfenv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <utility>

#include "quorvanta.h"
#include "quorvanta_accurate.h"
#include "batch_loops.h"
#include "quorvanta_batch.h"
#include "run_in_blocks.h"

namespace {

inline double load(const char* p)
{
    double value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

inline void store(char* p, double value) { std::memcpy(p, &value, sizeof value); }

// numpy reads the floating-point status flags after a loop and warns (or
// raises, under np.seterr) for each one set.  The library raises inexact on
// most calls and invalid, overflow, underflow or divide-by-zero inside some
// calls whose results are its documented values (a NaN for a NaN argument,
// 0 or 1 far in a tail), so its flags say nothing to a caller: each loop
// puts the flags back as they were before it.
class KeepStatusFlags {
public:
    KeepStatusFlags() { std::fegetexceptflag(&saved_, FE_ALL_EXCEPT); }
    ~KeepStatusFlags() { std::fesetexceptflag(&saved_, FE_ALL_EXCEPT); }
    KeepStatusFlags(const KeepStatusFlags&) = delete;
    KeepStatusFlags& operator=(const KeepStatusFlags&) = delete;

private:
    std::fexcept_t saved_;
};

// numpy releases the GIL around a loop only when it is given more than a
// few hundred elements, but one bivariate element can take a fifth of a
// second (a long T series): the bivariate loops let it go themselves when
// they are called holding it, so that other Python threads, and the main
// thread's Ctrl-C, do not wait for a short call's slow elements (it costs
// about 0.05 us of a 1.9 us scalar call).
class GilReleased {
public:
    GilReleased() : state_(PyGILState_Check() ? PyEval_SaveThread() : nullptr) {}
    ~GilReleased()
    {
        if (state_ != nullptr) {
            PyEval_RestoreThread(state_);
        }
    }
    GilReleased(const GilReleased&) = delete;
    GilReleased& operator=(const GilReleased&) = delete;

private:
    PyThreadState* state_;
};

// (a, b, r) -> f(a, b, r) for the functions of three doubles: the module's
// orthants and the accurate family's bivariate functions.  Unit strides,
// the usual case, get a loop of their own so that the compiler sees plain
// arrays.
using Ternary = double (*)(double, double, double) noexcept;

template <Ternary Function>
void ternary_loop(char** args, const npy_intp* dimensions, const npy_intp* steps, void*)
{
    const npy_intp n = dimensions[0];
    const char* a = args[0];
    const char* b = args[1];
    const char* r = args[2];
    char* out = args[3];
    const KeepStatusFlags flags;
    const GilReleased released;
    const npy_intp sa = steps[0], sb = steps[1], sr = steps[2], so = steps[3];
    const npy_intp unit = static_cast<npy_intp>(sizeof(double));
    if (sa == unit && sb == unit && sr == unit && so == unit) {
        for (npy_intp i = 0; i < n; ++i) {
            store(out + i * unit, Function(load(a + i * unit), load(b + i * unit), load(r + i * unit)));
        }
        return;
    }
    for (npy_intp i = 0; i < n; ++i) {
        store(out, Function(load(a), load(b), load(r)));
        a += sa;
        b += sb;
        r += sr;
        out += so;
    }
}

// (h, k, r) -> bivnor(h, k, r), and the lower orthant (x, y, r) ->
// P(X <= x, Y <= y) = bivnor(-x, -y, r): negation flips the sign bit and
// nothing else.  Arrays go to the batch entries, which compute several
// cases at once with every element's bits those of bivnor; a single
// element is one call.
inline double upper_orthant(double h, double k, double r) noexcept { return bivnor(h, k, r); }
inline double lower_orthant(double x, double y, double r) noexcept { return bivnor(-x, -y, r); }

template <bool Lower>
void orthant_loop(char** args, const npy_intp* dimensions, const npy_intp* steps, void*)
{
    const npy_intp n = dimensions[0];
    const KeepStatusFlags flags;
    const GilReleased released;
    if (n == 1) {
        const double p = Lower ? lower_orthant(load(args[0]), load(args[1]), load(args[2]))
                               : upper_orthant(load(args[0]), load(args[1]), load(args[2]));
        store(args[3], p);
        return;
    }
    if (!Lower) {
        quorvanta_bivnor_batch(quorvanta::bindings::batch_lanes(), static_cast<std::size_t>(n),
                               reinterpret_cast<const double*>(args[0]), steps[0],
                               reinterpret_cast<const double*>(args[1]), steps[1],
                               reinterpret_cast<const double*>(args[2]), steps[2],
                               reinterpret_cast<double*>(args[3]), steps[3]);
        return;
    }
    const auto next = [args, steps](std::ptrdiff_t i, double& h, double& k, double& r) {
        h = load(args[0] + i * steps[0]);
        k = load(args[1] + i * steps[1]);
        r = load(args[2] + i * steps[2]);
    };
    quorvanta::bindings::bivnor_through_buffers(n, true, next, quorvanta::bindings::NothingAfter{}, args[3], steps[3]);
}

// (x, upper) -> alnorm(x, upper).  The selector is a 32-bit signed integer;
// a 64-bit one (numpy's default integer) has its low 32 bits read, as a host
// passing it in a wider slot would (the package checks the range first).
template <typename Selector>
void alnorm_loop(char** args, const npy_intp* dimensions, const npy_intp* steps, void*)
{
    const npy_intp n = dimensions[0];
    const char* x = args[0];
    const char* upper = args[1];
    char* out = args[2];
    const KeepStatusFlags flags;
    if (sizeof(Selector) == sizeof(std::int32_t)) {
        quorvanta_alnorm_batch(quorvanta::bindings::batch_lanes(), static_cast<std::size_t>(n),
                               reinterpret_cast<const double*>(x), steps[0], reinterpret_cast<const std::int32_t*>(upper),
                               steps[1], reinterpret_cast<double*>(out), steps[2]);
        return;
    }
    const auto next = [x, upper, steps](std::ptrdiff_t i, double& value, std::int32_t& selector) {
        Selector wide;
        std::memcpy(&wide, upper + i * steps[1], sizeof wide);
        value = load(x + i * steps[0]);
        selector = static_cast<std::int32_t>(wide);
    };
    quorvanta::bindings::alnorm_through_buffers(n, next, quorvanta::bindings::NothingAfter{}, out, steps[2]);
}

// x -> f(x) for the accurate family's functions of one argument.
using Unary = double (*)(double) noexcept;

template <Unary Function>
void unary_loop(char** args, const npy_intp* dimensions, const npy_intp* steps, void*)
{
    const npy_intp n = dimensions[0];
    const char* x = args[0];
    char* out = args[1];
    const KeepStatusFlags flags;
    for (npy_intp i = 0; i < n; ++i) {
        store(out, Function(load(x)));
        x += steps[0];
        out += steps[1];
    }
}

// (a, b, ...) -> f(a, b, ...) for N doubles, at any strides: Owen's T and
// its logarithm (N = 2) and the rectangle (N = 5).  Their calls take a
// microsecond or more, so the loop lets the interpreter's lock go, as the
// bivariate loops do.
template <auto Function, std::size_t... I>
void strided_loop(char** args, const npy_intp* dimensions, const npy_intp* steps, std::index_sequence<I...>)
{
    constexpr std::size_t out = sizeof...(I);
    const npy_intp n = dimensions[0];
    const KeepStatusFlags flags;
    const GilReleased released;
    for (npy_intp i = 0; i < n; ++i) {
        store(args[out] + i * steps[out], Function(load(args[I] + i * steps[I])...));
    }
}

template <auto Function, std::size_t N>
void nary_loop(char** args, const npy_intp* dimensions, const npy_intp* steps, void*)
{
    strided_loop<Function>(args, dimensions, steps, std::make_index_sequence<N>{});
}

void* no_data[] = {nullptr, nullptr};

// (x, y, rho) -> the three components of a gradient, as the generalized
// ufunc (),(),()->(3): the output's last axis holds them.
using Gradient = void (*)(double, double, double, double*) noexcept;

template <Gradient Function>
void gradient_loop(char** args, const npy_intp* dimensions, const npy_intp* steps, void*)
{
    const npy_intp n = dimensions[0];
    const KeepStatusFlags flags;
    const GilReleased released;
    for (npy_intp i = 0; i < n; ++i) {
        double g[3];
        Function(load(args[0] + i * steps[0]), load(args[1] + i * steps[1]), load(args[2] + i * steps[2]), g);
        char* out = args[3] + i * steps[3];
        for (int c = 0; c < 3; ++c) {
            store(out + c * steps[4], g[c]);
        }
    }
}

// The loops and types of each shape of the catalogue's functions; a shape
// that is not a ufunc has none.
enum class Shape { alnorm, orthant, lower_orthant, by_reference, unary, binary, ternary, quinary, gradient };

template <Shape S, auto F>
struct Loops {
    static constexpr int count = 0;
    static constexpr int inputs = 0;
    static constexpr const char* signature = nullptr;
    static inline PyUFuncGenericFunction loops[1] = {nullptr};
    static inline char types[1] = {0};
};
template <auto F>
struct Loops<Shape::gradient, F> {
    static constexpr int count = 1;
    static constexpr int inputs = 3;
    static constexpr const char* signature = "(),(),()->(3)";
    static inline PyUFuncGenericFunction loops[1] = {gradient_loop<F>};
    static inline char types[4] = {NPY_DOUBLE, NPY_DOUBLE, NPY_DOUBLE, NPY_DOUBLE};
};
template <auto F>
struct Loops<Shape::alnorm, F> {
    static constexpr const char* signature = nullptr;
    static constexpr int count = 2;
    static constexpr int inputs = 2;
    static inline PyUFuncGenericFunction loops[2] = {alnorm_loop<std::int32_t>, alnorm_loop<std::int64_t>};
    // numpy takes the first loop its inputs cast to safely: narrow integers
    // and booleans the 32-bit one, 64-bit integers the other.
    static inline char types[6] = {NPY_DOUBLE, NPY_INT32, NPY_DOUBLE, NPY_DOUBLE, NPY_INT64, NPY_DOUBLE};
};
template <auto F>
struct Loops<Shape::orthant, F> {
    static constexpr const char* signature = nullptr;
    static constexpr int count = 1;
    static constexpr int inputs = 3;
    static inline PyUFuncGenericFunction loops[1] = {orthant_loop<false>};
    static inline char types[4] = {NPY_DOUBLE, NPY_DOUBLE, NPY_DOUBLE, NPY_DOUBLE};
};
template <auto F>
struct Loops<Shape::lower_orthant, F> {
    static constexpr const char* signature = nullptr;
    static constexpr int count = 1;
    static constexpr int inputs = 3;
    static inline PyUFuncGenericFunction loops[1] = {orthant_loop<true>};
    static inline char types[4] = {NPY_DOUBLE, NPY_DOUBLE, NPY_DOUBLE, NPY_DOUBLE};
};
template <auto F>
struct Loops<Shape::unary, F> {
    static constexpr const char* signature = nullptr;
    static constexpr int count = 1;
    static constexpr int inputs = 1;
    static inline PyUFuncGenericFunction loops[1] = {unary_loop<F>};
    static inline char types[2] = {NPY_DOUBLE, NPY_DOUBLE};
};
template <auto F>
struct Loops<Shape::binary, F> {
    static constexpr const char* signature = nullptr;
    static constexpr int count = 1;
    static constexpr int inputs = 2;
    static inline PyUFuncGenericFunction loops[1] = {nary_loop<F, 2>};
    static inline char types[3] = {NPY_DOUBLE, NPY_DOUBLE, NPY_DOUBLE};
};
template <auto F>
struct Loops<Shape::ternary, F> {
    static constexpr const char* signature = nullptr;
    static constexpr int count = 1;
    static constexpr int inputs = 3;
    static inline PyUFuncGenericFunction loops[1] = {ternary_loop<F>};
    static inline char types[4] = {NPY_DOUBLE, NPY_DOUBLE, NPY_DOUBLE, NPY_DOUBLE};
};
template <auto F>
struct Loops<Shape::quinary, F> {
    static constexpr const char* signature = nullptr;
    static constexpr int count = 1;
    static constexpr int inputs = 5;
    static inline PyUFuncGenericFunction loops[1] = {nary_loop<F, 5>};
    static inline char types[6] = {NPY_DOUBLE, NPY_DOUBLE, NPY_DOUBLE, NPY_DOUBLE, NPY_DOUBLE, NPY_DOUBLE};
};

// A ufunc of the catalogue (src/catalogue/functions.json).
struct Ufunc {
    const char* name;  // "" where the function is not one
    PyUFuncGenericFunction* loops;
    char* types;
    int count;
    int inputs;
    const char* doc;
    const char* signature;  // a generalized ufunc's, or nullptr
};

#define QUORVANTA_FUNCTION(name, symbol, family, shape, python, js, arguments, summary)                            \
    {python, Loops<Shape::shape, &symbol>::loops, Loops<Shape::shape, &symbol>::types,                         \
     sizeof(python) > 1 ? Loops<Shape::shape, &symbol>::count : 0, Loops<Shape::shape, &symbol>::inputs, summary, \
     Loops<Shape::shape, &symbol>::signature},
const Ufunc ufuncs[] = {
#include "quorvanta_catalogue.inc"
};
#undef QUORVANTA_FUNCTION

const Ufunc* find_ufunc(const char* name)
{
    for (const Ufunc& u : ufuncs) {
        if (u.count > 0 && u.signature == nullptr && std::strcmp(u.name, name) == 0) {
            return &u;
        }
    }
    return nullptr;
}

// run_threaded(name, inputs, out, threads, main_thread): the ufunc name's
// loop whose input types the inputs have (alnorm's selector int32 or
// int64, every other input float64),
// every array one-dimensional of out's length, out float64 and writeable;
// main_thread says whether the caller is the interpreter's main thread,
// the one signals (Ctrl-C) reach.
// The caller makes sure out overlaps no input other than as the same
// elements.
PyObject* run_threaded(PyObject*, PyObject* arguments)
{
    const char* name = nullptr;
    int threads = 0;
    int main_thread = 0;
    PyObject* inputs = nullptr;
    PyArrayObject* out = nullptr;
    if (!PyArg_ParseTuple(arguments, "sO!O!ip", &name, &PyTuple_Type, &inputs, &PyArray_Type, &out, &threads,
                          &main_thread)) {
        return nullptr;
    }
    const Ufunc* ufunc = find_ufunc(name);
    if (ufunc == nullptr || threads < 1) {
        PyErr_SetString(PyExc_ValueError, "run_threaded: bad function name or thread count");
        return nullptr;
    }
    const int input_count = ufunc->inputs;
    const npy_intp n = PyArray_NDIM(out) == 1 ? PyArray_DIM(out, 0) : -1;
    // One-dimensional, of out's length, of the loop's type in native order.
    auto plain = [n](PyArrayObject* array, int type) {
        return PyArray_NDIM(array) == 1 && PyArray_DIM(array, 0) == n && PyArray_TYPE(array) == type
               && PyArray_ISNOTSWAPPED(array);
    };
    bool usable = PyTuple_GET_SIZE(inputs) == input_count && plain(out, NPY_DOUBLE) && PyArray_ISWRITEABLE(out);
    for (int i = 0; usable && i < input_count; ++i) {
        usable = PyArray_Check(PyTuple_GET_ITEM(inputs, i));
    }
    // The loop whose types the inputs have.
    PyUFuncGenericFunction loop = nullptr;
    for (int l = 0; usable && loop == nullptr && l < ufunc->count; ++l) {
        const char* types = ufunc->types + l * (input_count + 1);
        bool matches = types[input_count] == NPY_DOUBLE;
        for (int i = 0; matches && i < input_count; ++i) {
            matches = plain(reinterpret_cast<PyArrayObject*>(PyTuple_GET_ITEM(inputs, i)), types[i]);
        }
        loop = matches ? ufunc->loops[l] : nullptr;
    }
    if (loop == nullptr) {
        PyErr_SetString(PyExc_ValueError, "run_threaded: bad operands");
        return nullptr;
    }
    char* args[6];
    npy_intp steps[6];
    for (int i = 0; i < input_count; ++i) {
        PyArrayObject* item = reinterpret_cast<PyArrayObject*>(PyTuple_GET_ITEM(inputs, i));
        args[i] = PyArray_BYTES(item);
        steps[i] = PyArray_STRIDE(item, 0);
    }
    args[input_count] = PyArray_BYTES(out);
    steps[input_count] = PyArray_STRIDE(out, 0);

    // Each block is the ufunc's own loop over that stretch of the arrays.
    const int operands = input_count + 1;
    auto job = [&](std::ptrdiff_t begin, std::ptrdiff_t end) noexcept {
        char* block_args[6];
        for (int i = 0; i < operands; ++i) {
            block_args[i] = args[i] + begin * steps[i];
        }
        npy_intp length = end - begin;
        loop(block_args, &length, steps, nullptr);
    };
    // The GIL is released for the whole call and taken back only to ask,
    // between blocks on this thread, whether a signal (Ctrl-C) has come:
    // then no thread takes another block, and the call raises once they
    // have all ended.  Elements not reached keep what out held.
    // Only the main thread receives signals, and taking the GIL back costs
    // up to a switch interval when other threads run Python: the check runs
    // on the main thread only and at most every 50 ms.
    PyThreadState* state = PyEval_SaveThread();
    auto last_check = std::chrono::steady_clock::now();
    auto interrupted = [&state, &last_check, main_thread]() {
        const auto now = std::chrono::steady_clock::now();
        if (!main_thread || now - last_check < std::chrono::milliseconds(50)) {
            return false;
        }
        last_check = now;
        PyEval_RestoreThread(state);
        const bool signalled = PyErr_CheckSignals() != 0;
        state = PyEval_SaveThread();
        return signalled;
    };
    const bool completed = quorvanta::bindings::run_in_blocks(job, n, threads, interrupted);
    PyEval_RestoreThread(state);
    if (!completed) {
        return nullptr;  // the signal's exception, KeyboardInterrupt for Ctrl-C
    }
    Py_RETURN_NONE;
}

PyMethodDef module_methods[] = {
    {"run_threaded", run_threaded, METH_VARARGS,
     "run_threaded(name, inputs, out, threads, main_thread): a ufunc's loop over one-dimensional arrays on "
     "threads."},
    {nullptr, nullptr, 0, nullptr}};

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT, "_ufuncs",
    "The library's functions as numpy ufuncs; use them through the quorvanta package.",
    -1, module_methods, nullptr, nullptr, nullptr, nullptr};

int add_ufunc(PyObject* module, PyUFuncGenericFunction* loops, char* types, int count,
              int inputs, const char* name, const char* doc, const char* signature)
{
    PyObject* ufunc = signature == nullptr
                          ? PyUFunc_FromFuncAndData(loops, no_data, types, count, inputs, 1, PyUFunc_None, name, doc, 0)
                          : PyUFunc_FromFuncAndDataAndSignature(loops, no_data, types, count, inputs, 1, PyUFunc_None,
                                                                name, doc, 0, signature);
    if (ufunc == nullptr) {
        return -1;
    }
    if (PyModule_AddObject(module, name, ufunc) < 0) {
        Py_DECREF(ufunc);
        return -1;
    }
    return 0;
}

}  // namespace

// The only symbol this extension exports.
extern "C" __attribute__((visibility("default"))) PyObject* PyInit__ufuncs()
{
    import_array();
    import_umath();
    PyObject* module = PyModule_Create(&module_definition);
    if (module == nullptr) {
        return nullptr;
    }
    for (const Ufunc& u : ufuncs) {
        if (u.count > 0 && add_ufunc(module, u.loops, u.types, u.count, u.inputs, u.name, u.doc, u.signature) < 0) {
            Py_DECREF(module);
            return nullptr;
        }
    }
    if (PyModule_AddStringConstant(module, "__version__", QUORVANTA_VERSION) < 0) {
        Py_DECREF(module);
        return nullptr;
    }
    return module;
}
