"""The samplers' table reaches every place it must: each row of
varnel_streams._samplers (the table, in samplers.def's order) has a Generator
method with the right signature, a current stub and line in docs/generator.md (what
tools/make_stubs.py writes now), a digest line and a goodness-of-fit row, so
that a row added without any of them fails here."""

import ast
import importlib.util
import inspect
import os
import re

import pytest

import varnel_streams
from sampler_rows import ACROSS, TYPICAL, defaults, other_sets

SOURCE = os.path.join(os.path.dirname(__file__), os.pardir, os.pardir)
RECORDS = varnel_streams._samplers
NAMES = [r.name for r in RECORDS]


def _tool():
    found = importlib.util.spec_from_file_location("make_stubs", os.path.join(SOURCE, "tools", "make_stubs.py"))
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


TOOL = _tool()


def _read(*path):
    with open(os.path.join(SOURCE, *path)) as f:
        return f.read()


def test_the_records_are_samplers_def_in_order():
    listed = re.findall(r"^PRNGCORE_SAMPLER\((\w+)\)", _read("samplers", "samplers.def"), re.M)
    assert NAMES == listed


def test_the_records_are_read_only_and_whole():
    r = RECORDS[0]
    with pytest.raises(AttributeError):
        r.name = "other"
    with pytest.raises(TypeError):
        RECORDS[0] = r
    for r in RECORDS:
        assert r.arguments[: len(r.parameters)] == tuple(p.name for p in r.parameters)
        assert r.arguments[len(r.parameters)] == "size"
        assert ("out" in r.arguments) == ("dtype" in r.arguments) == r.takes_dtype_and_out
        assert r.kind in ("fixed", "per_value") and r.result in ("float64", "int64")
        assert all(p.constraint in ("any", "non_negative", "positive", "poisson_lam", "positive_or_nan",
                                    "count", "probability", "open_probability", "positive_not_nan")
                   for p in r.parameters)
        # A required parameter (no default) never follows one with a default, as in Python.
        given = [p.default is not None for p in r.parameters]
        assert given == sorted(given), r.name
        assert r.doc and "\nParameters\n" in r.doc


@pytest.mark.parametrize("record", RECORDS, ids=NAMES)
def test_every_row_is_a_method_with_its_signature_and_doc(record):
    method = getattr(varnel_streams.Generator, record.name)
    assert method.__text_signature__ == TOOL.text_signature(record)
    assert method.__doc__ == record.doc
    # help() and inspect read the text signature: it must parse.
    bound = inspect.signature(getattr(varnel_streams.default_rng(0), record.name))
    assert list(bound.parameters) == list(record.arguments)
    for p in record.parameters:
        # A required parameter shows no default (its record's is None): calling without it fails.
        want = inspect.Parameter.empty if p.default is None else p.default
        assert bound.parameters[p.name].default == want
        assert bool(re.search(rf"\b{p.name}=", method.__text_signature__)) == (p.default is not None)
    if any(p.default is None for p in record.parameters):
        with pytest.raises(TypeError):
            getattr(varnel_streams.default_rng(0), record.name)()


def test_the_stub_block_is_what_the_tool_writes_now():
    block, _, _ = TOOL.between(_read("varnel_streams", "varnel_streams.pyi"), TOOL.STUB_BEGIN, TOOL.STUB_END)
    assert block == TOOL.stub_block(RECORDS), "run tools/make_stubs.py against the built module"


def test_the_docs_list_is_what_the_tool_writes_now():
    block, _, _ = TOOL.between(_read("docs", "generator.md"), TOOL.LIST_BEGIN, TOOL.LIST_END)
    assert block == TOOL.list_block(RECORDS), "run tools/make_stubs.py against the built module"


