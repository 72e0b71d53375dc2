// varnel_streams' view of varnel's validator: varnel's refusal of an object
// that is no NumPy array gains a hint when the object is a Generator, an MT64
// or another bit generator, which callers pass for a state array.  varnel's
// own messages stay as they are.  Python C API code, under the interpreter lock.
#include "streams.h"

#include <cstring>

namespace {

const VarnelApi *plain;
VarnelApi hinted;

// o.name as a new reference, or null with no exception set: reading it may
// run Python code, whose failure only means no hint.
PyObject *attribute(PyObject *o, const char *name)
{
    PyObject *a = PyObject_GetAttrString(o, name);
    if (a == nullptr)
        PyErr_Clear();
    return a;
}

bool has_state_array(PyObject *o)
{
    PyObject *a = attribute(o, "state_array");
    const bool has = a != nullptr && PyArray_Check(a);
    Py_XDECREF(a);
    return has;
}

bool is_bit_generator(PyObject *o)
{
    PyObject *base = nullptr, *random = PyImport_ImportModule("numpy.random");
    if (random != nullptr) {
        base = PyObject_GetAttrString(random, "BitGenerator");
        Py_DECREF(random);
    }
    const bool is = base != nullptr && PyType_Check(base) &&
                    PyObject_TypeCheck(o, reinterpret_cast<PyTypeObject *>(base));
    Py_XDECREF(base);
    PyErr_Clear();
    return is;
}

// The class's own name, without its module.
const char *type_name(PyObject *o)
{
    const char *name = Py_TYPE(o)->tp_name;
    const char *dot = std::strrchr(name, '.');
    return dot == nullptr ? name : dot + 1;
}

// What to pass instead of o, or what o is not, into hint; false when o is
// none of the objects above.
bool hint_for(PyObject *o, char *hint, size_t size)
{
    if (PyObject *bits = attribute(o, "bit_generator")) {
        if (has_state_array(bits))
            std::snprintf(hint, size, "pass this %s's .bit_generator.state_array", type_name(o));
        else
            std::snprintf(hint, size,
                          "this %s draws from a %s, not from an MT64 stream, and has no state array",
                          type_name(o), type_name(bits));
        Py_DECREF(bits);
        return true;
    }
    if (has_state_array(o)) {
        std::snprintf(hint, size, "pass this %s's .state_array", type_name(o));
        return true;
    }
    if (is_bit_generator(o)) {
        std::snprintf(hint, size, "this %s is not an MT64 stream and has no state array",
                      type_name(o));
        return true;
    }
    return false;
}

// After varnel refused o: appends the hint to its ValueError, if any.
void add_hint(PyObject *o)
{
    if (PyArray_Check(o) || !PyErr_ExceptionMatches(PyExc_ValueError))
        return;
    PyObject *type, *value, *traceback;
    PyErr_Fetch(&type, &value, &traceback);
    char hint[kMsgSize];
    if (value == nullptr || !hint_for(o, hint, sizeof hint)) {
        PyErr_Restore(type, value, traceback);
        return;
    }
    PyErr_Format(PyExc_ValueError, "%S; %s", value, hint);
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(traceback);
}

int check_valid_mt_object(PyObject *Omt)
{
    if (plain->check_valid_mt_object(Omt) == 1)
        return 1;
    add_hint(Omt);
    return 0;
}

int with_state(PyObject *Omt, int without_lock, void (*fn)(uint64_t *, int *, void *), void *ctx)
{
    if (plain->with_state(Omt, without_lock, fn, ctx) == 1)
        return 1;
    add_hint(Omt);
    return 0;
}

}  // namespace

const VarnelApi *streams::with_state_array_hints(const VarnelApi *api)
{
    // A later varnel keeps this version's fields first: those are all this
    // module calls.
    plain = api;
    std::memcpy(&hinted, api, sizeof hinted);
    hinted.check_valid_mt_object = check_valid_mt_object;
    hinted.with_state = with_state;
    return &hinted;
}
