/*
 * What varnel offers other extension modules, through the capsule
 * "varnel._C_API": its validator, and ways to work on a state array with
 * the array to itself, taking part in the exclusion that keeps two calls
 * from driving one array at once.  Each version keeps the fields of the one
 * before first.  Version 2 adds holds: a private copy of an array's state
 * that one thread keeps across Python code, which every other call on the
 * array waits for.  Version 3 finds a hold by its array as well as by the
 * address of the array's data, and adds a hold with a time limit; every
 * wait for a hold can be interrupted by a signal.
 */
#ifndef VARNEL_VARNEL_API_H
#define VARNEL_VARNEL_API_H

#include <Python.h>
#include <stdint.h>

#define VARNEL_API_CAPSULE "varnel._C_API"

enum { VARNEL_API_VERSION = 3 };

/*
 * A hold on a state array, in memory its holder owns for as long as it
 * holds.  While it holds, the state lives in words and counter, not in the
 * array: calls on the array from other threads wait, and calls from the
 * holding thread draw on the held state.  Holds are taken, looked up and
 * ended under the interpreter lock only.
 */
typedef struct VarnelHold {
    /* Set by the holder: where the held state lives. */
    uint64_t *words;
    int *counter;
    /*
     * Folds into words and counter whatever the holder keeps drawn ahead,
     * before a call of the holding thread draws on them; may be null.
     * Runs under the interpreter lock.
     */
    void (*settle)(struct VarnelHold *h);
    /* varnel's own: the array's data when held, the holding thread (0 when
       not held), the next hold, and (version 3) the array, which the holder
       keeps alive while it holds. */
    const void *data;
    unsigned long owner;
    struct VarnelHold *next;
    PyObject *array;
} VarnelHold;

typedef struct {
    int version;
    /* 1 for a valid state array; else 0 with a ValueError set. */
    int (*check_valid_mt_object)(PyObject *Omt);
    /*
     * Validates Omt, then calls fn(mt, mti, ctx) on its state with the array
     * to itself, without the interpreter lock if without_lock.  fn must not
     * run Python code nor call varnel, in either case: it holds the array's
     * claim, which a call on it (or on an array sharing its claim's slot)
     * would wait for.  Returns 1, or 0 with a Python exception set and fn
     * not called.
     */
    int (*with_state)(PyObject *Omt, int without_lock,
                      void (*fn)(uint64_t *mt, int *mti, void *ctx), void *ctx);
    /*
     * Version 2.  Validates Omt and holds it for this thread: waits, without
     * the interpreter lock, while another thread holds it or a call draws
     * from it, then copies its state into h->words and h->counter.  Returns
     * h; or, when this thread holds the array already, that hold, settled,
     * leaving h untouched; or null with a Python exception set (a signal
     * handler's, such as KeyboardInterrupt, if one ran while it waited).
     */
    VarnelHold *(*hold)(PyObject *Omt, VarnelHold *h);
    /*
     * Ends a hold that hold() returned as h: writes the held state back into
     * the buffer the array has now, once that is checked to be a valid state
     * array still.  Returns 1, or 0 with ValueError "Varnel: the state array
     * was changed during the call and can no longer hold the state"; the
     * hold ends either way.
     */
    int (*unhold)(PyObject *Omt, VarnelHold *h);
    /*
     * Version 3.  hold() waiting at most `timeout` seconds for another
     * thread's hold to end (0: not at all; below 0: as long as it takes).
     * Returns null with no exception set when the time ran out.
     */
    VarnelHold *(*hold_within)(PyObject *Omt, VarnelHold *h, double timeout);
} VarnelApi;

#endif /* VARNEL_VARNEL_API_H */
