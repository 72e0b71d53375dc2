"""Sphinx extension: the Python reference, a page for each public function, class, method and
attribute of varnel and varnel_streams, listed from dir() (varnel_streams' __dir__ names the
lazily loaded Dask functions that help() leaves out), documented by autodoc from the docstrings
and __text_signature__."""

import importlib
import inspect
import os
import re

from _pages import first_line, remove_stale, title, write_if_changed

MODULES = ("varnel", "varnel_streams")


_WRITTEN = set()


def _write(out, name, text):
    _WRITTEN.add(name + ".rst")
    write_if_changed(os.path.join(out, name + ".rst"), text)


def _public(obj):
    return sorted(n for n in dir(obj) if not n.startswith("_"))


def _summary_table(rows):
    """A two-column list-table of (reference, one line) rows."""
    lines = [".. list-table::", "   :widths: 30 70", ""]
    for ref, text in rows:
        lines += [f"   * - {ref}", f"     - {text or ' '}"]
    return "\n".join(lines) + "\n"


def _member_kind(cls, name):
    raw = inspect.getattr_static(cls, name)
    return "method" if callable(raw) or inspect.isroutine(raw) else "attribute"


def _class_pages(module, cls_name, out):
    cls = getattr(module, cls_name)
    qual = f"{module.__name__}.{cls_name}"
    members = [n for n in _public(cls) if n in vars(cls)]
    rows, toc = [], []
    for name in members:
        kind = _member_kind(cls, name)
        role = "meth" if kind == "method" else "attr"
        rows.append((f":py:{role}:`~{qual}.{name}`", first_line(getattr(cls, name).__doc__
                                                                     if kind == "method" else
                                                                     inspect.getattr_static(cls, name).__doc__)))
        toc.append(f"{qual}.{name}")
        _write(out, f"{qual}.{name}",
                         title(f"{qual}.{name}") + f"\n.. currentmodule:: {module.__name__}\n\n"
                         f".. auto{kind}:: {cls_name}.{name}\n")
    text = (title(qual) + f"\n.. currentmodule:: {module.__name__}\n\n.. autoclass:: {cls_name}\n\n"
            + (title("Members", "-") + "\n" + _summary_table(rows) + "\n.. toctree::\n   :hidden:\n\n"
               + "".join(f"   {t}\n" for t in toc) if members else ""))
    _write(out, f"{qual}", text)
    return qual


def _module_page(module, out):
    name = module.__name__
    functions, classes = [], []
    for attr in _public(module):
        obj = getattr(module, attr)
        if inspect.isclass(obj):
            classes.append(attr)
        elif callable(obj):
            functions.append(attr)
    toc = []
    text = title(name) + f"\n.. automodule:: {name}\n\n"
    if classes:
        text += title("Classes", "-") + "\n" + _summary_table(
            [(f":py:class:`~{name}.{c}`", first_line(getattr(module, c).__doc__)) for c in classes]) + "\n"
        toc += [_class_pages(module, c, out) for c in classes]
    if functions:
        text += title("Functions", "-") + "\n" + _summary_table(
            [(f":py:func:`~{name}.{f}`", first_line(getattr(module, f).__doc__)) for f in functions]) + "\n"
        for f in functions:
            _write(out, f"{name}.{f}",
                             title(f"{name}.{f}") + f"\n.. currentmodule:: {name}\n\n.. autofunction:: {f}\n")
            toc.append(f"{name}.{f}")
    text += "\n.. toctree::\n   :hidden:\n\n" + "".join(f"   {t}\n" for t in toc)
    _write(out, f"{name}", text)


_LITERAL = re.compile(r"(``.*?``)")


def escape_bars(app, what, name, obj, options, lines):
    """The docstrings write |x| for an absolute value, which reST reads as a substitution: a bar
    outside inline literals is escaped (help() shows the docstring as it is).  A module's
    docstring is plain text, shown as it is."""
    if what == "module":
        lines[:] = ["::", ""] + ["    " + line.expandtabs(4) for line in lines]
        return
    for i, line in enumerate(lines):
        lines[i] = "".join(part if part.startswith("``") else part.replace("|", "\\|")
                           for part in _LITERAL.split(line))


def generate(app):
    out = os.path.join(app.srcdir, "reference", "python")
    for name in MODULES:
        _module_page(importlib.import_module(name), out)
    remove_stale(out, _WRITTEN)


def setup(app):
    app.connect("builder-inited", generate)
    # Before numpydoc's handler (priority 500) turns the sections into reST.
    app.connect("autodoc-process-docstring", escape_bars, priority=100)
    return {"parallel_read_safe": True, "parallel_write_safe": True}
