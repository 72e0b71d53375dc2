"""The Generator's fills on threads: threads=k gives the values and final state of one thread,
for every sampler of the table, new arrays and out=, float64 and float32, at lengths that cut
the normals' pairs and the slices unevenly."""
import numpy as np
import pytest

import varnel_streams as vs

ROWS = [("random", ()), ("standard_normal", ()), ("normal", (1.0, 2.0)), ("uniform", (-1.0, 3.0)),
        ("standard_exponential", ()), ("exponential", (0.5,)), ("rayleigh", (2.0,)),
        ("poisson", (40.0,)),
        # Draws varying by value (draws (0, 1): the gamma family, beta, f, vonmises and the
        # noncentral rows): these fill on one thread whatever threads= says.
        ("standard_gamma", (0.5,)), ("gamma", (3.0, 2.0)), ("chisquare", (3.0,)), ("standard_t", (4.0,)),
        ("beta", (0.5, 0.5)), ("f", (5.0, 10.0)),
        ("lognormal", (0.5, 0.75)), ("laplace", (1.0, 2.0)), ("logistic", (1.0, 2.0)),
        ("gumbel", (1.0, 2.0)), ("weibull", (1.5,)), ("power", (2.0,)), ("standard_cauchy", ()),
        ("triangular", (-1.0, 0.25, 2.0)), ("pareto", (3.0,)), ("wald", (1.5, 2.0)),
        ("vonmises", (0.5, 2.0)), ("noncentral_chisquare", (3.0, 2.0)),
        ("noncentral_f", (5.0, 10.0, 2.0)), ("hypergeometric", (100, 200, 45)), ("logseries", (0.9,)),
        ("zipf", (1.5,)),
        ("binomial", (1000, 0.3)), ("negative_binomial", (5.0, 0.5)), ("geometric", (0.25,))]
TAKES_OUT = {r.name for r in vs._samplers if r.takes_dtype_and_out}
NAMES = [r.name for r in vs._samplers]
# Above the slices' shortest length (2^21 values) several times over, odd.
N = 3 * 2**21 + 5


def words(g):
    state = g.bit_generator.state["state"]
    return state["mt"].tobytes(), state["mti"]


@pytest.mark.parametrize("name, args", ROWS, ids=[r[0] for r in ROWS])
@pytest.mark.parametrize("threads", [2, 7])
def test_threads_give_one_threads_values_and_state(name, args, threads):
    dtypes = [np.float64, np.float32] if name in TAKES_OUT else [None]
    for dtype in dtypes:
        kw = {} if dtype is None else {"dtype": dtype}
        one, many = vs.Generator(vs.MT64(3)), vs.Generator(vs.MT64(3))
        x = getattr(one, name)(*args, size=N, **kw)
        y = getattr(many, name)(*args, size=N, threads=threads, **kw)
        assert x.tobytes() == y.tobytes() and words(one) == words(many)
        if name in TAKES_OUT:
            into = vs.Generator(vs.MT64(3))
            out = np.empty(N, dtype)
            assert getattr(into, name)(*args, out=out, threads=threads, **kw) is out
            assert out.tobytes() == x.tobytes() and words(into) == words(one)


def test_every_row_of_the_table_is_here_once():
    assert sorted(r[0] for r in ROWS) == sorted(NAMES)


# The rows whose fills split on threads: those of draws known ahead, wald's three a value too.
SPLIT = {"random", "standard_normal", "normal", "uniform", "standard_exponential", "exponential",
         "rayleigh", "lognormal", "laplace", "logistic", "gumbel", "weibull", "power",
         "standard_cauchy", "triangular", "pareto", "wald", "geometric"}


def test_the_rows_of_draws_known_ahead_split():
    assert {r.name for r in vs._samplers if r.draws[0] > 0} == SPLIT
    wald = next(r for r in vs._samplers if r.name == "wald")
    assert wald.draws == (3, 1) and wald.granule == 1 and wald.pieces == 1


@pytest.mark.parametrize("threads, error", [(0, ValueError), (-1, ValueError), (1.5, TypeError),
                                            ("2", TypeError)])
def test_bad_thread_counts_are_refused_before_any_draw(threads, error):
    g = vs.Generator(vs.MT64(3))
    before = words(g)
    with pytest.raises(error):
        g.standard_normal(10, threads=threads)
    assert words(g) == before


def test_threads_is_keyword_only_and_none_is_one():
    g = vs.Generator(vs.MT64(3))
    with pytest.raises(TypeError):
        g.random(10, np.float64, None, 2)
    assert g.random(10, threads=None).shape == (10,)
