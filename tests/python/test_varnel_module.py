"""The module as Python sees it: its functions, docstrings, exported symbols
and the binding of NumPy."""

import ctypes
import inspect
import os
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import varnel
from state_tools import core

METHOD_DOCS = {
    "uniform": "x = uniform(mt,n)\n\nGenerates n random numbers on [0,1]-real-interval",
    "normal": "(x,y) = normal(mt,n)\n\nGenerates two random series of size n Normally "
              "distributed with zero mean and variance one. ",
    "poisson": "x = poisson(mt,mu,n)\n\nGenerates a Poisson distribution of mean mu.",
    "init": "mt = init(seed)\n\nFunction used to initialise the state vector mt used by the "
            "pseudorandom number generator. ",
}


def test_exactly_four_public_functions_with_their_docstrings():
    public = sorted(name for name in dir(varnel) if not name.startswith("_"))
    assert public == ["init", "normal", "poisson", "uniform"]
    for name, doc in METHOD_DOCS.items():
        assert getattr(varnel, name).__doc__ == doc


def test_module_docstring():
    doc = varnel.__doc__
    assert doc.startswith("\t\t\tVarnel\n\nVarnel is a Python version of the Mersenne Twister "
                          "(MT) 64-bit pseudorandom number generator")
    paragraphs = doc.split("\n\n")
    assert "and the references below)." in paragraphs[1]
    assert paragraphs[2].startswith("This customised version is thread safe")
    assert paragraphs[2].endswith("(see varnel)")
    assert paragraphs[3] == (
        "This module provides the following methods:\n"
        "- init : initialisation of the state vector used by the pseudorandom number "
        "generator (PNG)\n"
        "- uniform : generation of an uniform distribution\n"
        "- normal : generation of two Normal distributions\n"
        "- poisson : generation of a Poisson distribution")
    assert paragraphs[4] == "The period of the PNG is 2**19937-1."
    assert paragraphs[5] == (
        "Example:\n\timport time\n\timport varnel\n"
        "\tseed = int(time.time()) # the initial seed\n"
        "\tmt = varnel.init(seed) # initialisation of the state vector of MT\n"
        "\tu = varnel.uniform(mt,10) # generation of an uniform distribution\n"
        "\tprint(u)\n"
        "\t[ 0.94295421  0.47222327  0.634552    0.26012686  0.38431784  0.23995444\n"
        "\t 0.02175826  0.8209848   0.79266556  0.8638286 ]")
    # Two empty lines follow the example and the note.
    assert "0.8638286 ]\n\n\nFor a complete example, see varnel_test.py\n\nNote: " in doc
    note = doc[doc.index("Note: "):]
    assert note.startswith("Note: the state vector 'mt' returned by varnel.init has 313 "
                           "elements instead of the 312 elements of")
    assert "This is because the 313th element stores the associated counter (mti).\n\n\n" in note
    refs = doc[doc.index("\n\nReferences:\n") + 2:].split("\n")
    assert refs[0] == "References:"
    assert len(refs) == 3
    assert refs[1].startswith("- ") and "(2000)" in refs[1]
    assert refs[2].startswith("- ") and "(1998)" in refs[2]
    assert doc.endswith(". ") and not doc.endswith("\n")


SIGNATURES = {"init": "(seed, /)", "uniform": "(mt, n, /)", "normal": "(mt, n, /)",
              "poisson": "(mt, mu, n, /)"}


def test_help_shows_the_description_and_every_function_with_its_signature():
    import pydoc
    text = pydoc.render_doc(varnel, renderer=pydoc.plaintext)
    assert "Varnel is a Python version of the Mersenne Twister" in text
    assert "The functions in detail" in text and "taken modulo 2**64" in text
    for name, signature in SIGNATURES.items():
        assert f"{name}{signature}" in text
        assert str(inspect.signature(getattr(varnel, name))) == signature


def test_every_function_of_varnel_streams_has_a_signature_and_says_what_it_refuses():
    import varnel_streams as vs
    functions = [f for n, f in vars(vs).items() if callable(f) and not n.startswith("_")
                 and not isinstance(f, type)]
    methods = [vs.MT64.random_raw, vs.MT64.advance, vs.MT64.jumped, vs.MT64.spawn,
               vs.MT64Lock.acquire, vs.MT64Lock.release, vs.MT64Lock.locked]
    assert {f.__name__ for f in functions} >= {"spawn", "uniform_into", "init_by_array"}
    for f in functions + methods:
        assert f.__text_signature__ and inspect.signature(f) and f.__doc__
    for f in functions:
        assert "Error" in f.__doc__ or "as help(varnel_streams) says" in f.__doc__ or \
            f.__name__ == "jumped", f.__name__


