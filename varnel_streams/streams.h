// What varnel_streams' sources share: the NumPy binding (made once, in
// varnel_streams.cpp), varnel's interface, and the parsing of counts and
// keys.  Python and NumPy C API code, run under the interpreter lock.
#ifndef VARNEL_STREAMS_STREAMS_H
#define VARNEL_STREAMS_STREAMS_H

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#define PY_ARRAY_UNIQUE_SYMBOL varnel_streams_ARRAY_API
#ifndef VARNEL_STREAMS_BINDS_NUMPY
#define NO_IMPORT_ARRAY
#endif
#include <numpy/arrayobject.h>

#include <prngcore/prngcore.h>

#include "state_array.h"
#include "varnel_api.h"

#include <cstdint>
#include <type_traits>
#include <vector>

namespace streams {

// varnel's validator, exclusion and holds, bound when the module is imported.
extern const VarnelApi *varnel;

// varnel's interface with its validator's refusal of a Generator, an MT64 or
// another bit generator given a hint of what to pass (state_array_hint.cpp).
const VarnelApi *with_state_array_hints(const VarnelApi *api);

struct State {
    uint64_t words[kStateWords];
    int counter;
};

// An integer (anything with __index__) from 0 to 2**64 - 1; else false with
// a TypeError, or a ValueError that names `what`.
bool parse_u64(PyObject *o, uint64_t &value, const char *what);

// Keys for init_by_array64: a sequence of integers or an integer array.
// may_hold_keys tells whether Okeys is such a container at all.
bool may_hold_keys(PyObject *Okeys);
bool keys_of(PyObject *Okeys, std::vector<uint64_t> &keys);

// Where a state array stands in its spawn tree (varnel_streams.cpp says how
// the tree is laid out): its depth and the children it has handed out.
struct SpawnPlace {
    unsigned depth;
    uint32_t children;
};

// The children's count takes the low kSpawnCountBits bits of the place's
// 32, the depth the rest.
constexpr int kSpawnCountBits = 27;
constexpr uint32_t kSpawnMostChildren = (uint32_t{1} << kSpawnCountBits) - 1;
constexpr unsigned kSpawnDeepest = (1u << (32 - kSpawnCountBits)) - 1;

SpawnPlace spawn_place(PyObject *Omt);
void set_spawn_place(PyObject *Omt, SpawnPlace place);
SpawnPlace child_place(SpawnPlace parent);

// Validates Omt and counts k more children as handed out by it, giving
// where it stood; false with a ValueError when it can hand out no more.
// Under the interpreter lock, right after the state was read.
bool take_children(PyObject *Omt, Py_ssize_t k, SpawnPlace &place);

// Undoes take_children after a spawn that failed, unless another spawn has
// taken children from the array since; keeps the exception that is set.
void give_back_children(PyObject *Omt, SpawnPlace place, Py_ssize_t k);

// What spawn_children calls: a reference to the caller's callable, for the length of the call
// (a std::function may allocate, and throw std::bad_alloc into the interpreter).
class ChildMade {
public:
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, ChildMade>>>
    ChildMade(F &&f)  // NOLINT(google-explicit-constructor): a lambda converts in place
        : made_(const_cast<void *>(static_cast<const void *>(&f))),
          call_([](void *made, Py_ssize_t i, const State &s) {
              return static_cast<bool>((*static_cast<std::remove_reference_t<F> *>(made))(i, s));
          })
    {
    }
    bool operator()(Py_ssize_t i, const State &s) const { return call_(made_, i, s); }

private:
    void *made_;
    bool (*call_)(void *, Py_ssize_t, const State &);
};

// The states of the k children that follow `place`, from the parent's
// state `parent`, each passed to made(i, state) as it is found; stops at
// the first false, or with an exception set when a signal handler raises.
bool spawn_children(const State &parent, SpawnPlace place, Py_ssize_t k, ChildMade made);

// The fills into the caller's arrays, for the module's method table.
extern PyMethodDef fill_methods[];

// Integers, shuffles, permutations, samples and exponential deviates on
// NumPy's conventions, for the module's method table.
extern PyMethodDef integer_methods[];

// Adds MT64 and its lock's type to the module; -1 with an exception set.
int add_bit_generator(PyObject *module);

// MT64SeedSequence (mt64_seed.cpp): the seed sequence of an MT64 seeded by
// an integer, keys or one such sequence, whose children are nodes of the
// spawn tree.  add_seed_sequence puts the class in the module, before MT64.
extern PyMethodDef seed_methods[];
int add_seed_sequence(PyObject *module);
// Whether an MT64 pickles with `seq`: a SeedSequence or an MT64SeedSequence with a seed.
int pickles_with_mt64(PyObject *seq);
// The MT64SeedSequence of an MT64 that wraps `array`: no seed, its start a copy of the
// array's state now, at the array's depth, its count the array's.
PyObject *wrapped_seed_sequence(PyObject *array);
// 1 when seed is an MT64SeedSequence, with s and place where MT64(seed)
// starts and *material a new reference to it; 0 when not; -1 with an
// exception set.
int tree_seed_start(PyObject *seed, State &s, SpawnPlace &place, PyObject **material);
// The keys as a read-only uint64 array (null with an exception set).
PyObject *keys_array(const std::vector<uint64_t> &keys);
// A new state array holding s at `place`, and *seed_seq its MT64SeedSequence
// made from `material` (stolen: an integer seed, keys_array's keys or an
// MT64SeedSequence), or the SeedSequence already in *seed_seq when material
// is null; null, *seed_seq cleared, with an exception set on failure.
PyObject *tree_seeded_array(const State &s, SpawnPlace place, PyObject *material, PyObject **seed_seq);

}  // namespace streams

#endif  // VARNEL_STREAMS_STREAMS_H
