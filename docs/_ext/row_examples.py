"""Sphinx extension: the Examples section of each row of the samplers' table
(varnel_streams._samplers), whose docstrings have none: a >>> session a row, made from the row's
parameters, whose values are kept in docs/examples/generator_rows.md, which docs.doctest runs, so
that a changed value fails.  A row the file lacks gets its session written there (commit it); the
build warns until then.  varnel's functions, whose docstrings tests pin, get theirs from
docs/examples/varnel.md."""

import os
import re

from _pages import write_if_changed

SEED = 20260104
FILE = os.path.join("examples", "generator_rows.md")
VARNEL_FILE = os.path.join("examples", "varnel.md")
HEAD = """# The Generator's distributions, by example

Written by the docs build (docs/_ext/row_examples.py), a session for each row of the samplers'
table, with the values it gave; each row's reference page shows its session as its Examples.
docs.doctest runs this file, so that a value that changes fails: a change that is meant (a new
algorithm, in a new version) is made by deleting the row's section and building the docs again.
"""
# A blank line ends each session, so that doctest takes no fence for an output.
_SECTION = re.compile(r"^## (\w+)\n\n```pycon\n(.*?)\n```\n", re.S | re.M)

_SESSIONS = {}  # the Generator's rows' sessions, by name
_VARNEL = {}  # varnel's functions' sessions, by name


def arguments(record):
    """The row's parameters for its example: the picture's (distribution_pictures.laws()), else
    the tests' typical set (tests/python/sampler_rows.py) for required ones, else none."""
    import distribution_pictures
    law = distribution_pictures.laws().get(record.name)
    if law is not None and len(law[0]) == len(record.parameters):
        return list(law[0])
    required = [p for p in record.parameters if p.default is None]
    if not required:
        return []
    import importlib.util
    path = os.path.join(os.path.dirname(__file__), os.pardir, os.pardir, "tests", "python",
                        "sampler_rows.py")
    found = importlib.util.spec_from_file_location("sampler_rows", path)
    rows = importlib.util.module_from_spec(found)
    found.loader.exec_module(rows)
    return rows.defaults(record)[: len(required)]


def session(record):
    """The row's session as doctest text: a value, then three, from a fresh Generator."""
    import numpy as np
    import varnel_streams
    args = arguments(record)
    call = ", ".join(map(repr, args))
    g = varnel_streams.default_rng(SEED)
    method = getattr(g, record.name)
    lines = [">>> import varnel_streams", f">>> g = varnel_streams.default_rng({SEED})"]
    lines += [f">>> g.{record.name}({call})", repr(method(*args))]
    more = call + ", " if call else ""
    lines += [f">>> g.{record.name}({more}size=3)", repr(method(*args, size=3))]
    if record.takes_dtype_and_out:
        lines += [f">>> g.{record.name}({more}size=3, dtype='float32')",
                  repr(method(*args, size=3, dtype=np.float32))]
    return "\n".join(lines) + "\n"


def read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return {m.group(1): m.group(2) for m in _SECTION.finditer(f.read())}
    except FileNotFoundError:
        return {}


def render(sessions):
    return HEAD + "".join(f"\n## {name}\n\n```pycon\n{text}\n```\n"
                          for name, text in sessions.items())


def generate(app):
    import varnel_streams
    from sphinx.util import logging

    log = logging.getLogger(__name__)
    path = os.path.join(app.srcdir, FILE)
    kept = read(path)
    sessions = {}
    for record in varnel_streams._samplers:
        try:
            live = session(record)
        except Exception as e:  # a required parameter with no typical value, or a refused one
            log.warning(f"no example of Generator.{record.name}: {type(e).__name__}: {e}; give "
                        "the row a law in docs/_ext/distribution_pictures.py or a TYPICAL set in "
                        "tests/python/sampler_rows.py")
            if record.name in kept:
                sessions[record.name] = kept[record.name]
            continue
        stored = kept.get(record.name)
        if stored is None:
            log.warning(f"{FILE} had no example of Generator.{record.name}: the build wrote it, "
                        "with the values it gave; commit it")
            stored = live
        elif stored != live:
            log.warning(f"Generator.{record.name} no longer gives the values of its example in "
                        f"{FILE}:\n{stored}now:\n{live}")
        sessions[record.name] = stored
        _SESSIONS[record.name] = live
    # Rows gone from the table lose their sections; the others keep their stored text.
    write_if_changed(path, render(sessions))

    import varnel
    _VARNEL.update(read(os.path.join(app.srcdir, VARNEL_FILE)))
    for name in dir(varnel):
        if not name.startswith("_") and callable(getattr(varnel, name)) and name not in _VARNEL:
            log.warning(f"varnel.{name} has no example in {VARNEL_FILE}: add a section for it")


def add_examples(app, what, name, obj, options, lines):
    """The row's session as its Examples section, before numpydoc reads the sections; and
    varnel's functions' sessions."""
    row = name.rsplit(".", 1)[-1]
    if what == "method" and name.startswith("varnel_streams.Generator.") and row in _SESSIONS:
        session = _SESSIONS[row]
    elif what == "function" and name.startswith("varnel.") and row in _VARNEL:
        session = _VARNEL[row]
    else:
        return
    if any(line.strip() == "Examples" for line in lines):
        return  # the docstring has its own
    while lines and not lines[-1].strip():
        lines.pop()
    lines += ["", "Examples", "--------", *session.splitlines(), ""]


def setup(app):
    app.connect("builder-inited", generate)
    app.connect("autodoc-process-docstring", add_examples, priority=200)
    return {"parallel_read_safe": True, "parallel_write_safe": True}