def test_dir_and_help_show_the_dask_arrays_and_neither_imports_dask():
    # In a process of its own: help() loads the Dask arrays into the module.
    script = textwrap.dedent(r"""
        import pydoc, sys
        import varnel_streams as vs
        print("dask" in sys.modules, "_varnel_streams_dask" in sys.modules)
        listed = set(dir(vs))
        print(sorted(listed - set(vars(vs))), listed >= set(vars(vs)))
        print("dask" in sys.modules, "_varnel_streams_dask" in sys.modules)
        functions = pydoc.render_doc(vs, renderer=pydoc.plaintext).split("\nFUNCTIONS\n")[1]
        print([n for n in sorted(listed) if f"\n    {n}(mt, shape, /, chunks='auto')\n" in functions])
        print("dask" in sys.modules)
        """)
    env = dict(os.environ, PYTHONPATH=os.pathsep.join(sys.path))
    result = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=env)
    assert result.returncode == 0, result.stderr
    dask_names = ["dask_exponential", "dask_normal", "dask_random_raw", "dask_uniform"]
    assert result.stdout.splitlines() == ["False False", f"{dask_names} True", "False False",
                                          str(dask_names), "False"]


def test_both_modules_have_the_packages_version():
    import re
    import varnel_streams as vs
    here = os.path.dirname(os.path.abspath(__file__))
    with open(os.path.join(here, "..", "..", "pyproject.toml")) as f:
        version = re.search(r'^version = "([^"]+)"', f.read(), re.M).group(1)
    with open(os.path.join(here, "..", "..", "CMakeLists.txt")) as f:
        assert f"project(prngcore VERSION {version} " in f.read()
    assert varnel.__version__ == vs.__version__ == version


@pytest.mark.parametrize("call", [
    lambda: varnel.init(seed=5),
    lambda: varnel.uniform(varnel.init(5), n=3),
    lambda: varnel.normal(mt=varnel.init(5), n=3),
    lambda: varnel.poisson(varnel.init(5), 3.0, n=3),
], ids=["init", "uniform", "normal", "poisson"])
def test_keyword_arguments_are_refused(call):
    with pytest.raises(TypeError, match="takes no keyword arguments"):
        call()


def test_library_exports_the_docstring_validator_samplers_and_core():
    for name in ["doc_string", "check_valid_mt_object", "uniformn", "normaln", "poissonn",
                 "poisson", "gammln", "newmt", "freemt", "ul64vector", "init_genrand64",
                 "init_by_array64", "genrand64_int64", "genrand64_int63", "genrand64_real1",
                 "genrand64_real2", "genrand64_real3"]:
        assert hasattr(core, name), name
    assert ctypes.c_char_p.in_dll(core, "doc_string").value.decode() == varnel.__doc__
    for private in ["varnelMethods", "uniform_wrap", "normal_wrap", "poisson_wrap"]:
        assert not hasattr(core, private), private


def test_exported_validator_answers_one_or_sets_the_error():
    lib = ctypes.PyDLL(varnel.__file__)  # holds the interpreter lock, raises what is set
    check = lib.check_valid_mt_object
    check.restype = ctypes.c_int
    check.argtypes = [ctypes.py_object]
    assert check(varnel.init(3)) == 1
    with pytest.raises(ValueError, match=r"^Varnel: the input array must have a size >=313$"):
        check(np.zeros(10, np.uint64))


def _numpy_import_message():
    series = "_core" if int(np.__version__.split(".")[0]) >= 2 else "core"
    return f"numpy.{series}.multiarray failed to import"


def test_import_without_numpy_fails_after_printing_the_cause():
    # -S leaves out site-packages, so the interpreter has no NumPy at all.
    code = ("import sys; sys.path.insert(0, %r)\n"
            "try:\n    import varnel\n"
            "except ImportError as e:\n    print('ImportError:', e)\n"
            % os.path.dirname(varnel.__file__))
    result = subprocess.run([sys.executable, "-S", "-c", code], capture_output=True, text=True,
                            timeout=60)
    assert result.stdout == f"ImportError: {_numpy_import_message()}\n"
    assert "No module named 'numpy'" in result.stderr
