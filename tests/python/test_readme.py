"""The README's examples and those of the docs' guides, pasted as they stand: the C and C++
programs compile against the core and print what their comments say (the C++ integers' example
what the C one prints), the C interfaces listed there are the headers', the Python session gives
the output shown, and the Python examples run.  The README's build lines for an installed
library (the compile lines and the CMakeLists.txt) are run by tests/install/install_consumer.cmake."""

import doctest
import os
import re
import subprocess

import pytest

SOURCE = os.path.join(os.path.dirname(__file__), os.pardir, os.pardir)
README = open(os.path.join(SOURCE, "README.md")).read()
# The README first, then the guides the rest of it moved to, in the docs' order.
GUIDES = ["getting-started", "stream-promise", "integers", "generator", "parallel", "reproducibility",
          "performance", "programs", "layout"]
EXAMPLES = "\n".join([README] + [open(os.path.join(SOURCE, "docs", g + ".md")).read() for g in GUIDES])
LIBRARY = os.environ.get("PRNGCORE_LIB", "")


def blocks(language):
    return re.findall(r"```" + language + r"\n(.*?)```", EXAMPLES, re.S)


def build_and_run(compiler, flags, code, tmp_path, suffix, libraries=()):
    src = tmp_path / ("example" + suffix)
    src.write_text(code)
    exe = tmp_path / "example"
    subprocess.run([compiler, *flags, f"-I{SOURCE}", f"-I{SOURCE}/engine", str(src), *libraries,
                    LIBRARY, "-lm", "-o", str(exe)], check=True, capture_output=True, text=True)
    return subprocess.run([str(exe)], check=True, capture_output=True, text=True).stdout


needs_library = pytest.mark.skipif(not LIBRARY, reason="PRNGCORE_LIB is not set")


def samplers_libraries():
    return [os.environ["PRNGCORE_SAMPLERS_LIB"], os.environ["PRNGCORE_EXACT_MATH_LIB"]]


SAMPLERS_FLAGS = [f"-I{SOURCE}/samplers", f"-I{SOURCE}/exactmath"]


def c_program(index, tmp_path):
    program = [b for b in blocks("c") if "int main" in b][index]
    return program, build_and_run("cc", ["-std=c99", "-Wall", *SAMPLERS_FLAGS], program, tmp_path,
                                  ".c", samplers_libraries())


# The core's example, and the integers' example.
@needs_library
@pytest.mark.parametrize("index", [0, 1])
def test_c_example_prints_what_its_comments_say(tmp_path, index):
    program, out = c_program(index, tmp_path)
    assert out.split() == re.findall(r"/\* (\S+) \*/", program)


@needs_library
def test_cpp_integers_example_prints_the_c_examples_values(tmp_path):
    program = next(b for b in blocks("cpp") if "prngcore::uniform_int" in b)
    out = build_and_run("c++", ["-std=c++20", "-Wall", *SAMPLERS_FLAGS], program, tmp_path,
                        ".cpp", samplers_libraries())
    assert out == c_program(1, tmp_path)[1]


def is_listing(block):
    """A block of declarations only: no line opens with a call or an if."""
    return "int main" not in block and not re.search(r"^\s*[A-Za-z_]\w*\s*\(", block, re.M)


@needs_library
def test_c_interfaces_listed_are_the_headers(tmp_path):
    listings = [b for b in blocks("c") if is_listing(b)]
    assert len(listings) == 4
    # Redeclaring with another signature would not compile.
    code = ("#include <prngcore/prngcore.h>\n#include <prngcore/samplers.h>\n"
            "#include <prngcore/parallel.h>\n" + "".join(listings) + "int main(void) { return 0; }\n")
    build_and_run("cc", ["-std=c99", "-Werror", f"-I{SOURCE}/samplers", f"-I{SOURCE}/parallel"], code,
                  tmp_path, ".c")


@needs_library
def test_cpp_example_restores_the_saved_state(tmp_path):
    out = build_and_run("c++", ["-std=c++20"], blocks("cpp")[0], tmp_path, ".cpp").split("\n")
    float(out[0])
    assert out[1] == "1"


