"""Parameter values of the samplers' table's rows for the tests, where the records give none: a
typical set for each row with a required parameter, and the sets of a row whose parameters are
checked against each other."""

# A typical valid set, every parameter in order, of each row with a required parameter (its
# record's default is None); the tests use it where they use the defaults of other rows.
TYPICAL = {
    "standard_gamma": (2.5,),
    "gamma": (2.5, 1.0),
    "chisquare": (3.0,),
    "standard_t": (4.0,),
    "beta": (2.0, 5.0),
    "f": (5.0, 10.0),
    "weibull": (1.5,),
    "power": (2.0,),
    "triangular": (0.0, 0.5, 1.0),
    "pareto": (3.0,),
    "wald": (1.5, 2.0),
    "vonmises": (0.5, 2.0),
    "noncentral_chisquare": (3.0, 2.0),
    "noncentral_f": (5.0, 10.0, 2.0),
    "hypergeometric": (20, 30, 15),  # NumPy's int64 parameters: ints
    "logseries": (0.5,),
    "zipf": (2.0,),
    "binomial": (10, 0.3),
    "negative_binomial": (5.0, 0.5),
    "geometric": (0.5,),
}

# Rows with a check across parameters (triangular: left <= mode <= right and left < right), where
# values chosen by each parameter's constraint alone are refused: valid sets to use instead.
# Each value of a set is also valid with the other parameters at the row's TYPICAL set, so one
# parameter may vary alone.
ACROSS = {
    "triangular": [(-2.5, 0.25, 1e3 / 3), (0.5, 0.5, 2.5), (-1.0, 1.0, 1.0)],
    "hypergeometric": [(100, 200, 45), (5, 1000, 10), (40, 60, 0)],
    # Ranges of their own that no constraint names ("any", checked by the row's faults).
    "logseries": [(0.9,), (0.0,), (0.999999,)],
    "zipf": [(1.5,), (5.0,), (1.0001,)],
}


def defaults(record):
    """The row's defaults, or its TYPICAL set where a parameter is required."""
    if record.name in TYPICAL:
        assert len(TYPICAL[record.name]) == len(record.parameters), record.name
        return list(TYPICAL[record.name])
    required = [p.name for p in record.parameters if p.default is None]
    assert not required, (f"{record.name!r} requires {required}: give it a typical set in "
                          "tests/python/sampler_rows.py's TYPICAL")
    return [p.default for p in record.parameters]


def other_sets(record, other):
    """Two valid sets besides defaults(record): other[constraint][j] for each parameter, j = 0, 1,
    or the row's first two ACROSS sets."""
    if record.name in ACROSS:
        return [list(s) for s in ACROSS[record.name][:2]]
    return [[other[p.constraint][j] for p in record.parameters] for j in range(2)]


def pool(record, k, other):
    """Values parameter k may take with the others at defaults(record) (the default not included)."""
    if record.name in ACROSS:
        return [s[k] for s in ACROSS[record.name]]
    return list(other[record.parameters[k].constraint])
