// varnel_streams.Generator and default_rng: NumPy's Generator surface over an MT64, every value
// from the samplers library.  The sampler methods are the rows of the samplers' table, each a
// call of the shared layer (layer.h); the rest are written here.  Python and NumPy C API code,
// under the interpreter lock.
#include "generator.h"

#include "layer.h"
#include "mt64_lock.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace streams {
namespace {

// These four are null until add_generator sets them, and the references are then held for good.
// default_rng uses them without a check, so it may be called only after add_generator has
// succeeded.
PyTypeObject *generator_type;
PyObject *mt64_class;
PyObject *numpy_generator_class;
PyObject *numpy_bit_generator_class;

// Holds one owned reference. It is null after __new__ alone, since type allocation zeroes the
// object, and again once the garbage collector has cleared it.
struct GeneratorObject {
    PyObject_HEAD
    PyObject *bit_generator;
};

// A borrowed reference that may be null, with no error set; checked_bit_generator is the form for
// callers that need one.
PyObject *bit_generator_of(PyObject *self) { return reinterpret_cast<GeneratorObject *>(self)->bit_generator; }
PyObject *checked_bit_generator(PyObject *self);

// The method of row I of the table: one template a row, since a method gets no context of its own.
template <int I>
PyObject *sampler_method(PyObject *self, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames)
{
    PyObject *bg = checked_bit_generator(self);  // null in a Generator made by __new__ alone
    return bg == nullptr ? nullptr : layer::sample(*prngcore::table::kSamplers[I], bg, args, nargs, kwnames);
}

// The number of methods compiled, not of samplers: a table may have fewer rows, but with more of
// them add_generator fails the import until this is raised.
constexpr int kMostSamplers = 64;

using FastMethod = PyObject *(*)(PyObject *, PyObject *const *, Py_ssize_t, PyObject *);

template <int... I>
constexpr std::array<FastMethod, sizeof...(I)> sampler_methods(std::integer_sequence<int, I...>)
{
    // The pack expands to &sampler_method<0>, &sampler_method<1> and so on, so entry i of the
    // array is the method of row i.
    return {&sampler_method<I>...};
}

constexpr auto kSamplerMethods = sampler_methods(std::make_integer_sequence<int, kMostSamplers>());

// Valid only for entries flagged METH_FASTCALL | METH_KEYWORDS, by which CPython casts the pointer
// back to this four-argument form before calling it.
PyCFunction as_function(FastMethod f) { return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f)); }

// The signature line help() shows, from the row: "normal($self, /, loc=0.0, scale=1.0, size=None)".
std::string text_signature(const prngcore::table::Sampler &row)
{
    const layer::Signature sig = layer::signature_of(row);
    std::string s = std::string(row.name) + "($self, /";
    for (int k = 0; k < sig.count; ++k) {
        // The star goes in front of the first keyword-only name: with keyword_only_from = 1, names
        // a and b give "($self, /, a, *, b". A keyword_only_from of 0 never prints a star, because
        // of the k > 0.
        s += k == sig.keyword_only_from && k > 0 ? ", *, " : ", ";
        s += sig.names[k];
        // The row's own parameters come first in sig.names; indexes from nparams on are the shared
        // extras, such as dtype, and have no entry in row.params.
        if (k < row.nparams && row.params[k].required) {
            // NumPy's: no default.
        } else if (k < row.nparams) {
            // Format 'r' gives the shortest text that reads back as the same double, and the flag
            // keeps a whole number looking like a float: 1 becomes "1.0". The text is allocated by
            // Python and has to be released with PyMem_Free.
            char *text = PyOS_double_to_string(row.params[k].default_value, 'r', 0, Py_DTSF_ADD_DOT_0, nullptr);
            s += "=";
            s += text != nullptr ? text : "0.0";
            PyMem_Free(text);
        } else if (std::string(sig.names[k]) == "dtype") {
            s += "='float64'";  // inspect.signature takes no type as a default
        } else if (std::string(sig.names[k]) == "method") {
            s += "='zig'";
        } else if (std::string(sig.names[k]) == "threads") {
            s += "=1";
        } else {
            s += "=None";
        }
    }
    // CPython splits a docstring at this ")\n--\n\n" marker: what comes before becomes
    // __text_signature__, the rest __doc__. Without it the signature line would appear as ordinary
    // text.
    return s + ")\n--\n\n";
}

