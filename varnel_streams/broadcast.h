// The broadcasting of the integers binding's arrays of bounds: their shape, through NumPy (with
// the interpreter lock), and BroadcastWalk, which walks C-contiguous arrays broadcast to one
// shape element by element in C order with no memory per element, touching plain memory only,
// so that a walk may run without the interpreter lock.
#ifndef VARNEL_STREAMS_BROADCAST_H
#define VARNEL_STREAMS_BROADCAST_H

#include "streams.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace streams {

// One operand: its data, element size and shape, laid out C-contiguously.
struct WalkOperand {
    const char *data;
    npy_intp itemsize;
    int nd;
    const npy_intp *dims;
};

template <int kOperands>
class BroadcastWalk {
public:
    // Each operand's shape broadcasts to shape[0 .. nd) (the caller has checked it).  Axes of
    // length 1 are dropped and axes that every operand steps through evenly are merged, so that
    // the inner loop is as long as it can be.
    BroadcastWalk(const npy_intp *shape, int nd, const WalkOperand (&ops)[kOperands])
    {
        size_ = 1;
        for (int k = 0; k < nd; ++k)
            size_ *= shape[k];
        left_ = size_;
        if (size_ == 0)
            return;
        npy_intp strides[kOperands][NPY_MAXDIMS];
        for (int j = 0; j < kOperands; ++j) {
            npy_intp step = ops[j].itemsize;
            for (int k = nd - 1; k >= 0; --k) {
                const int own = k - (nd - ops[j].nd);
                const npy_intp length = own >= 0 ? ops[j].dims[own] : 1;
                strides[j][k] = length == 1 ? 0 : step;
                step *= length;
            }
            at_[j] = ops[j].data;
        }
        for (int k = 0; k < nd; ++k) {
            if (shape[k] == 1)
                continue;
            bool merge = nd_ > 0;
            for (int j = 0; j < kOperands && merge; ++j)
                merge = strides_[j][nd_ - 1] == strides[j][k] * shape[k];
            if (merge) {
                dims_[nd_ - 1] *= shape[k];
                for (int j = 0; j < kOperands; ++j)
                    strides_[j][nd_ - 1] = strides[j][k];
                continue;
            }
            dims_[nd_] = shape[k];
            for (int j = 0; j < kOperands; ++j)
                strides_[j][nd_] = strides[j][k];
            ++nd_;
        }
        if (nd_ == 0) {
            // One element: an inner axis of length 1.
            dims_[0] = 1;
            for (int j = 0; j < kOperands; ++j)
                strides_[j][0] = 0;
            nd_ = 1;
        }
    }

    npy_intp size() const { return size_; }
    // Where operand j's walk starts: its first element.
    const char *first(int j) const { return at_[j]; }

    // Calls f(element of each operand...) for the next count elements (at most those left).
    template <class F>
    void walk(npy_intp count, F &&f)
    {
        count = count < left_ ? count : left_;
        left_ -= count;
        const int inner = nd_ - 1;
        while (count > 0) {
            const npy_intp m = dims_[inner] - pos_ < count ? dims_[inner] - pos_ : count;
            walk_row(m, f, std::make_index_sequence<kOperands>{});
            pos_ += m;
            count -= m;
            if (pos_ < dims_[inner])
                continue;
            pos_ = 0;
            // The odometer of the outer axes.
            for (int k = inner - 1; k >= 0; --k) {
                for (int j = 0; j < kOperands; ++j)
                    at_[j] += strides_[j][k];
                if (++index_[k] < dims_[k])
                    break;
                index_[k] = 0;
                for (int j = 0; j < kOperands; ++j)
                    at_[j] -= strides_[j][k] * dims_[k];
            }
        }
    }

private:
    template <class F, std::size_t... J>
    void walk_row(npy_intp m, F &f, std::index_sequence<J...>)
    {
        const int inner = nd_ - 1;
        for (npy_intp i = pos_; i < pos_ + m; ++i)
            f((at_[J] + i * strides_[J][inner])...);
    }

    npy_intp size_ = 0;
    npy_intp left_ = 0;
    int nd_ = 0;
    npy_intp dims_[NPY_MAXDIMS] = {};
    npy_intp strides_[kOperands][NPY_MAXDIMS] = {};
    npy_intp index_[NPY_MAXDIMS] = {};
    npy_intp pos_ = 0;
    const char *at_[kOperands] = {};
};

// The broadcast shape of the bounds (at most NPY_MAXDIMS axes) and its count of elements, and
// of x too when x is given; false with NumPy's ValueError when they do not broadcast, or when
// the bounds' shape is not x's.
inline bool broadcast_shape(PyArrayObject *lows, PyArrayObject *highs, PyArrayObject *x,
                            npy_intp *dims, int &nd, npy_intp &count)
{
    PyObject *shape = x == nullptr ? PyArray_MultiIterNew(2, lows, highs)
                                   : PyArray_MultiIterNew(3, lows, highs, x);
    if (shape == nullptr)
        return false;
    auto *it = reinterpret_cast<PyArrayMultiIterObject *>(shape);
    nd = it->nd;
    count = it->size;
    std::copy(it->dimensions, it->dimensions + nd, dims);
    Py_DECREF(shape);
    if (x == nullptr || (nd == PyArray_NDIM(x) && PyArray_CompareLists(dims, PyArray_DIMS(x), nd)))
        return true;
    PyErr_SetString(PyExc_ValueError,
                    "varnel_streams: the bounds do not broadcast to the shape of size or out");
    return false;
}

}  // namespace streams

#endif  // VARNEL_STREAMS_BROADCAST_H
