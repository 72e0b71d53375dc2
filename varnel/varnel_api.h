/*
 * What varnel offers other extension modules, through the capsule
 * "varnel._C_API": its validator, and a way to work on a state array with
 * the array to itself, taking part in the exclusion that keeps two calls
 * from driving one array at once.
 */
#ifndef VARNEL_VARNEL_API_H
#define VARNEL_VARNEL_API_H

#include <Python.h>
#include <stdint.h>

#define VARNEL_API_CAPSULE "varnel._C_API"

enum { VARNEL_API_VERSION = 1 };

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
} VarnelApi;

#endif /* VARNEL_VARNEL_API_H */