int generator_init(PyObject *self, PyObject *args, PyObject *kwargs)
{
    static const char *keywords[] = {"bit_generator", nullptr};
    PyObject *bg;
    if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O:Generator", const_cast<char **>(keywords), &bg))
        return -1;
    // The answer is 1, 0 or -1 for an error raised by the check itself, so -1 must be ruled out
    // before the value is used as a condition. Subclasses of MT64 count too.
    const int is_mt64 = PyObject_IsInstance(bg, mt64_class);
    if (is_mt64 < 0)
        return -1;
    PyObject *made;
    // Each branch that goes on leaves an owned reference in made. An MT64 is shared and not
    // copied, so two Generators on the same one draw from a single stream.
    if (is_mt64) {
        Py_INCREF(bg);
        made = bg;
    } else if (PyArray_Check(bg)) {
        // A state array: an MT64 on it, which draws from the array in place.
        if ((made = PyObject_CallOneArg(mt64_class, bg)) == nullptr)
            return -1;
    } else {
        PyErr_Format(PyExc_TypeError,
                     "varnel_streams: Generator draws from an MT64 or a state array, not %.100s",
                     Py_TYPE(bg)->tp_name);
        return -1;
    }
    // The lock is looked up only to learn that the object has one; it is not used further here.
    // Doing this before the object is stored means that a refused one never becomes this
    // Generator's bit generator.
    LockRef L = lock_of(made);
    if (!L) {
        Py_DECREF(made);
        return -1;
    }
    // __init__ can be called again on a live object, so the old reference may be set or null. The
    // macro stores the new pointer before it releases the old one, so code run by that release
    // sees a valid object; a failure earlier on leaves the old bit generator in place.
    Py_XSETREF(reinterpret_cast<GeneratorObject *>(self)->bit_generator, made);
    return 0;
}

void generator_dealloc(PyObject *self)
{
    // The type is saved first and released last, because an instance of a heap type owns a
    // reference to it and tp_free needs the type still alive. Untracking comes before the field is
    // cleared, so the collector cannot visit a half-dismantled object.
    PyTypeObject *type = Py_TYPE(self);
    PyObject_GC_UnTrack(self);
    Py_CLEAR(reinterpret_cast<GeneratorObject *>(self)->bit_generator);
    type->tp_free(self);
    Py_DECREF(type);
}

int generator_traverse(PyObject *self, visitproc visit, void *arg)
{
    // The instance's reference to its heap type must be reported too, or the collector could not
    // find cycles that pass through the type.
    Py_VISIT(Py_TYPE(self));
    Py_VISIT(reinterpret_cast<GeneratorObject *>(self)->bit_generator);
    return 0;
}

int generator_clear(PyObject *self)
{
    // Breaks a cycle through the bit generator. The object may still be reached afterwards, and
    // its methods then refuse as for an uninitialised one.
    Py_CLEAR(reinterpret_cast<GeneratorObject *>(self)->bit_generator);
    return 0;
}

// An uninitialised Generator (made by __new__ alone) has no bit generator: every method refuses.
PyObject *checked_bit_generator(PyObject *self)
{
    PyObject *bg = bit_generator_of(self);
    if (bg == nullptr)
        PyErr_SetString(PyExc_TypeError, "varnel_streams: this Generator has not been initialised");
    return bg;
}

PyObject *generator_repr(PyObject *self)
{
    // The unchecked accessor, so that an uninitialised Generator can still be printed, with "None"
    // in place of the bit generator's type.
    PyObject *bg = bit_generator_of(self);
    char address[32];
    PyOS_snprintf(address, sizeof address, "0x%llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(self)));
    return PyUnicode_FromFormat("%s(%s) at %s", _PyType_Name(Py_TYPE(self)),
                                bg == nullptr ? "None" : _PyType_Name(Py_TYPE(bg)), address);
}

PyObject *get_bit_generator(PyObject *self, void *)
{
    PyObject *bg = checked_bit_generator(self);
    // A getter must return a new reference; the X form lets the null of an uninitialised Generator
    // through with its error set.
    Py_XINCREF(bg);
    return bg;
}

// Pickles and copies as type(self)(bit_generator), whose MT64 pickles its own state.
PyObject *generator_reduce(PyObject *self, PyObject *)
{
    PyObject *bg = checked_bit_generator(self);
    // Builds (type, (bg,)), so a subclass has to be callable with the bit generator alone.
    // copy.copy passes the same MT64 and so shares its stream, while copy.deepcopy copies the MT64
    // first.
    return bg == nullptr ? nullptr : Py_BuildValue("O(O)", Py_TYPE(self), bg);
}

// Generators on the children of the bit generator's spawn.
PyObject *generator_spawn(PyObject *self, PyObject *Ocount)
{
    PyObject *bg = checked_bit_generator(self);
    PyObject *children = bg == nullptr ? nullptr : PyObject_CallMethod(bg, "spawn", "O", Ocount);
    if (children == nullptr)
        return nullptr;
    // A fresh list that belongs to this function alone, so its items can be replaced in place
    // whatever kind of sequence spawn returned.
    PyObject *list = PySequence_List(children);
    Py_DECREF(children);
    if (list == nullptr)
        return nullptr;
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(list); ++i) {
        PyObject *g = PyObject_CallOneArg(reinterpret_cast<PyObject *>(Py_TYPE(self)), PyList_GET_ITEM(list, i));
        if (g == nullptr) {
            // At this point the list holds new Generators before index i and bare children from i
            // on; releasing it releases both.
            Py_DECREF(list);
            return nullptr;
        }
        // PyList_SetItem takes over the reference to g and releases the child it replaces, which
        // lives on through the reference g holds.
        PyList_SetItem(list, i, g);
    }
    return list;
}

