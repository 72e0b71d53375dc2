"""varnel_streams' docstrings as help() shows them: every public function, every member of MT64,
MT64Lock and MT64SeedSequence, and every Generator method outside the samplers' table (whose
Examples the docs build adds) has numpydoc's Parameters (where it takes any), Returns and Examples
sections (a property its Examples), and its examples give the output they show."""

import doctest
import importlib.util
import inspect

import pytest

varnel_streams = pytest.importorskip("varnel_streams")
docscrape = pytest.importorskip("numpydoc.docscrape", reason="numpydoc is not installed")

ROWS = {r.name for r in varnel_streams._samplers}
# Examples that need an optional package: skipped without it.
NEEDS = {"varnel_streams.MT64.cffi": "cffi",
         **{f"varnel_streams.{n}": "dask" for n in dir(varnel_streams) if n.startswith("dask_")}}


def documented():
    """(qualified name, the object as getattr_static finds it, whether it is a routine)."""
    out = []
    for name in dir(varnel_streams):  # __dir__ names the lazily loaded Dask functions too
        obj = getattr(varnel_streams, name)
        if not name.startswith("_") and callable(obj) and not inspect.isclass(obj):
            out.append((f"varnel_streams.{name}", obj, True))
    for cls in (varnel_streams.MT64, varnel_streams.Generator, varnel_streams.MT64Lock,
                varnel_streams.MT64SeedSequence):
        for name in vars(cls):
            if name.startswith("_") or (cls is varnel_streams.Generator and name in ROWS):
                continue
            raw = inspect.getattr_static(cls, name)
            routine = inspect.isroutine(raw)
            out.append((f"varnel_streams.{cls.__name__}.{name}",
                        getattr(cls, name) if routine else raw, routine))
    return out


def takes_parameters(obj):
    try:
        params = list(inspect.signature(obj).parameters)
    except (TypeError, ValueError):
        return True
    return bool([p for p in params if p not in ("self", "module")])


@pytest.mark.parametrize("name, obj, routine", [pytest.param(*d, id=d[0]) for d in documented()])
def test_the_docstring_has_its_sections_and_its_examples_run(name, obj, routine):
    sections = docscrape.NumpyDocString(obj.__doc__ or "")
    wanted = ["Examples"]
    if routine:
        wanted += ["Returns"] + (["Parameters"] if takes_parameters(obj) else [])
    missing = [s for s in wanted if not sections[s]]
    assert not missing, f"{name} has no {missing} section"
    if name in NEEDS and importlib.util.find_spec(NEEDS[name]) is None:
        pytest.skip(f"its example needs {NEEDS[name]}")
    test = doctest.DocTestParser().get_doctest(obj.__doc__, {}, name, None, 0)
    assert test.examples, name
    runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE)
    report = []
    runner.run(test, out=report.append)
    assert runner.failures == 0, "".join(report)


def test_every_row_has_its_example_kept_with_the_values_it_gives():
    """The table's rows' sessions (docs/examples/generator_rows.md, which the docs build shows as
    their Examples): one for every row, as docs/_ext/row_examples.py makes it now."""
    import os
    import sys
    docs = os.path.join(os.path.dirname(__file__), os.pardir, os.pardir, "docs")
    sys.path.insert(0, os.path.join(docs, "_ext"))
    pytest.importorskip("scipy", reason="the examples take the pictures' parameters (scipy's laws)")
    import row_examples
    kept = row_examples.read(os.path.join(docs, row_examples.FILE))
    for record in varnel_streams._samplers:
        assert record.name in kept, (f"docs/{row_examples.FILE} has no example of {record.name}: "
                                     "build the docs and commit it")
        assert kept[record.name] == row_examples.session(record), record.name