@pytest.mark.parametrize("record", RECORDS, ids=NAMES)
def test_every_row_has_a_stub_and_a_docs_line(record):
    # What the two checks above imply, said per row for a clear failure.
    stub, _, _ = TOOL.between(_read("varnel_streams", "varnel_streams.pyi"), TOOL.STUB_BEGIN, TOOL.STUB_END)
    assert re.search(rf"^    def {record.name}\(self", stub, re.M)
    listed, _, _ = TOOL.between(_read("docs", "generator.md"), TOOL.LIST_BEGIN, TOOL.LIST_END)
    assert re.search(rf"^- `{record.name}\(", listed, re.M)


def test_every_row_has_a_digest_line_and_no_other():
    # Then an edges line of each row of varying draws and real values, then an `each` line of
    # each row with a method of its own over arrays of parameters (table_digest.cpp).
    lines = re.findall(r"^table_(\w+) [0-9a-f]{16}$", _read("tests", "digest", "expected.txt"), re.M)
    edges = [f"{r.name}_edges" for r in RECORDS if r.kind == "per_value" and r.result == "float64"]
    # Then the counting laws' lines at their tables of parameters.
    edges += [f"{n}_edges" for n in ("hypergeometric", "logseries", "zipf")]
    assert lines == NAMES + edges + ["poisson_each"]


# Values each kind of parameter takes, as the tests choose them by constraint.
TAKEN = {"any": [-2.5, 1e3 / 3], "non_negative": [2.5, 0.0], "positive": [2.5, 1.0 / 3],
         "poisson_lam": [40.0, 3.5], "positive_or_nan": [2.5, 1.0 / 3],
         "count": [1000, 7], "probability": [0.75, 1.0 / 3], "open_probability": [0.75, 1.0 / 3],
         "positive_not_nan": [2.5, 1.0 / 3]}


@pytest.mark.parametrize("record", RECORDS, ids=NAMES)
def test_every_row_takes_the_tests_parameter_sets(record):
    # A row with a required parameter needs a TYPICAL set, one whose parameters are checked
    # against each other ACROSS sets (tests/python/sampler_rows.py): else this names the row.
    g = varnel_streams.default_rng(0)
    for params in [defaults(record)] + other_sets(record, TAKEN):
        try:
            getattr(g, record.name)(*params, size=3)
        except ValueError as e:
            pytest.fail(f"{record.name}{tuple(params)}: {e}; give the row valid sets in "
                        "tests/python/sampler_rows.py's ACROSS")
    for params in ACROSS.get(record.name, []):
        getattr(g, record.name)(*params, size=3)
        for k, v in enumerate(params):
            getattr(g, record.name)(*(defaults(record)[:k] + [v] + defaults(record)[k + 1:]), size=3)


def test_typical_sets_are_only_for_rows_that_need_them():
    needs = {r.name for r in RECORDS if any(p.default is None for p in r.parameters)}
    assert set(TYPICAL) == needs and set(ACROSS) <= set(NAMES)


def _fit_rows():
    """The keys of test_sampler_fit.py's FIT_ROWS, read without importing it (it needs scipy)."""
    tree = ast.parse(_read("tests", "python", "test_sampler_fit.py"))
    for node in tree.body:
        if isinstance(node, ast.Assign) and any(getattr(t, "id", None) == "FIT_ROWS" for t in node.targets):
            return [k.value for k in node.value.keys]
    return []


def test_every_row_has_a_goodness_of_fit_row():
    assert sorted(_fit_rows()) == sorted(NAMES)


def test_every_generated_method_is_on_the_class_and_no_table_name_is_missing():
    # Generator's methods that are not the table's are written by hand, outside the block.
    stub, _, _ = TOOL.between(_read("varnel_streams", "varnel_streams.pyi"), TOOL.STUB_BEGIN, TOOL.STUB_END)
    assert sorted(set(re.findall(r"^    def (\w+)\(", stub, re.M))) == sorted(NAMES)
    assert all(callable(getattr(varnel_streams.Generator, n)) for n in NAMES)
