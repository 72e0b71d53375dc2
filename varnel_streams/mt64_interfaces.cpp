// MT64's ctypes and cffi interfaces, one of each an MT64, kept in its slot.
// Python and NumPy C API code, run under the interpreter lock; the
// functions the interfaces hand out run without it.
//
// An interface's state is the MT64's own bitgen_t, inside the object, so it
// stays put; its functions read the bitgen_t's state on each call.  A new
// __init__ points the bitgen_t at a new lock's memory, and interfaces taken
// earlier draw there from then on, as NumPy's follow a reseeded generator.
// Another thread may be in a draw on the old lock's memory when __init__
// lets the old lock go, so the slot's record keeps every lock the bitgen_t
// has pointed at since the first interface was taken, for as long as any
// interface lives.  Each field of an interface holds the MT64 and the
// record, so any one of them, taken out, keeps alive what it points to.
#include "mt64_interfaces.h"

#include <structmember.h>

namespace streams {

namespace {

Py_ssize_t slot_offset = -1;
PyObject *ctypes_descriptor;
PyObject *cffi_descriptor;
PyTypeObject *record_type;

// What the slot holds: the interfaces, each made when first asked for, and
// the locks kept alive for them.
struct Record {
    PyObject_HEAD
    PyObject *ctypes;
    PyObject *cffi;
    PyObject *locks;
};

// The slot of an MT64 (of any subclass: the getters and __init__ are
// descriptors of the class, which check their object's type).
PyObject *&slot_of(PyObject *self)
{
    return *reinterpret_cast<PyObject **>(reinterpret_cast<char *>(self) + slot_offset);
}

// The cycle MT64 -> record -> interface -> field -> MT64 is the collector's.
int record_traverse(PyObject *self, visitproc visit, void *arg)
{
    Record *r = reinterpret_cast<Record *>(self);
    Py_VISIT(Py_TYPE(self));
    Py_VISIT(r->ctypes);
    Py_VISIT(r->cffi);
    return 0;
}

// The locks stay to the end: a draw may still run on them.
int record_clear(PyObject *self)
{
    Record *r = reinterpret_cast<Record *>(self);
    Py_CLEAR(r->ctypes);
    Py_CLEAR(r->cffi);
    return 0;
}

void record_dealloc(PyObject *self)
{
    PyObject_GC_UnTrack(self);
    record_clear(self);
    Py_CLEAR(reinterpret_cast<Record *>(self)->locks);
    PyTypeObject *type = Py_TYPE(self);
    type->tp_free(self);
    Py_DECREF(reinterpret_cast<PyObject *>(type));
}

PyObject *record_new(PyTypeObject *type, PyObject *, PyObject *)
{
    PyErr_Format(PyExc_TypeError, "cannot create '%.100s' instances", type->tp_name);
    return nullptr;
}

PyType_Slot record_slots[] = {
    {Py_tp_traverse, reinterpret_cast<void *>(record_traverse)},
    {Py_tp_clear, reinterpret_cast<void *>(record_clear)},
    {Py_tp_dealloc, reinterpret_cast<void *>(record_dealloc)},
    {Py_tp_new, reinterpret_cast<void *>(record_new)},
    {0, nullptr},
};

PyType_Spec record_spec = {"varnel_streams._MT64Interfaces", sizeof(Record), 0,
                           Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC, record_slots};

// The MT64's record, a new reference, made on first use with L, the
// MT64's lock, kept.
Record *record_of(PyObject *self, Mt64Lock *L)
{
    PyObject *&slot = slot_of(self);
    if (slot == nullptr) {
        Record *r = reinterpret_cast<Record *>(record_type->tp_alloc(record_type, 0));
        if (r == nullptr)
            return nullptr;
        r->locks = PyList_New(0);
        if (r->locks == nullptr || PyList_Append(r->locks, reinterpret_cast<PyObject *>(L)) < 0) {
            Py_DECREF(r);
            return nullptr;
        }
        // Set only now: the allocations above may run the collector, not Python code.
        if (slot == nullptr)
            slot = reinterpret_cast<PyObject *>(r);
        else
            Py_DECREF(r);
    }
    Py_INCREF(slot);
    return reinterpret_cast<Record *>(slot);
}

// The MT64's own bitgen_t, in the object: NumPy's capsule points at it.
bitgen_t *bitgen_of(PyObject *self)
{
    PyObject *capsule = Py_TYPE(capsule_descriptor)->tp_descr_get(capsule_descriptor, self,
                                                                   reinterpret_cast<PyObject *>(Py_TYPE(self)));
    void *p = capsule == nullptr ? nullptr : PyCapsule_GetPointer(capsule, kCapsuleName);
    Py_XDECREF(capsule);
    return static_cast<bitgen_t *>(p);
}

// The interfaces' functions, on the bitgen_t's state as it is at the call;
// a state that NumPy's BitGenerator.__init__ left null gives zeros, as the
// draw functions do.
void *state_of(void *st)
{
    return __atomic_load_n(&static_cast<bitgen_t *>(st)->state, __ATOMIC_ACQUIRE);
}

[[gnu::aligned(64)]] uint64_t follow_uint64(void *st) { return next_uint64(state_of(st)); }
[[gnu::aligned(64)]] uint32_t follow_uint32(void *st) { return next_uint32(state_of(st)); }
[[gnu::aligned(64)]] double follow_double(void *st) { return next_double(state_of(st)); }

constexpr int kFields = 6;

// NumPy's interface of this kind ("ctypes" or "cffi"), whose type and whose
// fields' types ours take: a tuple of six fields.
PyObject *base_interface(PyObject *descriptor, PyObject *self, const char *kind)
{
    PyObject *base = Py_TYPE(descriptor)->tp_descr_get(descriptor, self, reinterpret_cast<PyObject *>(Py_TYPE(self)));
    if (base != nullptr && (!PyTuple_Check(base) || PyTuple_GET_SIZE(base) != kFields)) {
        Py_DECREF(base);
        PyErr_Format(PyExc_RuntimeError, "varnel_streams: NumPy's %s interface has another form", kind);
        return nullptr;
    }
    return base;
}

// The addresses of fields 1 to 5: state, the three functions, bit_generator.
void *field_address(bitgen_t *bitgen, int i)
{
    switch (i) {
    case 2:
        return reinterpret_cast<void *>(follow_uint64);
    case 3:
        return reinterpret_cast<void *>(follow_uint32);
    case 4:
        return reinterpret_cast<void *>(follow_double);
    default:
        return bitgen;
    }
}

// The interface's type called with the fields, stolen (null when making one
// failed); `base` is stolen too.
PyObject *new_interface(PyObject *base, PyObject *(&fields)[kFields])
{
    PyObject *made = nullptr;
    bool complete = true;
    for (PyObject *f : fields)
        complete = complete && f != nullptr;
    if (complete)
        made = PyObject_CallFunctionObjArgs(reinterpret_cast<PyObject *>(Py_TYPE(base)), fields[0],
                                            fields[1], fields[2], fields[3], fields[4], fields[5],
                                            nullptr);
    for (PyObject *f : fields)
        Py_XDECREF(f);
    Py_DECREF(base);
    return made;
}

// A ctypes object of the type of `like`, made from an address, holding
// `owners` as an attribute.
PyObject *held_ctypes(PyObject *like, void *address, PyObject *owners)
{
    PyObject *value = PyLong_FromVoidPtr(address);
    PyObject *made = value == nullptr ? nullptr : PyObject_CallOneArg(reinterpret_cast<PyObject *>(Py_TYPE(like)), value);
    Py_XDECREF(value);
    if (made != nullptr && PyObject_SetAttrString(made, "_bit_generator", owners) < 0)
        Py_CLEAR(made);
    return made;
}

PyObject *make_ctypes(PyObject *self, bitgen_t *bitgen, PyObject *owners)
{
    PyObject *base = base_interface(ctypes_descriptor, self, "ctypes");
    if (base == nullptr)
        return nullptr;
    // Each made only while no exception is pending.
    PyObject *fields[kFields] = {PyLong_FromVoidPtr(bitgen)};
    for (int i = 1; i < kFields && fields[i - 1] != nullptr; ++i)
        fields[i] = held_ctypes(PyTuple_GET_ITEM(base, i), field_address(bitgen, i), owners);
    return new_interface(base, fields);
}

PyObject *keep_alive(PyObject *, PyObject *) { Py_RETURN_NONE; }

PyMethodDef keep_alive_def = {"keep_alive", keep_alive, METH_O,
                              "Holds an MT64 for as long as a cffi pointer into it lives."};

PyObject *make_cffi(PyObject *self, bitgen_t *bitgen, PyObject *owners)
{
    PyObject *base = base_interface(cffi_descriptor, self, "cffi");
    if (base == nullptr)
        return nullptr;
    // ffi.gc(p, destructor) is a new pointer to p's target that holds the
    // destructor, here a function bound to the owners, until it is collected.
    PyObject *cffi = PyImport_ImportModule("cffi");
    PyObject *ffi = cffi == nullptr ? nullptr : PyObject_CallMethod(cffi, "FFI", nullptr);
    Py_XDECREF(cffi);
    PyObject *keeper = ffi == nullptr ? nullptr : PyCFunction_New(&keep_alive_def, owners);
    static const char *const kTypes[kFields] = {nullptr, "void *", "uint64_t (*)(void *)",
                                                "uint32_t (*)(void *)", "double (*)(void *)", "void *"};
    PyObject *fields[kFields] = {};
    if (keeper != nullptr) {
        fields[0] = PyLong_FromVoidPtr(bitgen);
        for (int i = 1; i < kFields && fields[i - 1] != nullptr; ++i) {
            PyObject *address = PyLong_FromVoidPtr(field_address(bitgen, i));
            PyObject *cast = address == nullptr ? nullptr : PyObject_CallMethod(ffi, "cast", "sO", kTypes[i], address);
            Py_XDECREF(address);
            fields[i] = cast == nullptr ? nullptr : PyObject_CallMethod(ffi, "gc", "OO", cast, keeper);
            Py_XDECREF(cast);
        }
    }
    Py_XDECREF(keeper);
    Py_XDECREF(ffi);
    return new_interface(base, fields);
}

// The MT64's interface in the record's `member`, made the first time.
PyObject *interface(PyObject *self, PyObject *Record::*member,
                    PyObject *(*make)(PyObject *, bitgen_t *, PyObject *))
{
    LockRef L = lock_of(self);
    Record *r = L ? record_of(self, L.get()) : nullptr;
    if (r == nullptr)
        return nullptr;
    if (r->*member == nullptr) {
        bitgen_t *bitgen = bitgen_of(self);
        PyObject *owners = bitgen == nullptr ? nullptr : PyTuple_Pack(2, self, reinterpret_cast<PyObject *>(r));
        PyObject *made = owners == nullptr ? nullptr : make(self, bitgen, owners);
        Py_XDECREF(owners);
        // Making it ran Python code, which may have made one already.
        if (made != nullptr && r->*member == nullptr)
            r->*member = made;
        else
            Py_XDECREF(made);
        if (r->*member == nullptr) {
            Py_DECREF(r);
            return nullptr;
        }
    }
    PyObject *result = r->*member;
    Py_INCREF(result);
    Py_DECREF(r);
    return result;
}

}  // namespace

PyObject *get_ctypes(PyObject *self, void *) { return interface(self, &Record::ctypes, make_ctypes); }

PyObject *get_cffi(PyObject *self, void *) { return interface(self, &Record::cffi, make_cffi); }

int keep_lock_for_interfaces(PyObject *self, Mt64Lock *L)
{
    Record *r = reinterpret_cast<Record *>(slot_of(self));
    if (r == nullptr)
        return 0;
    const Py_ssize_t n = PyList_GET_SIZE(r->locks);
    if (n > 0 && PyList_GET_ITEM(r->locks, n - 1) == reinterpret_cast<PyObject *>(L))
        return 0;
    return PyList_Append(r->locks, reinterpret_cast<PyObject *>(L));
}

int add_interfaces(PyObject *mt64_class, PyObject *base_class)
{
    if ((ctypes_descriptor = PyObject_GetAttrString(base_class, "ctypes")) == nullptr ||
        (cffi_descriptor = PyObject_GetAttrString(base_class, "cffi")) == nullptr)
        return -1;
    if (Py_TYPE(ctypes_descriptor)->tp_descr_get == nullptr ||
        Py_TYPE(cffi_descriptor)->tp_descr_get == nullptr) {
        PyErr_SetString(PyExc_ImportError, "varnel_streams: NumPy's BitGenerator has no interfaces");
        return -1;
    }
    record_type = reinterpret_cast<PyTypeObject *>(PyType_FromSpec(&record_spec));
    if (record_type == nullptr)
        return -1;
    // The slot's storage stays in every MT64; its descriptor goes, so that
    // only this file reaches the record.
    PyObject *slot = PyDict_GetItemString(reinterpret_cast<PyTypeObject *>(mt64_class)->tp_dict, kInterfacesSlot);
    if (slot == nullptr || !Py_IS_TYPE(slot, &PyMemberDescr_Type)) {
        PyErr_SetString(PyExc_ImportError, "varnel_streams: MT64 was made without its slot");
        return -1;
    }
    slot_offset = reinterpret_cast<PyMemberDescrObject *>(slot)->d_member->offset;
    return PyObject_DelAttrString(mt64_class, kInterfacesSlot);
}

}  // namespace streams
