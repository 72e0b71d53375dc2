// varnel_streams._samplers: the samplers' table as read-only records, one a row in the table's
// order, for the stubs' and docs' tool (tools/make_stubs.py) and the tests.  Python C API code,
// run once at import under the interpreter lock.
#include "generator.h"

#include "layer.h"

namespace streams {
namespace {

// Turns the C++ sampler table into a tuple of Python struct sequences, each holding a tuple of
// argument names and a tuple of parameter records. The two record types are made once, then each
// row is built from its parts upwards and the finished tuple is attached to the module. The field
// numbers used when filling a record are positions in the field arrays here, so a field added or
// moved changes the array, its count and those numbers together. A failed step clears what it was
// building and passes a null upwards, until the import gets -1.
PyStructSequence_Field sampler_fields[] = {
    {"name", "the Generator method's name"},
    {"arguments", "the method's argument names in order: the parameters, size, then dtype (and method) and out"},
    {"parameters", "the parameters, (name, default, constraint) records"},
    {"takes_dtype_and_out", "whether dtype=float64|float32 and out= are taken"},
    {"finite_range", "whether high - low must be finite (OverflowError)"},
    {"kind", "'fixed' (a map of base values of fixed draws) or 'per_value' (each value drawn alone)"},
    {"result", "'float64' or 'int64'"},
    {"draws", "(num, den): draws a base value, or a value of 'per_value'; (0, 1) where not known ahead"},
    {"granule", "the values a fill's slices start at multiples of"},
    {"pieces", "a fill cut into pieces of multiples of this equals the whole fill"},
    {"doc", "the method's docstring body"},
    {nullptr, nullptr},
};
// 11 is how many fields the record shows as a tuple. It equals the entries before the null
// terminator, so no field is reachable by attribute alone.
PyStructSequence_Desc sampler_desc = {"varnel_streams.SamplerRecord", "A row of the samplers' table.",
                                      sampler_fields, 11};

PyStructSequence_Field param_fields[] = {
    {"name", "the parameter's name"},
    {"default", "its default value, None where it has none (a required parameter)"},
    {"constraint", "'any', 'non_negative', 'positive', 'positive_or_nan', 'poisson_lam', 'count', 'probability', 'open_probability' or 'positive_not_nan'"},
    {nullptr, nullptr},
};
PyStructSequence_Desc param_desc = {"varnel_streams.SamplerParameter", "A parameter of a sampler.",
                                    param_fields, 3};

// The strings are what Python readers see, so they have to agree with the list in the constraint
// field's text above.
const char *constraint_name(prngcore::table::Constraint c)
{
    using prngcore::table::Constraint;
    switch (c) {
    case Constraint::any:
        return "any";
    case Constraint::non_negative:
        return "non_negative";
    case Constraint::positive:
        return "positive";
    case Constraint::poisson_lam:
        return "poisson_lam";
    case Constraint::positive_or_nan:
        return "positive_or_nan";
    case Constraint::count:
        return "count";
    case Constraint::probability:
        return "probability";
    case Constraint::open_probability:
        return "open_probability";
    case Constraint::positive_not_nan:
        return "positive_not_nan";
    }
    // Reached only by a value without a case. With no default label, a compiler that checks enum
    // switches can point out the missing one.
    return "?";
}

// Sets field k of a struct sequence, stealing `v`; false (with the record freed) if v is null.
bool put(PyObject *&record, int k, PyObject *v)
{
    // record refers to the caller's own pointer, and Py_CLEAR nulls it. A chain of puts joined by
    // && then stops, and the caller's plain return of its record gives null.
    if (v == nullptr) {
        Py_CLEAR(record);
        return false;
    }
    PyStructSequence_SetItem(record, k, v);
    return true;
}

PyObject *param_record(PyTypeObject *type, const prngcore::table::Param &p)
{
    PyObject *r = PyStructSequence_New(type);
    // A required parameter has no default to show, so its default_value in the table is not read.
    PyObject *default_value = p.required ? Py_NewRef(Py_None) : PyFloat_FromDouble(p.default_value);
    if (r == nullptr)
        Py_XDECREF(default_value);
    if (r != nullptr && put(r, 0, PyUnicode_FromString(p.name)) && put(r, 1, default_value))
        put(r, 2, PyUnicode_FromString(constraint_name(p.constraint)));
    return r;
}

PyObject *sampler_record(PyTypeObject *type, PyTypeObject *param_type, const prngcore::table::Sampler &s)
{
    using prngcore::table::Kind;
    using prngcore::table::Result;
    const layer::Signature sig = layer::signature_of(s);
    PyObject *arguments = PyTuple_New(sig.count);
    // Clearing the tuple also ends the loop through its condition. A tuple with slots still unset
    // can be freed, since they are null.
    for (int k = 0; arguments != nullptr && k < sig.count; ++k) {
        PyObject *name = PyUnicode_FromString(sig.names[k]);
        if (name == nullptr)
            Py_CLEAR(arguments);
        else
            PyTuple_SET_ITEM(arguments, k, name);
    }
    // Each object is made only if the one before it exists, so the one test of r below covers a
    // failure in arguments, params or r.
    PyObject *params = arguments == nullptr ? nullptr : PyTuple_New(s.nparams);
    for (int k = 0; params != nullptr && k < s.nparams; ++k) {
        PyObject *p = param_record(param_type, s.params[k]);
        if (p == nullptr)
            Py_CLEAR(params);
        else
            PyTuple_SET_ITEM(params, k, p);
    }
    PyObject *r = params == nullptr ? nullptr : PyStructSequence_New(type);
    if (r == nullptr) {
        Py_XDECREF(arguments);
        Py_XDECREF(params);
        return nullptr;
    }
    // The record takes over both references here, ahead of the puts. From this point, clearing r
    // on a failed put frees the two tuples too.
    PyStructSequence_SetItem(r, 1, arguments);
    PyStructSequence_SetItem(r, 2, params);
    // The casts to unsigned long long are needed because Py_BuildValue reads variadic arguments,
    // and its K format expects exactly that type.
    if (put(r, 0, PyUnicode_FromString(s.name)) && put(r, 3, PyBool_FromLong(s.takes_dtype_and_out)) &&
        put(r, 4, PyBool_FromLong(s.finite_range)) &&
        // wald, of fixed draws but no base, is drawn as the per-value rows are, value by value.
        put(r, 5, PyUnicode_FromString(s.kind == Kind::fixed && s.base != nullptr ? "fixed" : "per_value")) &&
        put(r, 6, PyUnicode_FromString(s.result == Result::float64 ? "float64" : "int64")) &&
        put(r, 7, Py_BuildValue("(KK)", static_cast<unsigned long long>(s.draws_num),
                                static_cast<unsigned long long>(s.draws_den))) &&
        put(r, 8, PyLong_FromLong(s.granule)) && put(r, 9, PyLong_FromLong(s.pieces)))
        put(r, 10, PyUnicode_FromString(s.doc));
    // Null if a put failed, with the exception from making that field's value still set.
    return r;
}

}  // namespace

int add_sampler_records(PyObject *module)
{
    // The record types live as long as the process: the module keeps no other handle on them.
    static PyTypeObject *sampler_type = PyStructSequence_NewType(&sampler_desc);
    static PyTypeObject *param_type = PyStructSequence_NewType(&param_desc);
    if (sampler_type == nullptr || param_type == nullptr)
        return -1;
    PyObject *records = PyTuple_New(prngcore::table::kSamplerCount);
    for (int i = 0; records != nullptr && i < prngcore::table::kSamplerCount; ++i) {
        PyObject *r = sampler_record(sampler_type, param_type, *prngcore::table::kSamplers[i]);
        if (r == nullptr)
            Py_CLEAR(records);
        else
            PyTuple_SET_ITEM(records, i, r);
    }
    if (records == nullptr)
        return -1;
    // PyModule_AddObject takes the reference only when it succeeds, so after a failure the tuple
    // is still ours to drop.
    if (PyModule_AddObject(module, "_samplers", records) < 0) {
        Py_DECREF(records);
        return -1;
    }
    return 0;
}

}  // namespace streams
