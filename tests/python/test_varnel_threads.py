"""Python threads driving state arrays at once: threads with their own
arrays get exactly the serial values, and threads sharing one array each
draw an unbroken stretch of its sequence, none lost and none repeated.

The scenarios run in a subprocess with a time limit, so that a deadlock
fails the test instead of hanging the run."""

import os
import random
import subprocess
import sys
import threading
import time

import numpy as np

import varnel

METHODS = {
    "uniform": lambda mt, p, n: (varnel.uniform(mt, n),),
    "normal": lambda mt, p, n: varnel.normal(mt, n),
    "poisson": lambda mt, p, n: (varnel.poisson(mt, p, n),),
}
# Small calls keep the interpreter lock; large ones let it go while they fill.
SIZES = [1, 7, 100, 300, 5000, 60000]
MEANS = [3.5, 12.0, 40.0]


def random_calls(rng, count):
    calls = []
    for _ in range(count):
        method = rng.choice(list(METHODS))
        calls.append((method, rng.choice(MEANS) if method == "poisson" else None,
                      rng.choice(SIZES)))
    return calls


def run_threads(jobs):
    """Runs each job (a function) on its own thread, all started together."""
    barrier = threading.Barrier(len(jobs))
    errors = []

    def body(job):
        try:
            barrier.wait()
            job()
        except BaseException as e:  # reported by the main thread
            errors.append(e)

    threads = [threading.Thread(target=body, args=(job,)) for job in jobs]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if errors:
        raise errors[0]


def same(a, b):
    return len(a) == len(b) and all(np.array_equal(x, y, equal_nan=True) for x, y in zip(a, b))


def own_arrays(seed):
    rng = random.Random(seed)
    plans = [random_calls(rng, 12) for _ in range(8)]
    arrays = [varnel.init(1000 + k) for k in range(len(plans))]
    results = [[] for _ in plans]

    def job(k):
        return lambda: results[k].extend(METHODS[m](arrays[k], p, n) for m, p, n in plans[k])

    run_threads([job(k) for k in range(len(plans))])
    for k, plan in enumerate(plans):
        ref = varnel.init(1000 + k)
        expected = [METHODS[m](ref, p, n) for m, p, n in plan]
        assert all(same(a, b) for a, b in zip(results[k], expected)), f"thread {k}"
        assert np.array_equal(ref, arrays[k]), f"thread {k}"


def shared_array(seed):
    """Eight threads share one generator, some through views of its memory.
    Afterwards the calls are put back in an order in which, made one after
    the other on a copy, each gives exactly what it gave: then no draw was
    lost or repeated, and the copy must end in the same state."""
    sys.setrecursionlimit(10000)
    rng = random.Random(seed)
    mt = varnel.init(seed)
    start = mt.copy()
    handles = [mt, mt.view(), mt[:], mt]
    plans = [random_calls(rng, 12) for _ in range(8)]
    done = []  # (method, parameter, n, result), in no known order

    def job(k):
        def body():
            for m, p, n in plans[k]:
                done.append((m, p, n, METHODS[m](handles[k % len(handles)], p, n)))
        return body

    run_threads([job(k) for k in range(len(plans))])

    final = serial_order(start, done)
    assert final is not None, "the calls fit no serial order"
    assert np.array_equal(final, mt)


def serial_order(state, calls):
    """The state after making `calls` one after the other in an order in which
    each gives exactly its recorded result, or None if there is no such order.
    Depth first: small Poisson results can fit at more than one place."""
    if not calls:
        return state
    tried = []
    for i, (m, p, n, result) in enumerate(calls):
        k = min(n, 3)  # a cheap first look, then the whole call
        if not same(METHODS[m](state.copy(), p, k), tuple(r[:k] for r in result)):
            continue
        if any(t[:3] == (m, p, n) and same(t[3], result) for t in tried):
            continue  # the same call again: it would fit in the same way
        tried.append(calls[i])
        trial = state.copy()
        if same(METHODS[m](trial, p, n), result):
            final = serial_order(trial, calls[:i] + calls[i + 1:])
            if final is not None:
                return final
    return None


def claim_slot(a):
    """The slot of varnel's claim table that array a takes."""
    return (((a.ctypes.data >> 3) * 0x9E3779B97F4A7C15) % 2**64) >> 56


def buffer_swapped_while_waiting(seed):
    """A call that waits for its array's claim finds, once it has it, that
    the array's buffer was swapped for a short one meanwhile: it must check
    again and refuse, not write 2.5 KB into 16 bytes."""
    busy = varnel.init(seed)
    victims = [varnel.init(k) for k in range(2000)]
    mt = next(v for v in victims if claim_slot(v) == claim_slot(busy))
    started, outcome = threading.Event(), []

    def long_fill():
        started.set()
        varnel.normal(busy, 3_000_000)

    def waiting_call():
        try:
            outcome.append(varnel.uniform(mt, 1))
        except ValueError as e:
            outcome.append(e)

    filler = threading.Thread(target=long_fill)
    filler.start()
    started.wait()
    waiter = threading.Thread(target=waiting_call)
    waiter.start()
    time.sleep(0.02)
    mt.__setstate__((1, (2,), np.dtype(np.uint64), False, b"\0" * 16))
    filler.join()
    waiter.join()
    assert len(outcome) == 1
    if isinstance(outcome[0], ValueError):
        assert str(outcome[0]) == "Varnel: the input array must have a size >=313"


def fork_during_fill(seed):
    """A child forked while another thread fills without the interpreter
    lock has no such thread: the claim it held must not stay taken there."""
    busy = varnel.init(seed)
    started = threading.Event()

    def long_fill():
        started.set()
        varnel.normal(busy, 3_000_000)

    filler = threading.Thread(target=long_fill)
    filler.start()
    started.wait()
    time.sleep(0.01)
    pid = os.fork()
    if pid == 0:
        try:
            varnel.uniform(busy, 10_000)
        finally:
            os._exit(0)
    _, status = os.waitpid(pid, 0)
    filler.join()
    assert status == 0


SCENARIOS = {"own_arrays": own_arrays, "shared_array": shared_array,
             "buffer_swapped_while_waiting": buffer_swapped_while_waiting,
             "fork_during_fill": fork_during_fill}


def run_scenario(name, seed):
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    result = subprocess.run([sys.executable, __file__, name, str(seed)], capture_output=True,
                            text=True, timeout=240, env=env)
    assert result.returncode == 0, result.stdout + result.stderr
    assert result.stdout == "ok\n"


def test_threads_with_their_own_arrays_match_serial_calls():
    for seed in (1, 2):
        run_scenario("own_arrays", seed)


def test_an_array_changed_while_its_call_waits_is_checked_again():
    for seed in (6, 7):
        run_scenario("buffer_swapped_while_waiting", seed)


def test_a_child_forked_during_a_fill_can_draw():
    run_scenario("fork_during_fill", 8)


def test_threads_sharing_an_array_draw_unbroken_stretches():
    for seed in (3, 4, 5):
        run_scenario("shared_array", seed)


if __name__ == "__main__":
    SCENARIOS[sys.argv[1]](int(sys.argv[2]))
    print("ok")