PyGetSetDef generator_getset[] = {
    {"bit_generator", get_bit_generator, nullptr, "The MT64 this Generator draws from.\n\n"
     "Examples\n--------\n>>> import varnel_streams\n>>> bg = varnel_streams.MT64(2026)\n"
     ">>> varnel_streams.Generator(bg).bit_generator is bg\nTrue", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

constexpr const char *kGeneratorDoc =
    "Generator(bit_generator)\n\n"
    "NumPy's Generator surface over an MT64 (or a state array, wrapped in one), every value from "
    "the samplers library: the same bits on every platform, instruction-set level and thread "
    "count, in every version.  Each method's algorithm, with the draws it takes, is part of the "
    "stream promise (README).";

}  // namespace

// The methods of the table's rows, then the rest; texts kept for the module's life.
int add_generator(PyObject *module, PyMethodDef *more_methods)
{
    using prngcore::table::kSamplerCount;
    using prngcore::table::kSamplers;
    // With 65 rows, the loop below would read kSamplerMethods[64], one past its last entry.
    if (kSamplerCount > kMostSamplers) {
        PyErr_SetString(PyExc_ImportError, "varnel_streams: more samplers than Generator has methods for");
        return -1;
    }
    // Static because the type's method descriptors keep pointers to these entries and texts
    // instead of copies.
    static std::vector<std::string> docs;
    static std::vector<PyMethodDef> methods;
    for (int i = 0; i < kSamplerCount; ++i)
        docs.push_back(text_signature(*kSamplers[i]) + kSamplers[i]->doc);
    // A second loop, once docs has its final size: growing the vector moves its strings, and a
    // c_str() taken earlier could then point to freed memory.
    for (int i = 0; i < kSamplerCount; ++i)
        methods.push_back({kSamplers[i]->name, as_function(kSamplerMethods[i]), METH_FASTCALL | METH_KEYWORDS, docs[i].c_str()});
    for (PyMethodDef *def = more_methods; def != nullptr && def->ml_name != nullptr; ++def)
        methods.push_back(*def);
    methods.push_back({"__reduce__", generator_reduce, METH_NOARGS, nullptr});
    methods.push_back({"spawn", generator_spawn, METH_O,
                       "spawn($self, n_children, /)\n--\n\nA list of n_children Generators on the "
                       "children of bit_generator.spawn(n_children).\n\n"
                       "Parameters\n----------\nn_children : int\n"
                       "    The number of children, 0 or more.\n\nReturns\n-------\n"
                       "children : list of Generator\n    The new Generators.\n\nRaises\n------\n"
                       "ValueError\n    A negative n_children.\n\nExamples\n--------\n"
                       ">>> import varnel_streams\n"
                       ">>> children = varnel_streams.default_rng(2026).spawn(2)\n"
                       ">>> [int(c.integers(100)) for c in children]\n[41, 47]"});
    // The null entry ends the table for CPython. Nothing may be added to methods after this, since
    // the type keeps pointers into its storage.
    methods.push_back({nullptr, nullptr, 0, nullptr});

    // The module must already have its MT64 when add_generator is called.
    if ((mt64_class = PyObject_GetAttrString(module, "MT64")) == nullptr)
        return -1;
    PyType_Slot slots[] = {
        {Py_tp_doc, const_cast<char *>(kGeneratorDoc)},
        {Py_tp_init, reinterpret_cast<void *>(generator_init)},
        {Py_tp_dealloc, reinterpret_cast<void *>(generator_dealloc)},
        {Py_tp_traverse, reinterpret_cast<void *>(generator_traverse)},
        {Py_tp_clear, reinterpret_cast<void *>(generator_clear)},
        {Py_tp_repr, reinterpret_cast<void *>(generator_repr)},
        {Py_tp_methods, methods.data()},
        {Py_tp_getset, generator_getset},
        {0, nullptr},
    };
    PyType_Spec described = {"varnel_streams.Generator", sizeof(GeneratorObject), 0,
                        Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC, slots};
    generator_type = reinterpret_cast<PyTypeObject *>(PyType_FromSpec(&described));
    if (generator_type == nullptr)
        return -1;
    // PyModule_AddObject takes over one reference, but only on success. The extra one keeps
    // generator_type valid even if the module's attribute is deleted, and on failure it is given
    // back here.
    Py_INCREF(generator_type);
    if (PyModule_AddObject(module, "Generator", reinterpret_cast<PyObject *>(generator_type)) < 0) {
        Py_DECREF(generator_type);
        return -1;
    }
    PyObject *numpy_random = PyImport_ImportModule("numpy.random");
    if (numpy_random == nullptr)
        return -1;
    numpy_generator_class = PyObject_GetAttrString(numpy_random, "Generator");
    // The second lookup is skipped when the first has failed, so that no call is made with an
    // error pending; the one test at the end covers both.
    numpy_bit_generator_class = numpy_generator_class == nullptr ? nullptr
                                                                 : PyObject_GetAttrString(numpy_random, "BitGenerator");
    Py_DECREF(numpy_random);
    return numpy_bit_generator_class == nullptr ? -1 : add_sampler_records(module);
}

PyObject *generator_bit_generator(PyObject *self) { return checked_bit_generator(self); }

PyObject *default_rng(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames)
{
    static const layer::Signature sig = {{"seed"}, 1};
    PyObject *seed;
    if (!layer::parse_arguments("default_rng", sig, args, nargs, kwnames, &seed))
        return nullptr;
    // An omitted seed and an explicit None take the same path from here, ending in MT64(None).
    if (seed == nullptr)
        seed = Py_None;
    PyObject *g = reinterpret_cast<PyObject *>(generator_type);
    // A Generator of this type, or of a subclass, comes back as the same object, so its stream
    // goes on and is not restarted.
    if (PyObject_TypeCheck(seed, generator_type)) {
        Py_INCREF(seed);
        return seed;
    }
    const int numpy_generator = PyObject_IsInstance(seed, numpy_generator_class);
    if (numpy_generator < 0)
        return nullptr;
    PyObject *bg = nullptr;
    if (numpy_generator) {
        if ((bg = PyObject_GetAttrString(seed, "bit_generator")) == nullptr)
            return nullptr;
    } else {
        // Both branches leave bg as an owned reference, which is why each exit below releases it.
        Py_INCREF(seed);
        bg = seed;
    }
    const int is_mt64 = PyObject_IsInstance(bg, mt64_class);
    // An MT64 is never counted as another bit generator. The != 0 also covers -1, so the second
    // check does not run with an error pending.
    const int other = is_mt64 != 0 ? 0 : PyObject_IsInstance(bg, numpy_bit_generator_class);
    if (is_mt64 < 0 || other < 0) {
        Py_DECREF(bg);
        return nullptr;
    }
    // Stops, for example, a PCG64, or a NumPy Generator on one, from being handed to MT64 as if it
    // were a seed.
    if (other) {
        PyErr_Format(PyExc_TypeError,
                     "varnel_streams: default_rng draws from an MT64; a %.100s cannot give its values",
                     Py_TYPE(bg)->tp_name);
        Py_DECREF(bg);
        return nullptr;
    }
    PyObject *made = is_mt64 ? PyObject_CallOneArg(g, bg) : nullptr;
    if (!is_mt64) {
        // Whatever is left, such as an integer, None or an array, goes to MT64, which decides
        // whether it is a valid seed. The new Generator holds its own reference, so this one is
        // dropped afterwards.
        PyObject *mt64 = PyObject_CallOneArg(mt64_class, bg);
        made = mt64 == nullptr ? nullptr : PyObject_CallOneArg(g, mt64);
        Py_XDECREF(mt64);
    }
    Py_DECREF(bg);
    return made;
}

}  // namespace streams
