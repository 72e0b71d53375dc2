"""The README's examples, pasted as they stand: the C and C++ programs
compile against the core and print what their comments say, the C
interface listed there is the header's, the Python session gives the
output shown, and the Python examples run.  Its build lines for an
installed library (the compile lines and the CMakeLists.txt) are run by
tests/install/install_consumer.cmake."""

import doctest
import os
import re
import subprocess

import pytest

SOURCE = os.path.join(os.path.dirname(__file__), os.pardir, os.pardir)
README = open(os.path.join(SOURCE, "README.md")).read()
LIBRARY = os.environ.get("PRNGCORE_LIB", "")


def blocks(language):
    return re.findall(r"```" + language + r"\n(.*?)```", README, re.S)


def build_and_run(compiler, flags, code, tmp_path, suffix, libraries=()):
    src = tmp_path / ("example" + suffix)
    src.write_text(code)
    exe = tmp_path / "example"
    subprocess.run([compiler, *flags, f"-I{SOURCE}", f"-I{SOURCE}/engine", str(src), *libraries,
                    LIBRARY, "-o", str(exe)], check=True, capture_output=True, text=True)
    return subprocess.run([str(exe)], check=True, capture_output=True, text=True).stdout


needs_library = pytest.mark.skipif(not LIBRARY, reason="PRNGCORE_LIB is not set")


@needs_library
def test_c_example_prints_what_its_comments_say(tmp_path):
    program = next(b for b in blocks("c") if "int main" in b)
    expected = re.findall(r"/\* (\S+) \*/", program)
    assert build_and_run("cc", ["-std=c99", "-Wall"], program, tmp_path, ".c").split() == expected


@needs_library
def test_c_interfaces_listed_are_the_headers(tmp_path):
    listings = [b for b in blocks("c") if "int main" not in b]
    assert len(listings) == 2
    # Redeclaring with another signature would not compile.
    code = ("#include <prngcore/prngcore.h>\n#include <prngcore/samplers.h>\n"
            + "".join(listings) + "int main(void) { return 0; }\n")
    build_and_run("cc", ["-std=c99", "-Werror", f"-I{SOURCE}/samplers"], code, tmp_path, ".c")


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
    libraries = [os.environ["PRNGCORE_SAMPLERS_LIB"], os.environ["PRNGCORE_EXACT_MATH_LIB"]]
    build_and_run("c++", ["-std=c++20", f"-I{SOURCE}/samplers", f"-I{SOURCE}/exactmath"], code,
                  tmp_path, ".cpp", libraries)


def test_python_session_gives_the_output_shown():
    session = blocks("pycon")[0]
    test = doctest.DocTestParser().get_doctest(session, {}, "README", "README.md", 0)
    runner = doctest.DocTestRunner(optionflags=doctest.NORMALIZE_WHITESPACE)
    runner.run(test)
    assert runner.failures == 0


def test_generator_example_runs():
    example = next(b for b in blocks("python") if "Generator(varnel_streams.MT64(mt))" in b)
    exec(compile(example, "README.md", "exec"), {})


def test_integers_example_runs():
    example = next(b for b in blocks("python") if "vs.integers(" in b)
    names = {}
    exec(compile(example, "README.md", "exec"), names)
    assert names["k"].dtype == "int64" and 0 <= names["k"].min() and names["k"].max() <= 5
    assert sorted(names["deck"]) == list(range(52)) and len(set(names["hand"])) == 5