@needs_library
def test_cpp_distributions_snippet_compiles_and_runs(tmp_path):
    snippet = blocks("cpp")[1]
    code = ("#include <prngcore/distributions.hpp>\n#include <vector>\n"
            "int main()\n{\n    prngcore::mt64 g(2026);\n" + snippet + "    return k < 0;\n}\n")
    build_and_run("c++", ["-std=c++20", *SAMPLERS_FLAGS], code, tmp_path, ".cpp",
                  samplers_libraries())


def test_every_guide_is_searched_for_examples():
    guides = sorted(f[:-3] for f in os.listdir(os.path.join(SOURCE, "docs")) if f.endswith(".md"))
    assert sorted(GUIDES) == guides


def test_python_session_gives_the_output_shown():
    session = blocks("pycon")[0]
    test = doctest.DocTestParser().get_doctest(session, {}, "README", "README.md", 0)
    runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE)
    runner.run(test)
    assert runner.failures == 0


def test_same_array_example_runs():
    pytest.importorskip("dask.array", reason="dask is not installed")
    example = next(b for b in blocks("python") if "dask_uniform" in b)
    exec(compile(example, "README.md", "exec"), {})


def test_generator_example_runs():
    example = next(b for b in blocks("python") if "Generator(varnel_streams.MT64(mt))" in b)
    exec(compile(example, "README.md", "exec"), {})


def test_integers_example_draws_what_the_c_example_prints():
    example = next(b for b in blocks("python") if "vs.integers(" in b)
    c_program = next(b for b in blocks("c") if "int main" in b and "prngcore_permutation" in b)
    die, deck0, lottery0, wait = re.findall(r"/\* (\S+) \*/", c_program)
    first, rest = example.split("\nb = ")
    names = {}
    exec(compile(first, "README.md", "exec"), names)
    shown = re.search(r"# ([\d ]+)\n", first).group(1)
    assert " ".join(map(str, names["dice"])) == shown and shown.split()[0] == die
    assert f"deck[0] is {deck0}" in first and names["deck"][0] == int(deck0)
    assert f"lottery[0] is {lottery0}" in first and names["lottery"][0] == int(lottery0)
    assert f"# {wait}" in first and names["wait"] == float(wait)
    exec(compile("b = " + rest, "README.md", "exec"), names)
    assert sorted(names["deck"]) == list(range(52)) and len(set(names["hand"])) == 5


def test_python_install_is_the_one_the_install_test_runs():
    """The README's Python install: the Debian packages that make deps
    installs, a virtual environment, and one pip install with every extra
    pyproject.toml offers but docs, the one tests/install/package_install.py runs."""
    block = next(b for b in blocks("sh") if "pip install" in b).splitlines()
    apt, venv, pip = block
    makefile = open(os.path.join(SOURCE, "Makefile")).read()
    assert apt.startswith("sudo apt-get install ")
    for package in apt.split()[3:]:
        assert re.search(rf"[ =]{re.escape(package)}( |$)", makefile, re.M), package
    assert {"python3-venv", "python3-dev", "cmake"} <= set(apt.split())
    assert venv == "python3 -m venv .venv && . .venv/bin/activate"
    extras = re.fullmatch(r'pip install "\.\[([\w,]+)\]"', pip).group(1)
    pyproject = open(os.path.join(SOURCE, "pyproject.toml")).read()
    offered = re.search(r"^\[project\.optional-dependencies\]\n(.*?)\n\n", pyproject, re.M | re.S).group(1)
    # Every extra but docs, which only builds the documentation: the same packages as the
    # requirements make docs installs.
    assert extras.split(",") == [e for e in re.findall(r"^(\w+) = ", offered, re.M) if e != "docs"]
    docs = re.search(r"^docs = \[(.*)\]$", offered, re.M).group(1)
    wanted = [line for line in open(os.path.join(SOURCE, "docs", "requirements.txt")).read().split("\n")
              if line and not line.startswith("#")]
    assert re.findall(r'"([^"]+)"', docs) == wanted
    install_test = open(os.path.join(SOURCE, "tests", "install", "package_install.py")).read()
    assert f'source + "[{extras}]"' in install_test and '"-m", "venv", venv' in install_test
    assert f'`pip install -v ".[{extras}]"`' in " ".join(README.split())
