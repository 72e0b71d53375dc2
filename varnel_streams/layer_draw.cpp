// The layer's drawing paths.  Every value comes from the sampler's own functions; the values of
// an array are those of the sampler's fill over the array in C order, whatever path draws them.
// Python and NumPy C API code: the draws run on a state array's held state, without the
// interpreter lock only into memory no Python code can reach (arrays this call made, chunks of
// its own), so that no other thread can have the C code write into freed memory.
#include "layer_draw.h"

#include "fill_into.h"

#include <algorithm>
#include <cstring>

namespace streams::layer {

using prngcore::table::Kind;

namespace {

// A whole-number value as NumPy's int64: from 2^63 up (a tail at NumPy's largest parameters),
// INT64_MAX, as NumPy caps it; the cast would be undefined there.
inline int64_t int64_of(double v) { return v < 0x1p63 ? static_cast<int64_t>(v) : INT64_MAX; }

// From this many values a fill lets go of the interpreter lock.
constexpr npy_intp kWithoutLock = 2048;
// Values converted through a chunk on the stack: float32 results and out= arrays.  Even, so
// that pairs of normals never straddle two chunks.
constexpr long kStackChunk = 512;

// Runs f() without the interpreter lock when `without_lock`.
template <class F>
void run(bool without_lock, F f)
{
    if (!without_lock) {
        f();
        return;
    }
    Py_BEGIN_ALLOW_THREADS
    f();
    Py_END_ALLOW_THREADS
}

// body(mt, mti) on the state of Omt, held for this thread: the hold this thread has already (a
// Generator's MT64 lock), or one for the call, whose copy of the state goes back into the array.
template <class Body>
bool with_held(PyObject *Omt, Body body)
{
    State s;
    VarnelHold mine = {s.words, &s.counter, nullptr, nullptr, 0, nullptr, nullptr};
    VarnelHold *h = varnel->hold(Omt, &mine);
    if (h == nullptr)
        return false;
    const bool ok = body(h->words, h->counter);
    if (h == &mine && varnel->unhold(Omt, &mine) != 1)
        return false;
    return ok;
}

// The scalar parameters' values, in order.
struct Scalars {
    double p[3];
    explicit Scalars(const Call &call)
    {
        for (int k = 0; k < 3; ++k)
            p[k] = call.params[k].scalar;
    }
};

// n values of the sampler into x, as `typenum` (float32 from the doubles, int64 from the whole
// numbers in them), float32 in chunks: every chunk a piece of one fill.
void fill_values(const Sampler &row, const double *p, uint64_t *mt, int *mti, void *x, npy_intp n, int typenum)
{
    if (typenum == NPY_DOUBLE) {
        row.fill(mt, mti, p, static_cast<double *>(x), static_cast<long>(n));
        return;
    }
    if (typenum == NPY_INT64) {
        // One fill into the output's own 8-byte items (a fill's setup once, as binomial's
        // tables), then each whole double to int64 in place.
        row.fill(mt, mti, p, static_cast<double *>(x), static_cast<long>(n));
        char *at = static_cast<char *>(x);
        for (npy_intp i = 0; i < n; ++i) {
            double v;
            std::memcpy(&v, at + i * 8, sizeof v);
            const int64_t w = int64_of(v);
            std::memcpy(at + i * 8, &w, sizeof w);
        }
        return;
    }
    double chunk[kStackChunk];
    for (npy_intp done = 0; done < n;) {
        const long m = static_cast<long>(std::min<npy_intp>(kStackChunk, n - done));
        row.fill(mt, mti, p, chunk, m);
        if (typenum == NPY_FLOAT) {
            float *to = static_cast<float *>(x) + done;
            for (long i = 0; i < m; ++i)
                to[i] = static_cast<float>(chunk[i]);
        } else {
            int64_t *to = static_cast<int64_t *>(x) + done;
            for (long i = 0; i < m; ++i)
                to[i] = int64_of(chunk[i]);
        }
        done += m;
    }
}

// Fills of more than one thread: slices of at least this many values, each starting at a
// granule (the normals' pairs), each on its own copy of the state advanced to its first draw;
// the values and the final state are one thread's.  Samplers of varying draws run on one.
constexpr long kMinSlice = prngcore_parallel::kMinSliceValues;

bool on_threads(const Sampler &row, int threads)
{
    return threads > 1 && row.kind == Kind::fixed && row.draws_num > 0 && row.draws_den > 0;
}

void fill_threaded(const Sampler &row, const double *p, uint64_t *mt, int *mti, char *x, npy_intp n,
                   int typenum, size_t item, int threads)
{
    const long granule = std::max(row.granule, 1L);
    const long granules = static_cast<long>((n + granule - 1) / granule);
    const uint64_t draws = static_cast<uint64_t>(granule) * row.draws_num / row.draws_den;
    prngcore_parallel::fill_on_threads(mt, mti, granules, threads, (kMinSlice + granule - 1) / granule, draws,
                                       [&](uint64_t *smt, int *smti, long first, long count) {
                                           const npy_intp a = first * granule;
                                           const npy_intp b = std::min<npy_intp>(n, (first + count) * granule);
                                           fill_values(row, p, smt, smti, x + a * item, b - a, typenum);
                                       });
}

PyObject *scalar_result(double v, int typenum)
{
    if (typenum == NPY_INT64)
        return PyLong_FromLongLong(int64_of(v));
    return PyFloat_FromDouble(typenum == NPY_FLOAT ? static_cast<double>(static_cast<float>(v)) : v);
}

}  // namespace

PyObject *draw_one(Call &call, PyObject *Omt)
{
    const Scalars s(call);
    double v = 0.0;
    if (!with_held(Omt, [&](uint64_t *mt, int *mti) {
            v = call.row.single(mt, mti, s.p);
            return true;
        }))
        return nullptr;
    return scalar_result(v, call.typenum);
}

PyObject *draw_scalar_fill(Call &call, PyObject *Omt)
{
    PyObject *Ox = PyArray_SimpleNew(call.size.ndim, call.size.dims, call.typenum);
    if (Ox == nullptr)
        return nullptr;
    PyArrayObject *x = reinterpret_cast<PyArrayObject *>(Ox);
    const npy_intp n = PyArray_SIZE(x);
    const Scalars s(call);
    // The array is this call's alone until it returns.
    const size_t item = PyArray_ITEMSIZE(x);
    char *data = static_cast<char *>(PyArray_DATA(x));
    if (!with_held(Omt, [&](uint64_t *mt, int *mti) {
            run(n >= kWithoutLock, [&] {
                if (on_threads(call.row, call.threads))
                    fill_threaded(call.row, s.p, mt, mti, data, n, call.typenum, item, call.threads);
                else
                    fill_values(call.row, s.p, mt, mti, data, n, call.typenum);
            });
            return true;
        })) {
        Py_DECREF(Ox);
        return nullptr;
    }
    return Ox;
}

// Through the fills' own path (fill_into.h): out is checked again after every wait and every
// stretch without the interpreter lock, and written only while it is the array it was.
PyObject *draw_into_out(Call &call, PyObject *Omt)
{
    const Scalars s(call);
    const Sampler &row = call.row;
    const int typenum = call.typenum;
    const size_t item = PyArray_ITEMSIZE(call.out);
    static constexpr OutputKind kFloats = {"float32", [](PyArrayObject *a) { return PyArray_TYPE(a) == NPY_FLOAT; }};
    // On threads the fills' own slices, which start at any value: for samplers of one draw a
    // value (the normals' pairs would be cut, so they fill on one).
    const bool threaded = on_threads(row, call.threads) && row.granule == 1 && row.draws_den == 1;
    const FillPlan plan = threaded ? FillPlan{kWithoutLock, kMinSlice, row.draws_num} : one_thread_plan(kWithoutLock);
    return fill_into<1>(Omt, {reinterpret_cast<PyObject *>(call.out)}, {"out"},
                        typenum == NPY_FLOAT ? kFloats : kDoubles, plan, threaded ? call.threads : 1,
                        [&](uint64_t *mt, int *mti, void *const *dest, long first, long n) {
                            fill_values(row, s.p, mt, mti, static_cast<char *>(dest[0]) + first * item, n, typenum);
                        });
}

namespace {

// The broadcast shape of the array parameters, or null with NumPy's ValueError.
bool broadcast_shape(Call &call, Shape &shape)
{
    PyObject *arrays[3];
    int n = 0;
    for (auto &p : call.params)
        if (p.array != nullptr)
            arrays[n++] = reinterpret_cast<PyObject *>(p.array);
    PyObject *b = n == 1 ? PyArray_MultiIterNew(1, arrays[0])
                  : n == 2 ? PyArray_MultiIterNew(2, arrays[0], arrays[1])
                           : PyArray_MultiIterNew(3, arrays[0], arrays[1], arrays[2]);
    if (b == nullptr)
        return false;
    PyArrayMultiIterObject *m = reinterpret_cast<PyArrayMultiIterObject *>(b);
    shape.given = true;
    shape.ndim = m->nd;
    for (int k = 0; k < m->nd; ++k)
        shape.dims[k] = m->dimensions[k];
    Py_DECREF(b);
    return true;
}

}  // namespace

PyObject *draw_broadcast(Call &call, PyObject *Omt)
{
    const Sampler &row = call.row;
    Shape shape = call.size;
    if (!shape.given && call.out != nullptr) {
        shape.given = true;
        shape.ndim = PyArray_NDIM(call.out);
        std::memcpy(shape.dims, PyArray_DIMS(call.out), shape.ndim * sizeof(npy_intp));
    }
    if (!shape.given && !broadcast_shape(call, shape))
        return nullptr;
    // float32 results and out= are drawn as doubles into an array of this call's own, then
    // converted or copied with the interpreter lock held.
    const bool converted = call.typenum == NPY_FLOAT || call.out != nullptr;
    PyObject *Ox = PyArray_SimpleNew(shape.ndim, shape.dims, converted ? NPY_DOUBLE : call.typenum);
    if (Ox == nullptr)
        return nullptr;
    PyArrayObject *x = reinterpret_cast<PyArrayObject *>(Ox);
    const npy_intp n = PyArray_SIZE(x);
    const bool without_lock = n >= kWithoutLock;
    // Without the interpreter lock the parameters are read from copies of this call's own.
    PyArrayObject *ops[4];
    npy_uint32 op_flags[4];
    int param_op[3] = {-1, -1, -1};
    int nops = 0;
    for (int k = 0; k < row.nparams; ++k) {
        Parameter &p = call.params[k];
        if (p.array == nullptr)
            continue;
        if (without_lock) {
            PyObject *copy = PyArray_NewCopy(p.array, NPY_KEEPORDER);
            if (copy == nullptr) {
                Py_DECREF(Ox);
                return nullptr;
            }
            Py_SETREF(p.array, reinterpret_cast<PyArrayObject *>(copy));
        }
        param_op[k] = nops;
        ops[nops] = p.array;
        op_flags[nops++] = NPY_ITER_READONLY;
    }
    ops[nops] = x;
    op_flags[nops++] = NPY_ITER_READWRITE;
    // C order: the output's elements are visited in the order of their values in the stream.
    // A parameter that does not broadcast to the output's shape is NumPy's ValueError.
    NpyIter *it = NpyIter_MultiNew(nops, ops, NPY_ITER_EXTERNAL_LOOP | NPY_ITER_ZEROSIZE_OK, NPY_CORDER,
                                   NPY_NO_CASTING, op_flags, nullptr);
    if (it == nullptr) {
        Py_DECREF(Ox);
        return nullptr;
    }
    NpyIter_IterNextFunc *next = n > 0 ? NpyIter_GetIterNext(it, nullptr) : nullptr;
    if (n > 0 && next == nullptr) {
        NpyIter_Deallocate(it);
        Py_DECREF(Ox);
        return nullptr;
    }
    char **data = NpyIter_GetDataPtrArray(it);
    npy_intp *stride = NpyIter_GetInnerStrideArray(it);
    npy_intp *size = NpyIter_GetInnerLoopSizePtr(it);
    const int out_op = nops - 1;
    const bool ok = with_held(Omt, [&](uint64_t *mt, int *mti) {
        run(without_lock, [&] {
            if (n == 0)
                return;
            if (row.kind == Kind::fixed && row.base != nullptr) {
                // The base values of the whole array in one fill, then the map element by element.
                row.base(mt, mti, static_cast<double *>(PyArray_DATA(x)), static_cast<long>(n));
                if (row.map == nullptr)
                    return;
                do {
                    const double *p[3];
                    ptrdiff_t s[3];
                    for (int k = 0; k < 3; ++k) {
                        const bool array = param_op[k] >= 0;
                        p[k] = array ? reinterpret_cast<const double *>(data[param_op[k]]) : &call.params[k].scalar;
                        s[k] = array ? stride[param_op[k]] / static_cast<npy_intp>(sizeof(double)) : 0;
                    }
                    // A fresh C-contiguous output is visited contiguously in C order; any other
                    // stride takes the map one element at a time.
                    char *x_at = data[out_op];
                    if (stride[out_op] == static_cast<npy_intp>(sizeof(double))) {
                        row.map(reinterpret_cast<double *>(x_at), static_cast<long>(*size), p, s);
                        continue;
                    }
                    for (npy_intp i = 0; i < *size; ++i) {
                        const double *q[3];
                        for (int k = 0; k < 3; ++k)
                            q[k] = p[k] + i * s[k];
                        row.map(reinterpret_cast<double *>(x_at + i * stride[out_op]), 1, q, s);
                    }
                } while (next(it));
                if (call.typenum == NPY_INT64 && !converted) {
                    // Whole numbers in the doubles (geometric's), to int64 in place.
                    char *at = static_cast<char *>(PyArray_DATA(x));
                    for (npy_intp i = 0; i < n; ++i) {
                        double v;
                        std::memcpy(&v, at + i * 8, sizeof v);
                        const int64_t w = int64_of(v);
                        std::memcpy(at + i * 8, &w, sizeof w);
                    }
                }
                return;
            }
            if (row.each_fill != nullptr && row.nparams == 1 && param_op[0] >= 0) {
                // The row's own fill over the parameter's values, a chunk at a time: the values,
                // draws and state of `each` element by element.
                do {
                    const char *in = data[param_op[0]];
                    char *out = data[out_op];
                    const npy_intp in_stride = stride[param_op[0]], out_stride = stride[out_op];
                    for (npy_intp done = 0; done < *size;) {
                        const long m = static_cast<long>(std::min<npy_intp>(kStackChunk, *size - done));
                        double q[kStackChunk], v[kStackChunk];
                        for (long i = 0; i < m; ++i)
                            std::memcpy(&q[i], in + (done + i) * in_stride, sizeof(double));
                        row.each_fill(mt, mti, q, v, m);
                        for (long i = 0; i < m; ++i) {
                            char *at = out + (done + i) * out_stride;
                            if (call.typenum == NPY_INT64) {
                                const int64_t w = int64_of(v[i]);
                                std::memcpy(at, &w, sizeof w);
                            } else {
                                std::memcpy(at, &v[i], sizeof v[i]);
                            }
                        }
                        done += m;
                    }
                } while (next(it));
                return;
            }
            // Value by value (for wald, fixed draws without a base: its fill is n singles).
            do {
                for (npy_intp i = 0; i < *size; ++i) {
                    double q[3];
                    for (int k = 0; k < 3; ++k) {
                        if (param_op[k] >= 0)
                            std::memcpy(&q[k], data[param_op[k]] + i * stride[param_op[k]], sizeof(double));
                        else
                            q[k] = call.params[k].scalar;
                    }
                    const double v = (row.each != nullptr ? row.each : row.single)(mt, mti, q);
                    char *at = data[out_op] + i * stride[out_op];
                    if (call.typenum == NPY_INT64) {
                        const int64_t w = int64_of(v);
                        std::memcpy(at, &w, sizeof w);
                    } else {
                        std::memcpy(at, &v, sizeof v);
                    }
                }
            } while (next(it));
        });
        return true;
    });
    NpyIter_Deallocate(it);
    if (!ok) {
        Py_DECREF(Ox);
        return nullptr;
    }
    if (call.typenum == NPY_FLOAT && call.out == nullptr)
        Py_SETREF(Ox, PyArray_Cast(x, NPY_FLOAT));
    else if (call.out != nullptr) {
        const int copied = PyArray_CopyInto(call.out, x);
        Py_DECREF(Ox);
        if (copied < 0)
            return nullptr;
        Ox = reinterpret_cast<PyObject *>(call.out);
        Py_INCREF(Ox);
    }
    return Ox;
}

}  // namespace streams::layer
